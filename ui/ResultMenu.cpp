/*
 * The context menu behind one result label. The constructor wires two ways in: the label's own
 * right-click, and a keyboard context-menu event on its button. Both end in popup, which builds
 * the menu through Menu() the first time. Copy and History run inside TApplication::Guard.
 * HasFigure decides whether a figure is shown by comparing the label's text with the caption it
 * had at construction. ShowHistory opens a dialog that deletes itself on close.
 */
#include "ResultMenu.h"

#include "Application.h"
#include "HistoryDialog.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>

namespace cpugauge {

// The label is the parent, so this object goes when the label does. The caption is read here,
// before any result is shown, so it stays the designed one.
ResultMenu::ResultMenu(QLabel *label, QAbstractButton *button, Measurement measurement,
                       std::filesystem::path historyFile)
    : QObject(label), FLabel(label), FDesignedText(label->text()), FMeasurement(measurement),
      FHistoryFile(std::move(historyFile))
{
    label->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(label, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &position) { popup(FLabel->mapToGlobal(position)); });
    button->installEventFilter(this);
}

QMenu *ResultMenu::Menu()
{
    if (!FMenu) {
        FMenu = new QMenu(FLabel);
        FCopy =
            FMenu->addAction(tr("Copy"), this, [this] { TApplication::Guard([this] { Copy(); }); });
        // This is checked again at each opening, because the label's text changes between
        // openings.
        connect(FMenu, &QMenu::aboutToShow, this, [this] { FCopy->setEnabled(HasFigure()); });
        QAction *history = FMenu->addAction(
            tr("History…"), this, [this] { TApplication::Guard([this] { ShowHistory(); }); });
        history->setEnabled(!FHistoryFile.empty());
        // What else the label offers (QWidget::addAction) follows.
        if (!FLabel->actions().isEmpty()) {
            FMenu->addSeparator();
            FMenu->addActions(FLabel->actions());
        }
    }
    return FMenu;
}

void ResultMenu::Copy() const
{
    if (HasFigure())
        QGuiApplication::clipboard()->setText(FLabel->text());
}

bool ResultMenu::HasFigure() const
{
    // A result whose text equals the designed caption would count as no figure.
    return FLabel->text() != FDesignedText;
}

void ResultMenu::ShowHistory()
{
    const auto *application = TApplication::Instance();
    FDialog = new HistoryDialog(FMeasurement, FHistoryFile,
                                application ? application->GetFormatSettings() : FormatSettings(),
                                FLabel->window());
    FDialog->setAttribute(Qt::WA_DeleteOnClose);
    // This clears the pointer when the dialog is deleted, so Dialog() never returns a deleted
    // dialog.
    connect(FDialog, &QObject::destroyed, this, [this] { FDialog = nullptr; });
    FDialog->open();
}

bool ResultMenu::eventFilter(QObject *watched, QEvent *event)
{
    // Only keyboard requests are taken here. A mouse request on the button passes on untouched,
    // and the menu then opens at the label's bottom-left corner.
    if (event->type() == QEvent::ContextMenu &&
        static_cast<QContextMenuEvent *>(event)->reason() == QContextMenuEvent::Keyboard) {
        popup(FLabel->mapToGlobal(FLabel->rect().bottomLeft()));
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void ResultMenu::popup(const QPoint &globalPosition)
{
    Menu()->popup(globalPosition);
}

} // namespace cpugauge
