#include "CoresDialog.h"

#include "Application.h"
#include "base/Format.h"
#include "cores/Affinity.h"
#include "cores/CoresMeasurer.h"
#include "measure/Measurement.h"
#include "ui_CoresDialog.h"

#include <QPushButton>
#include <QThread>

namespace cpugauge {

namespace {
FormatSettings UserFormatSettings()
{
    const auto *application = TApplication::Instance();
    return application ? application->GetFormatSettings() : FormatSettings();
}
} // namespace

CoresDialog::CoresDialog(QWidget *parent, std::filesystem::path workerProgram)
    : QDialog(parent), ui(std::make_unique<Ui::CoresDialog>()),
      FWorkerProgram(workerProgram.empty() ? SelfExecutable() : std::move(workerProgram))
{
    ui->setupUi(this);
    connect(ui->Buttons, &QDialogButtonBox::rejected, this, &CoresDialog::reject);
}

CoresDialog::~CoresDialog()
{
    if (FThread) {
        FCancel = true;
        FThread->wait();
    }
}

void CoresDialog::Start(int repeat)
{
    if (Running())
        return;
    FCancel = false;
    FRunning = true;
    FResult.reset();
    FError = nullptr;
    ui->Progress->setValue(0);
    ui->StatusLabel->setText(QStringLiteral("Measuring every core…"));
    ui->Buttons->setStandardButtons(QDialogButtonBox::Cancel);
    ui->Buttons->button(QDialogButtonBox::Cancel)->setFocus();
    delete FThread;
    FThread = QThread::create([this, repeat] {
        // No exception may leave this thread: it is handed to the dialog instead.
        try {
            FResult = CoresMeasurer(FWorkerProgram)
                          .Run(
                              repeat,
                              [this](int done, int total) {
                                  QMetaObject::invokeMethod(
                                      this, [this, done, total] { ShowProgress(done, total); },
                                      Qt::QueuedConnection);
                              },
                              &FCancel);
        } catch (...) {
            FError = std::current_exception();
        }
    });
    FThread->setParent(this);
    connect(FThread, &QThread::finished, this, &CoresDialog::RunEnded);
    FThread->start();
}

void CoresDialog::ShowProgress(int done, int total)
{
    ui->Progress->setMaximum(total);
    ui->Progress->setValue(done);
}

void CoresDialog::Cancel()
{
    FCancel = true;
    ui->StatusLabel->setText(QStringLiteral("Cancelling…"));
    if (auto *button = ui->Buttons->button(QDialogButtonBox::Cancel))
        button->setEnabled(false);
}

void CoresDialog::reject()
{
    if (!Running()) {
        QDialog::reject();
        return;
    }
    Cancel();
}

void CoresDialog::RunEnded()
{
    FRunning = false;
    ui->Buttons->setStandardButtons(QDialogButtonBox::Close);
    ui->Buttons->button(QDialogButtonBox::Close)->setFocus();
    if (FResult) {
        const CoresResult &result = *FResult;
        const FormatSettings settings = UserFormatSettings();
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
        if (result.WrongAnswer())
            TApplication::Guard([&result] { throw WrongAnswerError(result); });
    } else {
        bool cancelled = false;
        try {
            if (FError)
                std::rethrow_exception(FError);
        } catch (const CoresCancelled &) {
            cancelled = true;
        } catch (...) {
        }
        ui->StatusLabel->setText(cancelled ? QStringLiteral("Cancelled.")
                                           : QStringLiteral("Every core could not be measured."));
        if (!cancelled && FError) {
            const std::exception_ptr error = FError;
            TApplication::Guard([error] { std::rethrow_exception(error); });
        }
    }
    Q_EMIT Finished();
}

} // namespace cpugauge
