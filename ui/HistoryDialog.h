#pragma once

#include "measure/Measurement.h"

#include <QDialog>

#include <filesystem>
#include <memory>

namespace Ui {
class HistoryDialog;
}

namespace cpugauge {

class HistoryPlot;

// A measurement's kept runs: the comparison sentence above their plot. Escape or Close ends it.
class HistoryDialog : public QDialog {
    Q_OBJECT
public:
    HistoryDialog(Measurement measurement, const std::filesystem::path &historyFile,
                  const FormatSettings &settings, QWidget *parent = nullptr);
    ~HistoryDialog() override;

    QString Sentence() const;
    HistoryPlot *Plot() const;

private:
    std::unique_ptr<Ui::HistoryDialog> ui;
};

} // namespace cpugauge
