#include "KeyboardContextMenu.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QWidget>

namespace cpugauge {

KeyboardContextMenu::KeyboardContextMenu(QObject *parent) : QObject(parent) {}

bool KeyboardContextMenu::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || watched != QApplication::focusWidget())
        return QObject::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_F10 || key->modifiers() != Qt::ShiftModifier)
        return QObject::eventFilter(watched, event);
    auto *widget = static_cast<QWidget *>(watched);
    // Where Qt places the menu key's request: the input cursor, for most widgets their middle.
    const QPoint at = widget->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
    QContextMenuEvent request(QContextMenuEvent::Keyboard, at, widget->mapToGlobal(at),
                              key->modifiers());
    QCoreApplication::sendEvent(widget, &request);
    // A widget without a menu leaves the key to whatever else it means.
    return request.isAccepted();
}

} // namespace cpugauge
