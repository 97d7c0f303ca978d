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

ResultMenu::ResultMenu(QLabel *label, QAbstractButton *button, Measurement measurement,
                       std::filesystem::path historyFile)
    : QObject(label), label_(label), designedText_(label->text()), measurement_(measurement),
      historyFile_(std::move(historyFile))
{
    label->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(label, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &position) { popup(label_->mapToGlobal(position)); });
    button->installEventFilter(this);
}

QMenu *ResultMenu::Menu()
{
    if (!menu_) {
        menu_ = new QMenu(label_);
        copy_ =
            menu_->addAction(tr("Copy"), this, [this] { TApplication::Guard([this] { Copy(); }); });
        connect(menu_, &QMenu::aboutToShow, this, [this] { copy_->setEnabled(HasFigure()); });
        QAction *history = menu_->addAction(
            tr("History…"), this, [this] { TApplication::Guard([this] { ShowHistory(); }); });
        history->setEnabled(!historyFile_.empty());
        // What else the label offers (QWidget::addAction) follows.
        if (!label_->actions().isEmpty()) {
            menu_->addSeparator();
            menu_->addActions(label_->actions());
        }
    }
    return menu_;
}

void ResultMenu::Copy() const
{
    if (HasFigure())
        QGuiApplication::clipboard()->setText(label_->text());
}

bool ResultMenu::HasFigure() const
{
    return label_->text() != designedText_;
}

void ResultMenu::ShowHistory()
{
    const auto *application = TApplication::Instance();
    dialog_ = new HistoryDialog(measurement_, historyFile_,
                                application ? application->GetFormatSettings() : FormatSettings(),
                                label_->window());
    dialog_->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog_, &QObject::destroyed, this, [this] { dialog_ = nullptr; });
    dialog_->open();
}

bool ResultMenu::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ContextMenu &&
        static_cast<QContextMenuEvent *>(event)->reason() == QContextMenuEvent::Keyboard) {
        popup(label_->mapToGlobal(label_->rect().bottomLeft()));
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void ResultMenu::popup(const QPoint &globalPosition)
{
    Menu()->popup(globalPosition);
}

} // namespace cpugauge
