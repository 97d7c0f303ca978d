/*
 * Renders the result of measuring every core as a plain-text table and as JSON. CoresText collects
 * each processor's cells before writing anything, so the figure columns can be as wide as the
 * widest figure or the word "together". It then right-aligns each row and ends with one summary
 * line: the efficiency, the two totals and the reasons. CoresJson writes the known parts of the
 * machine's offer, then one object per processor, then the totals, threshold, reasons and
 * software. Optional values are left out rather than written as null.
 */
#include "CoresReport.h"

#include "JsonReport.h"
#include "base/Format.h"
#include "measure/Measurement.h"
#include "whetstone/AnswerDigest.h"

#include <algorithm>
#include <array>

namespace cpugauge {

namespace {

// Right-aligns by putting spaces in front: padded("12", 5) gives "   12". Text already as wide as
// width, or wider, comes back whole and is not cut.
std::string padded(std::string text, std::size_t width)
{
    return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
}

// An empty optional leaves the key out of the object entirely, so readers tell "unknown" by its
// absence rather than by a null.
template <class T>
void putIfKnown(nlohmann::ordered_json &json, const char *key, const std::optional<T> &value)
{
    if (value)
        json[key] = *value;
}

} // namespace

std::string CoresText(const CoresResult &result, const FormatSettings &settings)
{
    // All rows are gathered first because the column width depends on every row's figures before
    // any row is padded.
    std::vector<std::array<std::string, 3>> cells;
    // Starts at 8, the length of the "together" header, so a header is never wider than its
    // column.
    std::size_t width = std::string("together").size();
    for (const CoreRow &row : result.rows) {
        // Three cases. A measured row shows both medians, a wrong answer shows "wrong" in both
        // columns, and any other row (one that failed) shows "-".
        if (row.Measured())
            cells.push_back({std::to_string(row.cpu), WhetstoneText(row.alone.median, settings),
                             WhetstoneText(row.together.median, settings)});
        else if (row.WrongAnswer())
            cells.push_back({std::to_string(row.cpu), "wrong", "wrong"});
        else
            cells.push_back({std::to_string(row.cpu), "-", "-"});
        // Grows to the widest cell of either figure column. With figures "1234.5" and "12345.6" it
        // stays 8, from "together".
        width = std::max({width, cells.back()[1].size(), cells.back()[2].size()});
    }
    // "reading" is singular only when repeat is exactly 1.
    std::string text = "Every core, KWIPS (median of " + std::to_string(result.repeat) +
                       (result.repeat == 1 ? " reading" : " readings") + " each):\n";
    text += "  processor " + padded("alone", width) + "  " + padded("together", width) + '\n';
    // The processor number is padded to 9, the length of the "processor" header.
    for (const auto &row : cells)
        text += "  " + padded(row[0], 9) + ' ' + padded(row[1], width) + "  " +
                padded(row[2], width) + '\n';
    text += "  efficiency ";
    // Prints "unknown" when the efficiency could not be worked out.
    text += result.efficiency ? FormatFloat("0.00", *result.efficiency, settings) : "unknown";
    text += " (" + WhetstoneText(result.totalTogether, settings) + " together, " +
            WhetstoneText(result.sumAlone, settings) + " alone)";
    // The first reason follows a colon and the rest follow semicolons: reasons {a, b} give ": a;
    // b". With no reasons, the line ends at the closing parenthesis.
    for (std::size_t i = 0; i < result.reasons.size(); ++i)
        text += (i ? "; " : ": ") + result.reasons[i];
    return text + '\n';
}

nlohmann::ordered_json CoresJson(const CoresResult &result)
{
    nlohmann::ordered_json json;
    const MachineOffer &offer = result.offer;
    putIfKnown(json, "processors_online", offer.online);
    putIfKnown(json, "processors_allowed", offer.allowed);
    putIfKnown(json, "cpu_quota_processors", offer.quotaProcessors);
    putIfKnown(json, "cpuset", offer.cpuset);
    json["repeat"] = result.repeat;
    json["elapsed_ms"] = result.elapsedMs;
    json["processors"] = nlohmann::ordered_json::array();
    for (const CoreRow &row : result.rows) {
        nlohmann::ordered_json processor;
        processor["cpu"] = row.cpu;
        // Processor gives null for a cpu the offer does not describe, and then package, siblings
        // and core type are all left out.
        if (const ProcessorOffer *described = offer.Processor(row.cpu)) {
            putIfKnown(processor, "package", described->package);
            putIfKnown(processor, "smt_siblings", described->smtSiblings);
            if (described->coreType)
                processor["core_type"] = CoreTypeName(*described->coreType);
        }
        // The answer key and digest appear only when the row has an answer; the detail appears
        // only when that answer was wrong.
        if (row.answer) {
            processor["answer"] = row.answer->Key();
            if (row.answer->wrong)
                processor["answer_detail"] = row.answer->detail;
            processor["digest"] = DigestText(row.answer->digest);
        }
        // An error is written only for a row that was not measured and that carries a failure
        // message. A wrong answer without one gets neither figures nor error.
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
        json["processors"].push_back(std::move(processor));
    }
    json["kwips_together"] = result.totalTogether;
    json["kwips_alone_sum"] = result.sumAlone;
    putIfKnown(json, "efficiency", result.efficiency);
    // Always written, so a reader can judge the efficiency against the same threshold the reasons
    // used.
    json["efficiency_threshold"] = kEfficiencyThreshold;
    putIfKnown(json, "steal_percent", result.stealPercent);
    json["reasons"] = result.reasons;
    json["software"] = result.software;
    return json;
}

} // namespace cpugauge
