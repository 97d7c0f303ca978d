/*
 * Table tests for ReasonsOf, which turns a slice's figures into the reasons it names, and for the
 * key text of each reason. Each case starts from the same quiet slice and applies one change. The
 * expected list fixes which reasons appear and in what order.
 */
#include "sustained/SustainedSlice.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace cpugauge;

namespace {

// A slice of 100 ms on one processor that had it whole, with nothing else known.
SustainedSlice QuietSlice()
{
    // Full share of one processor, the same processor at start and end, and no counters, clock or
    // temperature.
    SustainedSlice slice;
    slice.seconds = 0.1;
    slice.kwips = 7'000'000;
    slice.conditions.elapsedMs = 100;
    slice.conditions.cpuBefore = slice.conditions.cpuAfter = 0;
    slice.conditions.ownCpuPercent = 99;
    return slice;
}

struct ReasonCase {
    const char *name;
    std::function<void(SustainedSlice &)> change;
    std::vector<SustainedReason> reasons;
};

using R = SustainedReason;

// Each case changes only what its lambda sets; a list compares equal only in the same order with
// no repeats.
const ReasonCase kReasonCases[] = {
    {"Quiet", [](SustainedSlice &) {}, {}},
    {"CountersThatDidNotMove",
     [](SustainedSlice &s) {
         // Counters that are present but read zero name nothing. A clock 9.9 % below the top is
         // too little, since 10 % in the case below names ClockFall, and 99 °C alone names no
         // reason.
         s.quota = CgroupThrottling{0, 0};
         s.conditions.throttleEvents = 0;
         s.clockBelowTopPercent = 9.9;
         s.conditions.temperatureC = 99;
     },
     {}},
    {"QuotaThrottled",
     [](SustainedSlice &s) {
         // Throttled periods name Quota; an own share of 48 % adds OwnShare after it.
         s.quota = CgroupThrottling{1, 52'000};
         s.conditions.ownCpuPercent = 48;
     },
     {R::Quota, R::OwnShare}},
    {"HeatAndAClockBelowTheRunsTop",
     [](SustainedSlice &s) {
         s.conditions.throttleEvents = 3;
         s.clockBelowTopPercent = 10;
     },
     {R::Heat, R::ClockFall}},
    // A clock that fell within the slice and stands below the top: one reason, named once.
    {"ClockFellWithinTheSliceToo",
     [](SustainedSlice &s) {
         s.conditions.clockFallPercent = 15;
         s.clockBelowTopPercent = 15;
     },
     {R::ClockFall}},
    {"ShareOfTheMachine",
     [](SustainedSlice &s) {
         s.conditions.stealPercent = 8;
         s.conditions.siblingBusyPercent = 60;
         s.conditions.otherRunnableThroughout = 1;
         s.conditions.ownRunnableBeside = 0;
     },
     {R::Steal, R::Sibling, R::OtherProgram}},
};

class ReasonCases : public testing::TestWithParam<ReasonCase> {};
INSTANTIATE_TEST_SUITE_P(Table, ReasonCases, testing::ValuesIn(kReasonCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_P(ReasonCases, NamedOnceInTheirOrder)
{
    SustainedSlice slice = QuietSlice();
    GetParam().change(slice);
    EXPECT_EQ(ReasonsOf(slice), GetParam().reasons);
}

TEST(SustainedReason, EachHasItsOwnKey)
{
    std::vector<std::string> keys;
    for (const SustainedReason reason : kSustainedReasons)
        keys.emplace_back(ReasonKey(reason));
    // The key order follows kSustainedReasons.
    EXPECT_EQ(keys, (std::vector<std::string>{"quota", "heat", "clock_fall", "steal", "sibling",
                                              "other_programs", "own_share"}));
}

} // namespace
