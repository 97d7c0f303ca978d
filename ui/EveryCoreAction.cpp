/*
 * Adds an Every core… action that opens a CoresDialog, which deletes itself on close, and starts
 * its run at the default repeat count once the dialog is shown.
 */
#include "EveryCoreAction.h"

#include "Application.h"
#include "CoresDialog.h"
#include "cores/CoresMeasurer.h"

#include <QLabel>

namespace cpugauge {

EveryCoreAction::EveryCoreAction(QWidget *dialogParent, std::filesystem::path workerProgram)
    : QAction(QStringLiteral("Every core…"), dialogParent), FDialogParent(dialogParent),
      FWorkerProgram(std::move(workerProgram))
{
    // Open runs inside TApplication::Guard, as in DetailsAction.
    connect(this, &QAction::triggered, this, [this] { TApplication::Guard([this] { Open(); }); });
}

EveryCoreAction *EveryCoreAction::AddTo(QLabel *label, QWidget *dialogParent)
{
    auto *action = new EveryCoreAction(dialogParent);
    // The label's menu (ResultMenu) shows it after its own entries.
    label->addAction(action);
    return action;
}

void EveryCoreAction::Open()
{
    auto *dialog = new CoresDialog(FDialogParent, FWorkerProgram);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    // Started after show, so the progress bar is on screen while the run goes on.
    dialog->Start(CoresMeasurer::kDefaultRepeat);
}

} // namespace cpugauge
