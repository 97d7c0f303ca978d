/*
 * Reads Linux kernel text files below a root directory and turns them into numbers. proc/stat
 * becomes aggregate and per-CPU time totals plus the runnable-process count, and each CPU's
 * cpufreq and thermal_throttle files become frequencies and throttle counts. Every reader goes
 * through read, which joins the relative path onto root_, and numeric files also go through
 * toNumber. A missing, unreadable or malformed file therefore gives an empty optional, never an
 * exception. ParseProcStat is separate from the reading, so it accepts any text.
 */
#include "KernelReader.h"

#include <charconv>
#include <fstream>
#include <sstream>
#include <vector>

namespace cpugauge {

namespace {

// Accepts only a whole unsigned decimal number after trailing newlines and spaces are cut. "42\n"
// gives 42, while " 42", "4x", "-1" and "" give nothing.
std::optional<std::uint64_t> toNumber(std::string_view text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.remove_suffix(1);
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// "cpu  4705 356 584 3699 23 23 0 12 0 0": user nice system idle iowait irq softirq steal ...
std::optional<CpuTimes> parseCpuLine(std::istringstream &fields)
{
    // Any non-numeric field rejects the line, and the caller then rejects the whole file.
    std::vector<std::uint64_t> values;
    std::string field;
    while (fields >> field) {
        const auto value = toNumber(field);
        if (!value)
            return std::nullopt;
        values.push_back(*value);
    }
    if (values.size() < 4)
        return std::nullopt;
    // Older kernels give fewer columns, so the missing ones count as 0. With the sample above,
    // busy is 4705+356+584+23+0 = 5668, idle plus iowait is 3699+23 = 3722, and the eighth field
    // gives 12.
    values.resize(8, 0);
    return CpuTimes{values[0] + values[1] + values[2] + values[5] + values[6],
                    values[3] + values[4], values[7]};
}

} // namespace

std::optional<ProcStat> ParseProcStat(std::string_view text)
{
    ProcStat stat;
    bool sawAll = false;
    std::istringstream lines{std::string(text)};
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string name;
        fields >> name;
        // A "cpu" line that fails to parse rejects the whole text. Lines with other names are
        // skipped, and only procs_running is read among them.
        if (name.starts_with("cpu")) {
            const auto times = parseCpuLine(fields);
            if (!times)
                return std::nullopt;
            if (name == "cpu") {
                stat.all = *times;
                sawAll = true;
            } else if (const auto cpu = toNumber(std::string_view(name).substr(3))) {
                stat.perCpu[static_cast<int>(*cpu)] = *times;
            } else {
                return std::nullopt;
            }
        } else if (name == "procs_running") {
            std::string value;
            fields >> value;
            // A malformed procs_running value is ignored and leaves the field as it was.
            if (const auto running = toNumber(value))
                stat.procsRunning = static_cast<int>(*running);
        }
    }
    // The aggregate "cpu" line is required. Per-CPU lines alone are not enough.
    if (!sawAll)
        return std::nullopt;
    return stat;
}

std::optional<std::string> KernelReader::read(const std::filesystem::path &relative) const
{
    std::ifstream file(root_ / relative);
    if (!file)
        return std::nullopt;
    std::ostringstream text;
    text << file.rdbuf();
    // A failed open gives nothing. After the copy, only bad() counts as a read failure, since
    // reaching end of file is expected.
    if (file.bad())
        return std::nullopt;
    return text.str();
}

std::optional<std::uint64_t> KernelReader::readNumber(const std::filesystem::path &relative) const
{
    const auto text = read(relative);
    return text ? toNumber(*text) : std::nullopt;
}

std::filesystem::path KernelReader::cpuDir(int cpu) const
{
    // A relative path, so read places it under root_. For example, cpu 2 gives
    // sys/devices/system/cpu/cpu2.
    return std::filesystem::path("sys/devices/system/cpu") / ("cpu" + std::to_string(cpu));
}

std::optional<ProcStat> KernelReader::ReadProcStat() const
{
    const auto text = read("proc/stat");
    return text ? ParseProcStat(*text) : std::nullopt;
}

std::optional<CpuFrequency> KernelReader::ReadFrequency(int cpu) const
{
    const auto dir = cpuDir(cpu) / "cpufreq";
    const auto mhz = [&](const char *name) -> std::optional<double> {
        const auto kHz = readNumber(dir / name);
        // The files give kHz. For example, 2400000 becomes 2400.0 MHz.
        return kHz ? std::optional<double>(*kHz / 1000.0) : std::nullopt;
    };
    CpuFrequency frequency;
    // An empty governor file leaves governor unset, and the trailing newline is cut from a
    // non-empty one.
    if (auto governor = read(dir / "scaling_governor"); governor && !governor->empty()) {
        while (!governor->empty() && governor->back() == '\n')
            governor->pop_back();
        frequency.governor = *governor;
    }
    frequency.currentMHz = mhz("scaling_cur_freq");
    frequency.minMHz = mhz("cpuinfo_min_freq");
    frequency.maxMHz = mhz("cpuinfo_max_freq");
    // Any single value that could be read is enough to return a result.
    if (!frequency.governor && !frequency.currentMHz && !frequency.minMHz && !frequency.maxMHz)
        return std::nullopt;
    return frequency;
}

std::optional<bool> KernelReader::ReadBoost() const
{
    // acpi-cpufreq and amd-pstate say whether boost is on; intel_pstate says whether it is off.
    if (const auto boost = readNumber("sys/devices/system/cpu/cpufreq/boost"); boost && *boost <= 1)
        return *boost == 1;
    // A value other than 0 or 1 in the first file is ignored, and the second file is tried.
    if (const auto noTurbo = readNumber("sys/devices/system/cpu/intel_pstate/no_turbo");
        noTurbo && *noTurbo <= 1)
        return *noTurbo == 0;
    return std::nullopt;
}

std::optional<std::uint64_t> KernelReader::ReadThrottleCount(int cpu) const
{
    const auto dir = cpuDir(cpu) / "thermal_throttle";
    const auto core = readNumber(dir / "core_throttle_count");
    const auto package = readNumber(dir / "package_throttle_count");
    if (!core && !package)
        return std::nullopt;
    // A count that cannot be read adds 0, so one readable file is enough.
    return core.value_or(0) + package.value_or(0);
}

} // namespace cpugauge
