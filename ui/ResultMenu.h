#pragma once

#include "measure/Measurement.h"

#include <QObject>
#include <QString>

#include <filesystem>

class QAbstractButton;
class QAction;
class QLabel;
class QMenu;

namespace cpugauge {

class HistoryDialog;

// A result label's context menu: "Copy" its figure, "History…" of its measurement, and after
// them the actions added to the label itself. The
// menu is made when first asked for, so the form is as it was until then. From the keyboard, the
// menu key or Shift+F10 on the label's button opens it too. Until the label shows a figure, its
// designed caption stands there and "Copy" is disabled.
class ResultMenu : public QObject {
    Q_OBJECT
public:
    ResultMenu(QLabel *label, QAbstractButton *button, Measurement measurement,
               std::filesystem::path historyFile);

    // Made on first use; owned by the label.
    QMenu *Menu();
    // The dialog "History…" opened last, while it is open.
    HistoryDialog *Dialog() const { return FDialog; }

    // Puts the figure on the clipboard; nothing before there is one.
    void Copy() const;
    void ShowHistory();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void popup(const QPoint &globalPosition);
    bool HasFigure() const;

    QLabel *FLabel;
    QString FDesignedText;
    Measurement FMeasurement;
    std::filesystem::path FHistoryFile;
    QMenu *FMenu = nullptr;
    QAction *FCopy = nullptr;
    HistoryDialog *FDialog = nullptr;
};

} // namespace cpugauge
