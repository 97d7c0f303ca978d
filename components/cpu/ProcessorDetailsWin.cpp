/*
 * Fills a ProcessorDetails on Windows from two sources: the vendor and model text from the
 * registry key of the first processor, and the counts of packages, cores, threads and caches from
 * GetLogicalProcessorInformationEx. registryText reads and tidies one string value, readTopology
 * walks the variable-length records and tallies them, and cacheSlot picks the field a cache record
 * belongs to. Whatever a source cannot give stays unset in the details.
 */
#include "cpu/ProcessorDetails.h"

#include "base/Utf8Win.h"

#include <windows.h>

#include <bit>
#include <map>
#include <vector>

namespace cpugauge {

namespace {

// Where Windows keeps what the processor calls itself, the same for every processor.
constexpr wchar_t kProcessorKey[] = L"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0";

// Gives one string value of the processor key, tidied; a value that is missing, unreadable or
// tidies to nothing gives no value.
std::optional<std::string> registryText(const wchar_t *name)
{
    DWORD bytes = 0;
    // This first call, with no buffer, only asks how many bytes the value takes, its terminator
    // included.
    if (RegGetValueW(HKEY_LOCAL_MACHINE, kProcessorKey, name, RRF_RT_REG_SZ, nullptr, nullptr,
                     &bytes) != ERROR_SUCCESS)
        return std::nullopt;
    // The buffer holds one character more than the reported size.
    std::wstring text(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    if (RegGetValueW(HKEY_LOCAL_MACHINE, kProcessorKey, name, RRF_RT_REG_SZ, nullptr, text.data(),
                     &bytes) != ERROR_SUCCESS)
        return std::nullopt;
    // The second call reports in bytes how much it wrote; keeping just that much and dropping the
    // trailing NULs leaves the bare text.
    text.resize(bytes / sizeof(wchar_t));
    while (!text.empty() && text.back() == L'\0')
        text.pop_back();
    std::string tidy = TidyProcessorName(Utf8FromWide(text));
    return tidy.empty() ? std::nullopt : std::optional<std::string>(std::move(tidy));
}

// Level 1 caches count only as data or instruction; a level 1 cache of another type, or a cache
// above level 3, has no field and is left out. Levels 2 and 3 are taken whatever their type.
std::optional<CacheDetails> *cacheSlot(ProcessorDetails &details, const CACHE_RELATIONSHIP &cache)
{
    if (cache.Level == 1 && cache.Type == CacheData)
        return &details.l1Data;
    if (cache.Level == 1 && cache.Type == CacheInstruction)
        return &details.l1Instruction;
    if (cache.Level == 2)
        return &details.l2;
    if (cache.Level == 3)
        return &details.l3;
    return nullptr;
}

// Each item Windows lists is one core, one package or one cache, however many processors share
// it.
void readTopology(ProcessorDetails &details)
{
    DWORD length = 0;
    // This call has no buffer, so it fails but sets length to the bytes the records need.
    GetLogicalProcessorInformationEx(RelationAll, nullptr, &length);
    std::vector<char> buffer(length);
    if (length == 0 ||
        !GetLogicalProcessorInformationEx(
            RelationAll, reinterpret_cast<SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX *>(buffer.data()),
            &length))
        return;
    int packages = 0, cores = 0, threads = 0;
    std::map<std::optional<CacheDetails> *, std::vector<std::uint64_t>> caches;
    // Records differ in length, so each is found by adding the previous one's Size; a Size of 0
    // ends the walk rather than reading the same record forever.
    for (DWORD at = 0; at < length;) {
        const auto *item =
            reinterpret_cast<const SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX *>(&buffer[at]);
        if (item->Relationship == RelationProcessorPackage)
            ++packages;
        if (item->Relationship == RelationProcessorCore) {
            ++cores;
            // A core record carries one affinity mask per processor group, and its set bits are
            // that core's logical processors: a core with two hardware threads adds 2.
            for (WORD group = 0; group < item->Processor.GroupCount; ++group)
                threads += std::popcount(
                    static_cast<std::uint64_t>(item->Processor.GroupMask[group].Mask));
        }
        if (item->Relationship == RelationCache && item->Cache.CacheSize > 0)
            if (auto *slot = cacheSlot(details, item->Cache))
                caches[slot].push_back(item->Cache.CacheSize);
        if (item->Size == 0)
            break;
        at += item->Size;
    }
    // A count stays unset when no record of its kind came.
    if (packages > 0)
        details.packages = packages;
    if (cores > 0)
        details.cores = cores;
    if (threads > 0)
        details.threads = threads;
    // Per field, instances is how many caches were listed, totalBytes their sum, and bytesEach
    // their common size, cleared once one differs: eight 1 MiB L2 caches give 8, 8 MiB and 1 MiB;
    // seven of 1 MiB and one of 2 MiB give 8, 9 MiB and no bytesEach.
    for (const auto &[slot, sizes] : caches) {
        CacheDetails cache;
        cache.instances = static_cast<int>(sizes.size());
        cache.bytesEach = sizes.front();
        for (const std::uint64_t bytes : sizes) {
            cache.totalBytes += bytes;
            if (bytes != cache.bytesEach)
                cache.bytesEach.reset();
        }
        *slot = cache;
    }
}

} // namespace

// The clocks stay unknown: the registry's "~MHz" is the processor's nominal clock, neither its
// fastest nor its clock now.
ProcessorDetails ReadProcessorDetails()
{
    ProcessorDetails details;
    details.vendor = registryText(L"VendorIdentifier");
    details.model = registryText(L"ProcessorNameString");
    readTopology(details);
    return details;
}

} // namespace cpugauge
