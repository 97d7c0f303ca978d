#include "sustained/SustainedRun.h"

#include "base/Statistics.h"
#include "conditions/CgroupFiles.h"
#include "whetstone/Whetston.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <thread>

using namespace cpugauge;
namespace fs = std::filesystem;

namespace {

std::string readAll(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool put(const fs::path &file, const std::string &text)
{
    std::ofstream out(file);
    out << text << std::flush;
    return bool(out);
}

// A cgroup of the test's own beside the one the process came from, with the cpu controller, a
// weight far above every other task's (so that a busy machine cannot slow it before its quota
// does) and no quota yet. The process moves in on Enter and back when it ends.
class QuotaGroup {
public:
    // Why there is none, or empty once made.
    std::string Make()
    {
        if (::geteuid() != 0)
            return "making a cgroup with a quota needs root";
        const auto place =
            FindCgroup(readAll("/proc/self/cgroup"), readAll("/proc/self/mountinfo"), "cpu");
        if (!place)
            return "no cgroup hierarchy holds the cpu controller";
        v2_ = place->v2;
        const fs::path mount = "/" / place->mount;
        if (v2_ && readAll(mount / "cgroup.controllers").find("cpu") == std::string::npos)
            return "the unified hierarchy does not offer the cpu controller";
        home_ = mount / place->path;
        dir_ = mount / ("cpugauge-sustained-" + std::to_string(::getpid()));
        std::error_code error;
        if (!fs::create_directory(dir_, error))
            return "cannot make " + dir_.string() + ": " + error.message();
        made_ = true;
        if (v2_ ? !put(dir_ / "cpu.weight", "10000")
                : !put(dir_ / "cpu.shares", "262144") || !put(dir_ / "cpu.cfs_period_us", "100000"))
            return "the system would not weigh " + dir_.string();
        return {};
    }
    bool Enter() { return entered_ = put(dir_ / "cgroup.procs", std::to_string(::getpid())); }
    bool LimitToHalfAProcessor() const
    {
        return v2_ ? put(dir_ / "cpu.max", "50000 100000")
                   : put(dir_ / "cpu.cfs_quota_us", "50000");
    }
    ~QuotaGroup()
    {
        if (entered_)
            put(home_ / "cgroup.procs", std::to_string(::getpid()));
        std::error_code error;
        if (made_)
            fs::remove(dir_, error);
    }

private:
    fs::path home_, dir_;
    bool v2_ = false, made_ = false, entered_ = false;
};

double medianOf(const std::vector<SustainedSlice> &slices, std::size_t from, std::size_t to)
{
    std::vector<double> kwips;
    for (std::size_t i = from; i < to && i < slices.size(); ++i)
        kwips.push_back(slices[i].kwips);
    return Summarise(kwips).median;
}

bool namesQuota(const SustainedSlice &slice)
{
    return std::find(slice.reasons.begin(), slice.reasons.end(), SustainedReason::Quota) !=
           slice.reasons.end();
}

// A quota of half a processor set half-way through a run of 3 s: the slices fall to about half
// within two slices of it, and say why. The test compares the run's slices with each other only.
TEST(SustainedQuota, HalfAProcessorSetDuringTheRun)
{
#ifdef CPUGAUGE_TESTS_EMULATED
    GTEST_SKIP() << "under an emulator one Whetstone outlasts the slices this test counts";
#endif
    QuotaGroup group;
    if (const std::string refused = group.Make(); !refused.empty())
        GTEST_SKIP() << refused;
    ASSERT_TRUE(group.Enter());

    TWHETSTONE whetstone;
    const SustainedRun sustained(whetstone);
    std::atomic<std::size_t> done = 0;
    std::size_t first = 0, last = 0; // the slices in progress before and after the quota came
    bool limited = false;
    std::thread limiter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        first = done;
        limited = group.LimitToHalfAProcessor();
        last = done;
    });
    const SustainedResult result = sustained.Run(
        {3, 0.1}, [&](const std::vector<SustainedSlice> &slices) { done = slices.size(); });
    limiter.join();
    ASSERT_TRUE(limited);

    std::ostringstream table;
    for (const SustainedSlice &slice : result.slices) {
        table << slice.startSeconds << " s " << slice.kwips << " KWIPS";
        for (const SustainedReason reason : slice.reasons)
            table << ' ' << ReasonKey(reason);
        table << '\n';
    }
    SCOPED_TRACE("quota during slice " + std::to_string(first) + ".." + std::to_string(last) +
                 "\n" + table.str());
    const std::size_t under = last + 1; // the first slice wholly under the quota
    ASSERT_GE(first, 4u);
    ASSERT_GE(result.slices.size(), under + 4);

    const double before = medianOf(result.slices, 0, first);
    const double after = medianOf(result.slices, under, result.slices.size());
    EXPECT_LT(after, 0.7 * before);
    std::size_t fell = result.slices.size();
    for (std::size_t i = first; i < result.slices.size() && fell == result.slices.size(); ++i)
        if (result.slices[i].kwips < 0.7 * before)
            fell = i;
    EXPECT_LE(fell, last + 2);

    for (std::size_t i = 0; i < first; ++i)
        EXPECT_FALSE(namesQuota(result.slices[i])) << "slice " << i;
    // The quota's period ends in every slice of 100 ms or more: one may just miss it.
    const auto named = std::count_if(result.slices.begin() + static_cast<std::ptrdiff_t>(under),
                                     result.slices.end(), namesQuota);
    EXPECT_GE(named, static_cast<std::ptrdiff_t>(result.slices.size() - under) - 1);
    EXPECT_GE(result.summary.reasonSlices.count(SustainedReason::Quota), 1u);
    ASSERT_TRUE(result.quota);
    EXPECT_EQ(result.quota->Processors(), 0.5);
}

} // namespace
