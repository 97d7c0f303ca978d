#pragma once

#include <QAction>

#include <filesystem>

class QLabel;

namespace cpugauge {

class SustainedDialog;

// "Sustained…" on the Whetstone result's context menu: opens the sustained run's dialog, which
// starts its run at once.
class SustainedAction : public QAction {
    Q_OBJECT
public:
    explicit SustainedAction(QWidget *dialogParent, std::filesystem::path workerProgram = {});

    // Puts the action on label's context menu, made by its ResultMenu.
    static SustainedAction *AddTo(QLabel *label, QWidget *dialogParent);

    // The dialog opened last, while it is open.
    SustainedDialog *Dialog() const { return FDialog; }

private:
    void Open();

    QWidget *FDialogParent;
    std::filesystem::path FWorkerProgram;
    SustainedDialog *FDialog = nullptr;
};

} // namespace cpugauge
