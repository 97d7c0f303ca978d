#pragma once

#include "base/FormatSettings.h"

#include <QApplication>
#include <QLocale>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>

namespace cpugauge {

// The application object: its Title, its main form and the default error handler.
//
// Every event handler runs through Guard(): Debian's QtWidgets is built without exception
// support, so an exception reaching a Qt frame would abort the program. Guard() is the one place
// where errors raised by the measuring core are turned into the error box.
class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int &argc, char **argv);
    ~TApplication() override;

    static TApplication *Instance();

    // What is settled before the application object exists: --help and --version, and a session
    // without a display, where Qt would abort. Returns the exit status when the program ends
    // here, having written the reason or the text; -1 when it goes on.
    static int EarlyExit(int argc, char **argv);

    void Initialize();
    // The first form created while no main form lives becomes the main form.
    template <class TForm> std::unique_ptr<TForm> CreateForm()
    {
        auto form = std::make_unique<TForm>();
        if (!FMainForm) {
            FMainForm = form.get();
            ApplyTitle();
        }
        return form;
    }
    int Run();

    // The executable's file name without extension until set; the main form's icon text, which
    // the window manager shows for the minimised window.
    QString Title() const;
    void SetTitle(const QString &title);
    QWidget *MainForm() const { return FMainForm; }

    // The user's separators, read from the system locale once at start-up.
    const FormatSettings &GetFormatSettings() const { return FFormatSettings; }
    void SetFormatSettings(FormatSettings settings) { FFormatSettings = std::move(settings); }
    static FormatSettings FormatSettingsFrom(const QLocale &locale);

    // The default error handler: a modal critical box captioned with Title; the loop goes on.
    void HandleException(const std::exception &error);
    // The message as shown: "." appended when its last character sorts after ".".
    static QString ErrorText(const QString &message);

    static void Guard(const std::function<void()> &handler) noexcept;

Q_SIGNALS:
    void TitleChanged(const QString &title);

private:
    void ShowError(const QString &message, const QString &details = QString());
    void ApplyTitle();

    QString FTitle;
    QPointer<QWidget> FMainForm;
    FormatSettings FFormatSettings;
};

// A slot that runs receiver->*handler through the guard, for pointer-to-member connects.
template <class Receiver, class... Args>
auto Guarded(Receiver *receiver, void (Receiver::*handler)(Args...))
{
    return [receiver, handler](Args... args) {
        TApplication::Guard([&] { (receiver->*handler)(args...); });
    };
}

} // namespace cpugauge
