#include "Plus.h"

#include "Application.h"
#include "PlusFormAccessible.h"
#include "ui_PlusForm.h"

#include <QPainter>
#include <QStyleOptionFrame>
#include <QWindow>
#include <QWindowStateChangeEvent>

namespace cpugauge {

namespace {
constexpr int kSunkenEdge = 2;
constexpr QSize kClassicFrame(2 * 4, 2 * 4 + 18);
// uic applies a top-level form's designed size but not its position. Every form derived from
// this one is designed at the same place, and its setupUi leaves the position alone.
constexpr QPoint kDesignedPosition(200, 108);
} // namespace

TPlusForm::TPlusForm(QWidget *parent) : QWidget(parent)
{
    InstallPlusFormAccessibleFactory();
    if (auto *application = TApplication::Instance())
        FOldTitle = application->Title();
    Ui::PlusForm().setupUi(this);
    move(kDesignedPosition);
}

TPlusForm::~TPlusForm() = default;

void TPlusForm::SetFormStyle(TFormStyle style)
{
    FFormStyle = style;
    const int edge = style == fsMDIChild ? kSunkenEdge : 0;
    setContentsMargins(edge, edge, edge, edge);
    update();
}

void TPlusForm::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || FFormStyle == fsMDIChild)
        return;
    const bool wasMinimized =
        static_cast<QWindowStateChangeEvent *>(event)->oldState() & Qt::WindowMinimized;
    const bool isMinimized = windowState() & Qt::WindowMinimized;
    TApplication::Guard([&] {
        if (isMinimized && !wasMinimized)
            MinimizeToTaskbar();
        else if (wasMinimized && !isMinimized)
            RestoreFromTaskbar();
    });
}

void TPlusForm::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    if (FFormStyle != fsMDIChild)
        return;
    QPainter painter(this);
    QStyleOptionFrame option;
    option.initFrom(this);
    option.state |= QStyle::State_Sunken;
    option.lineWidth = kSunkenEdge;
    option.frameShape = QFrame::Panel;
    style()->drawPrimitive(QStyle::PE_Frame, &option, &painter, this);
}

void TPlusForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!FFrameFitted && isWindow() && windowHandle())
        windowHandle()->installEventFilter(this);
}

// The frame is known once the window manager has taken the window, at the latest when it is
// first exposed.
bool TPlusForm::eventFilter(QObject *watched, QEvent *event)
{
    if (!FFrameFitted && watched == windowHandle() && event->type() == QEvent::Expose &&
        windowHandle()->isExposed()) {
        FFrameFitted = true;
        windowHandle()->removeEventFilter(this);
        TApplication::Guard([this] { FitOuterSize(); });
    }
    return QWidget::eventFilter(watched, event);
}

void TPlusForm::FitOuterSize()
{
    const QMargins frame = windowHandle()->frameMargins();
    if (frame.isNull()) // no frame: offscreen, or a window manager that draws none
        return;
    resize((size() + kClassicFrame).shrunkBy(frame));
}

// The window manager has already minimised the window and animates from its own rectangle; only
// the title switching is left to do.
void TPlusForm::MinimizeToTaskbar()
{
    auto *application = TApplication::Instance();
    if (!application)
        return;
    application->SetTitle(MainFormCaption());
    application->SetTitle(FOldTitle);
}

void TPlusForm::RestoreFromTaskbar()
{
    if (auto *application = TApplication::Instance())
        application->SetTitle(MainFormCaption());
}

QString TPlusForm::MainFormCaption() const
{
    const auto *application = TApplication::Instance();
    const QWidget *mainForm = application ? application->MainForm() : nullptr;
    return (mainForm ? mainForm : this)->windowTitle();
}

} // namespace cpugauge
