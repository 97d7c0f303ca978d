/*
 * Drives a measurement from the parent's side. Run reads the allowance and makes one row per
 * usable processor. In the alone phase, one pinned worker per processor runs repeat go and sample
 * rounds, one worker after another. In the together phase, a worker is started for every row that
 * has no failure; all of them must be ready, and each round sends go to all of them before reading
 * any answer. A worker that fails marks its own row instead of ending the run, while cancellation
 * throws CoresCancelled out of Run. A steal figure from /proc/stat taken around both phases and
 * Conclude's verdict complete the result.
 */
#include "cores/CoresMeasurer.h"

#include "conditions/ProcessInfo.h"
#include "cores/CoreWorker.h"
#include "cores/WorkerProcess.h"
#include "process/ChildProcess.h"
#include "whetstone/AnswerSoftware.h"

#include <memory>

namespace cpugauge {

namespace {

using Clock = std::chrono::steady_clock;

// The worker's next answer of the kind expected; what went wrong otherwise, in row.failure.
std::optional<std::string> answer(ChildProcess &worker, CoreRow &row,
                                  const std::atomic<bool> *cancel)
{
    // ReadLine waits until the answer timeout or until cancel is set. cancel is checked after the
    // wait, so a cancel during it throws rather than being recorded as a failure.
    auto line = worker.ReadLine(Clock::now() + WorkerProcess::kAnswerTimeout, cancel);
    if (cancel && *cancel)
        throw CoresCancelled();
    // No line means a timeout or a closed worker. An error line keeps the worker's reason. The
    // line is returned only while the row has no failure.
    if (!line)
        row.failure = "its worker stopped answering";
    else if (line->starts_with(CoreWorker::kError))
        row.failure = line->substr(CoreWorker::kError.size());
    return row.failure.empty() ? line : std::nullopt;
}

bool becameReady(ChildProcess &worker, CoreRow &row, const std::atomic<bool> *cancel)
{
    const auto line = answer(worker, row, cancel);
    // A first line other than ready marks the worker as not started. An error line keeps its own
    // reason instead.
    if (line && *line != CoreWorker::kReady)
        row.failure = "its worker did not start";
    return row.failure.empty();
}

// One sample into samples, answers and whereRun, or the failure into row. ownBeside: how many of
// this program's tasks may run through the sample beside it, which are not another program.
void takeSample(ChildProcess &worker, CoreRow &row, std::vector<double> &samples,
                std::vector<std::uint64_t> &answers, std::vector<Conditions> &whereRun,
                int ownBeside, const std::atomic<bool> *cancel)
{
    const auto line = answer(worker, row, cancel);
    if (!line)
        return;
    // A line that does not parse as a sample fails the row. The three vectors grow together, so
    // the same index in each belongs to the same sample.
    const auto sample = CoreWorker::ParseSample(*line);
    if (!sample) {
        row.failure = "its worker gave no reading";
        return;
    }
    samples.push_back(sample->kwips);
    answers.push_back(sample->answer);
    whereRun.push_back(sample->conditions);
    // ownBeside is set here instead of by the worker: 0 when alone, and the number of workers when
    // together.
    whereRun.back().ownRunnableBeside = ownBeside;
}

// The hypervisor's share of the measured processors' time, where the run was long enough for the
// kernel's ticks to tell.
std::optional<double> stealOf(const std::optional<ProcStat> &before,
                              const std::optional<ProcStat> &after, const std::vector<int> &cpus)
{
    // Ticks are summed over all processors. A missing processor or a counter that went backwards
    // gives nullopt. For example, two processors with 300 and 500 total ticks and 20 steal ticks
    // average 400 ticks each; if that reaches kMinTicksToJudge, the result is 20 / 800 × 100 = 2.5
    // %.
    if (!before || !after || cpus.empty())
        return std::nullopt;
    double steal = 0, total = 0;
    for (const int cpu : cpus) {
        const auto first = before->perCpu.find(cpu);
        const auto last = after->perCpu.find(cpu);
        if (first == before->perCpu.end() || last == after->perCpu.end() ||
            last->second.steal < first->second.steal ||
            last->second.Total() < first->second.Total())
            return std::nullopt;
        steal += static_cast<double>(last->second.steal - first->second.steal);
        total += static_cast<double>(last->second.Total() - first->second.Total());
    }
    if (total / static_cast<double>(cpus.size()) < kMinTicksToJudge)
        return std::nullopt;
    return steal / total * 100;
}

} // namespace

CoresMeasurer::CoresMeasurer(std::filesystem::path workerProgram, AllowanceReader offerReader,
                             KernelReader kernelReader)
    : workerProgram_(std::move(workerProgram)), offerReader_(std::move(offerReader)),
      kernelReader_(std::move(kernelReader))
{}

CoresResult CoresMeasurer::Run(int repeat, const Progress &progress,
                               const std::atomic<bool> *cancel) const
{
    CoresResult result;
    result.offer = offerReader_.Read();
    result.repeat = repeat;
    const std::vector<int> cpus = result.offer.Usable();
    // No worker is started when nothing is usable.
    if (cpus.empty())
        throw Exception("No processor to measure",
                        "the system lists no processor that is online and allowed");
    for (const int cpu : cpus)
        result.rows.emplace_back().cpu = cpu;

    // There is one step per alone sample on each processor, plus one per together round, however
    // many workers it has. For example, 4 processors with repeat 5 give 20 + 5 = 25 steps.
    const int total = static_cast<int>(cpus.size()) * repeat + repeat;
    int done = 0;
    const auto step = [&] {
        ++done;
        if (progress)
            progress(done, total);
    };
    const auto start = Clock::now();
    // /proc/stat is read before the first worker starts, so the steal figure covers both phases.
    const auto statBefore = kernelReader_.ReadProcStat();

    for (CoreRow &row : result.rows) {
        std::vector<Conditions> whereRun;
        try {
            const auto worker = WorkerProcess::Start(workerProgram_, row.cpu);
            // Sampling stops at the row's first failure, and a worker that never became ready
            // takes no sample at all.
            if (becameReady(*worker, row, cancel))
                for (int i = 0; i < repeat && row.failure.empty(); ++i) {
                    worker->Send(CoreWorker::kGo);
                    takeSample(*worker, row, row.aloneSamples, row.aloneAnswers, whereRun, 0,
                               cancel);
                    step();
                }
            WorkerProcess::Finish(*worker);
        } catch (const CoresCancelled &) {
            throw;
        } catch (const Exception &error) {
            row.failure = error.Message() + (error.Details().empty() ? "" : ": " + error.Details());
        }
        // The alone figures are computed for every row, failed or not, from whatever samples it
        // collected.
        const auto alone =
            SampledFigure::OfMedian(Conditions::Combined(whereRun), row.aloneSamples, whereRun);
        row.aloneConditions = alone.conditions;
        row.aloneOthers = alone.others;
    }

    // Together: every worker ready before the first is released.
    std::vector<std::pair<CoreRow *, std::unique_ptr<ChildProcess>>> workers;
    // Only rows that succeeded alone take part together, so both phases compare the same
    // processors.
    for (CoreRow &row : result.rows) {
        if (!row.failure.empty())
            continue;
        try {
            workers.emplace_back(&row, WorkerProcess::Start(workerProgram_, row.cpu));
        } catch (const Exception &error) {
            row.failure = error.Message() + ": " + error.Details();
        }
    }
    // Every worker's readiness is awaited before the first go, so no worker starts its sample
    // while another is still starting up. A worker that does not become ready marks its row and is
    // left out of every round.
    for (auto &[row, worker] : workers)
        becameReady(*worker, *row, cancel);
    std::vector<std::vector<Conditions>> whereRun(workers.size());
    // The other workers, and this program handing out the go and reading their answers: seen
    // runnable at both ends of a quiet sample (2 of 10 here without it).
    const int ownTogether = static_cast<int>(workers.size());
    // Each round sends go to every live worker before reading any answer, so all of them run at
    // once. Answers are then read in row order. A worker that fails mid-run drops out of later
    // rounds while the others continue.
    for (int i = 0; i < repeat; ++i) {
        for (auto &[row, worker] : workers)
            if (row->failure.empty())
                worker->Send(CoreWorker::kGo);
        for (std::size_t w = 0; w < workers.size(); ++w) {
            CoreRow &row = *workers[w].first;
            if (row.failure.empty())
                takeSample(*workers[w].second, row, row.togetherSamples, row.togetherAnswers,
                           whereRun[w], ownTogether, cancel);
        }
        step();
    }
    for (std::size_t w = 0; w < workers.size(); ++w) {
        CoreRow &row = *workers[w].first;
        const auto together = SampledFigure::OfMedian(Conditions::Combined(whereRun[w]),
                                                      row.togetherSamples, whereRun[w]);
        row.togetherConditions = together.conditions;
        row.togetherOthers = together.others;
        WorkerProcess::Finish(*workers[w].second);
    }
    // The ChildProcess objects are destroyed before the closing /proc/stat reading.
    workers.clear();

    // Steal is judged over every usable processor, including processors whose rows failed.
    result.stealPercent = stealOf(statBefore, kernelReader_.ReadProcStat(), cpus);
    result.elapsedMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    result.software = AnswerSoftware(); // the workers are this program
    // Conclude leaves reasons non-empty whenever efficiency is missing, so the throw below always
    // has a first reason to use.
    result.Conclude();
    // A wrong answer is a result, reported as such.
    if (!result.efficiency && !result.WrongAnswer())
        throw Exception("No processor could be measured", result.reasons.front());
    return result;
}

} // namespace cpugauge
