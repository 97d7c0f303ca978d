/*
 * Adds a Details… action that, when triggered, reads the processor details and opens them in a
 * dialog that deletes itself on close. The action keeps a pointer to that dialog only until it is
 * destroyed.
 */
#include "DetailsAction.h"

#include "Application.h"
#include "DetailsDialog.h"

#include <QLabel>

namespace cpugauge {

DetailsAction::DetailsAction(QWidget *dialogParent, std::filesystem::path root)
    : QAction(QStringLiteral("Details…"), dialogParent), FDialogParent(dialogParent),
      FRoot(std::move(root))
{
    // Open runs inside TApplication::Guard rather than straight from the slot.
    connect(this, &QAction::triggered, this, [this] { TApplication::Guard([this] { Open(); }); });
}

DetailsAction *DetailsAction::AddTo(QLabel *label, QWidget *dialogParent)
{
    auto *action = new DetailsAction(dialogParent);
    // The label's menu (ResultMenu) shows it after its own entries.
    label->addAction(action);
    return action;
}

void DetailsAction::Open()
{
    const auto *application = TApplication::Instance();
    // An empty root uses the reader's overload without a root.
    FDialog = new DetailsDialog(
        FRoot.empty() ? ReadProcessorDetails() : ReadProcessorDetails(FRoot),
        application ? application->GetFormatSettings() : FormatSettings(), FDialogParent);
    FDialog->setAttribute(Qt::WA_DeleteOnClose);
    // Clearing the pointer on destruction keeps Dialog from returning a deleted dialog.
    connect(FDialog, &QObject::destroyed, this, [this] { FDialog = nullptr; });
    FDialog->open();
}

} // namespace cpugauge
