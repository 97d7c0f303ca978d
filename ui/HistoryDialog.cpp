#include "HistoryDialog.h"

#include "Application.h"
#include "HistoryPlot.h"
#include "base/Exception.h"
#include "history/Comparison.h"
#include "history/HistoryStore.h"
#include "measure/MeasurementTable.h"
#include "ui_HistoryDialog.h"

#include <QDateTime>
#include <QPushButton>

namespace cpugauge {

namespace {
// The user's way with dates, in the time zone's offset at the latest run.
DateStyle userDates(const std::vector<StoredRun> &runs)
{
    const auto *application = TApplication::Instance();
    DateStyle dates =
        application ? application->GetDateStyle() : TApplication::DateStyleFrom(QLocale::system());
    if (!runs.empty())
        dates.utcOffsetMinutes =
            QDateTime::fromMSecsSinceEpoch(runs.back().timeMs).offsetFromUtc() / 60;
    return dates;
}
} // namespace

HistoryDialog::HistoryDialog(Measurement measurement, const std::filesystem::path &historyFile,
                             const FormatSettings &settings, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::HistoryDialog>())
{
    ui->setupUi(this);
    const QString caption = QString::fromUtf8(RowOf(measurement).caption);
    setWindowTitle(tr("History of %1").arg(caption));
    ui->Plot->setAccessibleName(tr("Runs of %1 over time").arg(caption));
    ui->Sentence->setAccessibleName(tr("Comparison"));
    // QLabel takes the focus of text selectable by keyboard only from a click; Tab reaches the
    // sentence between the plot and Close.
    ui->Sentence->setFocusPolicy(Qt::StrongFocus);
    connect(ui->Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    const std::string key = RowOf(measurement).key;
    try {
        const auto all = HistoryStore(historyFile).Runs();
        std::vector<StoredRun> own;
        // A wrong answer is plotted as such, at the foot, with no figure.
        std::copy_if(all.begin(), all.end(), std::back_inserter(own),
                     [&](const StoredRun &run) { return run.measurement == key; });
        const DateStyle dates = userDates(own);
        ui->Plot->SetRuns(std::move(own), measurement, settings, dates);
        ui->Sentence->setText(QString::fromStdString(Compare(all, key).Sentence(settings)));
    } catch (const Exception &error) {
        ui->Plot->SetRuns({}, measurement, settings, userDates({}));
        ui->Sentence->setText(tr("History not read: %1").arg(QString::fromStdString(error.what())));
    }
    ui->Sentence->setAccessibleDescription(ui->Sentence->text());
    ui->Plot->setFocus();
}

HistoryDialog::~HistoryDialog() = default;

QString HistoryDialog::Sentence() const
{
    return ui->Sentence->text();
}

HistoryPlot *HistoryDialog::Plot() const
{
    return ui->Plot;
}

} // namespace cpugauge
