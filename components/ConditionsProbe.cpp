/*
 * Reads ConditionsSnapshots around a measurement and combines them with Conditions::Between,
 * adding the hypervisor read once at construction. The constructor also tries frequency, boost and
 * throttle once, on the current processor or processor 0. readKernel then skips any source that
 * gave nothing in that first try.
 */
#include "ConditionsProbe.h"

#include "ProcessInfo.h"

#include <chrono>

namespace cpugauge {

ConditionsProbe::ConditionsProbe(KernelReader reader)
    : reader_(std::move(reader)), hypervisor_(ReadHypervisor()),
      hasFrequency_(reader_.ReadFrequency(CurrentCpu().value_or(0)).has_value()),
      hasBoost_(reader_.ReadBoost().has_value()),
      hasThrottle_(reader_.ReadThrottleCount(CurrentCpu().value_or(0)).has_value())
{}

namespace {
void readClocks(ConditionsSnapshot &snapshot)
{
    snapshot.ownCpuMs = OwnCpuMilliseconds();
    // This is time since the steady clock's epoch; only the difference between two readings means
    // anything.
    snapshot.wallMs = std::chrono::duration<double, std::milli>(
                          std::chrono::steady_clock::now().time_since_epoch())
                          .count();
}
} // namespace

void ConditionsProbe::readKernel(ConditionsSnapshot &snapshot) const
{
    snapshot.cpu = CurrentCpu();
    snapshot.stat = reader_.ReadProcStat();
    // Frequency and throttle count need the current processor; without it they stay empty.
    if (snapshot.cpu && hasFrequency_)
        snapshot.frequency = reader_.ReadFrequency(*snapshot.cpu);
    if (snapshot.cpu && hasThrottle_)
        snapshot.throttleCount = reader_.ReadThrottleCount(*snapshot.cpu);
    if (hasBoost_)
        snapshot.boost = reader_.ReadBoost();
}

// The clocks sit next to the run, so reading the kernel's files does not count as its time.
ConditionsSnapshot ConditionsProbe::Before() const
{
    ConditionsSnapshot snapshot;
    readKernel(snapshot);
    readClocks(snapshot);
    return snapshot;
}

ConditionsSnapshot ConditionsProbe::After() const
{
    ConditionsSnapshot snapshot;
    readClocks(snapshot);
    readKernel(snapshot);
    return snapshot;
}

Conditions ConditionsProbe::Between(const ConditionsSnapshot &before,
                                    const ConditionsSnapshot &after) const
{
    // Ticks per second let Between take this process's time off the whole machine's when it cannot
    // use the per-processor counts.
    Conditions conditions = Conditions::Between(before, after, KernelTicksPerSecond());
    conditions.hypervisor = hypervisor_;
    return conditions;
}

} // namespace cpugauge
