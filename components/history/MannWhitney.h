#pragma once

#include <vector>

namespace cpugauge {

// The Mann-Whitney U test of two independent samples: whether one tends to lie above the other,
// without assuming any shape of their spread.
struct MannWhitneyResult {
    double u = 0;      // of the first sample: how often one of its values beats one of the second's
    double z = 0;      // the normal approximation, corrected for ties and continuity
    double pValue = 1; // two-sided
};

// Both samples must hold at least one value.
MannWhitneyResult MannWhitney(const std::vector<double> &first, const std::vector<double> &second);

} // namespace cpugauge
