/*
 * Pools both samples, sorts them, gives tied values their midrank, and turns the first sample's
 * rank sum into U, then into z and a two-sided p-value through the normal approximation.
 */
#include "history/MannWhitney.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace cpugauge {

MannWhitneyResult MannWhitney(const std::vector<double> &first, const std::vector<double> &second)
{
    const double n1 = static_cast<double>(first.size());
    const double n2 = static_cast<double>(second.size());
    std::vector<std::pair<double, bool>> all; // value, from the first sample
    for (const double value : first)
        all.emplace_back(value, true);
    for (const double value : second)
        all.emplace_back(value, false);
    std::sort(all.begin(), all.end());

    // Midranks for ties, and the ties' share of the variance.
    double rankSumFirst = 0;
    double tieTerm = 0;
    for (std::size_t i = 0; i < all.size();) {
        std::size_t j = i;
        while (j < all.size() && all[j].first == all[i].first)
            ++j;
        // Positions i to j-1 hold ranks i+1 to j; e.g. a tie at i=2, j=5 holds ranks 3, 4 and 5,
        // each given (3+5)/2 = 4.
        const double rank = (static_cast<double>(i + 1) + static_cast<double>(j)) / 2;
        for (std::size_t k = i; k < j; ++k)
            if (all[k].second)
                rankSumFirst += rank;
        const double tied = static_cast<double>(j - i);
        // Three tied values add 27-3 = 24; a value with no tie adds 0.
        tieTerm += tied * tied * tied - tied;
        i = j;
    }

    MannWhitneyResult result;
    // Subtracting the smallest rank sum the first could have: n1=2 with ranks 1 and 2 gives 3-3 =
    // 0.
    result.u = rankSumFirst - n1 * (n1 + 1) / 2;
    const double n = n1 + n2;
    const double mean = n1 * n2 / 2;
    const double variance = n1 * n2 / 12 * ((n + 1) - tieTerm / (n * (n - 1)));
    if (variance <= 0)
        return result; // every value the same: nothing tells the two apart
    // The continuity correction takes 0.5 off the distance, floored at zero, so a U within 0.5 of
    // the mean gives z 0 and p-value 1.
    const double distance = std::max(std::abs(result.u - mean) - 0.5, 0.0);
    result.z = std::copysign(distance / std::sqrt(variance), result.u - mean);
    result.pValue = std::min(1.0, std::erfc(distance / std::sqrt(variance) / std::sqrt(2.0)));
    return result;
}

} // namespace cpugauge
