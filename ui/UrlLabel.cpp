#include "UrlLabel.h"

#include "Application.h"
#include "UrlLabelAccessible.h"

#include <QAccessible>
#include <QAction>
#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <QUrl>
#include <QtMath>

namespace cpugauge {

namespace {
// Blanks and control characters at both ends go, as well as Unicode white space.
QString Trim(const QString &text)
{
    const auto blank = [](QChar c) { return c.unicode() <= u' ' || c.isSpace(); };
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && blank(text.at(first)))
        ++first;
    while (last > first && blank(text.at(last - 1)))
        --last;
    return text.mid(first, last - first);
}
} // namespace

TUrlLabel::TUrlLabel(QWidget *parent)
    : QWidget(parent), FActiveColor(0x80, 0x00, 0x80), FPopupMenu(new QMenu(this)),
      FCopyItem(new QAction(QStringLiteral("Copy"), FPopupMenu))
{
    InstallUrlLabelAccessibleFactory();
    setSizePolicy(QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred, QSizePolicy::Label));
    // Reached with Tab like any link, without taking the focus from a button on a click.
    setFocusPolicy(Qt::TabFocus);
    setCursor(HandCursor());
    SetFontColor(Qt::blue);
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);

    FPopupMenu->addAction(FCopyItem);
    connect(FCopyItem, &QAction::triggered, this, Guarded(this, &TUrlLabel::CopyURL));
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            Guarded(this, &TUrlLabel::ShowPopupMenu));
}

TUrlLabel::~TUrlLabel() = default;

// Plain text, never markup: an address such as "Name <x@y>" is shown as it is.
void TUrlLabel::setText(const QString &text)
{
    if (text == FCaption)
        return;
    FCaption = text;
    updateGeometry();
    update();
    if (accessibleName().isEmpty()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

// Left and centred vertically, tabs expanded, in the caption's own direction, as a label's.
int TUrlLabel::TextFlags() const
{
    const auto direction = FCaption.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
    const Qt::Alignment align = QStyle::visualAlignment(
        direction, Qt::AlignLeft | Qt::AlignVCenter | Qt::Alignment(Qt::TextExpandTabs));
    return int(align) |
           (direction == Qt::LeftToRight ? Qt::TextForceLeftToRight : Qt::TextForceRightToLeft);
}

QSize TUrlLabel::sizeHint() const
{
    ensurePolished();
    const QRect text = fontMetrics().boundingRect(
        0, 0, 2000, 2000, TextFlags() & ~(Qt::AlignVCenter | Qt::AlignHCenter), FCaption);
    const QMargins margins = contentsMargins();
    return (text.size() + QSize(margins.left() + margins.right(), margins.top() + margins.bottom()))
        .expandedTo(minimumSize());
}

QSize TUrlLabel::minimumSizeHint() const
{
    return sizeHint();
}

// ARGB images rather than 1-bit bitmaps, which Qt's Wayland plug-in cannot draw. The hand is as
// large as the other cursors at the screen's density: the 2x image from 2x up, scaled to size at
// fractional scales, where a 32-pixel hand would look small.
QCursor TUrlLabel::HandCursor()
{
    constexpr int kSize = 32;
    constexpr QPoint kFingertip(5, 0);
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    const QImage drawn(ratio > 1 ? QStringLiteral(":/cursors/hand@2x.png")
                                 : QStringLiteral(":/cursors/hand.png"));
    const int pixels = qRound(kSize * ratio);
    QPixmap hand = QPixmap::fromImage(
        drawn.width() == pixels
            ? drawn
            : drawn.scaled(pixels, pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    hand.setDevicePixelRatio(ratio);
    // Qt's X11 plug-in hands the hot spot to the server as it is, in the image's pixels; the
    // others take it in the window's.
    const bool inImagePixels = QGuiApplication::platformName() == QLatin1String("xcb");
    const QPoint hotSpot =
        inImagePixels ? QPoint(qFloor(kFingertip.x() * ratio + 0.5), qFloor(kFingertip.y() * ratio))
                      : kFingertip;
    return QCursor(hand, hotSpot.x(), hotSpot.y());
}

QColor TUrlLabel::FontColor() const
{
    return palette().color(QPalette::WindowText);
}

void TUrlLabel::SetFontColor(const QColor &color)
{
    QPalette colors = palette();
    colors.setColor(QPalette::WindowText, color);
    setPalette(colors);
}

void TUrlLabel::mousePressEvent(QMouseEvent *event)
{
    TApplication::Guard([&] {
        if (event->button() == Qt::LeftButton) {
            FLeftPressed = true;
            FClickArmed = true;
            FSavedColor = FontColor();
            SetFontColor(FActiveColor);
        }
    });
    QWidget::mousePressEvent(event);
}

// The second press of a double-click colours the label like any press, but its release does not
// click again: a double-click opens the link once.
void TUrlLabel::mouseDoubleClickEvent(QMouseEvent *event)
{
    mousePressEvent(event);
    FClickArmed = false;
}

void TUrlLabel::mouseReleaseEvent(QMouseEvent *event)
{
    TApplication::Guard([&] {
        if (event->button() != Qt::LeftButton || !FLeftPressed)
            return;
        FLeftPressed = false;
        SetFontColor(FSavedColor);
        if (FClickArmed && rect().contains(event->position().toPoint()))
            Click();
    });
    QWidget::mouseReleaseEvent(event);
}

void TUrlLabel::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (!event->isAutoRepeat())
            TApplication::Guard([this] { Click(); });
        event->accept();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void TUrlLabel::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    painter.drawItemText(contentsRect(), TextFlags(), option.palette, isEnabled(), FCaption,
                         foregroundRole());
    if (!hasFocus())
        return;
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
}

void TUrlLabel::Click()
{
    Q_EMIT Clicked();
    const QString target = Trim(FURL).isEmpty() ? text() : FURL;
    // Qt's URL parser does not take surrounding blanks, so the trimmed text is opened.
    const QString trimmed = Trim(target);
    if (!trimmed.isEmpty())
        QDesktopServices::openUrl(QUrl(trimmed, QUrl::TolerantMode));
}

void TUrlLabel::CopyURL()
{
    QGuiApplication::clipboard()->setText(FURL);
}

void TUrlLabel::ShowPopupMenu(const QPoint &position)
{
    FPopupMenu->popup(mapToGlobal(position));
}

} // namespace cpugauge
