#pragma once

#include "whetstone/Agreement.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace cpugauge {

// What a Whetstone measurement computed (AnswerDigest.h), and whether it holds: the samples of a
// run, the processors of a machine and the earlier runs of the same software on it must all
// compute the same. One that does not is wrong, and its figure is no measurement.
struct Answer {
    std::uint64_t digest = 0;           // what the samples agree on, or most of them; the first's
                                        // when there is no majority
    std::vector<std::uint64_t> samples; // each sample's, in order
    std::string software;               // which software computed it (AnswerSoftware.h)
    bool wrong = false;
    std::string detail; // what disagreed, when wrong

    // "same" or "wrong", as machine output says it.
    const char *Key() const { return wrong ? "wrong" : "same"; }
    // Marks it wrong, why added to what was said before.
    void MarkWrong(const std::string &why);
};

// Names the i-th of the answers compared, as in "sample 3 of 5" or "processor 1".
using AnswerName = std::function<std::string(std::size_t)>;
AnswerName SampleNames(std::size_t count);

// A run's answer from its samples' digests: wrong where they do not all agree.
Answer AnswerOfSamples(std::vector<std::uint64_t> samples, std::string software,
                       const AnswerName &name);

// What disagreed: "sample 3 of 5 computed 0123456789abcdef, the other 4 computed
// fedcba9876543210", or without a majority "no majority: sample 1 of 2 computed ..., sample 2
// of 2 computed ...". Empty when all agree.
std::string DisagreementText(const std::vector<std::uint64_t> &answers, const AnswerName &name);

// The wrong answer for the user, where it was computed ("processor 1") and what disagreed.
std::string WrongAnswerText(const std::string &where, const Answer &answer);

} // namespace cpugauge
