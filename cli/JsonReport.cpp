/*
 * Turns a MeasuredRun into indented JSON text with nlohmann's ordered_json, which keeps members in
 * the order they are first set. JsonReport writes the version and the machine first, then places a
 * null member for each named measurement, for cores and for sustained, to fix their order. It then
 * overwrites those members with results, core figures, the sustained run and failures; a member
 * never filled stays null. Each part has its own builder. Small helpers choose between integer and
 * real, or between a value and null.
 */
#include "JsonReport.h"

#include "conditions/ConditionsJson.h"
#include "cpugauge-version.h"
#include "measure/MeasurementTable.h"
#include "whetstone/AnswerDigest.h"

#include <nlohmann/json.hpp>

#ifndef CPUGAUGE_VERSION
#error "CPUGAUGE_VERSION must be defined"
#endif

namespace cpugauge {

namespace {
// Whole numbers as such, so a raw index of 250 reads 250, not 250.0.
nlohmann::ordered_json number(double value)
{
    // The cast truncates, so the value is whole exactly when it survives the round trip: 250.0
    // gives 250, while 12.5 gives 12 ≠ 12.5 and stays real.
    const auto whole = static_cast<long long>(value);
    if (static_cast<double>(whole) == value)
        return whole;
    return value;
}

nlohmann::ordered_json figure(JsonNumber kind, double value)
{
    // Integer truncates toward zero (3.9 becomes 3), WholeAsInteger changes only whole values, and
    // Real passes the value through.
    switch (kind) {
    case JsonNumber::Integer:
        return static_cast<int>(value);
    case JsonNumber::WholeAsInteger:
        return number(value);
    case JsonNumber::Real:
        break;
    }
    return value;
}

// What the Whetstone computed: "same", or "wrong" with what disagreed and every sample's digest.
void putAnswer(nlohmann::ordered_json &json, const Answer &answer)
{
    json["answer"] = answer.Key();
    // A wrong answer carries what disagreed and every sample's digest in place of the single
    // agreed digest.
    if (answer.wrong) {
        json["answer_detail"] = answer.detail;
        json["digests"] = nlohmann::ordered_json::array();
        for (const std::uint64_t digest : answer.samples)
            json["digests"].push_back(DigestText(digest));
    } else {
        json["digest"] = DigestText(answer.digest);
    }
    json["software"] = answer.software;
}

template <class T>
void putIfKnown(nlohmann::ordered_json &json, const char *key, const std::optional<T> &value)
{
    // An absent value leaves the member out altogether, whereas orNull writes null.
    if (value)
        json[key] = *value;
}

// A measurement's result: raw values, C-locale text, its conditions.
nlohmann::ordered_json jsonOf(const MeasurementResult &result)
{
    nlohmann::ordered_json json;
    // A wrong answer is no figure: only what disagreed, how long it took and the conditions.
    if (result.WrongAnswer()) {
        putAnswer(json, *result.answer);
        json["elapsed_ms"] = result.elapsedMs;
        json["conditions"] = JsonOf(result.conditions);
        return json;
    }
    const MeasurementRow &row = RowOf(result.measurement);
    // The member's name, and whether it is an integer, come from the measurement's row.
    json[row.jsonMember] = figure(row.jsonNumber, result.value);
    json["text"] = result.text;
    json["elapsed_ms"] = result.elapsedMs;
    // Samples and their spread appear only when there is more than one sample.
    if (result.samples.size() > 1) {
        json["samples"] = nlohmann::ordered_json::array();
        for (const double sample : result.samples)
            json["samples"].push_back(number(sample));
        json["spread_percent"] = result.summary.spreadPercent;
    }
    if (result.answer)
        putAnswer(json, *result.answer);
    json["conditions"] = JsonOf(result.conditions);
    if (result.others.count > 0)
        json["other_samples"] = JsonOf(result.others);
    return json;
}

// One processor of every core: what the offer says of it, its answer, figures and conditions.
nlohmann::ordered_json processorJson(const CoreRow &row, const ProcessorAllowance &offer)
{
    nlohmann::ordered_json processor;
    processor["cpu"] = row.cpu;
    // Processor may return null; the package, siblings and core type are written only when the
    // processor is described.
    if (const ProcessorTopology *described = offer.Processor(row.cpu)) {
        putIfKnown(processor, "package", described->package);
        putIfKnown(processor, "smt_siblings", described->smtSiblings);
        if (described->coreType)
            processor["core_type"] = CoreTypeName(*described->coreType);
    }
    if (row.answer) {
        processor["answer"] = row.answer->Key();
        if (row.answer->wrong)
            processor["answer_detail"] = row.answer->detail;
        processor["digest"] = DigestText(row.answer->digest);
    }
    // Medians when measured, otherwise the failure text if there is one; with neither, no figure
    // member appears.
    if (row.Measured()) {
        processor["kwips_alone"] = row.alone.median;
        processor["kwips_together"] = row.together.median;
    } else if (!row.failure.empty()) {
        processor["error"] = row.failure;
    }
    // A wrong answer's readings are no figures.
    if (!row.WrongAnswer()) {
        processor["samples_alone"] = row.aloneSamples;
        processor["samples_together"] = row.togetherSamples;
    }
    processor["conditions_alone"] = JsonOf(row.aloneConditions);
    processor["conditions_together"] = JsonOf(row.togetherConditions);
    if (row.aloneOthers.count > 0)
        processor["other_samples_alone"] = JsonOf(row.aloneOthers);
    if (row.togetherOthers.count > 0)
        processor["other_samples_together"] = JsonOf(row.togetherOthers);
    return processor;
}

// Everything: the offer, each processor's samples and conditions, the sums and the reasons.
nlohmann::ordered_json coresJson(const CoresResult &result)
{
    nlohmann::ordered_json json;
    const ProcessorAllowance &offer = result.offer;
    putIfKnown(json, "processors_online", offer.online);
    putIfKnown(json, "processors_allowed", offer.allowed);
    putIfKnown(json, "cpu_quota_processors", offer.quotaProcessors);
    putIfKnown(json, "cpuset", offer.cpuset);
    json["repeat"] = result.repeat;
    json["elapsed_ms"] = result.elapsedMs;
    json["processors"] = nlohmann::ordered_json::array();
    for (const CoreRow &row : result.rows)
        json["processors"].push_back(processorJson(row, offer));
    json["kwips_together"] = result.totalTogether;
    json["kwips_alone_sum"] = result.sumAlone;
    putIfKnown(json, "efficiency", result.efficiency);
    // The threshold is always written, so a reader can judge efficiency against it.
    putIfKnown(json, "sustained_share", result.SustainedShare());
    json["efficiency_threshold"] = kEfficiencyThreshold;
    putIfKnown(json, "steal_percent", result.stealPercent);
    json["reasons"] = result.reasons;
    json["software"] = result.software;
    return json;
}

// Keeps the member present as null instead of leaving it out.
template <class T> nlohmann::ordered_json orNull(const std::optional<T> &value)
{
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

nlohmann::ordered_json sliceJson(const SustainedSlice &slice)
{
    nlohmann::ordered_json json;
    json["start_s"] = slice.startSeconds;
    json["seconds"] = slice.seconds;
    json["kwips"] = slice.kwips;
    json["runs"] = slice.runs;
    json["reasons"] = nlohmann::ordered_json::array();
    for (const SustainedReason reason : slice.reasons)
        json["reasons"].push_back(ReasonKey(reason));
    if (slice.quota)
        json["quota_throttled_ms"] = static_cast<double>(slice.quota->throttledUs) / 1000;
    putIfKnown(json, "clock_below_top_percent", slice.clockBelowTopPercent);
    json["conditions"] = JsonOf(slice.conditions);
    return json;
}

// The summary first, then every slice; a wrong answer's slices are no figures.
nlohmann::ordered_json sustainedJson(const MeasuredRun &run)
{
    // Expects run.sustained to hold a value; JsonReport calls this only when it does.
    const SustainedResult &result = *run.sustained;
    const SustainedSummary &summary = result.summary;
    nlohmann::ordered_json json;
    json["seconds_asked"] = run.sustainedSecondsAsked;
    json["seconds"] = result.seconds;
    json["cancelled"] = result.cancelled;
    // A single cpu number only when one processor ran and exactly one cpu was named; otherwise
    // null.
    json["cpu"] = result.processors == 1 && run.sustainedCpus.size() == 1
                      ? nlohmann::ordered_json(run.sustainedCpus.front())
                      : nullptr;
    json["processors"] = result.processors;
    putAnswer(json, result.answer);
    // The peak, sustained and ratio figures are left out for a wrong answer, but first_fall_s is
    // still written.
    if (!result.answer.wrong) {
        json["peak_kwips"] = orNull(summary.peakKwips);
        json["sustained_kwips"] = orNull(summary.sustainedKwips);
        json["ratio"] = orNull(summary.ratio);
    }
    json["first_fall_s"] = orNull(summary.firstFallSeconds);
    json["reasons"] = nlohmann::ordered_json::object();
    // Walks kSustainedReasons, so members follow that array's order rather than the map's; reasons
    // with no slices are left out.
    for (const SustainedReason reason : kSustainedReasons)
        if (const auto found = summary.reasonSlices.find(reason);
            found != summary.reasonSlices.end() && found->second > 0)
            json["reasons"][ReasonKey(reason)] = found->second;
    if (result.quota) {
        json["cpu_quota_processors"] = result.quota->Processors();
    }
    json["slices"] = nlohmann::ordered_json::array();
    if (!result.answer.wrong)
        for (const SustainedSlice &slice : result.slices)
            json["slices"].push_back(sliceJson(slice));
    return json;
}

// A count, a size or a clock of the machine: none of them is 0, so 0 is not known either.
template <class T> nlohmann::ordered_json positiveOrNull(const std::optional<T> &value)
{
    return value && *value > 0 ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

// One level and kind of cache over the machine: how many, each one's size where all are alike,
// and all of them together.
nlohmann::ordered_json cacheJson(const std::optional<CacheDetails> &cache)
{
    // Null when the cache is unknown or its total is 0; instances is wrapped in an optional so
    // positiveOrNull can turn 0 into null.
    if (!cache || cache->totalBytes == 0)
        return nullptr;
    return {{"instances", positiveOrNull(std::optional<int>(cache->instances))},
            {"bytes_each", positiveOrNull(cache->bytesEach)},
            {"total_bytes", cache->totalBytes}};
}

// The processor by name, as the system tells it: what it does not tell is null.
nlohmann::ordered_json machineJson(const ProcessorDetails &details)
{
    nlohmann::ordered_json json;
    json["vendor"] = orNull(details.vendor);
    json["model_name"] = orNull(details.model);
    json["packages"] = positiveOrNull(details.packages);
    json["cores"] = positiveOrNull(details.cores);
    json["threads"] = positiveOrNull(details.threads);
    json["caches"] = {{"l1_data", cacheJson(details.l1Data)},
                      {"l1_instruction", cacheJson(details.l1Instruction)},
                      {"l2", cacheJson(details.l2)},
                      {"l3", cacheJson(details.l3)}};
    json["max_mhz"] = positiveOrNull(details.maxMHz);
    const auto &now = details.currentMHz;
    // An object only when both the low and high clocks are positive; otherwise null.
    json["current_mhz"] = now && now->lowMHz > 0 && now->highMHz > 0
                              ? nlohmann::ordered_json{{"low", now->lowMHz}, {"high", now->highMHz}}
                              : nlohmann::ordered_json(nullptr);
    return json;
}

} // namespace

std::string JsonReport(const MeasuredRun &run)
{
    nlohmann::ordered_json json;
    json["version"] = CPUGAUGE_VERSION;
    if (run.machine)
        json["machine"] = machineJson(*run.machine);
    // Each named one's place, in the order named, whether it gave a figure or failed.
    for (const Measurement measurement : run.named)
        json[RowOf(measurement).key] = nullptr;
    if (run.coresNamed)
        json["cores"] = nullptr;
    if (run.sustainedNamed)
        json["sustained"] = nullptr;
    for (const MeasurementResult &result : run.results)
        json[RowOf(result.measurement).key] = jsonOf(result);
    if (run.cores)
        json["cores"] = coresJson(*run.cores);
    if (run.sustained)
        json["sustained"] = sustainedJson(run);
    // A failure replaces its key's member; a key not already placed is appended at the end.
    for (const auto &[key, message] : run.failures)
        json[key] = {{"error", message}};
    // Indents by two spaces and keeps non-ASCII characters as UTF-8 rather than escaping them.
    return json.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + '\n';
}

} // namespace cpugauge
