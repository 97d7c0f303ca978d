#pragma once

#include "base/FormatSettings.h"
#include "history/ChangePoints.h"
#include "history/StoredRun.h"

#include <optional>
#include <string>
#include <vector>

namespace cpugauge {

// The latest run of a measurement against the earlier runs of the same machine and the same
// measured work that raised no doubt and computed no wrong answer, each run summarised by the
// median of its samples. The run is the unit: see PredictionTest for why, and for the test.
// Disturbed runs, whose long slow tail would break the bell the test assumes, are the doubtful
// ones, and they are left out. Where the kernel, the microcode, the governor, the maths library
// or the build changed and fewer than kMinEarlierRuns runs followed, the latest run is held to
// the runs before that change, and the change is named. Where the latest run alone tells no change
// but the same machine's clean runs show a recent step (TrendOf), that step is the trend.
struct Comparison {
    // CannotTell: the change is smaller than the earlier runs' scatter lets the test see.
    // NoChange: the test sees it, but it is below kMinChangePercent.
    enum class Verdict { Slower, Faster, NoChange, CannotTell, NotComparable };

    std::string measurement;
    Verdict verdict = Verdict::NotComparable;
    std::string reason;       // why it is not comparable
    double changePercent = 0; // the latest run's median against the median of the earlier runs'
    double pValue = 1;        // two-sided
    // The smallest change, in the direction of this one, that these earlier runs can tell from
    // their scatter, and never below kMinChangePercent.
    double smallestChangePercent = 0;
    std::size_t earlierRuns = 0;
    std::string since; // the change the earlier runs came before ("the kernel changed from…")
    std::optional<StoredRun> latest;
    // Only with CannotTell or NoChange; its time and change filled in.
    std::optional<ChangePoint> trend;

    // "slower by 12.0 % (Student's t over the runs: ...)", "-3.1 %, which cannot be told from
    // this machine's scatter: ...; the runs show a step of -3.1 % on 2026-12-01 (99.0 %
    // confidence)" or "not comparable: a different processor". Dates are local.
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
