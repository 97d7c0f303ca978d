/*
 * An action that opens a new SustainedDialog under the given parent each time it is triggered. The
 * dialog deletes itself on close, and the action forgets it once it is destroyed.
 */
#include "SustainedAction.h"

#include "Application.h"
#include "SustainedDialog.h"

#include <QLabel>

namespace cpugauge {

SustainedAction::SustainedAction(QWidget *dialogParent, std::filesystem::path workerProgram)
    : QAction(QStringLiteral("Sustained…"), dialogParent), FDialogParent(dialogParent),
      FWorkerProgram(std::move(workerProgram))
{
    connect(this, &QAction::triggered, this, [this] { TApplication::Guard([this] { Open(); }); });
}

SustainedAction *SustainedAction::AddTo(QLabel *label, QWidget *dialogParent)
{
    // No worker program is passed here, so the dialog runs this program.
    auto *action = new SustainedAction(dialogParent);
    // The label's menu (ResultMenu) shows it after its own entries.
    label->addAction(action);
    return action;
}

void SustainedAction::Open()
{
    FDialog = new SustainedDialog(FDialogParent, FWorkerProgram);
    FDialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(FDialog, &QObject::destroyed, this, [this] { FDialog = nullptr; });
    FDialog->show();
    FDialog->Start();
}

} // namespace cpugauge
