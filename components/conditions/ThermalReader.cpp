/*
 * Finds temperature sensor files and heat-throttling counter files below root once, at
 * construction, and reads them on each call. findSensors collects thermal zone temp files and
 * hwmon temp*_input files. findCounters collects each numbered processor's core and package
 * throttle counters, tagging package counters with their package id. ReadHottestC returns the
 * highest reading in degrees. ReadThrottleCount adds up the counters, taking each package only
 * once. An empty root skips the search, so both reads give nullopt.
 */
#include "conditions/ThermalReader.h"

#include "conditions/KernelReader.h"
#include "conditions/ProcessInfo.h"

#include <algorithm>
#include <charconv>
#include <set>
#include <system_error>

namespace cpugauge {

namespace {

// Like a parse of the whole trimmed text, but it takes the optional file contents directly, and a
// signed T lets negative temperatures through.
template <class T> std::optional<T> wholeNumber(std::optional<std::string> text)
{
    if (!text)
        return std::nullopt;
    while (!text->empty() && (text->back() == '\n' || text->back() == ' '))
        text->pop_back();
    T value{};
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (text->empty() || error != std::errc() || end != text->data() + text->size())
        return std::nullopt;
    return value;
}

// The names in folder below root, in order; none where it cannot be listed.
std::vector<std::string> namesIn(const std::filesystem::path &root,
                                 const std::filesystem::path &folder)
{
    std::vector<std::string> names;
    std::error_code error;
    // The error_code form throws nothing: a folder that cannot be opened gives no names, and a
    // failed step ends the listing with the names found so far.
    for (std::filesystem::directory_iterator entry(root / folder, error), end;
         !error && entry != end; entry.increment(error))
        names.push_back(entry->path().filename().string());
    // Sorting makes the order of sensors and counters independent of directory order.
    std::sort(names.begin(), names.end());
    return names;
}

bool named(const std::string &name, std::string_view prefix, std::string_view suffix)
{
    // The length check keeps prefix and suffix from overlapping: "temp1_input" and "temp_input"
    // match.
    return name.size() >= prefix.size() + suffix.size() && name.starts_with(prefix) &&
           name.ends_with(suffix);
}

} // namespace

ThermalReader::ThermalReader() : ThermalReader(KernelFilesRoot()) {}

ThermalReader::ThermalReader(std::filesystem::path root) : root_(std::move(root))
{
    if (root_.empty())
        return;
    findSensors();
    findCounters();
}

void ThermalReader::findSensors()
{
    const std::filesystem::path zones = "sys/class/thermal";
    for (const std::string &zone : namesIn(root_, zones))
        if (zone.starts_with("thermal_zone"))
            sensors_.push_back(zones / zone / "temp");
    const std::filesystem::path hwmon = "sys/class/hwmon";
    for (const std::string &device : namesIn(root_, hwmon))
        for (const std::string &file : namesIn(root_, hwmon / device))
            if (named(file, "temp", "_input"))
                sensors_.push_back(hwmon / device / file);
}

void ThermalReader::findCounters()
{
    const std::filesystem::path cpus = "sys/devices/system/cpu";
    for (const std::string &cpu : namesIn(root_, cpus)) {
        // Only folders named cpu followed by digits count; "cpu", "cpufreq" and "cpuidle" are
        // skipped.
        if (!cpu.starts_with("cpu") || cpu.size() == 3 ||
            !std::all_of(cpu.begin() + 3, cpu.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        // An unreadable package id becomes -1 on package counters, so all such counters share one
        // package.
        const auto package = wholeNumber<std::int64_t>(
            ReadKernelFile(root_, cpus / cpu / "topology/physical_package_id"));
        const std::filesystem::path dir = cpus / cpu / "thermal_throttle";
        for (const std::string &file : namesIn(root_, dir)) {
            if (file == "core_throttle_count")
                counters_.push_back({dir / file, std::nullopt});
            else if (file == "package_throttle_count")
                counters_.push_back({dir / file, package.value_or(-1)});
        }
    }
}

std::optional<double> ThermalReader::ReadHottestC() const
{
    std::optional<double> hottest;
    for (const auto &sensor : sensors_) {
        const auto millidegrees = wholeNumber<std::int64_t>(ReadKernelFile(root_, sensor));
        // Sensors are in millidegrees, so 45500 is 45.5 °C. Unreadable sensors are skipped, and
        // the result is nullopt only when none can be read.
        if (millidegrees && (!hottest || *millidegrees / 1000.0 > *hottest))
            hottest = *millidegrees / 1000.0;
    }
    return hottest;
}

std::optional<std::uint64_t> ThermalReader::ReadThrottleCount() const
{
    std::optional<std::uint64_t> sum;
    std::set<std::int64_t> packagesSeen;
    for (const Counter &counter : counters_) {
        // Every processor of a package lists the same package counter, so only the first one read
        // is added.
        if (counter.package && packagesSeen.contains(*counter.package))
            continue;
        const auto count = wholeNumber<std::uint64_t>(ReadKernelFile(root_, counter.file));
        // A counter that cannot be read does not mark its package, which lets another processor's
        // copy of that counter stand in.
        if (!count)
            continue;
        if (counter.package)
            packagesSeen.insert(*counter.package);
        sum = sum.value_or(0) + *count;
    }
    return sum;
}

} // namespace cpugauge
