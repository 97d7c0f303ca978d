#pragma once

#include "measure/Measurement.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cpugauge {

// What the Prometheus file adds for the fleet's rules beyond the figures, as plain values: the
// caller reads the machine and its history, which this layer does not know.
struct PrometheusFleet {
    // The machine as a rule finds its peers, those with the same processor: the processor's
    // vendor, family, model and stepping as the system tells them, and what may change on it,
    // its microcode and kernel. Empty where the system does not tell.
    struct Machine {
        std::string cpuVendor, cpuFamily, cpuModel, cpuStepping, microcode, kernel;
    };
    // The latest lasting step in this machine's clean runs of a measurement.
    struct Step {
        Measurement measurement = Measurement::Whetstone;
        double changePercent = 0; // the median after it against the median before it
        std::int64_t timeMs = 0;  // of the first run after it, since 1970
    };

    std::optional<Machine> machine;
    std::vector<Step> steps; // at most one for each measurement
};

} // namespace cpugauge
