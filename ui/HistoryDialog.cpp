#include "HistoryDialog.h"

#include "HistoryPlot.h"
#include "base/Exception.h"
#include "history/Comparison.h"
#include "history/HistoryStore.h"
#include "measure/MeasurementTable.h"
#include "ui_HistoryDialog.h"

#include <QPushButton>

namespace cpugauge {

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
        std::copy_if(
            all.begin(), all.end(), std::back_inserter(own),
            // A wrong answer is no figure to plot.
            [&](const StoredRun &run) { return run.measurement == key && !run.WrongAnswer(); });
        ui->Plot->SetRuns(std::move(own));
        ui->Sentence->setText(QString::fromStdString(Compare(all, key).Sentence(settings)));
    } catch (const Exception &error) {
        ui->Plot->SetRuns({});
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
