/*
 * Serves the history and compare commands over a HistoryStore, and saves or checks the runs a
 * measurement produced. List reads runs through runs(), keeps those of named measurements and may
 * write the SVG plot. It then prints the steps (--changes), every run as JSON, or one line a run.
 * Compare reads the compared parts of every run, prints each named measurement's Comparison as a
 * sentence or JSON, and folds the verdicts into the exit status. Save turns results, and a
 * sustained run on one processor, into StoredRuns. List, Compare and Save report history errors on
 * err with the message escaped, while CheckAnswers passes over them silently.
 */
#include "HistoryCommands.h"

#include "HistorySvg.h"
#include "ReportFile.h"
#include "base/EscapedText.h"
#include "base/Exception.h"
#include "conditions/ConditionsJson.h"
#include "cpugauge-version.h"
#include "history/AnswerHistory.h"
#include "history/Comparison.h"
#include "history/RunSteps.h"
#include "measure/MeasurementTable.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <iterator>
#include <ostream>

namespace cpugauge {

namespace {

// Its runs' key: no row of the measurement table, so that comparing and plotting pass them by.
constexpr const char *kSustainedKey = "sustained";

// Milliseconds are cut to whole seconds by integer division, so 1500 becomes second 1. UTC uses
// the ISO form ending in Z, and local time a space instead of T.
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
    // RowOfKey gives null for a key this build has no row for, including the sustained key, and
    // then the text stored with the run is shown.
    const MeasurementRow *row = RowOfKey(run.measurement);
    return row ? row->figureText(run.value, settings) : run.text;
}

// The sustained key has no row, so it is named by --sustained. Any other key is named when one of
// the named measurements' rows has it.
bool named(const CliOptions &options, const std::string &key)
{
    if (key == kSustainedKey)
        return options.sustained;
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
    // JSON times are always UTC, while the text listing writes local time.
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
    // Answer, digest and software are added together, only for a run that stored an answer.
    if (!run.answer.empty())
        json.update({{"answer", run.answer}, {"digest", run.digest}, {"software", run.software}});
    return json;
}

// A step as history --changes and compare's trend give it in JSON.
nlohmann::ordered_json jsonOf(const ChangePoint &step)
{
    // Confidence goes out as a percent: 0.95 becomes 95. "changed" is null when the fingerprint
    // did not change at the step.
    return {{"time", timeText(step.timeMs, true)},
            {"percent", step.changePercent},
            {"confidence", step.confidence * 100},
            {"changed", step.fingerprintChange.empty()
                            ? nlohmann::ordered_json()
                            : nlohmann::ordered_json(step.fingerprintChange)}};
}

// The steps in one measurement's runs, for history --changes.
struct MeasurementSteps {
    const MeasurementRow &row;
    std::size_t cleanRuns; // of the latest run's machine, where the steps were looked for
    std::vector<ChangePoint> steps;
};

// Each named measurement's steps; none looked for in one that is read, not timed.
std::vector<MeasurementSteps> stepsOf(const CliOptions &options, const std::vector<StoredRun> &runs)
{
    std::vector<MeasurementSteps> all;
    for (const Measurement measurement : options.measurements) {
        const MeasurementRow &row = RowOf(measurement);
        // Clean runs are counted even for an untimed measurement. For a timed one, writeSteps uses
        // the count to tell "no run kept" from "no step found".
        const auto clean = CleanRunsOfLatestMachine(runs, row.key);
        all.push_back(
            {row, clean.size(), row.timed ? StepsInRuns(clean) : std::vector<ChangePoint>()});
    }
    return all;
}

// One line a step, oldest first within each measurement, or one saying why it has none.
void writeSteps(const std::vector<MeasurementSteps> &all, const FormatSettings &settings,
                std::ostream &out)
{
    for (const auto &[row, cleanRuns, steps] : all) {
        for (const ChangePoint &step : steps) {
            out << timeText(step.timeMs, false) << "  " << row.key << "  "
                << SignedPercentText(step.changePercent, settings) << "  ("
                << ConfidenceText(step.confidence, settings) << ")";
            if (!step.fingerprintChange.empty())
                out << "  " << step.fingerprintChange;
            out << '\n';
        }
        // A reason line follows only when a measurement printed no step. It is checked in this
        // order: not timed, no clean run, then no step among the clean runs.
        if (!row.timed)
            out << row.key << ": " << row.name << " is read, not timed\n";
        else if (cleanRuns == 0)
            out << row.key << ": no run is kept\n";
        else if (steps.empty())
            out << row.key << ": no step in its " << cleanRuns
                << " clean runs on the latest run's machine\n";
    }
}

// A flat array across measurements: each entry starts with the measurement key, and update appends
// the step's fields after it.
nlohmann::ordered_json stepsJson(const std::vector<MeasurementSteps> &all)
{
    auto changes = nlohmann::ordered_json::array();
    for (const auto &[row, cleanRuns, steps] : all)
        for (const ChangePoint &step : steps) {
            nlohmann::ordered_json entry = {{"measurement", row.key}};
            entry.update(jsonOf(step));
            changes.push_back(entry);
        }
    return changes;
}

// Only a run on one processor that sustained a figure, with no wrong answer: a sum over several
// is no figure of the one the measurement keeps. The reasons it fell are what it measured, not
// doubts, but what disturbed its slices is.
std::optional<StoredRun> storedRunOf(const SustainedResult &result)
{
    // Rejected when no figure was sustained, the answer was wrong, no slice was taken, or more
    // than one processor ran.
    if (!result.summary.sustainedKwips || result.answer.wrong || result.slices.empty() ||
        result.processors != 1)
        return std::nullopt;
    StoredRun run;
    // The run is stamped with the time it is stored, not the time it began.
    run.timeMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::system_clock::now().time_since_epoch())
                     .count();
    run.measurement = kSustainedKey;
    run.value = *result.summary.sustainedKwips;
    // Formatted in default settings, so the stored text does not follow the user's separators.
    run.text = WhetstoneText(run.value, FormatSettings());
    // Seconds to milliseconds: --for 60 gives 60000.
    run.elapsedMs = result.seconds * 1000;
    // Each slice's figure becomes one sample. Notes are merged without duplicates, in the order
    // they first appear.
    for (const SustainedSlice &slice : result.slices) {
        run.samples.push_back(slice.kwips);
        for (const std::string &doubt : slice.conditions.Notes())
            if (std::find(run.notes.begin(), run.notes.end(), doubt) == run.notes.end())
                run.notes.push_back(doubt);
    }
    // Conditions and fingerprint come from the last slice only.
    const Conditions &last = result.slices.back().conditions;
    run.conditionsJson = JsonOf(last).dump();
    run.version = CPUGAUGE_VERSION;
    run.fingerprint = ReadFingerprint(last);
    return run;
}

// The local time's offset from UTC at the moment, as the listing's times have it.
int utcOffsetMinutes(std::int64_t timeMs)
{
    const auto moment = static_cast<std::time_t>(timeMs / 1000);
    std::tm local{};
    localtime_r(&moment, &local);
    using namespace std::chrono;
    // The local calendar time is rebuilt as if it were UTC. Its seconds minus the true epoch
    // seconds give the offset: at UTC+2, moment 0 reads 02:00, so localSeconds is 7200 and the
    // result is 120.
    const sys_days day = year{local.tm_year + 1900} /
                         month{static_cast<unsigned>(local.tm_mon + 1)} /
                         std::chrono::day{static_cast<unsigned>(local.tm_mday)};
    const std::int64_t localSeconds = duration_cast<seconds>(day.time_since_epoch()).count() +
                                      local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
    return static_cast<int>((localSeconds - static_cast<std::int64_t>(moment)) / 60);
}

// Dates and times as the listing writes them, in the time zone's offset at the latest run.
DateStyle listingDates(const std::vector<StoredRun> &runs)
{
    DateStyle dates;
    // With no runs, DateStyle keeps its own default offset.
    if (!runs.empty())
        dates.utcOffsetMinutes = utcOffsetMinutes(runs.back().timeMs);
    return dates;
}

// history --plot, in the user's separators; false after saying on err that the file could not be
// written.
bool writePlot(const CliOptions &options, const std::vector<StoredRun> &shown,
               const FormatSettings &settings, std::ostream &err)
{
    return WriteReportFile(options.plotFile,
                           HistorySvg(shown, options.measurements, settings, listingDates(shown)),
                           err);
}

// What history reads of each run: the steps and the plot compare runs, the JSON gives all of it.
HistoryStore::Parts partsListed(const CliOptions &options)
{
    // A JSON listing without --changes needs whole runs. --changes (JSON or not) or a plot needs
    // the compared parts, and a plain listing only the listed ones.
    if (options.json && !options.changes)
        return HistoryStore::Parts::Whole;
    if (options.changes || !options.plotFile.empty())
        return HistoryStore::Parts::Compared;
    return HistoryStore::Parts::Listed;
}

} // namespace

HistoryCommands::HistoryCommands(const HistoryStore &store, const FormatSettings &settings)
    : store_(store), settings_(settings)
{}

void HistoryCommands::CheckAnswers(std::vector<MeasurementResult> &results) const
{
    // When no result carries an answer there is nothing to check, and the history is not read at
    // all.
    if (std::none_of(results.begin(), results.end(),
                     [](const MeasurementResult &result) { return result.answer.has_value(); }))
        return;
    // A history that cannot be read leaves the results unchecked, without a message.
    try {
        const auto earlier = store_.Runs();
        for (MeasurementResult &result : results)
            CheckAnswerAgainst(earlier, result);
    } catch (const Exception &) {
    }
}

void HistoryCommands::Save(const std::vector<MeasurementResult> &results,
                           const std::optional<SustainedResult> &sustained, std::ostream &err) const
{
    try {
        std::vector<StoredRun> runs;
        for (const MeasurementResult &result : results)
            runs.push_back(StoredRunOf(result, CPUGAUGE_VERSION));
        // The sustained run is added only when storedRunOf accepts it.
        if (const auto run = sustained ? storedRunOf(*sustained) : std::nullopt)
            runs.push_back(*run);
        // With nothing to keep, the store is not touched.
        if (runs.empty())
            return;
        store_.Save(runs);
    } catch (const Exception &error) {
        err << "cpugauge-cli: history not saved: " << EscapedText(error.what(), Backslashes::Kept)
            << '\n';
    }
}

std::optional<std::vector<StoredRun>> HistoryCommands::runs(HistoryStore::Parts parts,
                                                            std::ostream &err, bool &whole) const
{
    try {
        std::string unread;
        // unread is filled when part of the history could not be read. The runs that were read are
        // still returned, and whole records the loss for the exit status.
        auto runs = store_.Runs(parts, &unread);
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
    auto all = runs(partsListed(options), err, whole);
    if (!all)
        return 1;
    std::vector<StoredRun> &shown = *all;
    // Runs of measurements not named are dropped, so sustained runs are listed only with
    // --sustained.
    std::erase_if(shown, [&](const StoredRun &run) { return !named(options, run.measurement); });

    // A plot that could not be written costs the listing nothing, as with --prometheus.
    const bool written = options.plotFile.empty() || writePlot(options, shown, settings_, err);
    // A partial read or a failed plot makes the status 1, but the listing is still written.
    const int status = whole && written ? 0 : 1;
    if (options.changes) {
        const auto steps = stepsOf(options, shown);
        if (!options.json)
            writeSteps(steps, settings_, out);
        else
            out << nlohmann::ordered_json{{"file", store_.File().string()},
                                          {"changes", stepsJson(steps)}}
                       .dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace)
                << '\n';
        return status;
    }
    if (options.json) {
        nlohmann::ordered_json json;
        json["file"] = store_.File().string();
        json["runs"] = nlohmann::ordered_json::array();
        for (const StoredRun &run : shown)
            json["runs"].push_back(jsonOf(run));
        out << json.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
        return status;
    }
    // The message is checked after filtering, so it also appears when only runs of other
    // measurements are kept.
    if (shown.empty())
        out << "No runs are kept in " << store_.File().string() << ".\n";
    for (const StoredRun &run : shown) {
        out << timeText(run.timeMs, false) << "  " << run.measurement << "  "
            << (run.WrongAnswer() ? "wrong answer" : valueText(run, settings_));
        // Only the first doubt is shown; the JSON gives all of them.
        if (run.Noted())
            out << "  doubtful: " << run.notes.front();
        out << '\n';
    }
    return status;
}

int HistoryCommands::Compare(const CliOptions &options, std::ostream &out, std::ostream &err) const
{
    bool whole = true;
    const auto all = runs(HistoryStore::Parts::Compared, err, whole);
    if (!all)
        return 1;
    // The sentence in JSON is for programs too: in the C locale's numbers.
    const FormatSettings settings = options.json ? FormatSettings() : settings_;
    bool tooSlow = false;
    bool notCompared = false;
    nlohmann::ordered_json json;
    json["file"] = store_.File().string();
    for (const Measurement measurement : options.measurements) {
        const MeasurementRow &row = RowOf(measurement);
        const Comparison comparison = cpugauge::Compare(*all, row.key);
        const std::string sentence = comparison.Sentence(settings);
        // tooSlow sticks once set. changePercent is negative when slower, so -7.5 with
        // --fail-if-slower 5 gives 7.5 ≥ 5 and the gate fails.
        tooSlow =
            tooSlow || (options.failIfSlower && comparison.verdict == Comparison::Verdict::Slower &&
                        -comparison.changePercent >= *options.failIfSlower);
        // Recorded even without --fail-if-slower, but it only affects the status when that option
        // is given.
        notCompared = notCompared || comparison.verdict == Comparison::Verdict::NotComparable;
        if (!options.json) {
            out << row.caption << ": " << sentence << '\n';
            continue;
        }
        // Indexing by key creates the measurement's object in place.
        auto &entry = json[row.key];
        entry["verdict"] = Comparison::VerdictKey(comparison.verdict);
        if (comparison.verdict == Comparison::Verdict::NotComparable) {
            entry["reason"] = comparison.reason;
        } else {
            entry["change_percent"] = comparison.changePercent;
            entry["test"] = "Student's t over the runs";
            entry["p_value"] = comparison.pValue;
            entry["smallest_change_percent"] = comparison.smallestChangePercent;
            entry["earlier_runs"] = comparison.earlierRuns;
            // since is null when the comparison gives no starting point.
            entry["since"] = comparison.since.empty() ? nlohmann::ordered_json()
                                                      : nlohmann::ordered_json(comparison.since);
            entry["trend"] =
                comparison.trend ? jsonOf(*comparison.trend) : nlohmann::ordered_json();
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
    if (tooSlow)
        return CliOptions::kSlowerStatus;
    return options.failIfSlower && notCompared ? CliOptions::kNotComparedStatus : 0;
}

} // namespace cpugauge
