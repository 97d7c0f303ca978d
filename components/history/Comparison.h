#pragma once

#include "base/FormatSettings.h"
#include "history/StoredRun.h"

#include <optional>
#include <string>
#include <vector>

namespace cpugauge {

// The latest run of a measurement against the earlier runs of the same machine fingerprint that
// raised no doubt. The test is Mann-Whitney U over the samples: it assumes no shape of the
// spread (a disturbed run has a long slow tail, not a bell), it needs no random draws, so the
// same history always gives the same answer, and with few samples it stays cautious, where a
// bootstrap of one run's single sample would be sure of an interval it cannot know.
struct Comparison {
    enum class Verdict { Slower, Faster, NoChange, NotComparable };

    std::string measurement;
    Verdict verdict = Verdict::NotComparable;
    std::string reason;       // why it is not comparable
    double changePercent = 0; // the latest median against the earlier ones' median
    double pValue = 1;        // two-sided
    std::size_t latestSamples = 0, earlierSamples = 0, earlierRuns = 0;
    std::optional<StoredRun> latest;

    // "slower by 12.0 % (Mann-Whitney U over the samples: ...)", "no change (...)" or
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
