#pragma once

#include "sustained/SustainedRun.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <vector>

namespace cpugauge {

// A sustained run in workers of this program (CoreWorker.h), one pinned to each processor given,
// started together and sliced on the clock, so that their slices add up per time slice
// (SustainedSum.h): the window's run, which keeps the Whetstone off its own thread, and every
// processor's at once. Each slice is shown as soon as every worker has ended it.
class SustainedMeasurer {
public:
    // After each time slice that every processor has ended: their sum.
    using AfterSlice = std::function<void(const SustainedSlice &sum)>;

    explicit SustainedMeasurer(std::filesystem::path workerProgram);

    // cancel, where given, is looked at every tenth of a second: once set, the workers are killed
    // and the run ends with the slices every one of them had ended. Throws Exception when there
    // is no processor, or a worker cannot start, fails or stops answering.
    SustainedResult Run(const std::vector<int> &cpus, const SustainedOptions &options,
                        const AfterSlice &afterSlice = {},
                        const std::atomic<bool> *cancel = nullptr) const;

private:
    std::filesystem::path workerProgram_;
};

} // namespace cpugauge
