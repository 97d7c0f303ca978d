#pragma once

#include <QAction>

#include <filesystem>

class QLabel;

namespace cpugauge {

// "Every core…" on the Whetstone result's context menu: opens the every-core dialog, which
// starts its run at once.
class EveryCoreAction : public QAction {
    Q_OBJECT
public:
    explicit EveryCoreAction(QWidget *dialogParent, std::filesystem::path workerProgram = {});

    // Puts the action on label's context menu, made by its ResultMenu.
    static EveryCoreAction *AddTo(QLabel *label, QWidget *dialogParent);

private:
    void Open();

    QWidget *FDialogParent;
    std::filesystem::path FWorkerProgram;
};

} // namespace cpugauge
