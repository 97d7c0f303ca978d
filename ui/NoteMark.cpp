#include "NoteMark.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QToolTip>

namespace cpugauge {

namespace {
// Room around the sign for the focus frame.
constexpr int kFrame = 2;

// A picture to a screen reader, not the empty panel a plain widget would be.
QAccessibleInterface *CreateAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String("cpugauge::NoteMark"))
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Graphic);
    return nullptr;
}
} // namespace

NoteMark::NoteMark(QLabel *label, QWidget *focusBefore)
    : QWidget(label->parentWidget()), FLabel(label),
      FSign(style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this))
{
    static const bool accessible = [] {
        QAccessible::installFactory(&CreateAccessible);
        return true;
    }();
    Q_UNUSED(accessible);
    setObjectName(label->objectName() + QLatin1String("Doubt"));
    // Reached with Tab; a click leaves the focus where it was, and hovering shows the note.
    setFocusPolicy(Qt::TabFocus);
    setTabOrder(focusBefore, this);
    hide();
    resize(sizeHint());
    label->installEventFilter(this);
}

void NoteMark::SetNotes(const QStringList &doubts)
{
    if (doubts.isEmpty()) {
        hide();
        return;
    }
    QStringList lines;
    for (const QString &doubt : doubts)
        lines << tr("Doubtful: %1").arg(doubt);
    setToolTip(lines.join(QLatin1Char('\n')));
    setAccessibleName(tr("%1 is doubtful").arg(FLabel->text()));
    setAccessibleDescription(toolTip());
    place();
    show();
}

QSize NoteMark::sizeHint() const
{
    const int side = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this) + 2 * kFrame;
    return {side, side};
}

bool NoteMark::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FLabel && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        place();
    return QWidget::eventFilter(watched, event);
}

// A space right of the figure, centred on its line.
void NoteMark::place()
{
    const QRect figure = FLabel->geometry();
    const int gap = FLabel->fontMetrics().horizontalAdvance(QLatin1Char(' '));
    move(figure.right() + 1 + gap, figure.top() + (figure.height() - height()) / 2);
}

// QIcon picks or scales its image to the device pixels, so the sign is sharp at any scale.
void NoteMark::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    FSign.paint(&painter, rect().adjusted(kFrame, kFrame, -kFrame, -kFrame));
    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

// Once the change of focus is over: a tooltip hides at any focus event, and the style gets one
// after the widget.
void NoteMark::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (hasFocus())
                showNote();
        },
        Qt::QueuedConnection);
}

void NoteMark::focusOutEvent(QFocusEvent *event)
{
    QToolTip::hideText();
    QWidget::focusOutEvent(event);
}

// Space or Enter shows the note again once it has timed out.
void NoteMark::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        showNote();
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}

// The sign belongs to its figure: the figure's menu, where the keyboard opens it from the button.
void NoteMark::contextMenuEvent(QContextMenuEvent *event)
{
    const QPoint at = event->reason() == QContextMenuEvent::Mouse
                          ? FLabel->mapFromGlobal(event->globalPos())
                          : FLabel->rect().bottomLeft();
    QContextMenuEvent forwarded(event->reason(), at, FLabel->mapToGlobal(at), event->modifiers());
    QCoreApplication::sendEvent(FLabel, &forwarded);
}

void NoteMark::showNote()
{
    QToolTip::showText(mapToGlobal(QPoint(0, height())), toolTip(), this, rect());
}

} // namespace cpugauge
