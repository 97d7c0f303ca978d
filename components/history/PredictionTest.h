#pragma once

#include <vector>

namespace cpugauge {

// Whether a new run's figure lies outside what the earlier runs predict. Each run is one
// observation: the samples of one process share its placement, its clock and its caches, so
// they scatter less than runs do, and a test over samples calls that scatter a change. The
// test is Student's t for a new observation (a prediction interval), on the earlier runs'
// spread, assuming the runs' figures scatter as a bell. It needs no random draws, so the same
// history always gives the same answer.
struct PredictionResult {
    double t = 0;      // how many of the earlier runs' standard errors of prediction away
    double pValue = 1; // two-sided
};

// earlier: at least two values.
PredictionResult PredictionTest(const std::vector<double> &earlier, double latest);

// The values a new observation must fall below or above for the test to call it a change at the
// given two-sided significance: the prediction interval. earlier: at least two values.
struct PredictionInterval {
    double lower = 0, upper = 0;
};
PredictionInterval PredictionIntervalOf(const std::vector<double> &earlier, double significance);

// The two-sided tail of Student's t with the given degrees of freedom: P(|T| >= |t|).
double StudentTwoSidedTail(double t, double degreesOfFreedom);
// Its inverse: the t whose two-sided tail is the given probability.
double StudentTwoSidedQuantile(double tail, double degreesOfFreedom);

} // namespace cpugauge
