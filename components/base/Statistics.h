#pragma once

#include <vector>

namespace cpugauge {

// The middle of repeated readings and how far they scatter.
struct Summary {
    double median = 0;
    double spreadPercent = 0; // (largest - smallest) / median
    double smallest = 0;
    double largest = 0;
};

// Summary of one or more readings; an empty list gives zeros.
Summary Summarise(std::vector<double> samples);

} // namespace cpugauge
