/*
 * Turns measurement results into Prometheus text. Each row of MeasurementTable gets a Family for
 * its figure, and three shared families hold doubt, wrong answers and duration; each result adds
 * its samples to them, and at the end every family that got a sample is written, figures in table
 * order, then the other three. Label values pass through PrometheusLabelValue, which uses
 * utf8Length to keep whole well-formed UTF-8 sequences and replace every other byte.
 */
#include "export/PrometheusText.h"

#include "measure/MeasurementTable.h"

#include <charconv>
#include <cmath>

namespace cpugauge {

namespace {

// The length of the well-formed UTF-8 sequence text starts with, or 0.
std::size_t utf8Length(std::string_view text)
{
    // Bytes are read unsigned so comparisons with 0x80 and above hold; the only caller passes
    // non-empty text.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF; // the second byte's range, narrowed where RFC 3629 says
    if (lead < 0x80)
        return 1;
    // 0xC0 and 0xC1 could only begin overlong two-byte forms, so they lead nothing.
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
        high = lead == 0xED ? 0x9F : 0xBF; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF; // nothing above U+10FFFF
    } else
        return 0;
    // For example E0 80 80 fails here: after E0 the second byte must be at least A0.
    if (text.size() < length || byte(1) < low || byte(1) > high)
        return 0;
    // Every byte after the second must be a continuation byte, 80 to BF.
    for (std::size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF)
            return 0;
    return length;
}

std::string number(double value)
{
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "+Inf" : "-Inf";
    char buffer[32];
    // to_chars without a precision writes the shortest text that reads back as the same double and
    // ignores the locale, so 0.1 is written "0.1".
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return error == std::errc() ? std::string(buffer, end) : "NaN";
}

// One metric: its HELP and TYPE lines and its samples, each a label set (or "") and a value.
struct Family {
    const char *name;
    const char *help;
    std::vector<std::pair<std::string, double>> samples;

    void add(std::string labels, double value) { samples.emplace_back(std::move(labels), value); }
    void appendTo(std::string &text) const
    {
        // A family with no samples writes nothing, not even its HELP and TYPE lines.
        if (samples.empty())
            return;
        text += std::string("# HELP ") + name + ' ' + help + '\n';
        text += std::string("# TYPE ") + name + " gauge\n";
        for (const auto &[labels, value] : samples)
            text += name + labels + ' ' + number(value) + '\n';
    }
};

std::string label(const char *name, std::string_view value)
{
    return std::string("{") + name + "=\"" + PrometheusLabelValue(value) + "\"}";
}

} // namespace

std::string PrometheusLabelValue(std::string_view text)
{
    std::string escaped;
    while (!text.empty()) {
        const std::size_t length = utf8Length(text);
        if (length == 0) {
            // A byte that begins no well-formed sequence becomes U+FFFD and only that byte is
            // skipped, so the next byte is tried as a fresh start.
            escaped += "\xEF\xBF\xBD";
            text.remove_prefix(1);
            continue;
        }
        // Escapes apply only to single ASCII bytes; longer sequences are copied whole.
        if (text[0] == '\\')
            escaped += "\\\\";
        else if (text[0] == '"')
            escaped += "\\\"";
        else if (text[0] == '\n')
            escaped += "\\n";
        else
            escaped += text.substr(0, length);
        text.remove_prefix(length);
    }
    return escaped;
}

std::string PrometheusTextOf(const std::vector<MeasurementResult> &results)
{
    // A result picks its Family by the position its Measurement value names, so the table's rows
    // must stand in the order of those values.
    std::vector<Family> figures; // one per row of the table, at its index
    for (const MeasurementRow &row : MeasurementTable())
        figures.push_back({row.metric, row.metricHelp, {}});
    Family doubtful{"cpugauge_figure_doubtful",
                    "1 when the conditions of the run made the figure doubtful, else 0.",
                    {}};
    Family wrongAnswer{"cpugauge_answer_wrong",
                       "1 when the Whetstone computed a wrong answer: its samples disagreed, or "
                       "it disagreed with earlier runs of the same software; its figure is left "
                       "out. Else 0.",
                       {}};
    Family duration{"cpugauge_measurement_duration_seconds",
                    "How long the measurement took, every repetition included.",
                    {}};
    for (const MeasurementResult &result : results) {
        const MeasurementRow &row = RowOf(result.measurement);
        const std::string measurement = label("measurement", row.key);
        Family &figure = figures[static_cast<std::size_t>(result.measurement)];
        // A wrong answer is no figure; an info metric's figure is its label.
        if (!result.WrongAnswer())
            figure.add(row.metricLabel ? label(row.metricLabel, result.text) : "",
                       row.metricLabel ? 1 : result.value / row.scale);
        if (row.timed)
            doubtful.add(measurement, result.conditions.Notes().empty() ? 0 : 1);
        // Only a result that computed an answer reports whether it was wrong.
        if (result.answer)
            wrongAnswer.add(measurement, result.answer->wrong ? 1 : 0);
        duration.add(measurement, result.elapsedMs / 1000);
    }
    std::string text;
    for (const Family &figure : figures)
        figure.appendTo(text);
    for (const Family *family : {&doubtful, &wrongAnswer, &duration})
        family->appendTo(text);
    return text;
}

} // namespace cpugauge
