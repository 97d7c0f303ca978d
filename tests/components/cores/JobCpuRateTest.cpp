/*
 * Checks, row by row, how many processors a job's CPU rate caps a machine to. Each row builds a
 * JobCpuRate from its flags and value and compares CapProcessors for its processor count with the
 * expected cap, or with none.
 */
#include "cores/JobCpuRate.h"

#include <gtest/gtest.h>

#include <optional>

using cpugauge::JobCpuRate;

namespace {

struct RateCase {
    const char *name;
    std::uint32_t flags;
    std::uint32_t value;
    int processors;
    // Empty where no cap is expected. In these rows a value of 10000 is the whole machine, so 5000
    // of one processor gives 0.5, while 0 and 10001 give none.
    std::optional<double> cap;
};

class JobCpuRateTest : public testing::TestWithParam<RateCase> {};

constexpr std::uint32_t kEnable = JobCpuRate::kEnable;

const RateCase kRateCases[] = {
    // A rate is of the whole machine: a quarter of 8 processors is 2.
    {"HardCap", kEnable | JobCpuRate::kHardCap, 2500, 8, 2.0},
    {"HardCapOfOneProcessor", kEnable | JobCpuRate::kHardCap, 5000, 1, 0.5},
    {"WholeMachine", kEnable | JobCpuRate::kHardCap, 10000, 4, 4.0},
    // The maximum in the high 16 bits, the minimum in the low ones.
    {"MaximumRate", kEnable | JobCpuRate::kMinMaxRate, (5000u << 16) | 1000u, 4, 2.0},
    {"NotEnabled", JobCpuRate::kHardCap, 2500, 8, std::nullopt},
    {"SoftCap", kEnable, 2500, 8, std::nullopt},
    {"Weight", kEnable | JobCpuRate::kWeightBased, 5, 8, std::nullopt},
    {"NoRate", kEnable | JobCpuRate::kHardCap, 0, 8, std::nullopt},
    {"RateAboveTheWhole", kEnable | JobCpuRate::kHardCap, 10001, 8, std::nullopt},
    {"NoMaximum", kEnable | JobCpuRate::kMinMaxRate, 1000u, 4, std::nullopt},
    {"NoProcessors", kEnable | JobCpuRate::kHardCap, 2500, 0, std::nullopt},
};

// Each row's name becomes its test's name, so a failure names the row.
INSTANTIATE_TEST_SUITE_P(Cases, JobCpuRateTest, testing::ValuesIn(kRateCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_P(JobCpuRateTest, CapsOnlyWhatItHolds)
{
    const RateCase &c = GetParam();
    // For the min-max rate the maximum decides: 5000 of 4 processors gives 2.0, and a value with
    // nothing in the high 16 bits gives no cap.
    EXPECT_EQ(JobCpuRate({c.flags, c.value}).CapProcessors(c.processors), c.cap);
}

} // namespace
