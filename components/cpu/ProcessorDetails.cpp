/*
 * Gathers the processor's vendor, model, topology, caches and clocks from Linux's kernel files
 * below a chosen root. ReadProcessorDetails reads /proc/cpuinfo once into per-processor entries
 * and lists the processors once. The readers then each fill their part of the same
 * ProcessorDetails, leaving a field empty when its files are missing or do not parse. Reader holds
 * the root and resolves every path against it, so tests can point it at a folder of copies.
 */
#include "cpu/ProcessorDetails.h"

#include "conditions/KernelReader.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <set>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace cpugauge {

namespace {

// Relative, so that root / kCpuDir stays below root; an absolute path would replace root instead.
const std::filesystem::path kCpuDir = "sys/devices/system/cpu";

std::string_view trimmed(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The whole text as a number, nothing else beside it.
template <class T> std::optional<T> numberIn(std::string_view text)
{
    // " 42" followed by a newline gives 42; "42K", "4 2" and blank text give nothing.
    text = trimmed(text);
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// A count, a size or a clock: 0 or less tells nothing.
template <class T> std::optional<T> positiveIn(std::string_view text)
{
    const auto value = numberIn<T>(text);
    return value && *value > 0 ? value : std::nullopt;
}

// sysfs writes cache sizes as "32K" or "3072K".
std::optional<std::uint64_t> cacheBytes(std::string_view text)
{
    text = trimmed(text);
    std::uint64_t unit = 1;
    if (!text.empty()) {
        const std::string_view units = "KMG";
        if (const auto power = units.find(text.back()); power != std::string_view::npos) {
            // K, M and G stand at 0, 1 and 2, giving 2^10, 2^20 and 2^30, so "3072K" is 3072 ×
            // 1024 = 3145728 bytes; a lowercase unit does not parse.
            unit = std::uint64_t{1} << (10 * (power + 1));
            text.remove_suffix(1);
        }
    }
    const auto count = positiveIn<std::uint64_t>(text);
    return count ? std::optional<std::uint64_t>(*count * unit) : std::nullopt;
}

using CpuinfoEntry = std::map<std::string, std::string, std::less<>>;

// /proc/cpuinfo's entries, one per processor, each its "key : value" lines.
std::vector<CpuinfoEntry> cpuinfoEntries(std::string_view text)
{
    // Starts with one entry for the first processor. A blank line opens the next entry unless the
    // current one is still empty, so runs of blank lines make no empty entries.
    std::vector<CpuinfoEntry> entries(1);
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        const auto colon = line.find(':');
        if (trimmed(line).empty()) {
            if (!entries.back().empty())
                entries.emplace_back();
        } else if (colon != std::string_view::npos) {
            // Key and value are trimmed, so "model name" padded with a tab before the colon files
            // under "model name"; emplace keeps a key's first value.
            entries.back().emplace(std::string(trimmed(line.substr(0, colon))),
                                   std::string(trimmed(line.substr(colon + 1))));
        }
    }
    // A trailing blank line leaves an empty last entry behind.
    if (entries.back().empty())
        entries.pop_back();
    return entries;
}

std::optional<std::string> field(const std::vector<CpuinfoEntry> &entries, std::string_view key)
{
    // Only the first processor's entry is consulted, and an empty value counts as absent.
    if (entries.empty())
        return std::nullopt;
    const auto found = entries.front().find(key);
    if (found == entries.front().end() || found->second.empty())
        return std::nullopt;
    return found->second;
}

// ARM's kernel names no vendor and no model: the implementer's and the part's codes stand for
// them, as in the machine's fingerprint.
void readNames(const std::vector<CpuinfoEntry> &entries, ProcessorDetails &details)
{
    // vendor_id wins over the ARM implementer's code when both are present.
    if (const auto vendor = field(entries, "vendor_id"))
        details.vendor = *vendor;
    else if (const auto implementer = field(entries, "CPU implementer"))
        details.vendor = "CPU implementer " + *implementer;
    if (const auto model = field(entries, "model name"))
        details.model = TidyProcessorName(*model);
    else if (const auto part = field(entries, "CPU part"))
        details.model = "CPU part " + *part;
}

class Reader {
public:
    explicit Reader(std::filesystem::path root) : root_(std::move(root)) {}

    std::optional<std::string> Read(const std::filesystem::path &relative) const
    {
        return ReadKernelFile(root_, relative);
    }
    // Processor 3 gives sys/devices/system/cpu/cpu3.
    std::filesystem::path CpuDir(int cpu) const { return kCpuDir / ("cpu" + std::to_string(cpu)); }

    // The online processors; where the kernel gives no list, every processor's folder.
    std::vector<int> Processors() const
    {
        if (const auto text = Read(kCpuDir / "online"))
            if (auto cpus = ParseCpuList(*text))
                return *cpus;
        std::vector<int> cpus;
        // The fallback also meets cpufreq and cpuidle; what follows "cpu" in their names is not a
        // number, so they are skipped.
        for (const std::string &name : folders(kCpuDir, "cpu"))
            if (const auto cpu = numberIn<int>(std::string_view(name).substr(3)); cpu && *cpu >= 0)
                cpus.push_back(*cpu);
        std::sort(cpus.begin(), cpus.end());
        return cpus;
    }

    // The names in the folder that start with prefix.
    std::vector<std::string> folders(const std::filesystem::path &relative,
                                     std::string_view prefix) const
    {
        std::vector<std::string> names;
        // With no root nothing is listed; the error_code form turns a missing folder into an empty
        // list instead of an exception.
        if (root_.empty())
            return names;
        std::error_code error;
        for (std::filesystem::directory_iterator it(root_ / relative, error), end;
             !error && it != end; it.increment(error))
            if (const std::string name = it->path().filename().string(); name.starts_with(prefix))
                names.push_back(name);
        return names;
    }

private:
    std::filesystem::path root_;
};

void readTopology(const Reader &reader, const std::vector<int> &cpus, ProcessorDetails &details)
{
    if (cpus.empty())
        return;
    // threads counts every listed processor, even where the rest of the topology is unknown.
    details.threads = static_cast<int>(cpus.size());
    std::set<int> packages;
    // Core ids repeat in each package, so a core is its package and id together: two packages of
    // cores 0 to 3, two threads each, give 16 threads, 2 packages and 8 cores.
    std::set<std::pair<int, int>> cores;
    bool coresKnown = true;
    for (const int cpu : cpus) {
        const auto topology = reader.CpuDir(cpu) / "topology";
        const auto packageText = reader.Read(topology / "physical_package_id");
        const auto package = packageText ? numberIn<int>(*packageText) : std::nullopt;
        // One processor without a package id leaves packages and cores unset, so a partial count
        // is never reported.
        if (!package || *package < 0)
            return;
        packages.insert(*package);
        const auto coreText = reader.Read(topology / "core_id");
        const auto core = coreText ? numberIn<int>(*coreText) : std::nullopt;
        // Once any core id is missing, later ones are no longer gathered and cores stays unset.
        coresKnown = coresKnown && core && *core >= 0;
        if (coresKnown)
            cores.emplace(*package, *core);
    }
    details.packages = static_cast<int>(packages.size());
    if (coresKnown)
        details.cores = static_cast<int>(cores.size());
}

std::optional<CacheDetails> *cacheSlot(ProcessorDetails &details, int level, std::string_view type)
{
    if (level == 1 && type == "Data")
        return &details.l1Data;
    if (level == 1 && type == "Instruction")
        return &details.l1Instruction;
    // Levels 2 and 3 take any type; a unified level 1 or a fourth level is ignored.
    if (level == 2)
        return &details.l2;
    if (level == 3)
        return &details.l3;
    return nullptr;
}

// Each cache once, however many processors share it: told apart by the processors sharing it.
void readCaches(const Reader &reader, const std::vector<int> &cpus, ProcessorDetails &details)
{
    // For each slot, the caches found, keyed by the processor list sharing them: the same list met
    // from each sharer is kept once, with the size first read.
    std::map<std::optional<CacheDetails> *, std::map<std::vector<int>, std::uint64_t>> found;
    for (const int cpu : cpus) {
        const auto caches = reader.CpuDir(cpu) / "cache";
        for (const std::string &index : reader.folders(caches, "index")) {
            const auto read = [&](const char *name) { return reader.Read(caches / index / name); };
            const auto level = read("level"), type = read("type"), size = read("size"),
                       shared = read("shared_cpu_list");
            const auto levelNumber = level ? numberIn<int>(*level) : std::nullopt;
            const auto bytes = size ? cacheBytes(*size) : std::nullopt;
            const auto sharers = shared ? ParseCpuList(*shared) : std::nullopt;
            auto *slot =
                levelNumber && type ? cacheSlot(details, *levelNumber, trimmed(*type)) : nullptr;
            if (slot && bytes && sharers && !sharers->empty())
                found[slot].emplace(*sharers, *bytes);
        }
    }
    // Eight processors with a private 1 MiB L2 each give eight lists, so 8 instances, 8 MiB in all
    // and 1 MiB each; bytesEach empties once sizes differ.
    for (const auto &[slot, instances] : found) {
        CacheDetails cache;
        cache.instances = static_cast<int>(instances.size());
        cache.bytesEach = instances.begin()->second;
        for (const auto &[sharers, bytes] : instances) {
            cache.totalBytes += bytes;
            if (bytes != cache.bytesEach)
                cache.bytesEach.reset();
        }
        *slot = cache;
    }
}

void widen(std::optional<ClockRange> &range, double mhz)
{
    // The first clock sets both ends of the range.
    if (!range)
        range = ClockRange{mhz, mhz};
    range->lowMHz = std::min(range->lowMHz, mhz);
    range->highMHz = std::max(range->highMHz, mhz);
}

// cpufreq's clocks in kHz; without cpufreq (in a virtual machine) /proc/cpuinfo's clock now.
void readClocks(const Reader &reader, const std::vector<int> &cpus,
                const std::vector<CpuinfoEntry> &entries, ProcessorDetails &details)
{
    for (const int cpu : cpus) {
        const auto cpufreq = reader.CpuDir(cpu) / "cpufreq";
        if (const auto text = reader.Read(cpufreq / "cpuinfo_max_freq"))
            if (const auto kHz = positiveIn<std::uint64_t>(*text))
                details.maxMHz = std::max(details.maxMHz.value_or(0), *kHz / 1000.0);
        if (const auto text = reader.Read(cpufreq / "scaling_cur_freq"))
            if (const auto kHz = positiveIn<std::uint64_t>(*text))
                widen(details.currentMHz, *kHz / 1000.0);
    }
    // cpuinfo's clocks stand in only when no processor gave a cpufreq clock.
    if (details.currentMHz)
        return;
    // Unlike the names, every processor's entry is used here.
    for (const CpuinfoEntry &entry : entries)
        if (const auto mhz = entry.find("cpu MHz"); mhz != entry.end())
            if (const auto value = positiveIn<double>(mhz->second))
                widen(details.currentMHz, *value);
}

} // namespace

std::string TidyProcessorName(std::string_view name)
{
    std::string out;
    for (char c : trimmed(name)) {
        c = c == '\t' ? ' ' : c;
        // Tabs become spaces, and a blank is kept only after a non-blank, so runs shrink to one;
        // trimming first leaves none at the ends.
        if (c != ' ' || (!out.empty() && out.back() != ' '))
            out += c;
    }
    return out;
}

ProcessorDetails ReadProcessorDetails(const std::filesystem::path &root)
{
    const Reader reader(root);
    ProcessorDetails details;
    const auto cpuinfo = reader.Read("proc/cpuinfo");
    // Read once, the entries serve both the names and the clock fallback.
    const auto entries = cpuinfo ? cpuinfoEntries(*cpuinfo) : std::vector<CpuinfoEntry>{};
    readNames(entries, details);
    // The same processor list drives topology, caches and clocks.
    const std::vector<int> cpus = reader.Processors();
    readTopology(reader, cpus, details);
    readCaches(reader, cpus, details);
    readClocks(reader, cpus, entries, details);
    return details;
}

} // namespace cpugauge
