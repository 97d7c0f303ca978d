#include "Application.h"

#include "KeyboardContextMenu.h"
#include "X11IconName.h"
#include "base/Exception.h"
#include "cpugauge-version.h"

#include <QDateTime>
#include <QFileInfo>
#include <QGridLayout>
#include <QIcon>
#include <QMessageBox>
#include <QScreen>
#include <QStyle>
#include <QTextEdit>
#include <QtMath>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace cpugauge {

namespace {
// Where the toolkit draws the window frame itself (Qt on Wayland), a box only as wide as its
// message cuts its caption between the frame's icon and its three buttons, the title centred.
constexpr int kClientFrameIconAndButtons = 160;

void MakeRoomForCaption(QMessageBox &box)
{
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    if (!grid)
        return;
    const int width =
        box.fontMetrics().horizontalAdvance(box.windowTitle()) + kClientFrameIconAndButtons;
    grid->addItem(new QSpacerItem(width, 0), grid->rowCount(), 0, 1, grid->columnCount());
}

// The widest a message box lets its contents be, as QMessageBox reckons it.
int MessageBoxWidthLimit(const QMessageBox &box)
{
    const int screen = box.screen()->availableGeometry().width();
    return screen <= 1024 ? screen : std::min(screen - 480, 1000);
}

// Qt shows the details in a box as narrow as the message and breaks their lines at hyphens and
// slashes, or anywhere: a path is cut inside a name. They are not broken at all: the box is as
// wide as their longest line, within the width a message box allows, and a longer line scrolls.
void WidenDetails(QMessageBox &box)
{
    auto *details = box.findChild<QTextEdit *>();
    if (!details)
        return;
    details->setLineWrapMode(QTextEdit::NoWrap);
    int widest = 0;
    for (const QString &line : box.detailedText().split(QLatin1Char('\n')))
        widest = std::max(widest, details->fontMetrics().horizontalAdvance(line));
    const int around =
        2 * details->frameWidth() + qCeil(2 * details->document()->documentMargin()) +
        details->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + details->cursorWidth();
    const QMargins margins = box.layout()->contentsMargins();
    details->setMinimumWidth(
        std::min(widest + around, MessageBoxWidthLimit(box) - margins.left() - margins.right()));
}
} // namespace

TApplication::TApplication(int &argc, char **argv)
    : QApplication(argc, argv), FFormatSettings(FormatSettingsFrom(QLocale::system())),
      FDateStyle(DateStyleFrom(QLocale::system()))
{
    installEventFilter(new KeyboardContextMenu(this));
}

TApplication::~TApplication() = default;

namespace {

bool isSet(const char *variable)
{
    const char *value = std::getenv(variable);
    return value && *value;
}

// Text for the console: a failed write is an error, as in the console companion.
int print(const char *text)
{
    if (std::fputs(text, stdout) < 0 || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "cpugauge: write error: %s\n", std::strerror(errno));
        return 1;
    }
    return 0;
}

} // namespace

int TApplication::EarlyExit(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
            return print(
                "Usage: cpugauge [Qt options]\n"
                "       cpugauge --help | --version\n"
                "\n"
                "Shows this machine's processor generation, a relative speed index that is\n"
                "not a clock frequency, and its floating-point performance (Whetstone, in\n"
                "KWIPS) in a window. Needs a display (DISPLAY or WAYLAND_DISPLAY); on a\n"
                "console, cpugauge-cli measures the same.\n"
                "\n"
                "  --help     this text\n"
                "  --version  the program's version\n");
        if (std::strcmp(argv[i], "--version") == 0)
            return print("cpugauge " CPUGAUGE_VERSION "\n");
        if (std::strcmp(argv[i], "-platform") == 0)
            return -1;
    }
    if (!isSet("DISPLAY") && !isSet("WAYLAND_DISPLAY") && !isSet("QT_QPA_PLATFORM")) {
        std::fputs("cpugauge: no display: neither DISPLAY nor WAYLAND_DISPLAY is set "
                   "(cpugauge-cli measures on the console)\n",
                   stderr);
        return 1;
    }
    return -1;
}

TApplication *TApplication::Instance()
{
    return qobject_cast<TApplication *>(QCoreApplication::instance());
}

void TApplication::Initialize()
{
    setApplicationVersion(QStringLiteral(CPUGAUGE_VERSION));
    setDesktopFileName(QStringLiteral(CPUGAUGE_APP_ID));
    // Window and taskbar icons are small; the large sizes come from the icon theme through the
    // desktop entry, and decoding them here would cost a tenth of the start-up.
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64})
        icon.addFile(QStringLiteral(":/icons/cpugauge-%1.png").arg(size), QSize(size, size));
    setWindowIcon(icon);
}

int TApplication::Run()
{
    if (FMainForm) {
        FMainForm->show();
        SetX11IconName(FMainForm->windowHandle(), Title());
    }
    return exec();
}

QString TApplication::Title() const
{
    if (!FTitle.isEmpty())
        return FTitle;
    return QFileInfo(applicationFilePath()).completeBaseName();
}

void TApplication::SetTitle(const QString &title)
{
    FTitle = title;
    ApplyTitle();
}

void TApplication::ApplyTitle()
{
    const QString title = Title();
    if (FMainForm) {
        FMainForm->setWindowIconText(title);
        SetX11IconName(FMainForm->windowHandle(), title);
    }
    Q_EMIT TitleChanged(title);
}

FormatSettings TApplication::FormatSettingsFrom(const QLocale &locale)
{
    FormatSettings settings;
    settings.DecimalSeparator = locale.decimalPoint().toStdString();
    const QString group = locale.groupSeparator();
    if (group.isEmpty())
        return settings;
    settings.ThousandSeparator = group.toStdString();
    // Qt keeps its group sizes to itself: read them off a long number it groups, from the right
    // (the leftmost group may be short).
    const QStringList groups = locale.toString(Q_INT64_C(1234567890123456789)).split(group);
    if (groups.size() >= 3) {
        settings.Grouping = std::string(1, static_cast<char>(groups.back().size()));
        const auto higher = static_cast<char>(groups.at(groups.size() - 2).size());
        if (higher != settings.Grouping.front())
            settings.Grouping += higher;
    }
    return settings;
}

DateStyle TApplication::DateStyleFrom(const QLocale &locale)
{
    DateStyle style;
    style.shortDate = locale.dateFormat(QLocale::ShortFormat).toStdString();
    // "AP" and "ap" stand for the AM or PM of a 12-hour clock.
    style.twelveHour =
        locale.timeFormat(QLocale::ShortFormat).contains(QLatin1String("ap"), Qt::CaseInsensitive);
    style.utcOffsetMinutes = QDateTime::currentDateTime().offsetFromUtc() / 60;
    return style;
}

QString TApplication::ErrorText(const QString &message)
{
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

void TApplication::HandleException(const std::exception &error)
{
    ShowError(ErrorText(QString::fromUtf8(error.what())), QString::fromStdString(DetailsOf(error)));
}

void TApplication::ShowError(const QString &message, const QString &details)
{
    QMessageBox box(QMessageBox::Critical, Title(), message, QMessageBox::Ok, FMainForm);
    // The reason (the loader's, a signal's) behind "Show Details...", the text itself unchanged.
    if (!details.isEmpty()) {
        box.setDetailedText(details);
        WidenDetails(box);
    }
    MakeRoomForCaption(box);
    box.exec();
}

void TApplication::Guard(const std::function<void()> &handler) noexcept
{
    try {
        try {
            handler();
        } catch (const std::exception &error) {
            if (auto *application = Instance())
                application->HandleException(error);
            else
                std::fprintf(stderr, "%s\n", error.what());
        } catch (...) {
            if (auto *application = Instance())
                application->ShowError(QStringLiteral("Unknown error."));
            else
                std::fputs("Unknown error.\n", stderr);
        }
    } catch (...) {
        // The error box itself failed (out of memory): nothing is left to report with.
    }
}

} // namespace cpugauge
