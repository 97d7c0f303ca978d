/*
 * Runs one command line. A measure command takes the table's measurements in order, then every
 * core, then the sustained run. While measuring it writes nothing but the progress line, and each
 * failure is said on err at once and kept in run.failures for the report. The report comes next,
 * then the Prometheus file, then the saved history. Any other command goes straight to the history
 * commands, which builds without CPUGAUGE_HAVE_HISTORY refuse.
 */
#include "Cli.h"

#include "JsonReport.h"
#include "ProgressLine.h"
#include "PrometheusReport.h"
#include "TextReport.h"
#include "base/EscapedText.h"
#include "base/Exception.h"
#include "cores/CoresMeasurer.h"
#include "cores/SustainedMeasurer.h"
#include "cpu/CPU32.h"
#include "cpu/ProcessorDetails.h"
#include "measure/MeasurementTable.h"
#include "measure/Measurer.h"
#include "speed/CPU.h"
#include "whetstone/Whetston.h"
#if CPUGAUGE_HAVE_HISTORY
#include "FleetReading.h"
#include "HistoryCommands.h"
#endif
#include "InterruptFlag.h"
#include "base/Format.h"
#include "cores/AllowanceReader.h"

#include <optional>
#include <ostream>
#include <string>
#include <thread>

namespace cpugauge {

namespace {

// An error's message and its details, each a line on err.
void say(std::ostream &err, const std::exception &error)
{
    // A plug-in's message may hold anything: escaped, it cannot drive the terminal.
    err << "cpugauge-cli: " << EscapedText(error.what(), Backslashes::Kept) << '\n';
    // Details are printed only when there are any, with the same prefix and escaping as the
    // message.
    if (const std::string details = DetailsOf(error); !details.empty())
        err << "cpugauge-cli: " << EscapedText(details, Backslashes::Kept) << '\n';
}

// What failed is said at once, over the progress line, and keeps its place in the report.
void fail(MeasuredRun &run, std::string key, const std::exception &error, ProgressLine *progress,
          std::ostream &err)
{
    // The progress line is cleared first, so the message does not land in the middle of it.
    if (progress)
        progress->Clear();
    say(err, error);
    // The report gets the unescaped message under the measurement's key, in the order the failures
    // happened.
    run.failures.emplace_back(std::move(key), error.what());
}

} // namespace

Cli::Cli(FormatSettings textSettings, std::vector<std::filesystem::path> pluginDirs,
         ConditionsProbe probe, std::filesystem::path coresWorker)
    : textSettings_(std::move(textSettings)), pluginDirs_(std::move(pluginDirs)),
      probe_(std::move(probe)), coresWorker_(std::move(coresWorker))
{}

int Cli::Run(const CliOptions &options, std::ostream &out, std::ostream &err) const
{
    // History and compare measure nothing; runHistory gets a null run, which it only reads for
    // Measure.
    if (options.command != CliOptions::Command::Measure)
        return runHistory(options, nullptr, out, err);
    const FormatSettings cLocale;
    // JSON is always formatted with default-constructed settings, while text follows the settings
    // the Cli was built with.
    const FormatSettings &settings = options.json ? cLocale : textSettings_;
    MeasuredRun run = measure(options, settings, err);
    // Each Whetstone answer is held to the earlier runs' before it is shown; only reading the
    // history, which a program keeping a run there does not hold up.
    if (options.save)
        checkAnswers(run.results);
    // After the measurements, which reading the kernel's files must not compete with.
    if (options.json)
        run.machine = ReadProcessorDetails();
    for (const MeasurementResult &result : run.results)
        if (result.WrongAnswer())
            say(err, WrongAnswerError(result));
    // The sustained run's wrong answer is said separately, with its detail escaped like any other
    // message.
    if (run.sustained && run.sustained->answer.wrong)
        err << "cpugauge-cli: the sustained run computed a wrong answer: "
            << EscapedText(run.sustained->answer.detail, Backslashes::Kept) << '\n';
    // Flushed before the Prometheus file and the history, so the figures are out even if the
    // history keeps the program waiting.
    out << (options.json ? JsonReport(run) : TextReport(run, settings));
    out.flush();
    // Measurement failures and a failed Prometheus write give status 1; saving the history never
    // changes the status.
    bool failed = !run.failures.empty();
    // Reading the history for its steps waits for no program that writes to it (WAL).
    if (!options.prometheus.empty() &&
        !WritePrometheusReport(options.prometheus, run.results, fleetOf(options, run.results),
                               run.sustained, err))
        failed = true;
    // After the measuring, so that keeping them competes with none, and after the figures, which
    // a history that another program holds (up to 5 s) must not hold up.
    if (options.save && (!run.results.empty() || run.sustained))
        runHistory(options, &run, out, err);
    // A wrong answer outranks failures: a failed cores step together with a wrong Whetstone answer
    // still returns kWrongAnswerStatus.
    return run.WrongAnswer() ? CliOptions::kWrongAnswerStatus : failed ? 1 : 0;
}

// Nothing is written while it measures: output that a reader picks up while a later measurement
// runs makes that reader compete with it.
MeasuredRun Cli::measure(const CliOptions &options, const FormatSettings &settings,
                         std::ostream &err) const
{
    TComponent owner;
    auto *cpu32 = new TCPU32(&owner);
    auto *cpuSpeed = new TCPU_Speed(&owner);
    auto *whetstone = new TWHETSTONE(&owner);
    cpuSpeed->SetSearchDirs(pluginDirs_);
    const Measurer measurer(*cpu32, *cpuSpeed, *whetstone, probe_);

    MeasuredRun run;
    run.named = options.measurements;
    run.coresNamed = options.cores;
    // Without a progress terminal, progress stays null and every callback below shows nothing.
    std::optional<ProgressLine> line;
    if (progressTerminal_)
        line.emplace(*progressTerminal_);
    ProgressLine *const progress = line ? &*line : nullptr;
    // For example, 3 measurements at repeat 5 give 15; the second sample of the second measurement
    // shows as 5 + 2 = 7 of 15.
    const int total = static_cast<int>(options.measurements.size()) * options.repeat;
    int finished = 0; // samples of the measurements before this one
    for (const Measurement measurement : options.measurements) {
        const MeasurementRow &row = RowOf(measurement);
        const auto afterSample = [&](int taken) {
            if (progress)
                progress->Show(row.caption, finished + taken, total);
        };
        try {
            run.results.push_back(measurer.Run(measurement, settings, options.repeat, afterSample));
        } catch (const std::exception &error) {
            fail(run, row.key, error, progress, err);
        }
        // Advanced even when the measurement threw, so later counts stay in step with total.
        finished += options.repeat;
    }
    if (options.cores)
        measureCores(options, progress, run, err);
    run.sustainedNamed = options.sustained;
    if (options.sustained)
        measureSustained(options, settings, progress, run, err);
    return run;
}

void Cli::measureSustained(const CliOptions &options, const FormatSettings &settings,
                           ProgressLine *progress, MeasuredRun &run, std::ostream &err) const
{
    const int seconds = options.sustainedSeconds;
    run.sustainedSecondsAsked = seconds;
    const auto show = [&](const SustainedSlice &slice) {
        if (progress)
            progress->Show("sustained " +
                           std::to_string(static_cast<int>(slice.startSeconds + slice.seconds)) +
                           " s of " + std::to_string(seconds) + ", " +
                           FormatFloat("#,###,##0", slice.kwips, settings) + " KWIPS");
    };
    SustainedOptions sustained;
    sustained.seconds = seconds;
    // The usable processors are read once for both paths; an empty list leaves sustainedOnOne
    // unpinned.
    const std::vector<int> usable = AllowanceReader().Read().Usable();
    std::exception_ptr error;
    {
        // The flag exists only within this block, which holds the whole run, and the progress line
        // is cleared only after the run has ended.
        const InterruptFlag interrupt;
        if (options.sustainedAll)
            error = sustainedOnAll(usable, sustained, show, interrupt.Flag(), run);
        else
            error = sustainedOnOne(usable, sustained, show, interrupt.Flag(), run, err);
    }
    if (progress)
        progress->Clear();
    if (!error)
        return;
    // The captured error is rethrown here so that fail can report it like any other failure.
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &failure) {
        fail(run, "sustained", failure, progress, err);
    }
}

// Its own thread, held to one processor as every core's workers are, so that this one's affinity
// stays as it was.
std::exception_ptr Cli::sustainedOnOne(const std::vector<int> &usable,
                                       const SustainedOptions &options,
                                       const std::function<void(const SustainedSlice &)> &show,
                                       const std::atomic<bool> &interrupt, MeasuredRun &run,
                                       std::ostream &err) const
{
    std::exception_ptr error;
    std::string unpinned;
    // The lambda captures by reference; join below comes before unpinned, error or run.sustained
    // is read.
    std::thread runner([&] {
        try {
            // An empty result means the thread was pinned; otherwise it is a message, which is
            // reported after join while the run still goes ahead.
            if (!usable.empty())
                unpinned = PinToProcessor(usable.front());
            TComponent owner;
            auto *whetstone = new TWHETSTONE(&owner);
            run.sustained =
                SustainedRun(*whetstone, probe_)
                    .Run(
                        options,
                        [&show](const std::vector<SustainedSlice> &slices) { show(slices.back()); },
                        &interrupt);
        } catch (...) {
            error = std::current_exception();
        }
    });
    runner.join();
    // sustainedCpus names the processor only when pinning succeeded; a failed pin leaves it unset.
    if (!usable.empty() && unpinned.empty())
        run.sustainedCpus = {usable.front()};
    else if (!unpinned.empty())
        err << "cpugauge-cli: the sustained run could not be held to one processor: " << unpinned
            << '\n';
    return error;
}

// One worker on each processor, as every core's, their slices summed as they end.
std::exception_ptr Cli::sustainedOnAll(const std::vector<int> &usable,
                                       const SustainedOptions &options,
                                       const std::function<void(const SustainedSlice &)> &show,
                                       const std::atomic<bool> &interrupt, MeasuredRun &run) const
{
    try {
        // sustainedCpus is set only once Run has returned, so a thrown run leaves it unset.
        run.sustained = SustainedMeasurer(coresWorker_).Run(usable, options, show, &interrupt);
        run.sustainedCpus = usable;
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

void Cli::measureCores(const CliOptions &options, ProgressLine *progress, MeasuredRun &run,
                       std::ostream &err) const
{
    const auto afterStep = [&](int done, int steps) {
        if (progress)
            progress->Show("Every core", done, steps);
    };
    try {
        // An explicit --repeat value is used for the cores too; otherwise CoresMeasurer's own
        // default applies.
        run.cores = CoresMeasurer(coresWorker_)
                        .Run(options.repeatGiven ? options.repeat : CoresMeasurer::kDefaultRepeat,
                             afterStep);
        // The wrong answer is said at once, over a cleared progress line, while run.cores is kept
        // for the report.
        if (run.cores->WrongAnswer()) {
            if (progress)
                progress->Clear();
            say(err, WrongAnswerError(*run.cores));
        }
    } catch (const std::exception &error) {
        fail(run, "cores", error, progress, err);
    }
}

void Cli::checkAnswers(std::vector<MeasurementResult> &results) const
{
#if CPUGAUGE_HAVE_HISTORY
    // With no history file, or an empty path, the answers go unchecked.
    if (!historyFile_ || historyFile_->empty())
        return;
    const HistoryStore store(*historyFile_);
    HistoryCommands(store, textSettings_).CheckAnswers(results);
#else
    (void)results;
#endif
}

PrometheusFleet Cli::fleetOf(const CliOptions &options,
                             const std::vector<MeasurementResult> &results) const
{
#if CPUGAUGE_HAVE_HISTORY
    std::optional<HistoryStore> store;
    if (historyFile_ && !historyFile_->empty())
        store.emplace(*historyFile_);
    // Whether results may be taken as saved depends on there being a store and on options.save.
    return ReadFleet(results, store ? &*store : nullptr, store && options.save);
#else
    (void)options;
    (void)results;
    return {};
#endif
}

// Keeps the results of a measurement, or runs history or compare.
int Cli::runHistory(const CliOptions &options, const MeasuredRun *run, std::ostream &out,
                    std::ostream &err) const
{
    const bool measured = options.command == CliOptions::Command::Measure;
#if CPUGAUGE_HAVE_HISTORY
    // An unset history file silently succeeds for every command.
    if (!historyFile_)
        return 0;
    // An empty path means no place was found: measuring still succeeds with a note, while history
    // and compare fail with status 1.
    if (historyFile_->empty()) {
        err << "cpugauge-cli: " << (measured ? "history not saved" : "no history")
            << ": neither XDG_STATE_HOME nor HOME says where it lies\n";
        return measured ? 0 : 1;
    }
    const HistoryStore store(*historyFile_);
    const HistoryCommands commands(store, textSettings_);
    if (measured) {
        // Saving always returns 0, so a history that cannot be written never fails the
        // measurement.
        commands.Save(run->results, run->sustained, err);
        return 0;
    }
    // Every command that is neither Measure nor History is treated as compare.
    return options.command == CliOptions::Command::History ? commands.List(options, out, err)
                                                           : commands.Compare(options, out, err);
#else
    (void)run;
    (void)out;
    // Without history support measuring still succeeds, and history and compare fail with status
    // 1.
    if (measured)
        return 0;
    err << "cpugauge-cli: this build keeps no history\n";
    return 1;
#endif
}

} // namespace cpugauge
