/*
 * Names the reasons a sustained slice may have run slow, as machine keys and as text for people,
 * and collects those a slice shows from its quota counters, its clock fall and the notes of its
 * conditions.
 */
#include "sustained/SustainedSlice.h"

#include <set>

namespace cpugauge {

const char *ReasonKey(SustainedReason reason)
{
    switch (reason) {
    case SustainedReason::Quota:
        return "quota";
    case SustainedReason::Heat:
        return "heat";
    case SustainedReason::ClockFall:
        return "clock_fall";
    case SustainedReason::Steal:
        return "steal";
    case SustainedReason::Sibling:
        return "sibling";
    case SustainedReason::OtherProgram:
        return "other_programs";
    case SustainedReason::OwnShare:
        return "own_share";
    }
    // Reached only by a value outside the enumerators, which gets an empty string.
    return "";
}

const char *ReasonText(SustainedReason reason)
{
    switch (reason) {
    case SustainedReason::Quota:
        return "the cgroup's CPU quota stopped the run";
    case SustainedReason::Heat:
        return "the processor was slowed down for heat";
    case SustainedReason::ClockFall:
        return "the clock fell below the run's highest";
    case SustainedReason::Steal:
        return "the hypervisor gave processor time to other machines";
    case SustainedReason::Sibling:
        return "the other thread of its core was busy";
    case SustainedReason::OtherProgram:
        return "other programs ran beside it";
    case SustainedReason::OwnShare:
        return "it had the processor for too little of its time";
    }
    return "";
}

namespace {

// A Throttle note counts as Heat; OwnShare and any other value fall through to OwnShare.
SustainedReason reasonOf(Note note)
{
    switch (note) {
    case Note::Throttle:
        return SustainedReason::Heat;
    case Note::ClockFall:
        return SustainedReason::ClockFall;
    case Note::Steal:
        return SustainedReason::Steal;
    case Note::Sibling:
        return SustainedReason::Sibling;
    case Note::OtherProgram:
        return SustainedReason::OtherProgram;
    case Note::OwnShare:
        break;
    }
    return SustainedReason::OwnShare;
}

} // namespace

std::vector<SustainedReason> ReasonsOf(const SustainedSlice &slice)
{
    // A set keeps each reason once, e.g. a clock fall found both by the threshold and by a note,
    // and orders them by enum value, which is kSustainedReasons's order.
    std::set<SustainedReason> named;
    if (slice.quota && slice.quota->throttledPeriods > 0)
        named.insert(SustainedReason::Quota);
    // Only a fall of at least kNoteClockFallFromPercent below the run's highest counts.
    if (slice.clockBelowTopPercent && *slice.clockBelowTopPercent >= kNoteClockFallFromPercent)
        named.insert(SustainedReason::ClockFall);
    for (const Note note : slice.conditions.NoteKinds())
        named.insert(reasonOf(note));
    return {named.begin(), named.end()};
}

} // namespace cpugauge
