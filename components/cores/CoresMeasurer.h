#pragma once

#include "base/Exception.h"
#include "conditions/KernelReader.h"
#include "cores/AllowanceReader.h"
#include "cores/CoresResult.h"

#include <atomic>
#include <filesystem>
#include <functional>

namespace cpugauge {

// Thrown when a run is cancelled; every worker has ended by then.
class CoresCancelled : public Exception {
public:
    CoresCancelled() : Exception("Cancelled") {}
};

// Every core: the Whetstone alone on each processor the program may use, pinned, one after
// another; then on all of them at once, one pinned worker each, released together for every
// repetition. Each worker is a process of its own (CoreWorker.h).
class CoresMeasurer {
public:
    // steps done of total, after each sample.
    using Progress = std::function<void(int done, int total)>;

    static constexpr int kDefaultRepeat = 5;

    explicit CoresMeasurer(std::filesystem::path workerProgram, AllowanceReader offerReader = {},
                           KernelReader kernelReader = {});

    // Throws Exception when there is no processor to measure or none could be, CoresCancelled
    // when cancel was set.
    CoresResult Run(int repeat, const Progress &progress = {},
                    const std::atomic<bool> *cancel = nullptr) const;

private:
    std::filesystem::path workerProgram_;
    AllowanceReader offerReader_;
    KernelReader kernelReader_;
};

} // namespace cpugauge
