#pragma once

#include "conditions/ConditionsProbe.h"
#include "conditions/ThrottleReader.h"
#include "sustained/SustainedSlice.h"
#include "sustained/SustainedSummary.h"
#include "whetstone/Answer.h"

#include <atomic>
#include <functional>
#include <optional>
#include <vector>

namespace cpugauge {

class TWHETSTONE;

struct SustainedOptions {
    double seconds = 60;       // the run ends with the first slice that ends past it
    double sliceSeconds = 0.1; // whole Whetstone runs until a slice is this long
    // Slices end with the first run past each multiple of sliceSeconds since the start, rather
    // than sliceSeconds after their own start: runs started together on several processors then
    // slice alike, however long each one's Whetstone takes.
    bool onTheClock = false;
};

struct SustainedResult {
    std::vector<SustainedSlice> slices;
    SustainedSummary summary;
    std::optional<CpuQuota> quota; // the cgroup's, at the end of the run
    Answer answer;                 // the slices' digests: wrong where they do not all agree
    double seconds = 0;            // from the start of the first slice to the end of the last
    bool cancelled = false;
    // Runs made at once, one per processor: each slice is the sum of theirs (SustainedSum.h).
    int processors = 1;
};

// Runs the Whetstone back to back in the calling thread for a while, cut into slices of about
// 100 ms, so that what a long workload meets shows where a single run of 12 ms hides it: a
// cgroup's quota, which lets a short run through whole, a clock that falls as the machine warms,
// heat throttling. One reading of the kernel's files ends each slice and begins the next; the
// slices' figures include its cost, so that they add up to what the run really did.
class SustainedRun {
public:
    explicit SustainedRun(TWHETSTONE &whetstone, ConditionsProbe probe = ConditionsProbe(),
                          ThrottleReader throttle = ThrottleReader());

    // Called after each slice with the slices so far, between slices only.
    using AfterSlice = std::function<void(const std::vector<SustainedSlice> &slices)>;

    // cancel, where given, is looked at after each slice: once set, the run ends there.
    // Throws whatever the Whetstone throws.
    SustainedResult Run(const SustainedOptions &options, const AfterSlice &afterSlice = {},
                        const std::atomic<bool> *cancel = nullptr) const;

private:
    struct Boundary {
        ConditionsSnapshot snapshot;
        std::optional<CgroupThrottling> throttling;
    };
    Boundary boundary() const;
    SustainedSlice slice(const Boundary &from, const Boundary &to, double runStartMs, int runs,
                         double work, std::optional<double> &topMHz) const;

    TWHETSTONE &whetstone_;
    ConditionsProbe probe_;
    ThrottleReader throttle_;
};

} // namespace cpugauge
