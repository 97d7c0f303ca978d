/*
 * Builds the JSON report of one run's conditions and of the samples a figure left out. Each known
 * value goes under its own key, and an unknown value leaves its key out entirely. Because
 * ordered_json keeps insertion order, the keys come out in the order they are written here. Every
 * report ends with the "doubts" array from Notes, which can be empty.
 */
#include "conditions/ConditionsJson.h"

namespace cpugauge {

namespace {
template <class T>
void putIfKnown(nlohmann::ordered_json &json, const char *key, const std::optional<T> &value)
{
    // An empty optional writes no key at all, not a null.
    if (value)
        json[key] = *value;
}
} // namespace

nlohmann::ordered_json JsonOf(const Conditions &conditions)
{
    nlohmann::ordered_json json;
    putIfKnown(json, "cpu_before", conditions.cpuBefore);
    putIfKnown(json, "cpu_after", conditions.cpuAfter);
    // "migrated" is written only when both processors are known, so a missing key means the answer
    // is unknown, not that the run did not migrate.
    if (conditions.cpuBefore && conditions.cpuAfter)
        json["migrated"] = conditions.Migrated();
    if (const auto &frequency = conditions.frequency) {
        putIfKnown(json, "governor", frequency->governor);
        putIfKnown(json, "frequency_mhz", frequency->currentMHz);
        putIfKnown(json, "min_frequency_mhz", frequency->minMHz);
        putIfKnown(json, "max_frequency_mhz", frequency->maxMHz);
    }
    putIfKnown(json, "boost", conditions.boost);
    // "hypervisor" says only whether one is present; the vendor key is added when the name was
    // readable.
    if (const auto &hypervisor = conditions.hypervisor) {
        json["hypervisor"] = hypervisor->present;
        putIfKnown(json, "hypervisor_vendor", hypervisor->vendor);
    }
    putIfKnown(json, "other_runnable", conditions.otherRunnable);
    putIfKnown(json, "other_runnable_throughout", conditions.otherRunnableThroughout);
    putIfKnown(json, "own_runnable_beside", conditions.ownRunnableBeside);
    putIfKnown(json, "other_cpu_percent", conditions.otherCpuPercent);
    putIfKnown(json, "steal_percent", conditions.stealPercent);
    putIfKnown(json, "own_cpu_percent", conditions.ownCpuPercent);
    putIfKnown(json, "run_queue_wait_percent", conditions.runQueueWaitPercent);
    putIfKnown(json, "pressure_percent", conditions.pressurePercent);
    putIfKnown(json, "sibling_busy_percent", conditions.siblingBusyPercent);
    putIfKnown(json, "clock_fall_percent", conditions.clockFallPercent);
    putIfKnown(json, "throttle_events", conditions.throttleEvents);
    // Always written, as an empty array on a quiet machine or for a run too short to judge.
    json["doubts"] = conditions.Notes();
    return json;
}

nlohmann::ordered_json JsonOf(const OtherSamples &others)
{
    nlohmann::ordered_json json;
    json["count"] = others.count;
    json["disturbed"] = others.disturbed;
    // The left-out samples' conditions nest as a full report, with their own doubts.
    json["conditions"] = JsonOf(others.conditions);
    return json;
}

} // namespace cpugauge
