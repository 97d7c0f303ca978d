#pragma once

#include <chrono>

namespace cpugauge::test {

// Starts a process that sleeps until it is killed and stays with this one: in its process group,
// or on Windows in its job, where program (this one) runs with the argument "sleep". Its id, or -1.
long StartSleepingChild(const char *program);

// Whether the process ended (or is only left for its parent to reap), waiting for it up to limit.
bool EndsWithin(long pid, std::chrono::milliseconds limit);

// Standard output and error written as they are: Windows converts no line ends.
void WriteAsIs();

} // namespace cpugauge::test
