#include "JsonReport.h"

#include "conditions/ConditionsJson.h"
#include "measure/MeasurementTable.h"
#include "whetstone/AnswerDigest.h"

namespace cpugauge {

namespace {
// Whole numbers as such, so a raw index of 250 reads 250, not 250.0.
nlohmann::ordered_json number(double value)
{
    const auto whole = static_cast<long long>(value);
    if (static_cast<double>(whole) == value)
        return whole;
    return value;
}

nlohmann::ordered_json figure(JsonNumber kind, double value)
{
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
} // namespace

nlohmann::ordered_json JsonOf(const MeasurementResult &result)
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
    json[row.jsonMember] = figure(row.jsonNumber, result.value);
    json["text"] = result.text;
    json["elapsed_ms"] = result.elapsedMs;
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

} // namespace cpugauge
