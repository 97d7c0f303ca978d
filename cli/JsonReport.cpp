#include "JsonReport.h"

#include "conditions/ConditionsJson.h"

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
} // namespace

nlohmann::ordered_json JsonOf(const MeasurementResult &result)
{
    nlohmann::ordered_json json;
    switch (result.measurement) {
    case Measurement::Cpu:
        json["generation"] = static_cast<int>(result.value);
        break;
    case Measurement::Speed:
        json["raw"] = number(result.value);
        break;
    case Measurement::Whetstone:
        json["kwips"] = result.value;
        break;
    }
    json["text"] = result.text;
    json["elapsed_ms"] = result.elapsedMs;
    if (result.samples.size() > 1) {
        json["samples"] = nlohmann::ordered_json::array();
        for (const double sample : result.samples)
            json["samples"].push_back(number(sample));
        json["spread_percent"] = result.summary.spreadPercent;
    }
    json["conditions"] = JsonOf(result.conditions);
    if (result.others.count > 0)
        json["other_samples"] = JsonOf(result.others);
    return json;
}

} // namespace cpugauge
