/*
 * Merges slices taken at the same time on different processors into one, and whole per-processor
 * runs into one result. SumOfRuns gathers, for each slice index every run has, the slices at that
 * index, sums them with SumOfSlices, summarises the sums and checks every slice's digest against
 * all the others.
 */
#include "sustained/SustainedSum.h"

#include "whetstone/AnswerSoftware.h"

#include <algorithm>
#include <map>
#include <set>

namespace cpugauge {

SustainedSlice SumOfSlices(const std::vector<SustainedSlice> &slices)
{
    SustainedSlice sum;
    // Empty input gives a default slice.
    if (slices.empty())
        return sum;
    sum.startSeconds = slices.front().startSeconds;
    double end = 0;
    std::vector<Conditions> conditions;
    std::set<SustainedReason> reasons;
    for (const SustainedSlice &slice : slices) {
        sum.startSeconds = std::min(sum.startSeconds, slice.startSeconds);
        // The sum spans from the earliest start to the latest end: slices starting at 0.0 s and
        // 0.1 s, each 1.0 s long, give a start of 0 and 1.1 s, so elapsedMs of 1100.
        end = std::max(end, slice.startSeconds + slice.seconds);
        sum.kwips += slice.kwips;
        sum.runs += slice.runs;
        conditions.push_back(slice.conditions);
        reasons.insert(slice.reasons.begin(), slice.reasons.end());
        // The quota of the slice with the most throttled microseconds is kept whole, not added up,
        // since every processor reads the same cgroup counters.
        if (slice.quota && (!sum.quota || slice.quota->throttledUs > sum.quota->throttledUs))
            sum.quota = slice.quota;
        if (slice.clockBelowTopPercent)
            sum.clockBelowTopPercent =
                std::max(sum.clockBelowTopPercent.value_or(0), *slice.clockBelowTopPercent);
    }
    sum.seconds = end - sum.startSeconds;
    // The first slice's digest stands for the sum; SumOfRuns compares every slice's digest
    // separately.
    sum.answer = slices.front().answer;
    sum.conditions = Conditions::Combined(conditions);
    sum.conditions.elapsedMs = sum.seconds * 1000;
    sum.conditions.cpuBefore = sum.conditions.cpuAfter = std::nullopt;
    sum.reasons.assign(reasons.begin(), reasons.end());
    return sum;
}

SustainedResult SumOfRuns(const std::vector<int> &cpus,
                          const std::vector<std::vector<SustainedSlice>> &runs)
{
    SustainedResult result;
    result.processors = static_cast<int>(runs.size());
    // The shortest run sets the count: runs of 4 and 3 slices give 3 sums, and no runs give none.
    std::size_t count = runs.empty() ? 0 : runs.front().size();
    for (const auto &run : runs)
        count = std::min(count, run.size());

    std::map<SustainedReason, int> reasonSlices;
    std::vector<std::uint64_t> digests;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < count; ++i) {
        std::vector<SustainedSlice> same;
        for (std::size_t r = 0; r < runs.size(); ++r) {
            const SustainedSlice &slice = runs[r][i];
            same.push_back(slice);
            // Counted per processor's slice, so a reason named on two processors in one slice
            // counts 2; this replaces the count Of makes from the sums, where a sum holds each
            // reason once.
            for (const SustainedReason reason : slice.reasons)
                ++reasonSlices[reason];
            // Digests and names are pushed in step, so names[i] describes digests[i]; a processor
            // past the end of cpus is named "?".
            digests.push_back(slice.answer);
            names.push_back("processor " + (r < cpus.size() ? std::to_string(cpus[r]) : "?") +
                            ", slice " + std::to_string(i + 1) + " of " + std::to_string(count));
        }
        result.slices.push_back(SumOfSlices(same));
    }
    result.summary = SustainedSummary::Of(result.slices);
    result.summary.reasonSlices = std::move(reasonSlices);
    // From the runs' start, as one run counts it.
    if (!result.slices.empty())
        result.seconds = result.slices.back().startSeconds + result.slices.back().seconds;
    result.answer = AnswerOfSamples(std::move(digests), AnswerSoftware(),
                                    [&names](std::size_t i) { return names[i]; });
    return result;
}

} // namespace cpugauge
