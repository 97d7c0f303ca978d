#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace cpugauge {

// Reads the machine's temperature sensors and heat throttling counters from the kernel's files
// below root (the system's own by default, a folder of copies in tests; an empty root reads
// nothing). Which sensors there are is looked up once; a machine without any says nothing,
// never 0.
class ThermalReader {
public:
    ThermalReader();
    explicit ThermalReader(std::filesystem::path root);

    // The hottest of the thermal zones and hwmon temperature inputs, in °C.
    std::optional<double> ReadHottestC() const;
    // Heat throttling events so far over every processor: each core's own, each package's once.
    std::optional<std::uint64_t> ReadThrottleCount() const;

private:
    struct Counter {
        std::filesystem::path file;
        std::optional<std::int64_t> package; // package counters stand for all its processors
    };
    void findSensors();
    void findCounters();

    std::filesystem::path root_;
    std::vector<std::filesystem::path> sensors_; // relative to root_, millidegrees Celsius
    std::vector<Counter> counters_;
};

} // namespace cpugauge
