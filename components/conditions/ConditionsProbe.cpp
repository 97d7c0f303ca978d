#include "conditions/ConditionsProbe.h"

#include "conditions/ProcessInfo.h"

#include <chrono>

namespace cpugauge {

ConditionsProbe::ConditionsProbe(KernelReader reader)
    : reader_(std::move(reader)), thermal_(reader_.Root()), hypervisor_(ReadHypervisor()),
      hasFrequency_(reader_.ReadFrequency(CurrentCpu().value_or(0)).has_value()),
      hasBoost_(reader_.ReadBoost().has_value()),
      hasThrottle_(reader_.ReadThrottleCount(CurrentCpu().value_or(0)).has_value()),
      hasSchedStat_(reader_.ReadSchedStat().has_value()),
      hasPressure_(reader_.ReadPressureTotal().has_value()),
      hasSiblings_(reader_.ReadSmtSiblings(CurrentCpu().value_or(0)).has_value())
{}

// The wall clock right next to the run, the process's time right next to it.
void ConditionsProbe::readTimes(ConditionsSnapshot &snapshot, Side side) const
{
    const auto times = [&] {
        snapshot.childrenCpuMs = ChildrenCpuMilliseconds();
        snapshot.ownCpuMs = OwnCpuMilliseconds();
    };
    const auto wall = [&] {
        snapshot.wallMs = std::chrono::duration<double, std::milli>(
                              std::chrono::steady_clock::now().time_since_epoch())
                              .count();
    };
    if (side == Side::Before) {
        times();
        wall();
    } else {
        wall();
        times();
    }
}

// The counters of time, the files farthest from the run: reading one may end in a wait for a
// processor, which then counts in neither the run's wall clock nor its process time. The file's
// wait is counted once it is over, so it may hold such a wait; the share is judged by the
// process's time where there is one.
void ConditionsProbe::readClocks(ConditionsSnapshot &snapshot, Side side) const
{
    const auto files = [&] {
        if (hasSchedStat_)
            snapshot.schedStat = reader_.ReadSchedStat();
        if (hasPressure_)
            snapshot.pressureTotalUs = reader_.ReadPressureTotal();
    };
    if (side == Side::Before) {
        files();
        readTimes(snapshot, side);
    } else {
        readTimes(snapshot, side);
        files();
    }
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
    snapshot.temperatureC = thermal_.ReadHottestC();
}

// The clocks sit next to the run, so reading the kernel's files does not count as its time.
ConditionsSnapshot ConditionsProbe::Before() const
{
    ConditionsSnapshot snapshot;
    readKernel(snapshot);
    readClocks(snapshot, Side::Before);
    return snapshot;
}

ConditionsSnapshot ConditionsProbe::After() const
{
    ConditionsSnapshot snapshot;
    readClocks(snapshot, Side::After);
    readKernel(snapshot);
    return snapshot;
}

// A sample of a few milliseconds has no room for the files' skew: its times alone.
ConditionsSnapshot ConditionsProbe::SampleStart() const
{
    ConditionsSnapshot snapshot;
    snapshot.cpu = CurrentCpu();
    readTimes(snapshot, Side::Before);
    return snapshot;
}

ConditionsSnapshot ConditionsProbe::SampleEnd() const
{
    ConditionsSnapshot snapshot;
    readTimes(snapshot, Side::After);
    snapshot.cpu = CurrentCpu();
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
