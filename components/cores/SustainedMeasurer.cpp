#include "cores/SustainedMeasurer.h"

#include "base/Exception.h"
#include "conditions/ThrottleReader.h"
#include "cores/CoreWorker.h"
#include "cores/WorkerProcess.h"
#include "process/ChildProcess.h"
#include "sustained/SustainedSliceLine.h"
#include "sustained/SustainedSum.h"

#include <algorithm>
#include <charconv>
#include <memory>

namespace cpugauge {

namespace {

using Clock = std::chrono::steady_clock;

struct Worker {
    int cpu = 0;
    std::unique_ptr<ChildProcess> process;
    std::vector<SustainedSlice> slices;
    bool done = false;
};

std::string figureText(double figure)
{
    char buffer[64];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, figure).ptr;
    return std::string(buffer, end);
}

Exception workerFailed(const Worker &worker, const std::string &why)
{
    return Exception("The sustained run on processor " + std::to_string(worker.cpu) + " failed",
                     why);
}

// The worker's next line; nullopt once cancel is set. Throws when the worker ended, said why it
// could not go on, or said nothing in time.
std::optional<std::string> nextLine(Worker &worker, const std::atomic<bool> *cancel)
{
    auto line = worker.process->ReadLine(Clock::now() + WorkerProcess::kAnswerTimeout, cancel);
    if (cancel && *cancel)
        return std::nullopt;
    if (!line)
        throw workerFailed(worker, "its worker stopped answering");
    if (line->starts_with(CoreWorker::kError))
        throw workerFailed(worker, line->substr(CoreWorker::kError.size()));
    return line;
}

// Its next slice into its slices, or its end; false once cancel is set. ownBeside: the program's
// own tasks that may run through a slice beside it, which are no other program.
bool readSlice(Worker &worker, int ownBeside, const std::atomic<bool> *cancel)
{
    const auto line = nextLine(worker, cancel);
    if (!line)
        return false;
    if (*line == CoreWorker::kDone) {
        worker.done = true;
        return true;
    }
    auto slice = line->starts_with(CoreWorker::kSlice)
                     ? SliceFromLine(std::string_view(*line).substr(CoreWorker::kSlice.size()))
                     : std::nullopt;
    if (!slice)
        throw workerFailed(worker, "its worker gave no reading");
    slice->conditions.ownRunnableBeside = ownBeside;
    slice->reasons = ReasonsOf(*slice);
    worker.slices.push_back(std::move(*slice));
    return true;
}

std::size_t slicesOfAll(const std::vector<Worker> &workers)
{
    std::size_t count = workers.front().slices.size();
    for (const Worker &worker : workers)
        count = std::min(count, worker.slices.size());
    return count;
}

} // namespace

SustainedMeasurer::SustainedMeasurer(std::filesystem::path workerProgram)
    : workerProgram_(std::move(workerProgram))
{}

SustainedResult SustainedMeasurer::Run(const std::vector<int> &cpus,
                                       const SustainedOptions &options,
                                       const AfterSlice &afterSlice,
                                       const std::atomic<bool> *cancel) const
{
    if (cpus.empty())
        throw Exception("No processor to measure",
                        "the system lists no processor that is online and allowed");
    std::vector<Worker> workers;
    for (const int cpu : cpus)
        workers.push_back({cpu, WorkerProcess::Start(workerProgram_, cpu), {}, false});
    // Every worker ready before the first is let go, so that they start together.
    bool cancelled = false;
    for (Worker &worker : workers) {
        const auto line = nextLine(worker, cancel);
        cancelled = !line;
        if (cancelled)
            break;
        if (*line != CoreWorker::kReady)
            throw workerFailed(worker, "its worker did not start");
    }
    const std::string command = std::string(CoreWorker::kSustained) + figureText(options.seconds) +
                                " " + figureText(options.sliceSeconds);
    if (!cancelled)
        for (Worker &worker : workers)
            worker.process->Send(command);

    // The other workers, and this program reading their slices as they end together, are seen
    // runnable at a slice's ends; a worker alone has only the reader, which waits by then.
    const int ownBeside = workers.size() > 1 ? static_cast<int>(workers.size()) : 0;
    std::size_t shown = 0;
    const auto allDone = [&workers] {
        return std::all_of(workers.begin(), workers.end(),
                           [](const Worker &worker) { return worker.done; });
    };
    while (!cancelled && !allDone()) {
        for (Worker &worker : workers)
            if (!worker.done && !readSlice(worker, ownBeside, cancel)) {
                cancelled = true;
                break;
            }
        for (const std::size_t ended = slicesOfAll(workers); shown < ended; ++shown) {
            std::vector<SustainedSlice> same;
            for (const Worker &worker : workers)
                same.push_back(worker.slices[shown]);
            if (afterSlice)
                afterSlice(SumOfSlices(same));
        }
    }
    std::vector<std::vector<SustainedSlice>> runs;
    for (Worker &worker : workers) {
        // A cancelled run's workers are killed as they are let go.
        if (!cancelled)
            WorkerProcess::Finish(*worker.process);
        worker.process.reset();
        runs.push_back(std::move(worker.slices));
    }
    SustainedResult result = SumOfRuns(cpus, runs);
    result.cancelled = cancelled;
    result.quota = ThrottleReader().ReadQuota();
    return result;
}

} // namespace cpugauge
