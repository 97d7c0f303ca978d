/*
 * Tests the text lines that DescribeResult and DescribeConditions write for a measurement's
 * result. It checks which lines each measurement gets and that doubts come first and take the
 * place of the plain lines they stand for. It also checks how readings are summed up as a range
 * and how a hypervisor signature is shown. Quiet supplies undisturbed conditions, which each test
 * then spoils in one way.
 */
#include "measure/Measurement.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace cpugauge;

namespace {

// Returns true when any line contains part as a substring, so checks need not spell out a whole
// line.
bool Has(const std::vector<std::string> &lines, const std::string &part)
{
    return std::any_of(lines.begin(), lines.end(), [&](const std::string &line) {
        return line.find(part) != std::string::npos;
    });
}

// Conditions of an undisturbed run: the same processor before and after, all the processor time
// its own, no wait in the run queue, and a hypervisor present.
Conditions Quiet(double elapsedMs)
{
    Conditions conditions;
    conditions.elapsedMs = elapsedMs;
    conditions.cpuBefore = conditions.cpuAfter = 1;
    conditions.hypervisor = HypervisorInfo{true, "bhyve bhyve"};
    conditions.ownCpuPercent = 100;
    conditions.runQueueWaitPercent = 0;
    return conditions;
}

} // namespace

TEST(DescribeResult, TheGenerationGetsOnlyWhatMeansSomethingForIt)
{
    MeasurementResult cpu;
    cpu.measurement = Measurement::Cpu;
    cpu.conditions = Quiet(0.04);
    const auto same = DescribeResult(cpu, {15, 15, 15}, FormatSettings{});
    // Identical readings of the cpu measurement give no readings line, and no elapsed-time line is
    // written for cpu.
    EXPECT_EQ(same, (std::vector<std::string>{"Ran on processor 1", "Under a hypervisor (bhyve)"}));
    // Readings that differ, as on a machine of two kinds of core, are worth a line.
    const auto differ = DescribeResult(cpu, {15, 6, 15}, FormatSettings{});
    // For cpu the readings line has no median, only the count and the range from lowest to
    // highest, here 6 to 15.
    EXPECT_EQ(differ.back(), "3 readings, from 6 to 15");
}

TEST(DescribeResult, TheDoubtComesFirstAndOnce)
{
    MeasurementResult whetstone;
    whetstone.measurement = Measurement::Whetstone;
    whetstone.elapsedMs = 24.5;
    whetstone.conditions = Quiet(24.5);
    // Own processor time of 51 % and steal of 12 % each make a doubt, and they appear in that
    // order.
    whetstone.conditions.ownCpuPercent = 51;
    whetstone.conditions.stealPercent = 12;
    const auto lines = DescribeResult(whetstone, {}, FormatSettings{});
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Doubtful: it had the processor for only 51 % of its run time");
    EXPECT_EQ(lines[1],
              "Doubtful: the hypervisor gave 12 % of the processor time to other machines");
    EXPECT_EQ(lines[2], "Took 24.5 ms");
    // The plain lines for own processor time and steal are dropped once their doubts have said it.
    EXPECT_FALSE(Has(lines, "Had the processor"));
    EXPECT_FALSE(Has(lines, "Steal"));
    // What no doubt says is still there.
    EXPECT_TRUE(Has(lines, "Waited for a processor 0 % of its run time"));
}

// A figure made of a quiet sample is not doubtful; the disturbed samples beside it are shown.
TEST(DescribeResult, DisturbedOtherSamplesAreShownNotDoubted)
{
    MeasurementResult speed;
    speed.measurement = Measurement::Speed;
    speed.conditions = Quiet(3.5);
    speed.others.count = 8;
    speed.others.disturbed = 3;
    speed.others.conditions = Quiet(30);
    speed.others.conditions.ownCpuPercent = 60;
    const auto lines = DescribeResult(speed, {}, FormatSettings{});
    // Only the sample the figure is made of is judged for doubt; the disturbed other samples get a
    // plain line instead.
    EXPECT_FALSE(Has(lines, "Doubtful")) << lines.front();
    EXPECT_TRUE(Has(lines, "3 of the 8 other samples disturbed; the figure is not made of them"));
    speed.others.disturbed = 0;
    // With no disturbed other samples, that line is left out.
    EXPECT_FALSE(Has(DescribeResult(speed, {}, FormatSettings{}), "other samples"));
}

TEST(DescribeResult, ReadingsAsARangeOfFigures)
{
    MeasurementResult speed;
    speed.measurement = Measurement::Speed;
    speed.elapsedMs = 66;
    speed.conditions = Quiet(66);
    const FormatSettings settings;
    const auto lines = DescribeResult(speed, {5532, 4754, 5637}, settings);
    // Speed readings are shown divided by 100: {5532, 4754, 5637} sorts to 4754, 5532, 5637,
    // giving median 55.32, from 47.54 to 56.37.
    EXPECT_EQ(lines.back(), "3 readings: median 55.32, from 47.54 to 56.37");
    // Equal readings name no range: two give "both the same", three give "all the same".
    EXPECT_EQ(DescribeResult(speed, {250, 250}, settings).back(),
              "2 readings: median 2.50, both the same");
    EXPECT_EQ(DescribeResult(speed, {250, 250, 250}, settings).back(),
              "3 readings: median 2.50, all the same");
    // Summarise takes the readings in any order, and the range is written from the lowest;
    // whetstone figures get thousands separators and two decimals.
    EXPECT_EQ(RangeText(Measurement::Whetstone, Summarise({6181322.06, 6100000}), 2, settings),
              "from 6,100,000.00 to 6,181,322.06");
}

struct VendorCase {
    const char *signature;
    const char *shown;
};

class VendorCases : public testing::TestWithParam<VendorCase> {};

const VendorCase kVendorCases[] = {
    {"bhyve bhyve", "Under a hypervisor (bhyve)"},
    {"KVMKVMKVM", "Under a hypervisor (KVM)"},
    {"VMwareVMware", "Under a hypervisor (VMware)"},
    {"XenVMMXenVMM", "Under a hypervisor (XenVMM)"},
    {"TCGTCGTCGTCG", "Under a hypervisor (TCG)"},
    {"Microsoft Hv", "Under a hypervisor (Microsoft Hv)"},
    {" lrpepyh  vr", "Under a hypervisor (lrpepyh  vr)"},
};

INSTANTIATE_TEST_SUITE_P(Table, VendorCases, testing::ValuesIn(kVendorCases));

TEST_P(VendorCases, NamedOnce)
{
    Conditions conditions;
    // Only the hypervisor is set, so its line must be the only one. A signature made of one word
    // repeated is shown once, and any other is shown as given, minus leading spaces.
    conditions.hypervisor = HypervisorInfo{true, GetParam().signature};
    EXPECT_EQ(DescribeConditions(conditions, FormatSettings{}),
              std::vector<std::string>{GetParam().shown});
}
