/*
 * Drives the main TPlusStyleForm through its buttons, keys, fonts and accessibility interfaces.
 * init makes and shows a fresh form for each test and saves the application's number format
 * settings; cleanup destroys the form, then the plugin folder, and restores those settings. Tests
 * control the Whetstone timer through ScriptedClock or their own lambdas, so the figures are
 * exact: a span of 80000 ticks always shows 1,000.00. UsePlugin points CPU Speed at a temporary
 * folder with a chosen fixture as CPU.dll, and MessageBoxCatcher records the error box a failing
 * button would raise. The last tests cover the mark that appears beside a doubtful figure: its
 * tooltip, accessible name, position, tab stop and drawn icon.
 */
#include "Application.h"
#include "FitToText.h"
#include "MessageBoxCatcher.h"
#include "NoteMark.h"
#include "TestMain.h"
#include "Unit1.h"
#include "UrlLabel.h"
#include "cpu/CPU32.h"
#include "speed/CPU.h"
#include "whetstone/Whetston.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QToolTip>

#include <memory>

using namespace cpugauge;

namespace {

// A tick source whose consecutive reads are given; the last one repeats.
struct ScriptedClock {
    // The scripted readings, shared so that every copy of the clock reads the same list.
    std::shared_ptr<QList<double>> ticks;
    // The read count lives behind a shared pointer, so a copy passed to SetTickSource and the
    // test's own copy see the same count. This lets a test check afterwards whether the run read
    // the clock at all.
    std::shared_ptr<int> reads = std::make_shared<int>(0);
    double operator()() const
    {
        // Clamps to the last reading: with ticks {0, 80000}, reads 0, 1 and 2 return 0, 80000 and
        // 80000.
        const int index = std::min<int>(*reads, int(ticks->size()) - 1);
        ++*reads;
        return ticks->at(index);
    }
};

// Wraps the readings in a shared list; the read count starts at a fresh zero.
ScriptedClock Clock(QList<double> ticks)
{
    return {std::make_shared<QList<double>>(std::move(ticks))};
}

// What CPU Type shows for the processor the tests were built for: the architecture's version on
// 64-bit ARM, the family on x86.
#if defined(__aarch64__)
constexpr char kGenerationPattern[] = "^ARMv[89]$";
#else
// On x86 the figure must be one of the named families, or "P" followed by two characters that are
// each a space or a digit; the whole text must match.
constexpr char kGenerationPattern[] = "^(80386|80486|Pentium|P[ 0-9]{2})$";
#endif

} // namespace

// Each test gets its own shown form from init, and cleanup undoes every change a test makes to the
// form, the plugin folder or the format settings.
class FormTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void parts_data();
    void parts();
    void tabOrder();
    void labelsReadTheirNamesAndFit();
    void widerFontNeitherOverlapsNorCuts_data();
    void widerFontNeitherOverlapsNorCuts();
    void results_data();
    void results();
    void repeatedClicksReplaceTheResult();
    void waitCaptionOnPress_data();
    void waitCaptionOnPress();
    void waitCaptionIsPaintedBeforeTheRun();
    void keyboardClick_data();
    void keyboardClick();
    void doubleClickShowsWaitCaptionOnEachPress();
    void errorBox_data();
    void errorBox();
    void resultDetailsInTooltipAndDescription();
    void screenReaderReadsTheResultWithItsButton();
    void noteMark_data();
    void noteMark();
    void noteMarkKeepsTheDesign();
    void tabReachesTheDoubtNote();
    void noteMarkIsDrawnAtTheScreensDensity();

private:
    QPushButton *Button(const char *name) const;
    QLabel *Label(const char *name) const;
    QWidget *Mark(const char *label) const;
    void RunNotedWhetstone();
    QList<QWidget *> TextParts() const;
    void UsePlugin(const QString &fixture);

    // Created in init and destroyed in cleanup, so no state passes from one test to the next.
    std::unique_ptr<TPlusStyleForm> form;
    // Set only by UsePlugin; null in tests that never load CPU.dll.
    std::unique_ptr<QTemporaryDir> pluginDir;
    // The application's format settings as they were before the test, put back in cleanup because
    // results changes them.
    FormatSettings savedSettings;
};

void FormTest::init()
{
    // Saved before the form is created, so the restore in cleanup brings back the settings the
    // test found.
    savedSettings = TApplication::Instance()->GetFormatSettings();
    form = TApplication::Instance()->CreateForm<TPlusStyleForm>();
    form->show();
    // Waits until the window is really on screen, so that geometry, painting and focus checks see
    // real values.
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
}

void FormTest::cleanup()
{
    // The form, which was given the plugin folder's path, is destroyed before the folder is
    // removed.
    form.reset();
    pluginDir.reset();
    TApplication::Instance()->SetFormatSettings(savedSettings);
}

QPushButton *FormTest::Button(const char *name) const
{
    return form->findChild<QPushButton *>(QLatin1String(name));
}

QLabel *FormTest::Label(const char *name) const
{
    return form->findChild<QLabel *>(QLatin1String(name));
}

// The mark beside a result label, once the label has shown a doubtful figure.
QWidget *FormTest::Mark(const char *label) const
{
    // The mark's object name is the label's name followed by "Doubt", e.g. "Label3Doubt"; returns
    // null until such a mark exists.
    return form->findChild<QWidget *>(QLatin1String(label) + QLatin1String("Doubt"));
}

// A Whetstone run that loses the processor for most of its time: the measuring thread sleeps.
void FormTest::RunNotedWhetstone()
{
    const auto clock = Clock({0.0, 80000.0});
    // Only the first read sleeps, before the start tick is returned. The scripted span of 80000
    // still gives exactly 1,000.00, while the thread spent 80 ms off the processor.
    form->WHETSTONE().SetTickSource([clock] {
        if (*clock.reads == 0)
            QThread::msleep(80);
        return clock();
    });
    QTest::mouseClick(Button("Button3"), Qt::LeftButton);
    QCOMPARE(Label("Label3")->text(), QStringLiteral("1,000.00"));
}

// The labels and the contact link: every part that shows a text of its own.
QList<QWidget *> FormTest::TextParts() const
{
    // findChildren searches all descendants, so every QLabel under the form counts, not only
    // direct children.
    QList<QWidget *> parts;
    for (auto *label : form->findChildren<QLabel *>())
        parts << label;
    // The link is added by name; labelsReadTheirNamesAndFit expects seven parts in all.
    parts << form->findChild<TUrlLabel *>(QStringLiteral("UrlLabel1"));
    return parts;
}

// The fixture copied as CPU.dll into a folder of its own; an empty fixture leaves the folder empty.
void FormTest::UsePlugin(const QString &fixture)
{
    // A new folder for each call; assigning it removes any folder from an earlier call.
    pluginDir = std::make_unique<QTemporaryDir>();
    QVERIFY(pluginDir->isValid());
    // An empty fixture leaves CPU.dll out, which is how the "no CPU.dll" error row is produced.
    if (!fixture.isEmpty())
        QVERIFY(QFile::copy(fixture, pluginDir->filePath(QStringLiteral("CPU.dll"))));
    // The speed host is copied in every case, beside CPU.dll, under the fixed name the form looks
    // for.
    QVERIFY(QFile::copy(QStringLiteral(SPEED_HOST),
                        pluginDir->filePath(QStringLiteral("cpugauge-speed-host"))));
    // CPU Speed searches only this folder, so no other CPU.dll can be found.
    form->CPU_Speed().SetSearchDirs({pluginDir->path().toStdString()});
}

void FormTest::parts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("designed");
    QTest::addColumn<QString>("text");
    // Each row gives a part's designed position and size and its text; for labels only the
    // position is compared.
    QTest::newRow("Button1") << QStringLiteral("Button1") << QRect(18, 24, 151, 25)
                             << QStringLiteral("CPU Type");
    QTest::newRow("Button2") << QStringLiteral("Button2") << QRect(18, 81, 151, 25)
                             << QStringLiteral("CPU Speed ( NOT Mhz !)");
    QTest::newRow("Button3") << QStringLiteral("Button3") << QRect(19, 139, 150, 25)
                             << QStringLiteral("Whetstones Index");
    QTest::newRow("Label4") << QStringLiteral("Label4") << QRect(24, 195, 464, 13)
                            << QStringLiteral("The CPU Speed figure is not in MHz: it is only a "
                                              "relative speed index.");
    QTest::newRow("Label5") << QStringLiteral("Label5") << QRect(33, 213, 430, 13)
                            << QStringLiteral("CPU.dll runs a very simple test, but one that "
                                              "works.");
    QTest::newRow("Label6") << QStringLiteral("Label6") << QRect(33, 231, 317, 13)
                            << QStringLiteral(
                                   "If you have any questions, comments or suggestions send me "
                                   "Email");
}

void FormTest::parts()
{
    QFETCH(QString, name);
    QFETCH(QRect, designed);
    QFETCH(QString, text);
    auto *part = form->findChild<QWidget *>(name);
    QVERIFY(part);
    QCOMPARE(part->property("text").toString(), text);
    // The top left corner must match the design for every part; sizes are compared only for
    // buttons, because labels may be sized to their text.
    QCOMPARE(part->pos(), designed.topLeft());
    if (qobject_cast<QPushButton *>(part))
        QCOMPARE(part->size(), designed.size());
    QCOMPARE(form->windowTitle(), QStringLiteral("PlusStyleForm"));
}

void FormTest::tabOrder()
{
    // The focus chain links the three buttons in order before any keys are pressed.
    QCOMPARE(Button("Button1")->nextInFocusChain(), Button("Button2"));
    QCOMPARE(Button("Button2")->nextInFocusChain(), Button("Button3"));
    // Tab walks the three buttons in their order and then the contact link, and wraps.
    form->show();
    // Keyboard focus and Tab need the form to be the active window, not just shown.
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    Button("Button1")->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), Button("Button1"));
    // The fourth Tab wraps from the link back to Button1.
    const QList<QWidget *> expected{Button("Button2"), Button("Button3"),
                                    form->findChild<QWidget *>(QStringLiteral("UrlLabel1")),
                                    Button("Button1")};
    for (QWidget *next : expected) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }
}

void FormTest::labelsReadTheirNamesAndFit()
{
    // Before any button is pressed, each result label shows its own object name.
    for (const char *name : {"Label1", "Label2", "Label3"})
        QCOMPARE(Label(name)->text(), QLatin1String(name));
    const QList<QWidget *> parts = TextParts();
    QCOMPARE(parts.size(), 7);
    for (const auto *part : parts) {
        const QString text = part->property("text").toString();
        QVERIFY2(!text.isEmpty(), qPrintable(part->objectName()));
        // Each text must fit its part's width when measured in that part's font.
        QVERIFY2(part->width() >= part->fontMetrics().horizontalAdvance(text),
                 qPrintable(part->objectName()));
        // No text part may stick out of the form.
        QVERIFY2(form->rect().contains(part->geometry()), qPrintable(part->objectName()));
    }
}

void FormTest::widerFontNeitherOverlapsNorCuts_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("points");
    QTest::newRow("the designed font, larger") << QStringLiteral("Nimbus Sans") << 10;
    QTest::newRow("a wide fallback") << QStringLiteral("DejaVu Sans") << 8;
    QTest::newRow("a wide fallback, larger") << QStringLiteral("DejaVu Sans") << 11;
}

// Whatever font the form gets, no two parts overlap and every text fits in its part and the form.
void FormTest::widerFontNeitherOverlapsNorCuts()
{
    QFETCH(QString, family);
    QFETCH(int, points);
    // The font is set on the form, so it reaches every child that has no font of its own.
    form->setFont(QFont(family, points));
    for (auto *part : TextParts())
        part->adjustSize();
    // Lays the form out again for the new text sizes.
    FitToText(form.get(), 8);

    QList<QWidget *> parts;
    // Only direct children that are not windows count, so a tooltip or menu the form owns is left
    // out; ten parts are expected.
    for (auto *part : form->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (!part->isWindow())
            parts << part;
    QCOMPARE(parts.size(), 10);
    for (const auto *part : parts) {
        // QRect::right() is x + width - 1, so this demands at least 8 free pixels right of every
        // part.
        QVERIFY2(part->geometry().right() + 8 < form->width(), qPrintable(part->objectName()));
        const QString text = part->property("text").toString();
        if (qobject_cast<const QLabel *>(part) || qobject_cast<const TUrlLabel *>(part))
            QVERIFY(part->width() >= part->fontMetrics().horizontalAdvance(text));
        // A button must be at least as wide as its size hint, so its caption is not cut.
        if (const auto *button = qobject_cast<const QPushButton *>(part))
            QVERIFY(button->width() >= button->sizeHint().width());
        // Every pair of parts is compared, skipping each part against itself.
        for (const auto *other : parts)
            QVERIFY2(part == other || !part->geometry().intersects(other->geometry()),
                     qPrintable(part->objectName() + QLatin1Char('/') + other->objectName()));
    }
}

void FormTest::results_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("decimal");
    QTest::addColumn<QString>("thousands");
    QTest::addColumn<QList<double>>("ticks");
    QTest::addColumn<QString>("expected");
    // Rows with no ticks keep the form's own Whetstone clock, because results sets a tick source
    // only when a list is given.
    const QList<double> none;
    // 80000 Whetstone kilo-instructions in 64 ms and in 80 s.
    const QList<double> fast{1000.0, 1064.0};
    // Spans of 64 and 80000 ticks give figures 1000 times apart, 1,250,000.00 and 1,000.00, so the
    // figure is the instruction count divided by the span.
    const QList<double> slow{0.0, 80000.0};
    const QString point = QStringLiteral(".");
    const QString comma = QStringLiteral(",");
    // An empty expected text means the CPU Type figure is checked against kGenerationPattern and
    // GetCPU instead of a fixed string.
    QTest::newRow("CPU Type") << QStringLiteral("Button1") << QStringLiteral("Label1") << point
                              << comma << none << QString();
    QTest::newRow("speed, English") << QStringLiteral("Button2") << QStringLiteral("Label2")
                                    << point << comma << none << QStringLiteral("Now = 2.50");
    // The same speed with the separators swapped has to show a decimal comma.
    QTest::newRow("speed, German") << QStringLiteral("Button2") << QStringLiteral("Label2") << comma
                                   << point << none << QStringLiteral("Now = 2,50");
    QTest::newRow("Whetstones, English")
        << QStringLiteral("Button3") << QStringLiteral("Label3") << point << comma << fast
        << QStringLiteral("1,250,000.00");
    QTest::newRow("Whetstones, German") << QStringLiteral("Button3") << QStringLiteral("Label3")
                                        << comma << point << fast << QStringLiteral("1.250.000,00");
    QTest::newRow("Whetstones, one thousand")
        << QStringLiteral("Button3") << QStringLiteral("Label3") << point << comma << slow
        << QStringLiteral("1,000.00");
}

void FormTest::results()
{
    QFETCH(QString, button);
    QFETCH(QString, label);
    QFETCH(QString, decimal);
    QFETCH(QString, thousands);
    QFETCH(QList<double>, ticks);
    QFETCH(QString, expected);
    // Sets the decimal point and thousands separator used in the figures; cleanup restores the
    // previous settings.
    TApplication::Instance()->SetFormatSettings({decimal.toStdString(), thousands.toStdString()});
    // Every row loads the good fixture, even rows whose button does not use CPU.dll.
    UsePlugin(QStringLiteral(FIXTURE_GOOD));
    if (!ticks.isEmpty())
        form->WHETSTONE().SetTickSource(Clock(ticks));

    MessageBoxCatcher catcher;
    QTest::mouseClick(form->findChild<QPushButton *>(button), Qt::LeftButton);
    auto *result = form->findChild<QLabel *>(label);
    if (expected.isEmpty()) {
        // The CPU Type figure depends on the machine, so only its form is checked, and then that
        // it equals what CPU32 reports.
        QVERIFY2(
            QRegularExpression(QLatin1String(kGenerationPattern)).match(result->text()).hasMatch(),
            qPrintable(result->text()));
        QCOMPARE(result->text(), QString::fromStdString(form->CPU32().GetCPU()));
    } else {
        QCOMPARE(result->text(), expected);
    }
    // A successful run must raise no message box.
    QCOMPARE(catcher.Count(), 0);
    QVERIFY(result->width() >= result->fontMetrics().horizontalAdvance(result->text()));
    // Whichever button was pressed, Button3's caption ends up as its normal text.
    QCOMPARE(Button("Button3")->text(), QStringLiteral("Whetstones Index"));
}

void FormTest::repeatedClicksReplaceTheResult()
{
    // Two runs, each reading the clock twice: 0 to 80000 gives 1,000.00, then 0 to 40000 gives
    // 2,000.00, which replaces the first figure.
    form->WHETSTONE().SetTickSource(Clock({0.0, 80000.0, 0.0, 40000.0}));
    QTest::mouseClick(Button("Button3"), Qt::LeftButton);
    QCOMPARE(Label("Label3")->text(), QStringLiteral("1,000.00"));
    QTest::mouseClick(Button("Button3"), Qt::LeftButton);
    QCOMPARE(Label("Label3")->text(), QStringLiteral("2,000.00"));
}

void FormTest::waitCaptionOnPress_data()
{
    QTest::addColumn<Qt::MouseButton>("mouseButton");
    QTest::addColumn<bool>("releaseInside");
    QTest::addColumn<bool>("runs");
    // Only a left press released over the button runs the Whetstone; a press with any button
    // changes the caption.
    QTest::newRow("left, released on the button") << Qt::LeftButton << true << true;
    QTest::newRow("left, released outside") << Qt::LeftButton << false << false;
    QTest::newRow("right") << Qt::RightButton << true << false;
    QTest::newRow("middle") << Qt::MiddleButton << true << false;
}

void FormTest::waitCaptionOnPress()
{
    QFETCH(Qt::MouseButton, mouseButton);
    QFETCH(bool, releaseInside);
    QFETCH(bool, runs);
    auto clock = Clock({0.0, 80000.0});
    form->WHETSTONE().SetTickSource(clock);
    auto *button3 = Button("Button3");

    // The caption changes on the press itself, before any release, whatever mouse button is used.
    QTest::mousePress(button3, mouseButton);
    QCOMPARE(button3->text(), QStringLiteral("W A I T !"));
    // (-30, -30) lies outside the button, so that release does not count as a click.
    const QPoint release = releaseInside ? button3->rect().center() : QPoint(-30, -30);
    QTest::mouseRelease(button3, mouseButton, {}, release);

    // Any clock read shows that the run happened.
    QCOMPARE(*clock.reads > 0, runs);
    QCOMPARE(Label("Label3")->text(), runs ? QStringLiteral("1,000.00") : QStringLiteral("Label3"));
    QCOMPARE(button3->text(),
             runs ? QStringLiteral("Whetstones Index") : QStringLiteral("W A I T !"));

    if (!runs) { // the caption stays until a later run ends
        QTest::mouseClick(button3, Qt::LeftButton);
        QCOMPARE(button3->text(), QStringLiteral("Whetstones Index"));
        QCOMPARE(Label("Label3")->text(), QStringLiteral("1,000.00"));
    }
}

// The run blocks the loop, so the caption must already be on screen when the clock is first read.
void FormTest::waitCaptionIsPaintedBeforeTheRun()
{
    auto *button3 = Button("Button3");
    QString painted;
    struct PaintWatcher : QObject {
        QString *painted;
        QPushButton *button;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                *painted = button->text();
            return false;
        }
    } watcher;
    watcher.painted = &painted;
    watcher.button = button3;
    button3->installEventFilter(&watcher);

    QString paintedAtStart;
    int reads = 0;
    // The first clock read records what was last painted, which shows whether the waiting caption
    // reached the screen before the run blocked the loop.
    form->WHETSTONE().SetTickSource([&] {
        if (reads++ == 0)
            paintedAtStart = painted;
        return reads == 1 ? 0.0 : 80000.0;
    });
    // Sent directly, so that no pass of the event loop can paint in between.
    const QPointF centre = button3->rect().center();
    const QPointF global = button3->mapToGlobal(centre);
    QMouseEvent press(QEvent::MouseButtonPress, centre, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(button3, &press);
    // The press handler must have painted the caption before sendEvent returns, with no event loop
    // pass in between.
    QCOMPARE(painted, QStringLiteral("W A I T !"));
    QMouseEvent release(QEvent::MouseButtonRelease, centre, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(button3, &release);
    // The release runs the Whetstone once, which reads the clock twice.
    QCOMPARE(reads, 2);
    QCOMPARE(paintedAtStart, QStringLiteral("W A I T !"));
    QCOMPARE(button3->text(), QStringLiteral("Whetstones Index"));
    // Removed before the watcher, a local object, is destroyed at the end of the function.
    button3->removeEventFilter(&watcher);
}

void FormTest::keyboardClick_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("label");
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    const struct {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {{"Space", Qt::Key_Space, Qt::NoModifier},
                {"Return", Qt::Key_Return, Qt::NoModifier},
                {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier}};
    // Three keys on three buttons give nine rows, named like "Button2, Return".
    for (const auto &key : keys)
        for (const int n : {1, 2, 3})
            QTest::addRow("Button%d, %s", n, key.name)
                << QStringLiteral("Button%1").arg(n) << QStringLiteral("Label%1").arg(n) << key.key
                << key.modifiers;
}

// A click made with the keyboard runs the handler, and the Whetstone run starts without the
// waiting caption.
void FormTest::keyboardClick()
{
    QFETCH(QString, button);
    QFETCH(QString, label);
    QFETCH(Qt::Key, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    // CPU.dll is loaded so that the Button2 rows can show a speed.
    UsePlugin(QStringLiteral(FIXTURE_GOOD));
    auto *button3 = Button("Button3");
    QString captionAtStart;
    int reads = 0;
    form->WHETSTONE().SetTickSource([&] {
        if (reads++ == 0)
            captionAtStart = button3->text();
        return reads == 1 ? 0.0 : 80000.0;
    });
    auto *target = form->findChild<QPushButton *>(button);
    auto *result = form->findChild<QLabel *>(label);
    // The label still shows its own name here, so any result differs from it.
    const QString before = result->text();
    target->setFocus();
    MessageBoxCatcher catcher;
    // MessageBoxCatcher has to be in place before the click, so that an error box would be
    // counted.
    QTest::keyClick(target, key, modifiers);
    QCOMPARE(catcher.Count(), 0);
    QVERIFY2(result->text() != before, qPrintable(result->text()));
    if (target == button3) {
        QCOMPARE(reads, 2);
        // A keyboard click leaves the normal caption on screen at the start of the run.
        QCOMPARE(captionAtStart, QStringLiteral("Whetstones Index"));
        QCOMPARE(result->text(), QStringLiteral("1,000.00"));
    }
    QCOMPARE(button3->text(), QStringLiteral("Whetstones Index"));
}

// Both presses of a double-click show the waiting caption before their run.
void FormTest::doubleClickShowsWaitCaptionOnEachPress()
{
    auto *button3 = Button("Button3");
    QStringList captionsAtStart;
    int reads = 0;
    form->WHETSTONE().SetTickSource([&] {
        // The check uses the count before it is increased, so reads 0, 2, 4 and so on record the
        // caption: one record per run, taken at its first read.
        if (reads++ % 2 == 0)
            captionsAtStart << button3->text();
        // After the increase, odd counts return 0 and even counts return 80000, so each run spans
        // 80000 ticks.
        return reads % 2 == 1 ? 0.0 : 80000.0;
    });
    // What a window system delivers: press, release, double-click press, release.
    QTest::mouseClick(button3, Qt::LeftButton);
    QTest::mouseDClick(button3, Qt::LeftButton);
    QTest::mouseRelease(button3, Qt::LeftButton);
    // Two recorded captions mean two runs, one for each press, and each started under the waiting
    // caption.
    QCOMPARE(captionsAtStart,
             QStringList({QStringLiteral("W A I T !"), QStringLiteral("W A I T !")}));
    QCOMPARE(button3->text(), QStringLiteral("Whetstones Index"));
}

void FormTest::errorBox_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("details");
    QTest::addColumn<QString>("caption3");
    // With no CPU.dll in the folder, loading fails; the box text is compared exactly and the
    // details need only contain the given text.
    QTest::newRow("no CPU.dll") << QStringLiteral("Button2") << QStringLiteral("Label2")
                                << QString() << QStringLiteral("Cannot load CPU.dll ")
                                << QStringLiteral("CPU.dll not found in ")
                                << QStringLiteral("Whetstones Index");
    QTest::newRow("CPU.dll without Speed")
        << QStringLiteral("Button2") << QStringLiteral("Label2") << QStringLiteral(FIXTURE_MISSING)
        << QStringLiteral("Cannot get address of SPEED.")
        << QStringLiteral("CPU.dll: undefined symbol: Speed") << QStringLiteral("Whetstones Index");
    QTest::newRow("CPU.dll crashing")
        << QStringLiteral("Button2") << QStringLiteral("Label2") << QStringLiteral(FIXTURE_SEGFAULT)
        << QStringLiteral("CPU.dll crashed (signal 11, Segmentation fault)")
        << QStringLiteral("while calling Speed in /") << QStringLiteral("Whetstones Index");
    // The constant tick source reads 5 at both ends of the run, so the elapsed time is zero and
    // the Whetstone reports an error. Button3's caption stays "W A I T !" after such a failure.
    QTest::newRow("no time elapsed")
        << QStringLiteral("Button3") << QStringLiteral("Label3") << QStringLiteral(FIXTURE_GOOD)
        << QStringLiteral("Flie\u00dfkommadivision durch Null.")
        << QStringLiteral("the run measured 0 ms: the clock did not advance")
        << QStringLiteral("W A I T !");
}

void FormTest::errorBox()
{
    QFETCH(QString, button);
    QFETCH(QString, label);
    QFETCH(QString, fixture);
    QFETCH(QString, text);
    QFETCH(QString, details);
    QFETCH(QString, caption3);
    UsePlugin(fixture);
    // Every read returns 5.0, so any Whetstone run here measures no time; only the Button3 row
    // starts such a run.
    form->WHETSTONE().SetTickSource([] { return 5.0; });
    auto *result = form->findChild<QLabel *>(label);
    // A known earlier text, which a failed run must leave in place.
    result->setText(QStringLiteral("previous"));

    MessageBoxCatcher catcher;
    QTest::mouseClick(form->findChild<QPushButton *>(button), Qt::LeftButton);
    // Exactly one box, captioned with the application's title, critical and modal.
    QCOMPARE(catcher.Count(), 1);
    QCOMPARE(catcher.Caption(), TApplication::Instance()->Title());
    QCOMPARE(catcher.Text(), text);
    if (details.isEmpty())
        QCOMPARE(catcher.DetailedText(), QString());
    else
        QVERIFY2(catcher.DetailedText().contains(details), qPrintable(catcher.DetailedText()));
    QCOMPARE(catcher.Icon(), QMessageBox::Critical);
    QVERIFY(catcher.WasModal());
    // The failed run does not replace or clear the figure.
    QCOMPARE(result->text(), QStringLiteral("previous"));
    QCOMPARE(Button("Button3")->text(), caption3);

    // The window goes on answering.
    QTest::mouseClick(Button("Button1"), Qt::LeftButton);
    QCOMPARE(Label("Label1")->text(), QString::fromStdString(form->CPU32().GetCPU()));
    QCOMPARE(catcher.Count(), 1);
}

// The label shows the figure alone; how it was taken is in the tooltip, and a screen reader reads
// the same as the accessible description.
void FormTest::resultDetailsInTooltipAndDescription()
{
    UsePlugin(QStringLiteral(FIXTURE_GOOD));
    auto *label = Label("Label2");
    QTest::mouseClick(Button("Button2"), Qt::LeftButton);
    QCOMPARE(label->text(), QStringLiteral("Now = 2.50"));
    const QString first = label->toolTip();
    // MultilineOption lets ^ and $ match at each line of the tooltip, so one line must be exactly
    // "Took", a number with one decimal and "ms".
    QVERIFY2(first.contains(QRegularExpression(QStringLiteral("^Took \\d+\\.\\d ms$"),
                                               QRegularExpression::MultilineOption)),
             qPrintable(first));
    QVERIFY2(first.contains(QStringLiteral("of its run time")), qPrintable(first));
    // After a single run there is no count of readings.
    QVERIFY2(!first.contains(QStringLiteral("readings")), qPrintable(first));
    QCOMPARE(label->accessibleDescription(), first);

    QTest::mouseClick(Button("Button2"), Qt::LeftButton);
    QCOMPARE(label->text(), QStringLiteral("Now = 2.50"));
    // The second press adds a reading to the same label, so the tooltip now reports two readings
    // and their median.
    QVERIFY2(label->toolTip().contains(QStringLiteral("2 readings: median 2.50, both the same")),
             qPrintable(label->toolTip()));
    QCOMPARE(label->accessibleDescription(), label->toolTip());

    // Each label keeps its own readings.
    form->WHETSTONE().SetTickSource(Clock({1000.0, 1064.0}));
    QTest::mouseClick(Button("Button3"), Qt::LeftButton);
    QCOMPARE(Label("Label3")->text(), QStringLiteral("1,250,000.00"));
    QVERIFY(!Label("Label3")->toolTip().contains(QStringLiteral("readings")));
}

// Each result label labels its button (AT-SPI's labelled-by and label-for), and the button's
// description is the figure it showed last, so that a screen reader says it after the press.
void FormTest::screenReaderReadsTheResultWithItsButton()
{
    for (const auto &[button, label] :
         {std::pair("Button1", "Label1"), std::pair("Button2", "Label2"),
          std::pair("Button3", "Label3")}) {
        QAccessibleInterface *pressed = QAccessible::queryAccessibleInterface(Button(button));
        QAccessibleInterface *result = QAccessible::queryAccessibleInterface(Label(label));
        QVERIFY(pressed && result);
        // The button must name its result label in a Label relation, and the label must name the
        // button in a Labelled relation.
        QVERIFY2(pressed->relations(QAccessible::Label).contains({result, QAccessible::Label}),
                 button);
        QVERIFY2(
            result->relations(QAccessible::Labelled).contains({pressed, QAccessible::Labelled}),
            label);
        QCOMPARE(pressed->text(QAccessible::Description), QString()); // no figure yet
    }
    // After a press, the button's accessible description is the figure its label now shows.
    QTest::mouseClick(Button("Button1"), Qt::LeftButton);
    QCOMPARE(
        QAccessible::queryAccessibleInterface(Button("Button1"))->text(QAccessible::Description),
        Label("Label1")->text());
}

void FormTest::noteMark_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("doubtful");
    QTest::newRow("Whetstones, the processor lost")
        << QStringLiteral("Button3") << QStringLiteral("Label3") << true;
    // Read in microseconds: too short a run to be judged, so clean on any machine.
    QTest::newRow("CPU Type") << QStringLiteral("Button1") << QStringLiteral("Label1") << false;
}

// A doubtful figure shows a mark right of it whose tooltip and accessible description give the
// doubts; a clean one shows none.
void FormTest::noteMark()
{
    QFETCH(QString, button);
    QFETCH(QString, label);
    QFETCH(bool, doubtful);
    // The Latin-1 bytes are kept in a variable so that constData() stays valid while Label and
    // Mark use it.
    const QByteArray labelName = label.toLatin1();
    if (doubtful)
        RunNotedWhetstone();
    else
        QTest::mouseClick(form->findChild<QPushButton *>(button), Qt::LeftButton);
    auto *result = Label(labelName.constData());
    // Doubts are the tooltip lines that begin with "Doubtful: "; other lines, such as the timing,
    // are ignored.
    const QStringList doubts = result->toolTip()
                                   .split(QLatin1Char('\n'))
                                   .filter(QRegularExpression(QStringLiteral("^Doubtful: ")));
    QCOMPARE(!doubts.isEmpty(), doubtful);

    auto *mark = Mark(labelName.constData());
    if (!doubtful) {
        // A clean figure may have no mark at all, or a hidden one.
        QVERIFY(!mark || !mark->isVisible());
        return;
    }
    QVERIFY(mark);
    QVERIFY(mark->isVisible());
    const QString note = doubts.join(QLatin1Char('\n'));
    // The mark's tooltip is the doubt lines alone, joined in their order, without the rest of the
    // label's tooltip.
    QCOMPARE(mark->toolTip(), note);
    // What a screen reader is given: an image named after the figure, the doubts as its
    // description.
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(mark);
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), QAccessible::Graphic);
    // The accessible name is built from the figure text, here 1,000.00 from RunNotedWhetstone.
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("1,000.00 is doubtful"));
    QCOMPARE(accessible->text(QAccessible::Description), note);
    // The mark must be focusable, so a keyboard user can reach the doubts.
    QVERIFY(accessible->state().focusable);

    // Right of the figure, on its line.
    const QRect figure = result->geometry();
    // QRect::right() is the last pixel column of the label, so the mark starts clear of the
    // figure.
    QVERIFY(mark->x() > figure.right());
    // The gap is at most one space's width in the label's font, plus one pixel.
    QVERIFY(mark->x() - figure.right() <=
            result->fontMetrics().horizontalAdvance(QLatin1Char(' ')) + 1);
    // The centres of the mark and the figure may differ by at most one pixel vertically.
    QVERIFY(qAbs(mark->geometry().center().y() - figure.center().y()) <= 1);
    QVERIFY(form->rect().contains(mark->geometry()));
}

// The mark takes room of its own: every designed part stays where and as large as it was.
void FormTest::noteMarkKeepsTheDesign()
{
    // Geometries before the run, keyed by object name, so that each part can be found again
    // afterwards.
    QMap<QString, QRect> before;
    for (auto *part : form->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        before.insert(part->objectName(), part->geometry());
    QMap<QString, QString> texts;
    for (auto *part : TextParts())
        texts.insert(part->objectName(), part->property("text").toString());

    RunNotedWhetstone();
    auto *mark = Mark("Label3");
    QVERIFY(mark && mark->isVisible());
    for (auto *part : form->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        // The mark and any top-level windows such as tooltips are left out of the comparison.
        if (part == mark || part->isWindow())
            continue;
        // No part other than the mark may appear during the run.
        QVERIFY2(before.contains(part->objectName()), qPrintable(part->objectName()));
        const QRect designed = before.value(part->objectName());
        // The figure's label grows to its text; nothing else moves or changes.
        if (part == Label("Label3"))
            QCOMPARE(part->pos(), designed.topLeft());
        else
            QCOMPARE(part->geometry(), designed);
        // Every text part except the figure keeps its text.
        if (texts.contains(part->objectName()) && part != Label("Label3"))
            QCOMPARE(part->property("text").toString(), texts.value(part->objectName()));
        // The mark must not cover any part, not even the label it belongs to.
        QVERIFY2(!part->geometry().intersects(mark->geometry()), qPrintable(part->objectName()));
    }
}

// After a doubtful figure Tab stops on its mark, right after its button, and shows the doubts
// there; the menu key opens the figure's menu. A clean figure takes the mark out of the way.
void FormTest::tabReachesTheDoubtNote()
{
    // Focus and Tab need the form to be the active window.
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    RunNotedWhetstone();
    auto *mark = Mark("Label3");
    QVERIFY(mark);
    auto *link = form->findChild<QWidget *>(QStringLiteral("UrlLabel1"));

    Button("Button3")->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), Button("Button3"));
    // The mark is the next stop after Button3, ahead of the link.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), mark);
    // Focus on the mark brings up its tooltip, which is the mark's own tooltip and begins with a
    // doubt.
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), mark->toolTip());
    QVERIFY(QToolTip::text().startsWith(QStringLiteral("Doubtful: ")));

    // What the menu key sends, as the platform makes it.
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(1, 1),
                              mark->mapToGlobal(QPoint(1, 1)));
    QCoreApplication::sendEvent(mark, &menuKey);
    // The menu that opens belongs to Label3, so the mark passes the menu key on to the figure's
    // menu.
    auto *menu = Label("Label3")->findChild<QMenu *>();
    QVERIFY(menu);
    QTRY_VERIFY(menu->isVisible());
    // Closed, so that the following Tab keys go to the form and not to the menu.
    menu->close();

    QTest::keyClick(mark, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), link);
    // Moving focus off the mark hides its tooltip.
    QTRY_VERIFY(!QToolTip::isVisible());
    // Backtab from the link comes back to the mark, so the order holds both ways.
    QTest::keyClick(link, Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), mark);
    // The other buttons keep their order.
    Button("Button1")->setFocus();
    QTest::keyClick(Button("Button1"), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), Button("Button2"));

    // The next figure is clean.
    qobject_cast<NoteMark *>(mark)->SetNotes({});
    QVERIFY(!mark->isVisible());
    Button("Button3")->setFocus();
    QTest::keyClick(Button("Button3"), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), link);
}

// The sign is the style's warning icon drawn from its own image for the screen's density (1x,
// 1.5x, 2x), pixel for pixel, not a smaller one stretched.
void FormTest::noteMarkIsDrawnAtTheScreensDensity()
{
    RunNotedWhetstone();
    auto *mark = Mark("Label3");
    QVERIFY(mark);
    // The device pixel ratio, e.g. 1, 1.5 or 2; the grab and the icon are both in device pixels.
    const qreal ratio = form->devicePixelRatioF();
    const QImage drawn = mark->grab().toImage();
    // The grab is the mark's size times the ratio: a 20 by 20 mark at 1.5 grabs as 30 by 30.
    QCOMPARE(drawn.size(), (QSizeF(mark->size()) * ratio).toSize());
    // The sign's side in logical pixels, taken from the style's small icon size for the mark.
    const int side = mark->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, mark);
    // The icon is asked for at the screen's ratio, so the style draws the image meant for that
    // density.
    const QImage sign = mark->style()
                            ->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, mark)
                            .pixmap(QSize(side, side), ratio)
                            .toImage();
    QCOMPARE(sign.size(), (QSizeF(side, side) * ratio).toSize());
    // The sign is centred in the mark; e.g. a mark 20 wide with a 16 pixel side at ratio 1.5 puts
    // the sign 3 device pixels in.
    const QPoint origin =
        (QPointF(mark->width() - side, mark->height() - side) / 2 * ratio).toPoint();
    int opaque = 0, differing = 0;
    for (int y = 0; y < sign.height(); ++y) {
        for (int x = 0; x < sign.width(); ++x) {
            // Only fully opaque pixels are compared, because pixels with partial alpha blend with
            // the background behind the mark.
            if (sign.pixelColor(x, y).alpha() < 255)
                continue;
            ++opaque;
            differing += drawn.pixelColor(origin + QPoint(x, y)) != sign.pixelColor(x, y);
        }
    }
    // More than a quarter of the sign must be opaque, so that the comparison covers a real image
    // and not a nearly empty one.
    QVERIFY2(opaque > sign.width() * sign.height() / 4, qPrintable(QString::number(opaque)));
    // Every opaque pixel of the sign must appear unchanged in the drawn mark, which fails if a
    // scaled image was drawn.
    QCOMPARE(differing, 0);
}

CPUGAUGE_UI_TEST_MAIN(FormTest)
#include "FormTest.moc"
