#include "Application.h"
#include "MessageBoxCatcher.h"
#include "TestMain.h"
#include "base/EZeroDivide.h"
#include "base/Exception.h"
#include "base/Format.h"

#include <QFontMetrics>
#include <QIcon>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <stdexcept>

using namespace cpugauge;

namespace {
// Throws one kind of error; should it ever return, the handler below goes on past it.
void Raise(int kind)
{
    switch (kind) {
    case 0:
        throw Exception("Cannot get address of SPEED");
    case 1:
        throw EZeroDivide();
    case 2:
        throw std::runtime_error("bad value");
    case 3:
        throw 42;
    }
}
} // namespace

class ApplicationTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void titleDefaultsToProgramName();
    void versionAndIcon();
    void titleDrivesMainFormIconText();
    void errorText_data();
    void errorText();
    void guardShowsErrorBox_data();
    void guardShowsErrorBox();
    void loopGoesOnAfterError();
    void formatSettingsFrom_data();
    void formatSettingsFrom();
    void startupReadsSystemLocale();
    void endsEarly_data();
    void endsEarly();
};

void ApplicationTest::titleDefaultsToProgramName()
{
    QCOMPARE(TApplication::Instance()->Title(), QStringLiteral("ui_Application_tests"));
}

void ApplicationTest::versionAndIcon()
{
    QCOMPARE(QCoreApplication::applicationVersion(), QStringLiteral("1.0.0.0"));
    const QIcon icon = QApplication::windowIcon();
    for (const int size : {16, 24, 32, 48, 64})
        QCOMPARE(icon.pixmap(size).size(), QSize(size, size));
}

void ApplicationTest::titleDrivesMainFormIconText()
{
    auto *application = TApplication::Instance();
    auto form = application->CreateForm<QWidget>();
    QCOMPARE(application->MainForm(), form.get());
    QCOMPARE(form->windowIconText(), QStringLiteral("ui_Application_tests"));

    QSignalSpy changes(application, &TApplication::TitleChanged);
    application->SetTitle(QStringLiteral("Gauge"));
    QCOMPARE(form->windowIconText(), QStringLiteral("Gauge"));
    QCOMPARE(changes.size(), 1);

    application->SetTitle(QString());
    QCOMPARE(application->Title(), QStringLiteral("ui_Application_tests"));
    form.reset();
    QVERIFY(!application->MainForm());
}

void ApplicationTest::errorText_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letter") << QStringLiteral("Cannot get address of SPEED")
                            << QStringLiteral("Cannot get address of SPEED.");
    QTest::newRow("trailing blank")
        << QStringLiteral("Cannot load CPU.dll ") << QStringLiteral("Cannot load CPU.dll ");
    QTest::newRow("full stop") << QStringLiteral("Done.") << QStringLiteral("Done.");
    QTest::newRow("digit") << QStringLiteral("Error 1") << QStringLiteral("Error 1.");
    QTest::newRow("slash, right after the point") << QStringLiteral("a/") << QStringLiteral("a/.");
    QTest::newRow("hyphen, right before the point") << QStringLiteral("a-") << QStringLiteral("a-");
    QTest::newRow("exclamation mark") << QStringLiteral("Stop!") << QStringLiteral("Stop!");
    QTest::newRow("umlaut") << QStringLiteral("Gr\u00f6\u00df")
                            << QStringLiteral("Gr\u00f6\u00df.");
    QTest::newRow("empty") << QString() << QString();
}

void ApplicationTest::errorText()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(TApplication::ErrorText(message), shown);
}

void ApplicationTest::guardShowsErrorBox_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::newRow("core exception") << 0 << QStringLiteral("Cannot get address of SPEED.");
    QTest::newRow("division by zero") << 1 << QStringLiteral("Flie\u00dfkommadivision durch Null.");
    QTest::newRow("standard exception") << 2 << QStringLiteral("bad value.");
    QTest::newRow("anything else") << 3 << QStringLiteral("Unknown error.");
}

void ApplicationTest::guardShowsErrorBox()
{
    QFETCH(int, kind);
    QFETCH(QString, text);
    MessageBoxCatcher catcher;
    bool after = false;
    TApplication::Guard([&] {
        Raise(kind);
        after = true;
    });
    QVERIFY(!after);
    QCOMPARE(catcher.Count(), 1);
    QCOMPARE(catcher.Caption(), TApplication::Instance()->Title());
    QCOMPARE(catcher.Text(), text);
    QCOMPARE(catcher.Icon(), QMessageBox::Critical);
    QVERIFY(catcher.WasModal());
    // Room for the caption between a client-drawn frame's icon and buttons (Qt on Wayland).
    QVERIFY(catcher.Width() >=
            QFontMetrics(QApplication::font("QMessageBox")).horizontalAdvance(catcher.Caption()) +
                160);
}

// A handler's error, raised inside the running loop, is shown and the loop keeps serving events.
void ApplicationTest::loopGoesOnAfterError()
{
    MessageBoxCatcher catcher;
    QEventLoop loop;
    bool laterEventServed = false;
    QTimer::singleShot(0, &loop, [] { TApplication::Guard([] { throw Exception("failed"); }); });
    QTimer::singleShot(20, &loop, [&] {
        laterEventServed = true;
        loop.quit();
    });
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    QVERIFY(laterEventServed);
    QCOMPARE(catcher.Count(), 1);
    QCOMPARE(catcher.Text(), QStringLiteral("failed."));
}

void ApplicationTest::formatSettingsFrom_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("decimal");
    QTest::addColumn<QString>("thousands");
    QTest::addColumn<QString>("sample");
    QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates)
                             << QStringLiteral(".") << QStringLiteral(",")
                             << QStringLiteral("6,178,217.80");
    QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany) << QStringLiteral(",")
                            << QStringLiteral(".") << QStringLiteral("6.178.217,80");
    QTest::newRow("French") << QLocale(QLocale::French, QLocale::France) << QStringLiteral(",")
                            << QStringLiteral("\u202f") << QStringLiteral("6\u202f178\u202f217,80");
    QTest::newRow("Indian English")
        << QLocale(QLocale::English, QLocale::India) << QStringLiteral(".") << QStringLiteral(",")
        << QStringLiteral("61,78,217.80");
}

void ApplicationTest::formatSettingsFrom()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, decimal);
    QFETCH(QString, thousands);
    QFETCH(QString, sample);
    const auto settings = TApplication::FormatSettingsFrom(locale);
    QCOMPARE(QString::fromStdString(settings.DecimalSeparator), decimal);
    QCOMPARE(QString::fromStdString(settings.ThousandSeparator), thousands);
    QCOMPARE(QString::fromStdString(FormatFloat("#,###,###.#0", 6178217.8, settings)), sample);
}

// CTest runs this under several LC_ALL values and names the separators it expects.
void ApplicationTest::startupReadsSystemLocale()
{
    const QString expected = qEnvironmentVariable("CPUGAUGE_EXPECT_SEPARATORS");
    if (expected.isEmpty())
        QSKIP("CPUGAUGE_EXPECT_SEPARATORS not set");
    const auto &settings = TApplication::Instance()->GetFormatSettings();
    QCOMPARE(QString::fromStdString(settings.DecimalSeparator + settings.ThousandSeparator),
             expected);
    const QString sample = qEnvironmentVariable("CPUGAUGE_EXPECT_SAMPLE");
    if (!sample.isEmpty())
        QCOMPARE(QString::fromStdString(FormatFloat("#,###,###.#0", 6178217.8, settings)), sample);
}

// The program itself, in a session without a display or asked for its usage or version.
void ApplicationTest::endsEarly_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("platform");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    const QString noDisplay = QStringLiteral(
        "cpugauge: no display: neither DISPLAY nor WAYLAND_DISPLAY is set (cpugauge-cli measures "
        "on the console)\n");
    QTest::newRow("no display") << QStringList() << QString() << 1 << QString() << noDisplay;
    QTest::newRow("usage without a display")
        << QStringList{QStringLiteral("--help")} << QString() << 0
        << QStringLiteral("Usage: cpugauge [Qt options]\n") << QString();
    QTest::newRow("version without a display")
        << QStringList{QStringLiteral("--version")} << QString() << 0
        << QStringLiteral("cpugauge 1.0.0.0\n") << QString();
    QTest::newRow("a platform named goes on")
        << QStringList() << QStringLiteral("no-such-platform") << -1 << QString() << QString();
}

void ApplicationTest::endsEarly()
{
#ifdef CPUGAUGE_TESTS_EMULATED
    QSKIP("QProcess cannot start a program under QEMU's user-mode emulator");
#endif
    QFETCH(QStringList, arguments);
    QFETCH(QString, platform);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QLatin1String(variable));
    if (!platform.isEmpty())
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(CPUGAUGE_PROGRAM), arguments);
    QVERIFY(program.waitForFinished(30000));
    const QString standardOut = QString::fromUtf8(program.readAllStandardOutput());
    const QString standardErr = QString::fromUtf8(program.readAllStandardError());
    if (status < 0) {
        // Past the early checks Qt itself takes over, and rejects the unknown platform.
        QVERIFY2(standardErr.contains(QLatin1String("no-such-platform")), qPrintable(standardErr));
        return;
    }
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), status);
    QVERIFY2(standardOut.startsWith(out), qPrintable(standardOut));
    QCOMPARE(standardErr, err);
}

CPUGAUGE_UI_TEST_MAIN(ApplicationTest)
#include "ApplicationTest.moc"
