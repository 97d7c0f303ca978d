#pragma once

#include "conditions/Conditions.h"
#include "conditions/KernelReader.h"
#include "conditions/ThermalReader.h"

namespace cpugauge {

// Takes the readings a measurement's conditions come from. Cheap enough to run right before and
// right after a measurement: a few small kernel files, no sleeping, no sampling in between.
class ConditionsProbe {
public:
    explicit ConditionsProbe(KernelReader reader = KernelReader());

    ConditionsSnapshot Before() const; // right before a run
    ConditionsSnapshot After() const;  // right after it
    // Right before and right after each sample of a run: the wall clock, the process's time and
    // the processor, no file.
    ConditionsSnapshot SampleStart() const;
    ConditionsSnapshot SampleEnd() const;
    // Conditions between two snapshots, with what does not change during a run (the hypervisor).
    Conditions Between(const ConditionsSnapshot &before, const ConditionsSnapshot &after) const;
    const std::optional<HypervisorInfo> &Hypervisor() const { return hypervisor_; }

private:
    void readKernel(ConditionsSnapshot &snapshot) const;
    enum class Side { Before, After };
    void readTimes(ConditionsSnapshot &snapshot, Side side) const;
    void readClocks(ConditionsSnapshot &snapshot, Side side) const;

    KernelReader reader_;
    ThermalReader thermal_; // finds its sensors once
    std::optional<HypervisorInfo> hypervisor_;
    // Which of the optional sources this system has, so that the readings around a run do not
    // keep opening files that are not there.
    bool hasFrequency_, hasBoost_, hasThrottle_, hasSchedStat_, hasPressure_, hasSiblings_;
};

} // namespace cpugauge
