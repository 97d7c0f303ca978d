#pragma once

#include "conditions/Conditions.h"
#include "conditions/ThrottleReader.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace cpugauge {

// Why a slice of a sustained run may have run slower, in the order they are shown.
enum class SustainedReason { Quota, Heat, ClockFall, Steal, Sibling, OtherProgram, OwnShare };

inline constexpr SustainedReason kSustainedReasons[] = {
    SustainedReason::Quota,   SustainedReason::Heat,    SustainedReason::ClockFall,
    SustainedReason::Steal,   SustainedReason::Sibling, SustainedReason::OtherProgram,
    SustainedReason::OwnShare};

// Its name in machine output: "quota", "heat", "clock_fall", "steal", "sibling",
// "other_programs", "own_share".
const char *ReasonKey(SustainedReason reason);
// What it says, in words for people: "the cgroup's CPU quota stopped the run".
const char *ReasonText(SustainedReason reason);

// About 100 ms of a sustained run: whole Whetstone runs back to back, and what the kernel said
// at its two ends. The slices of a run follow each other without a gap.
struct SustainedSlice {
    double startSeconds = 0;  // since the run began
    double seconds = 0;       // its wall time, the readings at its end included
    double kwips = 0;         // its work over its wall time
    int runs = 0;             // whole Whetstone runs in it
    std::uint64_t answer = 0; // what its last run computed (AnswerDigest.h)
    // Between its two ends, with the clock and the temperature at its end.
    Conditions conditions;
    // What the cgroup's quota did during it, where the cgroup keeps count.
    std::optional<CgroupThrottling> quota;
    // How far its clock at its end stood below the highest clock of the run so far.
    std::optional<double> clockBelowTopPercent;
    std::vector<SustainedReason> reasons;

    std::optional<double> ClockMHz() const
    {
        return conditions.frequency ? conditions.frequency->currentMHz : std::nullopt;
    }
};

// The reasons a slice names: the doubts of its conditions, the quota where it throttled, a
// clock fallen from the run's highest. Each once, in kSustainedReasons's order.
std::vector<SustainedReason> ReasonsOf(const SustainedSlice &slice);

} // namespace cpugauge
