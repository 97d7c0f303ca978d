#pragma once

#include "base/Exception.h"
#include "base/Statistics.h"
#include "conditions/Conditions.h"
#include "conditions/SampledFigure.h"
#include "cores/ProcessorAllowance.h"
#include "whetstone/Answer.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cpugauge {

// Below this efficiency the total falls short, and the report names why, or says it found no
// reason.
inline constexpr double kEfficiencyThreshold = 0.9;
// Another program's share of a worker's processor that is named as a reason.
inline constexpr double kOtherProgramsFromPercent = 100 - kNoteOwnCpuBelowPercent;
// From here the efficiency shows above 1.00: figures alone were held back, and the report says
// which and why.
inline constexpr double kHeldBackFromEfficiency = 1.005;

// One processor's Whetstone figures, alone and with every other processor busy at once.
struct CoreRow {
    int cpu = 0;
    std::vector<double> aloneSamples, togetherSamples;        // KWIPS
    std::vector<std::uint64_t> aloneAnswers, togetherAnswers; // each sample's AnswerDigest
    Summary alone, together;
    // Of the samples each median was made of, over what all of its worker's samples tell.
    Conditions aloneConditions, togetherConditions;
    std::string failure;                      // why it has no figures; empty when it has
    OtherSamples aloneOthers, togetherOthers; // the samples the medians were not made of
    std::optional<Answer> answer;             // over all its samples; none before its first sample

    bool WrongAnswer() const { return answer && answer->wrong; }
    // A processor that computed a wrong answer has no figures either.
    bool Measured() const
    {
        return failure.empty() && !WrongAnswer() && !aloneSamples.empty() &&
               !togetherSamples.empty();
    }
};

struct CoresResult {
    ProcessorAllowance offer;
    std::vector<CoreRow> rows;
    int repeat = 0;
    double elapsedMs = 0;
    std::optional<double> stealPercent; // over the whole run, where it was long enough to count
    double sumAlone = 0;                // of the measured processors' medians
    double totalTogether = 0;
    std::optional<double> efficiency; // totalTogether / sumAlone
    std::vector<std::string> reasons;
    std::string software; // which software computed the answers (AnswerSoftware.h)

    // The answers, then the sums, efficiency and reasons from the rows, the offer and the steal.
    // Each processor's samples must agree, and the processors with one another: where most agree,
    // those that differ are wrong; where no answer has a majority, every one is.
    void Conclude();
    bool WrongAnswer() const;
};

// The processors that computed a wrong answer, as an error for the user: the message names them
// and what disagreed, the details each one's account and the software.
Exception WrongAnswerError(const CoresResult &result);

// What the conditions and the offer tell about the figures, in words; none is invented.
std::vector<std::string> ReasonsFor(const CoresResult &result);

} // namespace cpugauge
