#pragma once

#include <chrono>
#include <filesystem>
#include <memory>

namespace cpugauge {

class ChildProcess;

// The starting program's side of a worker (CoreWorker.h): every core's and the sustained run's
// workers are started and ended alike.
namespace WorkerProcess {

// How long a worker may take to start or to give one answer: far more than the Whetstone's
// milliseconds, or a slice's tenth of a second, on an emulated build, and a bound for a worker
// that hangs.
inline constexpr std::chrono::seconds kAnswerTimeout{30};

// The worker of program pinned to cpu, started; throws Exception when it does not start.
std::unique_ptr<ChildProcess> Start(const std::filesystem::path &program, int cpu);
// Closes the worker's input, on which it ends by itself, and kills it when it has not within a
// second. Only a cancelled or failed run kills its workers straight away, by their end.
void Finish(ChildProcess &worker);

} // namespace WorkerProcess

} // namespace cpugauge
