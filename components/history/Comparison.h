#pragma once

#include "base/FormatSettings.h"
#include "history/StoredRun.h"

#include <optional>
#include <string>
#include <vector>

namespace cpugauge {

// The latest run of a measurement against the earlier runs of the same machine fingerprint that
// raised no doubt and computed no wrong answer, each run summarised by the median of its samples.
// The run is the unit: see PredictionTest for why, and for the test. Disturbed runs, whose long
// slow tail would break the bell the test assumes, are the doubtful ones, and they are left out.
struct Comparison {
    enum class Verdict { Slower, Faster, NoChange, NotComparable };

    std::string measurement;
    Verdict verdict = Verdict::NotComparable;
    std::string reason;       // why it is not comparable
    double changePercent = 0; // the latest run's median against the median of the earlier runs'
    double pValue = 1;        // two-sided
    std::size_t earlierRuns = 0;
    std::optional<StoredRun> latest;

    // "slower by 12.0 % (Student's t over the runs: ...)", "no change (...)" or
    // "not comparable: the kernel changed (... to ...)".
    std::string Sentence(const FormatSettings &settings) const;
    static const char *VerdictKey(Verdict verdict); // "slower", "faster", ... for machine output
};

inline constexpr std::size_t kMinEarlierRuns = 5;
inline constexpr double kSignificance = 0.05;
// Below this a difference is called no change, however sure the test is.
inline constexpr double kMinChangePercent = 1;

// runs: the whole history, oldest first.
Comparison Compare(const std::vector<StoredRun> &runs, const std::string &measurement);

// The median and the quartiles of the values of the clean runs of one measurement on the given
// fingerprint: the band the plots draw. Empty without such runs.
struct Band {
    double lower = 0, median = 0, upper = 0;
};
std::optional<Band> CleanBand(const std::vector<StoredRun> &runs, const std::string &measurement,
                              const Fingerprint &fingerprint);

} // namespace cpugauge
