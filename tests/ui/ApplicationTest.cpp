/*
 * Qt Test cases for TApplication. They cover its title and how that reaches the main form's icon
 * text, and how ErrorText decides on a closing full stop. They check that Guard turns any thrown
 * value into one modal critical box and that the event loop runs on afterwards, and that wrapped
 * error details break only at blanks. They check how a QLocale becomes number separators and date
 * and time styles, and how the built program ends before it opens a window. The error-box cases
 * depend on MessageBoxCatcher intercepting the box, so that no modal dialog blocks the run.
 */
#include "Application.h"
#include "MessageBoxCatcher.h"
#include "TestMain.h"
#include "base/EZeroDivide.h"
#include "base/Exception.h"
#include "base/Format.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QIcon>
#include <QProcess>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <QTimer>

#include <stdexcept>

using namespace cpugauge;

namespace {
// Throws one kind of error; should it ever return, the handler below goes on past it.
void Raise(int kind)
{
    // Each kind matches one row of guardShowsErrorBox_data and one way of catching: the program's
    // own Exception, its EZeroDivide, a standard exception, and an int, which belongs to no
    // exception class at all.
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

// Each private slot is one test case; a slot ending in _data supplies the rows for the slot of the
// same name without that ending.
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
    void errorDetailsKeepNamesWhole();
    void formatSettingsFrom_data();
    void formatSettingsFrom();
    void dateStyleFrom_data();
    void dateStyleFrom();
    void startupReadsSystemLocale();
    void endsEarly_data();
    void endsEarly();
};

void ApplicationTest::titleDefaultsToProgramName()
{
    // With no title set, Title falls back to the executable's name, which here is the test
    // binary's.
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
    // The first form created becomes MainForm; the test owns it, and resetting it at the end must
    // clear MainForm.
    auto form = application->CreateForm<QWidget>();
    QCOMPARE(application->MainForm(), form.get());
    QCOMPARE(form->windowIconText(), QStringLiteral("ui_Application_tests"));

    // One SetTitle must emit TitleChanged exactly once and must carry through to the main form's
    // icon text.
    QSignalSpy changes(application, &TApplication::TitleChanged);
    application->SetTitle(QStringLiteral("Gauge"));
    QCOMPARE(form->windowIconText(), QStringLiteral("Gauge"));
    QCOMPARE(changes.size(), 1);

    // An empty title is not kept; Title goes back to the program name.
    application->SetTitle(QString());
    QCOMPARE(application->Title(), QStringLiteral("ui_Application_tests"));
    // Destroying the form must leave MainForm null rather than pointing at a deleted widget.
    form.reset();
    QVERIFY(!application->MainForm());
}

void ApplicationTest::errorText_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    // A full stop is added after a final letter (non-ASCII ones included), digit or slash, and not
    // after a blank, full stop, hyphen or exclamation mark; an empty message stays empty. Hyphen
    // and slash sit on either side of '.' in character order, so those two rows catch a range
    // check that is off by one.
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
    // This row expects the German text whatever locale the test runs under, and still with the
    // full stop added.
    QTest::newRow("division by zero") << 1 << QStringLiteral("Flie\u00dfkommadivision durch Null.");
    QTest::newRow("standard exception") << 2 << QStringLiteral("bad value.");
    // An int carries no message, so only the generic text can be shown.
    QTest::newRow("anything else") << 3 << QStringLiteral("Unknown error.");
}

void ApplicationTest::guardShowsErrorBox()
{
    QFETCH(int, kind);
    QFETCH(QString, text);
    // The catcher takes the box Guard opens and records its caption, text, icon, modality and
    // width.
    MessageBoxCatcher catcher;
    bool after = false;
    // Guard runs the lambda and catches what it throws; after staying false shows that execution
    // stopped at the throw.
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
    // The 0 ms timer throws inside the running loop. The 20 ms timer fires only if the loop is
    // still serving events. The 10 s timer quits the loop in any case, so a stuck loop cannot hang
    // the test.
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

// The details keep each line whole, a path never cut inside a name, and the box is wide enough to
// show them without scrolling sideways.
void ApplicationTest::errorDetailsKeepNamesWhole()
{
    // A long path full of hyphens and slashes, plus a second line, which word wrapping could split
    // inside a name.
    const std::string details =
        "CPU.dll not found in /usr/lib/x86_64-linux-gnu/plugins-of-this-machine, "
        "/opt/lib/cpugauge\n"
        "while calling Speed in /opt/lib/cpugauge/CPU.dll; after 5000 ms; run by /opt/lib/host";
    MessageBoxCatcher catcher;
    QStringList broken;
    int sideways = -1;
    // The inspector runs while the box is up: it opens the details pane, then looks at every
    // wrapped line of its text view.
    catcher.SetInspector([&](QMessageBox &box) {
        // The action-role button reveals the details; until it is clicked the QTextEdit stays
        // hidden.
        for (QAbstractButton *button : box.buttons()) {
            if (box.buttonRole(button) == QMessageBox::ActionRole)
                button->click(); // "Show Details..."
        }
        auto *text = box.findChild<QTextEdit *>();
        QVERIFY(text && text->isVisible());
        for (QTextBlock block = text->document()->begin(); block.isValid(); block = block.next()) {
            const QTextLayout *layout = block.layout();
            for (int line = 1; line < layout->lineCount(); ++line) {
                const int start = layout->lineAt(line).textStart();
                if (!block.text().at(start - 1).isSpace())
                    broken << block.text().mid(start - 10, 20);
            }
        }
        // A scroll-bar maximum of 0 means the widest line fits without scrolling sideways.
        sideways = text->horizontalScrollBar()->maximum();
    });
    // The message ends in a blank, so, as in the errorText row, it gets no full stop.
    TApplication::Guard([&] { throw Exception("Cannot load CPU.dll ", details); });
    QCOMPARE(catcher.Count(), 1);
    QCOMPARE(catcher.DetailedText(), QString::fromStdString(details));
    QVERIFY2(broken.isEmpty(), qPrintable(broken.join(QStringLiteral(" | "))));
    QCOMPARE(sideways, 0);
}

void ApplicationTest::formatSettingsFrom_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("decimal");
    QTest::addColumn<QString>("thousands");
    QTest::addColumn<QString>("sample");
    // The value 6178217.8 in each locale. French groups with a narrow no-break space, U+202F, and
    // Indian English groups the last three digits, then pairs.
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
    // The same pattern and value go into every row, so any difference comes from the settings: the
    // separators, and for Indian English the grouping too.
    QCOMPARE(QString::fromStdString(FormatFloat("#,###,###.#0", 6178217.8, settings)), sample);
}

void ApplicationTest::dateStyleFrom_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("shortDate");
    QTest::addColumn<bool>("twelveHour");
    QTest::addColumn<QString>("sample");
    // US English gives a month-first date with a 12-hour clock, German a day-first dotted date
    // with a 24-hour clock.
    QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates)
                             << QStringLiteral("M/d/yy") << true
                             << QStringLiteral("3/14/24 2:05 PM");
    QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany)
                            << QStringLiteral("dd.MM.yy") << false
                            << QStringLiteral("14.03.24 14:05");
    QTest::newRow("Indian English")
        << QLocale(QLocale::English, QLocale::India) << QStringLiteral("dd/MM/yy") << true
        << QStringLiteral("14/03/24 2:05 PM");
}

void ApplicationTest::dateStyleFrom()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, shortDate);
    QFETCH(bool, twelveHour);
    QFETCH(QString, sample);
    DateStyle style = TApplication::DateStyleFrom(locale);
    QCOMPARE(QString::fromStdString(style.shortDate), shortDate);
    QCOMPARE(style.twelveHour, twelveHour);
    // A fixed offset of +60 minutes turns 13:05 UTC into 14:05 local time on any machine, so the
    // samples do not depend on the machine's zone.
    style.utcOffsetMinutes = 60;
    // 14 March 2024, 13:05 UTC.
    constexpr std::int64_t kMoment = 1'710'421'500'000;
    QCOMPARE(
        QString::fromStdString(DateText(kMoment, style) + " " + TimeText(kMoment, style, false)),
        sample);
}

// CTest runs this under several LC_ALL values and names the separators it expects.
void ApplicationTest::startupReadsSystemLocale()
{
    // Without the variable there is nothing to compare against, which makes a plain run skip the
    // case.
    const QString expected = qEnvironmentVariable("CPUGAUGE_EXPECT_SEPARATORS");
    if (expected.isEmpty())
        QSKIP("CPUGAUGE_EXPECT_SEPARATORS not set");
    // These settings are the ones read at startup; decimal separator then thousands separator are
    // joined, so a US English run expects ".,".
    const auto &settings = TApplication::Instance()->GetFormatSettings();
    QCOMPARE(QString::fromStdString(settings.DecimalSeparator + settings.ThousandSeparator),
             expected);
    // The sample is optional; when given, it checks grouping as well as the separators.
    const QString sample = qEnvironmentVariable("CPUGAUGE_EXPECT_SAMPLE");
    if (!sample.isEmpty())
        QCOMPARE(QString::fromStdString(FormatFloat("#,###,###.#0", 6178217.8, settings)), sample);
}

// The program itself, in a session without a display or asked for its usage or version.
void ApplicationTest::endsEarly_data()
{
    // A status of -1 marks the row where the program gets past its own checks; for that row only
    // standard error is looked at.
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
    // Starting from this process's environment with the display variables removed gives a session
    // without a display; QT_QPA_PLATFORM is dropped as well, so only the platform row sets one.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QLatin1String(variable));
    if (!platform.isEmpty())
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(CPUGAUGE_PROGRAM), arguments);
    // The program gets 30 s to end; a program that opened a window instead would fail here.
    QVERIFY(program.waitForFinished(30000));
    const QString standardOut = QString::fromUtf8(program.readAllStandardOutput());
    const QString standardErr = QString::fromUtf8(program.readAllStandardError());
    // The unknown platform's name must turn up in Qt's complaint on standard error.
    if (status < 0) {
        // Past the early checks Qt itself takes over, and rejects the unknown platform.
        QVERIFY2(standardErr.contains(QLatin1String("no-such-platform")), qPrintable(standardErr));
        return;
    }
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), status);
    // Only the start of the output is compared, so usage or version text may go on past the
    // expected first line.
    QVERIFY2(standardOut.startsWith(out), qPrintable(standardOut));
    QCOMPARE(standardErr, err);
}

CPUGAUGE_UI_TEST_MAIN(ApplicationTest)
#include "ApplicationTest.moc"
