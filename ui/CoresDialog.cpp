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
      workerProgram_(workerProgram.empty() ? SelfExecutable() : std::move(workerProgram))
{
    ui->setupUi(this);
    connect(ui->Buttons, &QDialogButtonBox::rejected, this, &CoresDialog::reject);
}

CoresDialog::~CoresDialog()
{
    if (thread_) {
        cancel_ = true;
        thread_->wait();
    }
}

void CoresDialog::Start(int repeat)
{
    if (Running())
        return;
    cancel_ = false;
    running_ = true;
    result_.reset();
    error_ = nullptr;
    ui->Progress->setValue(0);
    ui->StatusLabel->setText(QStringLiteral("Measuring every core…"));
    ui->Buttons->setStandardButtons(QDialogButtonBox::Cancel);
    ui->Buttons->button(QDialogButtonBox::Cancel)->setFocus();
    delete thread_;
    thread_ = QThread::create([this, repeat] {
        // No exception may leave this thread: it is handed to the dialog instead.
        try {
            result_ = CoresMeasurer(workerProgram_)
                          .Run(
                              repeat,
                              [this](int done, int total) {
                                  QMetaObject::invokeMethod(
                                      this, [this, done, total] { ShowProgress(done, total); },
                                      Qt::QueuedConnection);
                              },
                              &cancel_);
        } catch (...) {
            error_ = std::current_exception();
        }
    });
    thread_->setParent(this);
    connect(thread_, &QThread::finished, this, &CoresDialog::RunEnded);
    thread_->start();
}

void CoresDialog::ShowProgress(int done, int total)
{
    ui->Progress->setMaximum(total);
    ui->Progress->setValue(done);
}

void CoresDialog::Cancel()
{
    cancel_ = true;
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
    running_ = false;
    ui->Buttons->setStandardButtons(QDialogButtonBox::Close);
    ui->Buttons->button(QDialogButtonBox::Close)->setFocus();
    if (result_) {
        const CoresResult &result = *result_;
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
            if (error_)
                std::rethrow_exception(error_);
        } catch (const CoresCancelled &) {
            cancelled = true;
        } catch (...) {
        }
        ui->StatusLabel->setText(cancelled ? QStringLiteral("Cancelled.")
                                           : QStringLiteral("Every core could not be measured."));
        if (!cancelled && error_) {
            const std::exception_ptr error = error_;
            TApplication::Guard([error] { std::rethrow_exception(error); });
        }
    }
    Q_EMIT Finished();
}

} // namespace cpugauge
