#pragma once

#include "base/FormatSettings.h"
#include "cpu/ProcessorDetails.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <memory>
#include <utility>

namespace Ui {
class DetailsDialog;
}

namespace cpugauge {

// The processor by name: vendor and model, cores, threads and packages, the caches and the
// clocks, each "not known" where the system does not tell it. The keyboard starts on the first
// field and Tab reaches every one, which a screen reader reads by its label; Escape or Close ends
// it.
class DetailsDialog : public QDialog {
    Q_OBJECT
public:
    DetailsDialog(const ProcessorDetails &details, const FormatSettings &settings,
                  QWidget *parent = nullptr);
    ~DetailsDialog() override;

    // What it lists, each field's label with its text, from the top.
    QList<std::pair<QString, QString>> Fields() const;

private:
    std::unique_ptr<Ui::DetailsDialog> ui;
};

} // namespace cpugauge
