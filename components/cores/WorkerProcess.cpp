/*
 * Starts a worker copy of a program, told its processor on its command line, and ends it by
 * closing its input, waiting a second, then killing it.
 */
#include "cores/WorkerProcess.h"

#include "base/Exception.h"
#include "cores/CoreWorker.h"
#include "process/ChildProcess.h"

#include <string>

namespace cpugauge::WorkerProcess {

namespace {
using Clock = std::chrono::steady_clock;
constexpr std::chrono::seconds kFinishGrace{1};
} // namespace

std::unique_ptr<ChildProcess> Start(const std::filesystem::path &program, int cpu)
{
    auto worker = std::make_unique<ChildProcess>();
    ChildProcess::Options options;
    options.input = true;
    const std::string refused =
        worker->Start(program, {std::string(CoreWorker::kWorkerOption), std::to_string(cpu)},
                      options, Clock::now() + kAnswerTimeout);
    // A non-empty string from Start is why the worker did not start, and becomes the exception's
    // details.
    if (!refused.empty())
        throw Exception("Cannot start a worker", refused);
    return worker;
}

void Finish(ChildProcess &worker)
{
    worker.CloseInput();
    // Kill runs whether or not the worker ended within the grace second.
    worker.WaitForEnd(Clock::now() + kFinishGrace);
    worker.Kill();
}

} // namespace cpugauge::WorkerProcess
