#include "conditions/ConditionsProbe.h"

#include "conditions/ProcessInfo.h"

#include <chrono>

namespace cpugauge {

ConditionsProbe::ConditionsProbe(KernelReader reader)
    : reader_(std::move(reader)), hypervisor_(ReadHypervisor()),
      hasFrequency_(reader_.ReadFrequency(CurrentCpu().value_or(0)).has_value()),
      hasBoost_(reader_.ReadBoost().has_value()),
      hasThrottle_(reader_.ReadThrottleCount(CurrentCpu().value_or(0)).has_value()),
      hasSchedStat_(reader_.ReadSchedStat().has_value()),
      hasPressure_(reader_.ReadPressureTotal().has_value()),
      hasSiblings_(reader_.ReadSmtSiblings(CurrentCpu().value_or(0)).has_value())
{}

// The counters of time, read as close to the run as the wall clock.
void ConditionsProbe::readClocks(ConditionsSnapshot &snapshot) const
{
    if (hasSchedStat_)
        snapshot.schedStat = reader_.ReadSchedStat();
    if (hasPressure_)
        snapshot.pressureTotalUs = reader_.ReadPressureTotal();
    snapshot.ownCpuMs = OwnCpuMilliseconds();
    snapshot.childrenCpuMs = ChildrenCpuMilliseconds();
    snapshot.wallMs = std::chrono::duration<double, std::milli>(
                          std::chrono::steady_clock::now().time_since_epoch())
                          .count();
}

void ConditionsProbe::readKernel(ConditionsSnapshot &snapshot) const
{
    snapshot.cpu = CurrentCpu();
    snapshot.stat = reader_.ReadProcStat();
    if (snapshot.cpu && hasFrequency_)
        snapshot.frequency = reader_.ReadFrequency(*snapshot.cpu);
    if (snapshot.cpu && hasThrottle_)
        snapshot.throttleCount = reader_.ReadThrottleCount(*snapshot.cpu);
    if (hasBoost_)
        snapshot.boost = reader_.ReadBoost();
    if (snapshot.cpu && hasSiblings_)
        snapshot.smtSiblings = reader_.ReadSmtSiblings(*snapshot.cpu);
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

ConditionsSnapshot ConditionsProbe::Mark() const
{
    ConditionsSnapshot snapshot;
    snapshot.cpu = CurrentCpu();
    readClocks(snapshot);
    return snapshot;
}

Conditions ConditionsProbe::Between(const ConditionsSnapshot &before,
                                    const ConditionsSnapshot &after) const
{
    Conditions conditions = Conditions::Between(before, after, KernelTicksPerSecond());
    conditions.hypervisor = hypervisor_;
    return conditions;
}

} // namespace cpugauge
