#include "Cli.h"

#include "CoresReport.h"
#include "JsonReport.h"
#include "ProgressLine.h"
#include "base/Exception.h"
#include "base/Format.h"
#include "base/ShownText.h"
#include "cores/CoresMeasurer.h"
#include "cpu/CPU32.h"
#include "cpugauge-version.h"
#include "export/AtomicFile.h"
#include "export/PrometheusText.h"
#include "measure/MeasurementTable.h"
#include "measure/Measurer.h"
#include "speed/CPU.h"
#include "whetstone/Whetston.h"
#if CPUGAUGE_HAVE_HISTORY
#include "HistoryCommands.h"
#endif

#include <optional>
#include <ostream>
#include <string>
#include <system_error>

#ifndef CPUGAUGE_VERSION
#error "CPUGAUGE_VERSION must be defined"
#endif

namespace cpugauge {

namespace {

std::string textOf(const MeasurementResult &result, const FormatSettings &settings)
{
    const std::string caption = RowOf(result.measurement).caption;
    if (result.WrongAnswer())
        return caption + ": wrong answer\n";
    std::string text = caption + ": " + result.text;
    if (result.samples.size() > 1)
        text += " (median of " + std::to_string(result.samples.size()) + " readings, " +
                RangeText(result.measurement, result.summary, settings) + ")";
    text += '\n';
    // One line, and only when something made this figure doubtful.
    const auto doubts = result.conditions.Doubts();
    for (std::size_t i = 0; i < doubts.size(); ++i)
        text += (i ? "; " : "  note: ") + doubts[i] + (i + 1 == doubts.size() ? "\n" : "");
    return text;
}

// An error's message and its details, each a line on err.
void say(std::ostream &err, const std::exception &error)
{
    // A plug-in's message may hold anything: escaped, it cannot drive the terminal.
    err << "cpugauge-cli: " << ShownText(error.what(), Backslashes::Kept) << '\n';
    if (const std::string details = DetailsOf(error); !details.empty())
        err << "cpugauge-cli: " << ShownText(details, Backslashes::Kept) << '\n';
}

} // namespace

Cli::Cli(FormatSettings textSettings, std::vector<std::filesystem::path> pluginDirs,
         ConditionsProbe probe, std::filesystem::path coresWorker)
    : textSettings_(std::move(textSettings)), pluginDirs_(std::move(pluginDirs)),
      probe_(std::move(probe)), coresWorker_(std::move(coresWorker))
{}

int Cli::Run(const CliOptions &options, std::ostream &out, std::ostream &err) const
{
    if (options.command != CliOptions::Command::Measure) {
        std::vector<MeasurementResult> none;
        return runHistory(options, none, out, err);
    }
    const FormatSettings cLocale;
    const FormatSettings &settings = options.json ? cLocale : textSettings_;

    TComponent owner;
    auto *cpu32 = new TCPU32(&owner);
    auto *cpuSpeed = new TCPU_Speed(&owner);
    auto *whetstone = new TWHETSTONE(&owner);
    cpuSpeed->SetSearchDirs(pluginDirs_);
    const Measurer measurer(*cpu32, *cpuSpeed, *whetstone, probe_);

    // Everything is written at the end: output that a reader picks up while a later measurement
    // runs makes that reader compete with it.
    bool failed = false;
    bool wrongAnswer = false;
    std::vector<MeasurementResult> results;
    std::string coresText;
    nlohmann::ordered_json json;
    json["version"] = CPUGAUGE_VERSION;
    std::optional<ProgressLine> progress;
    if (progressTerminal_)
        progress.emplace(*progressTerminal_);
    const int total = static_cast<int>(options.measurements.size()) * options.repeat;
    int finished = 0; // samples of the measurements before this one
    const auto report = [&](const char *key, const std::exception &error) {
        failed = true;
        if (progress)
            progress->Clear();
        say(err, error);
        json[key] = {{"error", error.what()}};
    };
    for (Measurement measurement : options.measurements) {
        const auto afterSample = [&](int taken) {
            if (progress)
                progress->Show(RowOf(measurement).caption, finished + taken, total);
        };
        try {
            results.push_back(measurer.Run(measurement, settings, options.repeat, afterSample));
            // Its place in the report, filled once the history has checked its answer.
            json[RowOf(measurement).key] = nullptr;
        } catch (const std::exception &error) {
            report(RowOf(measurement).key, error);
        }
        finished += options.repeat;
    }
    if (options.cores) {
        const auto afterStep = [&](int done, int steps) {
            if (progress)
                progress->Show("Every core", done, steps);
        };
        try {
            const CoresResult result =
                CoresMeasurer(coresWorker_)
                    .Run(options.repeatGiven ? options.repeat : CoresMeasurer::kDefaultRepeat,
                         afterStep);
            json["cores"] = CoresJson(result);
            coresText = CoresText(result, settings);
            if (result.WrongAnswer()) {
                wrongAnswer = true;
                if (progress)
                    progress->Clear();
                say(err, WrongAnswerError(result));
            }
        } catch (const std::exception &error) {
            report("cores", error);
        }
    }
    progress.reset();
    // Each Whetstone answer is held to the earlier runs' before it is shown; only reading the
    // history, which a program keeping a run there does not hold up.
    if (options.save)
        checkAnswers(results);
    std::string text;
    for (const MeasurementResult &result : results) {
        json[RowOf(result.measurement).key] = JsonOf(result);
        text += textOf(result, settings);
        if (result.WrongAnswer()) {
            wrongAnswer = true;
            say(err, WrongAnswerError(result));
        }
    }
    text += coresText;
    // JSON is UTF-8: bytes that are not (a plug-in's message may hold any) become U+FFFD.
    out << (options.json
                ? json.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + '\n'
                : text);
    out.flush();
    if (!options.prometheus.empty()) {
        try {
            ReplaceFileAtomically(options.prometheus, PrometheusTextOf(results));
        } catch (const std::system_error &error) {
            failed = true;
            err << "cpugauge-cli: write error: " << ShownText(error.what(), Backslashes::Kept)
                << '\n';
        }
    }
    // After the measuring, so that keeping them competes with none, and after the figures, which
    // a history that another program holds (up to 5 s) must not hold up.
    if (options.save && !results.empty())
        runHistory(options, results, out, err);
    return wrongAnswer ? CliOptions::kWrongAnswerStatus : failed ? 1 : 0;
}

void Cli::checkAnswers(std::vector<MeasurementResult> &results) const
{
#if CPUGAUGE_HAVE_HISTORY
    if (!historyFile_ || historyFile_->empty())
        return;
    const HistoryStore store(*historyFile_);
    HistoryCommands(store, textSettings_).CheckAnswers(results);
#else
    (void)results;
#endif
}

// Keeps the results of a measurement, or runs history or compare.
int Cli::runHistory(const CliOptions &options, const std::vector<MeasurementResult> &results,
                    std::ostream &out, std::ostream &err) const
{
    const bool measured = options.command == CliOptions::Command::Measure;
#if CPUGAUGE_HAVE_HISTORY
    if (!historyFile_)
        return 0;
    if (historyFile_->empty()) {
        err << "cpugauge-cli: " << (measured ? "history not saved" : "no history")
            << ": neither XDG_STATE_HOME nor HOME says where it lies\n";
        return measured ? 0 : 1;
    }
    const FormatSettings cLocale;
    const HistoryStore store(*historyFile_);
    const HistoryCommands commands(store, options.json ? cLocale : textSettings_);
    if (measured) {
        commands.Save(results, err);
        return 0;
    }
    return options.command == CliOptions::Command::History ? commands.List(options, out, err)
                                                           : commands.Compare(options, out, err);
#else
    (void)results;
    (void)out;
    if (measured)
        return 0;
    err << "cpugauge-cli: this build keeps no history\n";
    return 1;
#endif
}

} // namespace cpugauge
