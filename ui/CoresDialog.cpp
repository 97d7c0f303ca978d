/*
 * Runs the every-core measurement through RunDialog's background run and shows its outcome. Start
 * resets the progress bar and hands StartRun a job whose progress reports are queued back to the
 * dialog. RunEnded then fills the chart, summary and reasons, or reports cancellation or failure.
 * It emits Finished at its end in every case.
 */
#include "CoresDialog.h"

#include "Application.h"
#include "base/Format.h"
#include "cores/CoresMeasurer.h"
#include "measure/Measurement.h"
#include "ui_CoresDialog.h"

namespace cpugauge {

namespace {
// Settings of the running application, or defaults when no application instance exists.
FormatSettings UserFormatSettings()
{
    const auto *application = TApplication::Instance();
    return application ? application->GetFormatSettings() : FormatSettings();
}
} // namespace

CoresDialog::CoresDialog(QWidget *parent, std::filesystem::path workerProgram)
    : RunDialog(parent, std::move(workerProgram)), ui(std::make_unique<Ui::CoresDialog>())
{
    ui->setupUi(this);
    SetControls(ui->Buttons, ui->StatusLabel);
}

CoresDialog::~CoresDialog() = default;

void CoresDialog::Start(int repeat)
{
    // A Start while a run is going is ignored, so one run at most is live.
    if (Running())
        return;
    ui->Progress->setValue(0);
    ui->StatusLabel->setText(QStringLiteral("Measuring every core…"));
    StartRun([this, repeat](const std::atomic<bool> *cancel) {
        // Called from the run's thread; queuing the update onto the dialog keeps widget access on
        // the dialog's own thread.
        const auto progress = [this](int done, int total) {
            QMetaObject::invokeMethod(
                this, [this, done, total] { ShowProgress(done, total); }, Qt::QueuedConnection);
        };
        return CoresMeasurer(WorkerProgram()).Run(repeat, progress, cancel);
    });
}

void CoresDialog::ShowProgress(int done, int total)
{
    ui->Progress->setMaximum(total);
    ui->Progress->setValue(done);
}

void CoresDialog::RunEnded()
{
    if (Result()) {
        const CoresResult &result = *Result();
        const FormatSettings settings = UserFormatSettings();
        // On success the bar is filled whatever count was last reported.
        ui->Progress->setValue(ui->Progress->maximum());
        ui->Chart->SetResult(result, settings);
        QString summary =
            QStringLiteral("Efficiency %1: %2 KWIPS together, %3 alone.")
                .arg(QString::fromStdString(result.efficiency
                                                ? FormatFloat("0.00", *result.efficiency, settings)
                                                : std::string("unknown")),
                     QString::fromStdString(WhetstoneText(result.totalTogether, settings)),
                     QString::fromStdString(WhetstoneText(result.sumAlone, settings)));
        ui->StatusLabel->setText(summary);
        QStringList reasons;
        for (const std::string &reason : result.reasons)
            reasons.append(QString::fromStdString(reason));
        ui->ReasonsLabel->setText(reasons.isEmpty()
                                      ? QString()
                                      : QStringLiteral("Reasons: ") +
                                            reasons.join(QStringLiteral("; ")) + QLatin1Char('.'));
        // The chart and texts are set first, so a wrong answer is still shown before
        // WrongAnswerError is thrown inside TApplication::Guard.
        if (result.WrongAnswer())
            TApplication::Guard([&result] { throw WrongAnswerError(result); });
    } else {
        const std::exception_ptr error = Error();
        bool cancelled = false;
        // The stored error is rethrown only to learn its type: CoresCancelled reads as cancelled,
        // any other error or none as a failure.
        try {
            if (error)
                std::rethrow_exception(error);
        } catch (const CoresCancelled &) {
            cancelled = true;
        } catch (...) {
        }
        ui->StatusLabel->setText(cancelled ? QStringLiteral("Cancelled.")
                                           : QStringLiteral("Every core could not be measured."));
        // Only a real error goes on to Guard; a cancellation or an empty error pointer stops here.
        if (!cancelled && error)
            TApplication::Guard([error] { std::rethrow_exception(error); });
    }
    Q_EMIT Finished();
}

} // namespace cpugauge
