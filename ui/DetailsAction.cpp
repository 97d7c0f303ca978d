#include "DetailsAction.h"

#include "Application.h"
#include "DetailsDialog.h"

#include <QLabel>

namespace cpugauge {

DetailsAction::DetailsAction(QWidget *dialogParent, std::filesystem::path root)
    : QAction(QStringLiteral("Details…"), dialogParent), dialogParent_(dialogParent),
      root_(std::move(root))
{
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
    dialog_ = new DetailsDialog(
        root_.empty() ? ReadProcessorDetails() : ReadProcessorDetails(root_),
        application ? application->GetFormatSettings() : FormatSettings(), dialogParent_);
    dialog_->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog_, &QObject::destroyed, this, [this] { dialog_ = nullptr; });
    dialog_->open();
}

} // namespace cpugauge
