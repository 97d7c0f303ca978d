/*
 * Parses the Linux kernel's text files about processor time, scheduling, pressure and topology,
 * and reads them from below a root path. The free parsers take text alone, so copies of the files
 * can be fed to them directly. KernelReader joins its root_ with a relative path through
 * ReadKernelFile and hands the text to a parser or to toNumber. A missing, unreadable or malformed
 * file reads as nullopt, and an empty root makes every read nullopt. The reader holds only its
 * root, so its methods can be called in any order.
 */
#include "conditions/KernelReader.h"

#include "conditions/ProcessInfo.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <iterator>
#include <memory>

namespace cpugauge {

namespace {

// Trailing newlines and blanks are trimmed, then the whole rest must be one unsigned decimal
// number: "42\n" gives 42, while "4 2", "-1", "" or a value beyond 64 bits give nullopt. Leading
// blanks are not skipped.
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

// The next blank-separated field of line, or an empty view at its end.
std::string_view nextField(std::string_view &line)
{
    // Only blanks separate fields, not tabs or newlines. For example, "  ab cd" yields "ab" and
    // leaves " cd" in line.
    const auto start = line.find_first_not_of(' ');
    if (start == std::string_view::npos) {
        line = {};
        return {};
    }
    line.remove_prefix(start);
    // With no further blank, find gives npos, and the field is then the rest of the line.
    const auto end = std::min(line.find(' '), line.size());
    const std::string_view field = line.substr(0, end);
    line.remove_prefix(end);
    return field;
}

// "cpu  4705 356 584 3699 23 23 0 12 0 0": user nice system idle iowait irq softirq steal ...
std::optional<CpuTimes> parseCpuLine(std::string_view fields)
{
    // Only the first eight fields are kept; later ones are still checked as numbers and counted.
    std::uint64_t values[8] = {};
    std::size_t count = 0;
    for (auto field = nextField(fields); !field.empty(); field = nextField(fields)) {
        const auto value = toNumber(field);
        if (!value)
            return std::nullopt;
        if (count < std::size(values))
            values[count] = *value;
        ++count;
    }
    // user, nice, system and idle are required; a shorter line from an older kernel leaves the
    // missing fields at 0.
    if (count < 4)
        return std::nullopt;
    // For 4705 356 584 3699 23 23 0 12: busy is 4705+356+584+23+0 = 5668, idle is 3699+23 = 3722,
    // and steal is 12.
    return CpuTimes{values[0] + values[1] + values[2] + values[5] + values[6],
                    values[3] + values[4], values[7]};
}

} // namespace

// Only the lines it needs are looked at: the interrupt counts alone run to kilobytes.
std::optional<ProcStat> ParseProcStat(std::string_view text)
{
    ProcStat stat;
    bool sawAll = false;
    while (!text.empty()) {
        const auto end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        // The min keeps a last line without a line end from removing past the end of text.
        text.remove_prefix(std::min(end + 1, text.size()));
        // Every line beginning with "cpu" must parse, or the whole of /proc/stat is rejected.
        if (line.starts_with("cpu")) {
            const std::string_view name = nextField(line);
            const auto times = parseCpuLine(line);
            if (!times)
                return std::nullopt;
            if (name == "cpu") {
                stat.all = *times;
                sawAll = true;
            } else if (const auto cpu = toNumber(name.substr(3))) {
                stat.perCpu[static_cast<int>(*cpu)] = *times;
            } else {
                return std::nullopt;
            }
        } else if (line.starts_with("procs_running ")) {
            line.remove_prefix(14);
            if (const auto running = toNumber(nextField(line)))
                stat.procsRunning = static_cast<int>(*running);
        }
    }
    // The aggregate "cpu" line is the only one required.
    if (!sawAll)
        return std::nullopt;
    return stat;
}

std::optional<SchedStat> ParseSchedStat(std::string_view text)
{
    // Only the first two fields are read; the timeslice count after them is ignored.
    const auto run = toNumber(nextField(text));
    const auto wait = toNumber(nextField(text));
    if (!run || !wait)
        return std::nullopt;
    return SchedStat{*run, *wait};
}

// "some avg10=0.00 avg60=0.00 avg300=0.00 total=13490451"
std::optional<std::uint64_t> ParsePressureTotal(std::string_view text)
{
    if (!text.starts_with("some "))
        return std::nullopt;
    // The search is limited to the first line, so the total of a following "full" line is never
    // taken.
    std::string_view line = text.substr(0, std::min(text.find('\n'), text.size()));
    for (auto field = nextField(line); !field.empty(); field = nextField(line)) {
        if (field.starts_with("total="))
            return toNumber(field.substr(6));
    }
    return std::nullopt;
}

std::optional<std::vector<int>> ParseCpuList(std::string_view text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.remove_suffix(1);
    std::vector<int> cpus;
    // A range that is reversed, such as "3-1", or that reaches 65536 rejects the whole list.
    constexpr std::uint64_t kMostCpus = 1 << 16; // a bound for a malformed range
    // "0-3,8" gives 0,1,2,3,8. An empty or blank text gives an empty vector, not nullopt. An empty
    // element such as the one in "1,,2" fails. Repeats such as "1,1" are kept.
    while (!text.empty()) {
        const auto end = std::min(text.find(','), text.size());
        const std::string_view range = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        const auto dash = range.find('-');
        const auto first = toNumber(range.substr(0, dash));
        const auto last = dash == std::string_view::npos ? first : toNumber(range.substr(dash + 1));
        if (!first || !last || *last < *first || *last >= kMostCpus)
            return std::nullopt;
        for (auto cpu = *first; cpu <= *last; ++cpu)
            cpus.push_back(static_cast<int>(cpu));
    }
    return cpus;
}

// The root is whatever the platform's KernelFilesRoot gives: "/" under POSIX, or an empty path,
// which reads nothing.
KernelReader::KernelReader() : root_(KernelFilesRoot()) {}

std::optional<std::string> ReadKernelFile(const std::filesystem::path &root,
                                          const std::filesystem::path &relative)
{
    if (root.empty())
        return std::nullopt;
    // fclose is the deleter, so the file is closed on every return path.
    std::unique_ptr<std::FILE, int (*)(std::FILE *)> file(
        std::fopen((root / relative).string().c_str(), "rb"), std::fclose);
    if (!file)
        return std::nullopt;
    std::string text;
    char buffer[4096];
    std::size_t count;
    // The file is read in chunks until fread returns 0, so its length need not be known
    // beforehand.
    while ((count = std::fread(buffer, 1, sizeof buffer, file.get())) > 0)
        text.append(buffer, count);
    // A read error discards the partial text; reaching the end of file is not an error.
    if (std::ferror(file.get()))
        return std::nullopt;
    return text;
}

std::optional<std::string> KernelReader::read(const std::filesystem::path &relative) const
{
    return ReadKernelFile(root_, relative);
}

std::optional<std::uint64_t> KernelReader::readNumber(const std::filesystem::path &relative) const
{
    const auto text = read(relative);
    return text ? toNumber(*text) : std::nullopt;
}

std::filesystem::path KernelReader::cpuDir(int cpu) const
{
    // The path is relative, so read can join it below root_: cpu 2 gives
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
    // The cpufreq files are in kHz: 2400000 becomes 2400.0 MHz.
    const auto mhz = [&](const char *name) -> std::optional<double> {
        const auto kHz = readNumber(dir / name);
        return kHz ? std::optional<double>(*kHz / 1000.0) : std::nullopt;
    };
    CpuFrequency frequency;
    // Trailing newlines are stripped from the governor, and an empty file leaves the governor
    // unset.
    if (auto governor = read(dir / "scaling_governor"); governor && !governor->empty()) {
        while (!governor->empty() && governor->back() == '\n')
            governor->pop_back();
        frequency.governor = *governor;
    }
    frequency.currentMHz = mhz("scaling_cur_freq");
    frequency.minMHz = mhz("cpuinfo_min_freq");
    frequency.maxMHz = mhz("cpuinfo_max_freq");
    // The result is nullopt only when none of the four readings exist; otherwise any subset can be
    // set.
    if (!frequency.governor && !frequency.currentMHz && !frequency.minMHz && !frequency.maxMHz)
        return std::nullopt;
    return frequency;
}

std::optional<bool> KernelReader::ReadBoost() const
{
    // acpi-cpufreq and amd-pstate say whether boost is on; intel_pstate says whether it is off.
    if (const auto boost = readNumber("sys/devices/system/cpu/cpufreq/boost"); boost && *boost <= 1)
        return *boost == 1;
    // Reached when the boost file is missing or holds something other than 0 or 1. no_turbo is
    // inverted: 0 means boost is allowed.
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
    // A missing counter counts as 0, so core 3 and package 5 give 8, and core 3 alone gives 3.
    return core.value_or(0) + package.value_or(0);
}

std::optional<SchedStat> KernelReader::ReadSchedStat() const
{
    // thread-self makes these the times of the thread that calls, not of the process.
    const auto text = read("proc/thread-self/schedstat");
    return text ? ParseSchedStat(*text) : std::nullopt;
}

std::optional<std::uint64_t> KernelReader::ReadPressureTotal() const
{
    const auto text = read("proc/pressure/cpu");
    return text ? ParsePressureTotal(*text) : std::nullopt;
}

std::optional<std::vector<int>> KernelReader::ReadSmtSiblings(int cpu) const
{
    const auto text = read(cpuDir(cpu) / "topology/thread_siblings_list");
    auto siblings = text ? ParseCpuList(*text) : std::nullopt;
    if (siblings)
        std::erase(*siblings, cpu);
    return siblings;
}

} // namespace cpugauge
