#include "ConditionsProbe.h"

#include "ProcessInfo.h"

#include <chrono>

namespace cpugauge {

ConditionsProbe::ConditionsProbe(KernelReader reader)
    : reader_(std::move(reader)), hypervisor_(ReadHypervisor())
{}

namespace {
void readClocks(ConditionsSnapshot &snapshot)
{
    snapshot.ownCpuMs = OwnCpuMilliseconds();
    snapshot.wallMs = std::chrono::duration<double, std::milli>(
                          std::chrono::steady_clock::now().time_since_epoch())
                          .count();
}
} // namespace

void ConditionsProbe::readKernel(ConditionsSnapshot &snapshot) const
{
    snapshot.cpu = CurrentCpu();
    snapshot.stat = reader_.ReadProcStat();
    if (snapshot.cpu) {
        snapshot.frequency = reader_.ReadFrequency(*snapshot.cpu);
        snapshot.throttleCount = reader_.ReadThrottleCount(*snapshot.cpu);
    }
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
    Conditions conditions = Conditions::Between(before, after, KernelTicksPerSecond());
    conditions.hypervisor = hypervisor_;
    return conditions;
}

} // namespace cpugauge
