#include "Application.h"

#include "cpugauge-version.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QIcon>
#include <QMessageBox>

#include <cstdio>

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
} // namespace

TApplication::TApplication(int &argc, char **argv)
    : QApplication(argc, argv), formatSettings_(FormatSettingsFrom(QLocale::system()))
{}

TApplication::~TApplication() = default;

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
    if (mainForm_)
        mainForm_->show();
    return exec();
}

QString TApplication::Title() const
{
    if (!title_.isEmpty())
        return title_;
    return QFileInfo(applicationFilePath()).completeBaseName();
}

void TApplication::SetTitle(const QString &title)
{
    title_ = title;
    ApplyTitle();
}

void TApplication::ApplyTitle()
{
    const QString title = Title();
    if (mainForm_)
        mainForm_->setWindowIconText(title);
    Q_EMIT TitleChanged(title);
}

FormatSettings TApplication::FormatSettingsFrom(const QLocale &locale)
{
    FormatSettings settings;
    settings.DecimalSeparator = locale.decimalPoint().toStdString();
    const QString group = locale.groupSeparator();
    if (!group.isEmpty())
        settings.ThousandSeparator = group.toStdString();
    return settings;
}

QString TApplication::ErrorText(const QString &message)
{
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

void TApplication::HandleException(const std::exception &error)
{
    ShowError(ErrorText(QString::fromUtf8(error.what())));
}

void TApplication::ShowError(const QString &message)
{
    QMessageBox box(QMessageBox::Critical, Title(), message, QMessageBox::Ok, mainForm_);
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
