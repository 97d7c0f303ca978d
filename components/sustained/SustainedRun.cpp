/*
 * Runs the Whetstone back to back until the requested time is up, cut into slices bounded by
 * readings of the conditions and the cgroup's throttling counters. Each slice's end reading
 * becomes the next one's start, so no time falls between slices, and topMHz carries the highest
 * clock seen across them. Once the loop ends, the slices are summarised and their answer digests
 * checked against each other.
 */
#include "sustained/SustainedRun.h"

#include "whetstone/AnswerDigest.h"
#include "whetstone/AnswerSoftware.h"
#include "whetstone/Whetston.h"

#include <chrono>

namespace cpugauge {

namespace {

double steadyMs()
{
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Thousands of Whetstone instructions in one whole run, as the run just finished counted them.
double kiloInstructionsPerRun()
{
    // Summed per run into a slice's work, which over the slice's seconds gives its kwips.
    return Whetston::Loop * 100.0 * Whetston::Passes;
}

// Every slice's last run computed the same as the others', or the run computed a wrong answer.
Answer answerOf(const std::vector<SustainedSlice> &slices)
{
    std::vector<std::uint64_t> digests;
    for (const SustainedSlice &slice : slices)
        digests.push_back(slice.answer);
    const std::size_t count = slices.size();
    // Slice i's digest is labelled "slice i+1 of count", e.g. "slice 3 of 600".
    return AnswerOfSamples(std::move(digests), AnswerSoftware(), [count](std::size_t i) {
        return "slice " + std::to_string(i + 1) + " of " + std::to_string(count);
    });
}

std::optional<CgroupThrottling> throttlingBetween(const std::optional<CgroupThrottling> &first,
                                                  const std::optional<CgroupThrottling> &last)
{
    // Missing or backward counters give no figure; otherwise the difference, e.g. 5 then 8
    // throttled periods gives 3.
    if (!first || !last || last->throttledPeriods < first->throttledPeriods ||
        last->throttledUs < first->throttledUs)
        return std::nullopt; // a group changed under the run: not the same counters
    return CgroupThrottling{last->throttledPeriods - first->throttledPeriods,
                            last->throttledUs - first->throttledUs};
}

} // namespace

SustainedRun::SustainedRun(TWHETSTONE &whetstone, ConditionsProbe probe, ThrottleReader throttle)
    : whetstone_(whetstone), probe_(std::move(probe)), throttle_(std::move(throttle))
{}

// The wall clock first, as at the end of a run; the files then count in the next slice.
SustainedRun::Boundary SustainedRun::boundary() const
{
    Boundary boundary{probe_.After(), {}};
    boundary.throttling = throttle_.ReadThrottling();
    return boundary;
}

SustainedSlice SustainedRun::slice(const Boundary &from, const Boundary &to, double runStartMs,
                                   int runs, double work, std::optional<double> &topMHz) const
{
    SustainedSlice slice;
    // E.g. readings at 1200 and 1300 ms in a run begun at 1000 give startSeconds 0.2 and seconds
    // 0.1; work 4000 then gives kwips 40000.
    slice.startSeconds = (from.snapshot.wallMs - runStartMs) / 1000;
    slice.seconds = (to.snapshot.wallMs - from.snapshot.wallMs) / 1000;
    // A zero-length slice gets 0 rather than a division by zero.
    slice.kwips = slice.seconds > 0 ? work / slice.seconds : 0;
    slice.runs = runs;
    slice.answer = AnswerDigest();
    slice.conditions = probe_.Between(from.snapshot, to.snapshot);
    // A Whetstone measured alone: any other runnable task is another program's.
    slice.conditions.ownRunnableBeside = 0;
    slice.quota = throttlingBetween(from.throttling, to.throttling);
    for (const Boundary *end : {&from, &to}) {
        const auto &frequency = end->snapshot.frequency;
        if (frequency && frequency->currentMHz && (!topMHz || *frequency->currentMHz > *topMHz))
            topMHz = frequency->currentMHz;
    }
    // E.g. a highest of 3000 MHz and 2700 now give 10 percent below; without a clock or a positive
    // highest it stays empty.
    if (const auto mhz = slice.ClockMHz(); mhz && topMHz && *topMHz > 0)
        slice.clockBelowTopPercent = (*topMHz - *mhz) / *topMHz * 100;
    slice.reasons = ReasonsOf(slice);
    return slice;
}

SustainedResult SustainedRun::Run(const SustainedOptions &options, const AfterSlice &afterSlice,
                                  const std::atomic<bool> *cancel) const
{
    SustainedResult result;
    const double sliceMs = options.sliceSeconds * 1000;
    const double endMs = options.seconds * 1000;
    std::optional<double> topMHz;
    Boundary from = boundary();
    const double runStartMs = from.snapshot.wallMs;
    for (int index = 0;; ++index) {
        // With slices of 0.1 s on the clock, slice 2 ends at the first run past 300 ms from the
        // start; otherwise 100 ms after its own start.
        const double sliceEndMs = options.onTheClock ? runStartMs + (index + 1) * sliceMs
                                                     : from.snapshot.wallMs + sliceMs;
        int runs = 0;
        double work = 0;
        // At least one run per slice, even if its end has already passed.
        do {
            whetstone_.Whetstones();
            ++runs;
            work += kiloInstructionsPerRun();
        } while (steadyMs() < sliceEndMs);
        Boundary to = boundary();
        result.slices.push_back(slice(from, to, runStartMs, runs, work, topMHz));
        if (afterSlice)
            afterSlice(result.slices);
        from = std::move(to);
        // Checked only after the finished slice is stored and reported.
        if (cancel && cancel->load()) {
            result.cancelled = true;
            break;
        }
        if (from.snapshot.wallMs - runStartMs >= endMs)
            break;
    }
    result.seconds = (from.snapshot.wallMs - runStartMs) / 1000;
    result.summary = SustainedSummary::Of(result.slices);
    result.quota = throttle_.ReadQuota();
    result.answer = answerOf(result.slices);
    return result;
}

} // namespace cpugauge
