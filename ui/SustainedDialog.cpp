/*
 * The dialog around the sustained run. Start picks the first usable processor, resets the plot and
 * status, and hands Measure to StartRun. Measure runs in the run's thread and posts each slice
 * back to AddSlice, which plots it and refreshes the figures. When the thread ends, RunEnded shows
 * the whole result through ShowResult, or the error, and then emits Finished. ShowFigures turns
 * the slices into peak, sustained, ratio and first fall through SustainedSummary, for the running
 * state and the ended one alike.
 */
#include "SustainedDialog.h"

#include "Application.h"
#include "base/Exception.h"
#include "base/Format.h"
#include "cores/AllowanceReader.h"
#include "cores/SustainedMeasurer.h"
#include "measure/Measurement.h"
#include "sustained/SustainedSummary.h"
#include "ui_SustainedDialog.h"

#include <QCloseEvent>

namespace cpugauge {

namespace {

// The user's separators, as the window read them at its start.
FormatSettings figureSettings()
{
    const auto *application = TApplication::Instance();
    return application ? application->GetFormatSettings() : FormatSettings();
}

QString secondsText(double seconds, const FormatSettings &settings)
{
    return QString::fromStdString(FormatFloat("0.0", seconds, settings));
}

// Each reason some slices named, in words, with how many of the slices.
QString reasonsText(const SustainedSummary &summary, std::size_t slices)
{
    QStringList reasons;
    // Reasons come in the order of kSustainedReasons, not the map's order, and those counted in no
    // slice are skipped. For example, 3 of 10 slices gives "… (in 3 of 10 slices)".
    for (const SustainedReason reason : kSustainedReasons)
        if (const auto found = summary.reasonSlices.find(reason);
            found != summary.reasonSlices.end() && found->second > 0)
            reasons.append(QStringLiteral("%1 (in %2 of %3 slices)")
                               .arg(QString::fromLatin1(ReasonText(reason)))
                               .arg(found->second)
                               .arg(slices));
    if (reasons.isEmpty())
        return slices == 0 ? QString() : QStringLiteral("Reasons: none found.");
    return QStringLiteral("Reasons: ") + reasons.join(QStringLiteral("; ")) + QLatin1Char('.');
}

} // namespace

SustainedDialog::SustainedDialog(QWidget *parent, std::filesystem::path workerProgram)
    : RunDialog(parent, std::move(workerProgram)), ui(std::make_unique<Ui::SustainedDialog>())
{
    ui->setupUi(this);
    SetControls(ui->Buttons, ui->StatusLabel);
    // The empty plot spans FSeconds (60 unless changed), so its axes show before any run.
    ui->Plot->SetSlices({}, FSeconds, figureSettings());
}

SustainedDialog::~SustainedDialog() = default;

void SustainedDialog::Start(int seconds)
{
    // A Start while a run lasts is ignored.
    if (Running())
        return;
    FSeconds = seconds;
    const std::vector<int> usable = AllowanceReader().Read().Usable();
    // With no usable processor, FCpu stays empty, the texts name none, and the measurer gets an
    // empty list.
    FCpu = usable.empty() ? std::nullopt : std::optional<int>(usable.front());
    ui->Plot->SetSlices({}, seconds, figureSettings());
    ui->StatusLabel->setText(
        QStringLiteral("Running the Whetstone%1 for %2 s…").arg(WhereText()).arg(seconds));
    ShowFigures({}, false, false);
    const std::vector<int> cpus = usable.empty() ? usable : std::vector<int>{usable.front()};
    // cpus and seconds are captured by value, because the job runs in another thread after Start
    // returns.
    StartRun([this, cpus, seconds](const std::atomic<bool> *cancel) {
        return Measure(cpus, seconds, cancel);
    });
}

// In the run's thread: each slice is handed to the dialog as it ends.
SustainedResult SustainedDialog::Measure(const std::vector<int> &cpus, int seconds,
                                         const std::atomic<bool> *cancel)
{
    // This runs in the run's thread. Each slice is copied into a queued call, so AddSlice runs in
    // the dialog's thread with its own copy.
    const auto afterSlice = [this](const SustainedSlice &slice) {
        QMetaObject::invokeMethod(
            this, [this, slice] { AddSlice(slice); }, Qt::QueuedConnection);
    };
    SustainedOptions options;
    options.seconds = seconds;
    return SustainedMeasurer(WorkerProgram()).Run(cpus, options, afterSlice, cancel);
}

// A slice posted before its run was stopped is in the run's result, shown at its end.
void SustainedDialog::AddSlice(const SustainedSlice &slice)
{
    // A slice whose queued call arrives after ended() is dropped here, so it is not appended to
    // the result already plotted.
    if (!Running())
        return;
    ui->Plot->AddSlice(slice);
    // The elapsed time is cut to whole seconds. A slice starting at 10.0 s and lasting 2.5 s shows
    // "12 s of 60".
    ui->StatusLabel->setText(QStringLiteral("Running the Whetstone%1: %2 s of %3…")
                                 .arg(WhereText())
                                 .arg(static_cast<int>(slice.startSeconds + slice.seconds))
                                 .arg(FSeconds));
    ShowFigures(ui->Plot->Slices(), false, false);
}

QString SustainedDialog::WhereText() const
{
    return FCpu ? QStringLiteral(" on processor %1").arg(*FCpu) : QString();
}

void SustainedDialog::ShowFigures(const std::vector<SustainedSlice> &slices, bool ended,
                                  bool wrongAnswer)
{
    const FormatSettings settings = figureSettings();
    const SustainedSummary summary = SustainedSummary::Of(slices);
    ui->ReasonsLabel->setText(reasonsText(summary, slices.size()));
    // A wrong answer replaces the figures, but the reasons above stay.
    if (wrongAnswer) {
        ui->FiguresLabel->setText(
            QStringLiteral("A wrong answer: the slices did not all compute the same, so they "
                           "are no figures."));
        return;
    }
    // Without a peak there is nothing to compare: at the start, for example, the figures label is
    // blank.
    if (!summary.peakKwips) {
        ui->FiguresLabel->clear();
        return;
    }
    const auto kwips = [&settings](const std::optional<double> &figure) {
        return figure ? QString::fromStdString(WhetstoneText(*figure, settings)) +
                            QStringLiteral(" KWIPS")
                      : QStringLiteral("unknown");
    };
    QString text =
        QStringLiteral("Peak %1, sustained %2, ratio %3.")
            .arg(kwips(summary.peakKwips), kwips(summary.sustainedKwips),
                 summary.ratio
                     ? QString::fromStdString(FormatFloat("0.00", *summary.ratio, settings))
                     : QStringLiteral("unknown"));
    // Without a fall, the wording depends on whether the run has ended or is still going.
    if (summary.firstFallSeconds)
        text += QStringLiteral(" First fell 10\u00a0% below its peak at %1\u00a0s.")
                    .arg(secondsText(*summary.firstFallSeconds, settings));
    else
        text += ended ? QStringLiteral(" Never fell 10\u00a0% below its peak.")
                      : QStringLiteral(" Not 10\u00a0% below its peak so far.");
    ui->FiguresLabel->setText(text);
}

void SustainedDialog::ShowResult(const SustainedResult &result, int seconds)
{
    // This is kept so that later texts and the plot's span agree with what is shown, even when no
    // run led here.
    FSeconds = seconds;
    const FormatSettings settings = figureSettings();
    ui->Plot->SetSlices(result.slices, seconds, settings);
    const QString ran = QStringLiteral("%1 s of %2%3, %4 slices.")
                            .arg(secondsText(result.seconds, settings))
                            .arg(seconds)
                            .arg(WhereText())
                            .arg(result.slices.size());
    // For example, "Cancelled after 12.3 s of 60 on processor 2, 5 slices." or the same after "Ran
    // ".
    ui->StatusLabel->setText(result.cancelled ? QStringLiteral("Cancelled after ") + ran
                                              : QStringLiteral("Ran ") + ran);
    ShowFigures(result.slices, true, result.answer.wrong);
}

// Closing stops the run at once and waits for its worker to be gone, so that nothing of it
// outlives the dialog; then the dialog closes as it would after the run.
void SustainedDialog::closeEvent(QCloseEvent *event)
{
    // StopRun does nothing when no run lasts. Otherwise it ends the run here, so RunEnded and
    // Finished come before the dialog closes.
    StopRun();
    QDialog::closeEvent(event);
}

void SustainedDialog::RunEnded()
{
    // The result is empty when the job threw; Error() then holds what it threw.
    if (Result()) {
        const SustainedResult &result = *Result();
        ShowResult(result, FSeconds);
        if (result.answer.wrong) {
            const std::string where = FCpu ? "processor " + std::to_string(*FCpu) : "a processor";
            // The result is already on screen when the wrong answer is thrown as an Exception
            // inside TApplication::Guard.
            TApplication::Guard([&] {
                throw Exception(WrongAnswerText(where, result.answer),
                                "Computed by " + result.answer.software + ".");
            });
        }
    } else {
        ui->StatusLabel->setText(QStringLiteral("The sustained run could not be made."));
        if (const std::exception_ptr error = Error())
            TApplication::Guard([error] { std::rethrow_exception(error); });
    }
    // Finished is emitted on every path, including the one StopRun takes from closeEvent.
    Q_EMIT Finished();
}

} // namespace cpugauge
