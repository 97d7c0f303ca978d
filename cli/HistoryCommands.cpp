#include "HistoryCommands.h"

#include "HistorySvg.h"
#include "base/EscapedText.h"
#include "base/Exception.h"
#include "cpugauge-version.h"
#include "history/AnswerHistory.h"
#include "history/Comparison.h"
#include "measure/MeasurementTable.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <iterator>
#include <ostream>

namespace cpugauge {

namespace {

std::string timeText(std::int64_t timeMs, bool utc)
{
    const std::time_t seconds = static_cast<std::time_t>(timeMs / 1000);
    std::tm parts{};
    if (utc)
        gmtime_r(&seconds, &parts);
    else
        localtime_r(&seconds, &parts);
    char text[32];
    std::strftime(text, sizeof text, utc ? "%Y-%m-%dT%H:%M:%SZ" : "%Y-%m-%d %H:%M:%S", &parts);
    return text;
}

// The figure in today's settings, whatever they were when it was taken; a run of a measurement
// this build does not know, as it was shown.
std::string valueText(const StoredRun &run, const FormatSettings &settings)
{
    const MeasurementRow *row = RowOfKey(run.measurement);
    return row ? row->figureText(run.value, settings) : run.text;
}

bool named(const CliOptions &options, const std::string &key)
{
    return std::any_of(options.measurements.begin(), options.measurements.end(),
                       [&](Measurement measurement) { return key == RowOf(measurement).key; });
}

nlohmann::ordered_json jsonOf(const Fingerprint &f)
{
    return {{"cpu_vendor", f.cpuVendor},    {"cpu_family", f.cpuFamily},
            {"cpu_model", f.cpuModel},      {"cpu_stepping", f.cpuStepping},
            {"microcode", f.microcode},     {"kernel", f.kernel},
            {"hypervisor", f.hypervisor},   {"governor", f.governor},
            {"cpus_allowed", f.cpusAllowed}};
}

nlohmann::ordered_json jsonOf(const StoredRun &run)
{
    nlohmann::ordered_json json = {{"id", run.id},
                                   {"time", timeText(run.timeMs, true)},
                                   {"measurement", run.measurement},
                                   {"value", run.value},
                                   {"elapsed_ms", run.elapsedMs},
                                   {"samples", run.samples},
                                   {"doubtful", run.Noted()},
                                   {"doubts", run.notes},
                                   {"version", run.version},
                                   {"fingerprint", jsonOf(run.fingerprint)}};
    if (!run.answer.empty())
        json.update({{"answer", run.answer}, {"digest", run.digest}, {"software", run.software}});
    return json;
}

// history --plot; false after saying on err that the file could not be written.
bool writePlot(const CliOptions &options, const std::vector<StoredRun> &shown, std::ostream &err)
{
    // A wrong answer is no figure to plot.
    std::vector<StoredRun> plotted;
    std::copy_if(shown.begin(), shown.end(), std::back_inserter(plotted),
                 [](const StoredRun &run) { return !run.WrongAnswer(); });
    std::ofstream svg(options.plotFile, std::ios::binary | std::ios::trunc);
    svg << HistorySvg(plotted, options.measurements);
    svg.close();
    if (!svg)
        err << "cpugauge-cli: cannot write " << EscapedText(options.plotFile.string()) << '\n';
    return static_cast<bool>(svg);
}

} // namespace

HistoryCommands::HistoryCommands(const HistoryStore &store, const FormatSettings &settings)
    : store_(store), settings_(settings)
{}

void HistoryCommands::CheckAnswers(std::vector<MeasurementResult> &results) const
{
    if (std::none_of(results.begin(), results.end(),
                     [](const MeasurementResult &result) { return result.answer.has_value(); }))
        return;
    try {
        const auto earlier = store_.Runs();
        for (MeasurementResult &result : results)
            CheckAnswerAgainst(earlier, result);
    } catch (const Exception &) {
    }
}

void HistoryCommands::Save(const std::vector<MeasurementResult> &results, std::ostream &err) const
{
    try {
        std::vector<StoredRun> runs;
        for (const MeasurementResult &result : results)
            runs.push_back(StoredRunOf(result, CPUGAUGE_VERSION));
        store_.Save(runs);
    } catch (const Exception &error) {
        err << "cpugauge-cli: history not saved: " << EscapedText(error.what(), Backslashes::Kept)
            << '\n';
    }
}

std::optional<std::vector<StoredRun>> HistoryCommands::runs(std::ostream &err, bool &whole) const
{
    try {
        std::string unread;
        auto runs = store_.Runs(&unread);
        whole = unread.empty();
        if (!whole)
            err << "cpugauge-cli: history not read whole: "
                << EscapedText(unread, Backslashes::Kept) << '\n';
        return runs;
    } catch (const Exception &error) {
        err << "cpugauge-cli: history not read: " << EscapedText(error.what(), Backslashes::Kept)
            << '\n';
        return std::nullopt;
    }
}

int HistoryCommands::List(const CliOptions &options, std::ostream &out, std::ostream &err) const
{
    bool whole = true;
    auto all = runs(err, whole);
    if (!all)
        return 1;
    std::vector<StoredRun> &shown = *all;
    std::erase_if(shown, [&](const StoredRun &run) { return !named(options, run.measurement); });

    if (!options.plotFile.empty() && !writePlot(options, shown, err))
        return 1;
    if (options.json) {
        nlohmann::ordered_json json;
        json["file"] = store_.File().string();
        json["runs"] = nlohmann::ordered_json::array();
        for (const StoredRun &run : shown)
            json["runs"].push_back(jsonOf(run));
        out << json.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
        return whole ? 0 : 1;
    }
    if (shown.empty())
        out << "No runs are kept in " << store_.File().string() << ".\n";
    for (const StoredRun &run : shown) {
        out << timeText(run.timeMs, false) << "  " << run.measurement << "  "
            << (run.WrongAnswer() ? "wrong answer" : valueText(run, settings_));
        if (run.Noted())
            out << "  doubtful: " << run.notes.front();
        out << '\n';
    }
    return whole ? 0 : 1;
}

int HistoryCommands::Compare(const CliOptions &options, std::ostream &out, std::ostream &err) const
{
    bool whole = true;
    const auto all = runs(err, whole);
    if (!all)
        return 1;
    bool tooSlow = false;
    nlohmann::ordered_json json;
    json["file"] = store_.File().string();
    for (const Measurement measurement : options.measurements) {
        const MeasurementRow &row = RowOf(measurement);
        const Comparison comparison = cpugauge::Compare(*all, row.key);
        const std::string sentence = comparison.Sentence(settings_);
        tooSlow =
            tooSlow || (options.failIfSlower && comparison.verdict == Comparison::Verdict::Slower &&
                        -comparison.changePercent >= *options.failIfSlower);
        if (!options.json) {
            out << row.caption << ": " << sentence << '\n';
            continue;
        }
        auto &entry = json[row.key];
        entry["verdict"] = Comparison::VerdictKey(comparison.verdict);
        if (comparison.verdict == Comparison::Verdict::NotComparable) {
            entry["reason"] = comparison.reason;
        } else {
            entry["change_percent"] = comparison.changePercent;
            entry["test"] = "Student's t over the runs";
            entry["p_value"] = comparison.pValue;
            entry["earlier_runs"] = comparison.earlierRuns;
        }
        if (comparison.latest)
            entry["latest_id"] = comparison.latest->id;
        entry["sentence"] = sentence;
    }
    if (options.json)
        out << json.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
    // A verdict on part of the runs is no answer a script may take for the whole.
    if (!whole)
        return 1;
    return tooSlow ? CliOptions::kSlowerStatus : 0;
}

} // namespace cpugauge
