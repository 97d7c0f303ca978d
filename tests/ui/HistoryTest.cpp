/*
 * Drives the main form, each result label's ResultMenu, the HistoryDialog and the HistoryPlot
 * through Qt Test. Each test gets a new temporary folder exported as XDG_STATE_HOME and a newly
 * created, shown form, so the history file under that folder starts absent. Menus are opened by
 * emitting a label's context-menu signal or by sending keys and context-menu events. Runs are
 * planted with HistoryStore before the dialog opens, and they are read back after button clicks to
 * check what a measurement saved. The plot tests set runs directly and mostly inspect the
 * PlotLayout's texts by role.
 */
#include "Application.h"
#include "HistoryDialog.h"
#include "HistoryPlot.h"
#include "MessageBoxCatcher.h"
#include "PlotChecks.h"
#include "ResultMenu.h"
#include "TestMain.h"
#include "Unit1.h"
#include "UrlLabel.h"
#include "cpu/CPU32.h"
#include "history/HistoryStore.h"
#include "measure/MeasurementTable.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <fstream>
#include <iterator>

using namespace cpugauge;

namespace {

using Role = PlotLayout::Role;

// A run a day at ten in the morning (UTC) from 14 November 2023, of the values given; the third
// has a note and the fifth a wrong answer, where there are that many.
std::vector<StoredRun> dailyRuns(Measurement measurement, const std::vector<double> &values)
{
    // Each later run adds one day of 86,400,000 ms to this start, so values[3] is stamped exactly
    // three days after values[0].
    constexpr std::int64_t kFirstMs = 1'699'956'000'000;
    std::vector<StoredRun> runs;
    for (std::size_t i = 0; i < values.size(); ++i) {
        StoredRun run;
        run.timeMs = kFirstMs + static_cast<std::int64_t>(i) * 86'400'000;
        // Stores the key of the measurement's row, so the runs are filed under the same
        // measurement the plot is later asked to draw.
        run.measurement = RowOf(measurement).key;
        run.value = values[i];
        run.samples = {values[i]};
        run.fingerprint.kernel = "6.1.0-18-amd64";
        // Index 2 exists only with three or more values, so the "no runs" row gets no note while
        // the four-value generations row does.
        if (i == 2)
            run.notes = {"it had the processor for only 51 % of its run time"};
        // Only Whetstone runs with five or more values get a wrong answer, which is why only the
        // Whetstone rows expect the "Wrong answers (no figure)" legend entry.
        if (i == 4 && measurement == Measurement::Whetstone)
            run.answer = "wrong";
        runs.push_back(run);
    }
    return runs;
}

} // namespace

// The result labels' menu and the history dialog, with a history in a folder of the test's own.
class HistoryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls init before and cleanup after every test function, so each test starts with
    // its own state folder and form.
    void init();
    void cleanup();

    void formUnchangedUntilTheMenuIsUsed();
    void copyTakesTheFigure();
    void menuFromTheKeyboard();
    // Each _data function supplies the rows, and its same-named test runs once for each row.
    void shiftF10OpensTheMenu_data();
    void shiftF10OpensTheMenu();
    void dialogShowsTheComparisonAndThePlot();
    void dialogClosesWithEscape();
    void clickSavesItsResult();
    void unreadableHistoryIsLeftAloneAndTheFigureShown();
    void answerTheHistoryDisagreesWithIsAnErrorBox();
    void plotDrawsTheModel_data();
    void plotDrawsTheModel();
    void plotWritesDatesInTheUsersStyle_data();
    void plotWritesDatesInTheUsersStyle();
    void plotLaysOutAtEverySizeAndDensity();

private:
    // The path the history is expected at: cpugauge/history.sqlite3 under the folder that init
    // exports as XDG_STATE_HOME.
    std::filesystem::path HistoryFile() const
    {
        return std::filesystem::path(state->path().toStdString()) / "cpugauge" / "history.sqlite3";
    }
    // Finds the label by object name and returns the ResultMenu that is its child; neither
    // findChild result is checked, so both must exist.
    ResultMenu *Menu(const char *label) const
    {
        return form->findChild<QLabel *>(QLatin1String(label))->findChild<ResultMenu *>();
    }

    // Resetting it removes the folder and whatever the form wrote into it.
    std::unique_ptr<QTemporaryDir> state;
    // Recreated by init for every test, so no menu or dialog carries over between tests.
    std::unique_ptr<TPlusStyleForm> form;
};

void HistoryTest::init()
{
    state = std::make_unique<QTemporaryDir>();
    QVERIFY(state->isValid());
    // Exported before the form is created, so the form and HistoryFile both work inside this
    // folder.
    qputenv("XDG_STATE_HOME", state->path().toUtf8());
    form = TApplication::Instance()->CreateForm<TPlusStyleForm>();
    form->show();
    // Waiting for exposure makes the later clicks and visibility checks act on a mapped window.
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
}

void HistoryTest::cleanup()
{
    // The form is destroyed first, while the folder it may have written into still exists.
    form.reset();
    state.reset();
}

void HistoryTest::formUnchangedUntilTheMenuIsUsed()
{
    // No QMenu is built under any result label before one is requested, and the labels stay out of
    // keyboard focus.
    for (const char *name : {"Label1", "Label2", "Label3"}) {
        auto *label = form->findChild<QLabel *>(QLatin1String(name));
        QVERIFY(label->findChildren<QMenu *>().isEmpty());
        QCOMPARE(label->focusPolicy(), Qt::NoFocus);
    }
    QVERIFY(!std::filesystem::exists(HistoryFile())); // nothing written before a click
    auto *label = form->findChild<QLabel *>(QStringLiteral("Label3"));
    // Emitting the signal directly does what a right click at (2, 2) on the label would trigger.
    Q_EMIT label->customContextMenuRequested(QPoint(2, 2));
    QMenu *menu = Menu("Label3")->Menu();
    // Polled, because the popup may only become visible once the event loop has run.
    QTRY_VERIFY(menu->isVisible());
    // The order is fixed: action 0 is Copy and action 1 is History…, and later tests pick them by
    // index.
    QCOMPARE(menu->actions()[0]->text(), QStringLiteral("Copy"));
    QCOMPARE(menu->actions()[1]->text(), QStringLiteral("History…"));
    menu->close();
}

// Copy takes the figure once there is one; the designed "Label1" before it is none.
void HistoryTest::copyTakesTheFigure()
{
    auto *label = form->findChild<QLabel *>(QStringLiteral("Label1"));
    // The Copy action is taken before any menu request and is reused after the click, so it must
    // stay the same action throughout.
    QAction *copy = Menu("Label1")->Menu()->actions()[0];
    // A known clipboard text shows whether Copy wrote anything while the label was empty.
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    Q_EMIT label->customContextMenuRequested(QPoint(2, 2));
    QVERIFY(Menu("Label1")->Menu()->isVisible());
    // Label1 has no figure yet, so Copy is disabled in the opened menu.
    QVERIFY(!copy->isEnabled());
    Menu("Label1")->Menu()->close();
    // Both the disabled action and a direct Copy call must leave "kept" on the clipboard.
    copy->trigger();
    Menu("Label1")->Copy();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));

    // Button1 fills Label1 with its figure, which is the processor text, as the unreadable-history
    // test checks.
    QTest::mouseClick(form->findChild<QPushButton *>(QStringLiteral("Button1")), Qt::LeftButton);
    QVERIFY(!label->text().isEmpty());
    // The menu is requested again, now with text in the label, before the enabled state is
    // checked.
    Q_EMIT label->customContextMenuRequested(QPoint(2, 2));
    QVERIFY(copy->isEnabled());
    Menu("Label1")->Menu()->close();
    copy->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), label->text());
}

void HistoryTest::menuFromTheKeyboard()
{
    auto *button = form->findChild<QPushButton *>(QStringLiteral("Button2"));
    button->setFocus();
    // A keyboard-reason event on Button2, as the menu key sends, must open Label2's menu rather
    // than one of the button's own.
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(1, 1),
                            button->mapToGlobal(QPoint(1, 1)));
    QCoreApplication::sendEvent(button, &event);
    QTRY_VERIFY(Menu("Label2")->Menu()->isVisible());
    Menu("Label2")->Menu()->close();
    // A right click on the button itself is left as it was.
    QContextMenuEvent mouse(QContextMenuEvent::Mouse, QPoint(1, 1),
                            button->mapToGlobal(QPoint(1, 1)));
    QCoreApplication::sendEvent(button, &mouse);
    // sendEvent delivers synchronously, so a check without polling is used here.
    QVERIFY(!Menu("Label2")->Menu()->isVisible());
}

void HistoryTest::shiftF10OpensTheMenu_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QString>("label"); // whose menu opens; none: the link's own
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("opens");
    // Only Shift alone with F10 opens the menu; no modifier or an added Ctrl must not, so the rows
    // pin down the exact modifier set.
    QTest::newRow("button") << QStringLiteral("Button2") << QStringLiteral("Label2")
                            << Qt::KeyboardModifiers(Qt::ShiftModifier) << true;
    // An empty label column makes the test expect the TUrlLabel's own PopupMenu instead of a
    // ResultMenu.
    QTest::newRow("contact link") << QStringLiteral("UrlLabel1") << QString()
                                  << Qt::KeyboardModifiers(Qt::ShiftModifier) << true;
    QTest::newRow("F10 alone") << QStringLiteral("Button2") << QStringLiteral("Label2")
                               << Qt::KeyboardModifiers(Qt::NoModifier) << false;
    QTest::newRow("Ctrl+Shift+F10")
        << QStringLiteral("Button2") << QStringLiteral("Label2")
        << Qt::KeyboardModifiers(Qt::ShiftModifier | Qt::ControlModifier) << false;
}

// Shift+F10 opens what the menu key opens, wherever the focus is.
void HistoryTest::shiftF10OpensTheMenu()
{
    QFETCH(QString, focus);
    QFETCH(QString, label);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, opens);
    // The form must be the active window, or setFocus would not make the widget the application's
    // focus widget and the key would go elsewhere.
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    auto *widget = form->findChild<QWidget *>(focus);
    widget->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), widget);
    // The menu is fetched before the key press so that its visibility can be read at once
    // afterwards.
    QMenu *menu = label.isEmpty() ? form->findChild<TUrlLabel *>(focus)->PopupMenu()
                                  : Menu(label.toLatin1().constData())->Menu();
    // The menu pops up while the key is handled.
    QTest::keyClick(widget, Qt::Key_F10, modifiers);
    // Compared without polling, so a menu that only appeared later would fail this check.
    QCOMPARE(menu->isVisible(), opens);
    // Closed in every row, so a visible menu cannot carry into the next row.
    menu->close();
}

void HistoryTest::dialogShowsTheComparisonAndThePlot()
{
    std::vector<StoredRun> runs;
    // Seven whetstone runs one minute apart, each with five samples from 6,000,000 to 6,040,000 in
    // steps of 10,000; the seventh run's samples are scaled by 0.9.
    for (int i = 0; i < 7; ++i) {
        StoredRun run;
        run.timeMs = 1'700'000'000'000 + i * 60'000;
        run.measurement = "whetstone";
        for (int s = 0; s < 5; ++s)
            run.samples.push_back((i == 6 ? 0.9 : 1) * (6e6 + s * 10'000));
        // The value is the middle sample: 6,020,000 for runs 0 to 5 and 0.9 × 6,020,000 =
        // 5,418,000 for run 6, which is the 10 % drop the sentence must report.
        run.value = run.samples[2];
        if (i == 2)
            run.notes = {"it had the processor for only 51 % of its run time"};
        runs.push_back(run);
    }
    // A copy of the first run filed under "speed" checks that the dialog keeps only its own
    // measurement's runs: the plot must get 7, not 8.
    runs.push_back(runs[0]);
    runs.back().measurement = "speed";
    // Written straight to the file the form uses, before History… is triggered.
    HistoryStore(HistoryFile()).Save(runs);

    ResultMenu *menu = Menu("Label3");
    // Action 1 is History…, as formUnchangedUntilTheMenuIsUsed checks.
    menu->Menu()->actions()[1]->trigger();
    HistoryDialog *dialog = menu->Dialog();
    QVERIFY(dialog);
    QTRY_VERIFY(dialog->isVisible());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("History of Whetstones Index"));
    QVERIFY2(dialog->Sentence().startsWith(
                 QStringLiteral("slower by 10.0 % (Student's t over the runs: ")),
             qPrintable(dialog->Sentence()));
    QCOMPARE(dialog->Plot()->Runs().size(), std::size_t(7));
    QCOMPARE(dialog->focusWidget(), dialog->Plot()); // the keyboard starts on the plot
    QCOMPARE(dialog->Plot()->accessibleName(),
             QStringLiteral("Runs of Whetstones Index over time"));
    // The dates as the user writes them, in the time zone of the latest run.
    DateStyle dates = TApplication::Instance()->GetDateStyle();
    // offsetFromUtc is in seconds, and DateStyle holds minutes; for example, 3600 s becomes 60.
    dates.utcOffsetMinutes = QDateTime::fromMSecsSinceEpoch(runs[6].timeMs).offsetFromUtc() / 60;
    // The expected text is the run's date and time joined by one space, in the style fetched
    // above.
    const auto when = [&](const StoredRun &run) {
        return QString::fromStdString(DateText(run.timeMs, dates) + " " +
                                      TimeText(run.timeMs, dates, false));
    };
    QVERIFY2(dialog->Plot()->accessibleDescription().startsWith(
                 QStringLiteral("7 runs from %1 to %2,").arg(when(runs[0]), when(runs[6]))),
             qPrintable(dialog->Plot()->accessibleDescription()));
    // Run 2 carries a note, so exactly one of the seven runs counts as doubtful.
    QVERIFY(dialog->Plot()->accessibleDescription().contains(QStringLiteral("1 of them doubtful")));
    // A screen reader reads the sentence by its name and text.
    auto *sentence = dialog->findChild<QLabel *>(QStringLiteral("Sentence"));
    // Queries the label through Qt's accessibility layer, as a screen reader would, and expects
    // the name "Comparison".
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(sentence);
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Comparison"));
    // Drawn: the background, the frame and text, the band, the points filled and hollow.
    const QImage image = dialog->Plot()->grab().toImage();
    // Every distinct pixel colour of the grabbed plot goes into the set.
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y));
    // This exact colour must appear somewhere in the image as the doubtful run's hollow point.
    QVERIFY2(colours.contains(qRgb(0xc0, 0x39, 0x2b)), "no hollow point for the doubtful run");
    // Only a lower bound on the number of colours is checked, not an exact count.
    QVERIFY(colours.size() > 4);
    dialog->close();
}

void HistoryTest::dialogClosesWithEscape()
{
    ResultMenu *menu = Menu("Label2");
    // Opens the dialog without showing the menu; no history file was written in this test.
    menu->ShowHistory();
    // A QPointer becomes null when the dialog is deleted, which the final check relies on.
    QPointer<HistoryDialog> dialog = menu->Dialog();
    QTRY_VERIFY(dialog && dialog->isVisible());
    QCOMPARE(dialog->Sentence(), QStringLiteral("not comparable: no run is stored"));
    QCOMPARE(dialog->Plot()->accessibleDescription(), QStringLiteral("No runs are kept."));
    // Tab walks the plot, the sentence and Close, and wraps.
    QCOMPARE(dialog->focusWidget(), dialog->Plot());
    // The expected focus after each Tab, ending on the plot where the walk began.
    const QList<QWidget *> order{
        dialog->findChild<QLabel *>(QStringLiteral("Sentence")),
        dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Close), dialog->Plot()};
    for (QWidget *next : order) {
        QTest::keyClick(dialog->focusWidget(), Qt::Key_Tab);
        QCOMPARE(dialog->focusWidget(), next);
    }
    QTest::keyClick(dialog->focusWidget(), Qt::Key_Escape);
    // Hiding is not enough: the pointer only turns null once the dialog object is destroyed.
    QTRY_VERIFY(!dialog);
}

void HistoryTest::clickSavesItsResult()
{
    // Two clicks must store two runs, the second under the measurement key "cpu".
    QTest::mouseClick(form->findChild<QPushButton *>(QStringLiteral("Button1")), Qt::LeftButton);
    QTest::mouseClick(form->findChild<QPushButton *>(QStringLiteral("Button1")), Qt::LeftButton);
    // A separate HistoryStore reads back what the form wrote.
    const auto runs = HistoryStore(HistoryFile()).Runs();
    QCOMPARE(runs.size(), std::size_t(2));
    QCOMPARE(QString::fromStdString(runs[1].measurement), QStringLiteral("cpu"));
    // Saving must not raise any message box under the form.
    QVERIFY(form->findChildren<QMessageBox *>().isEmpty());
}

void HistoryTest::unreadableHistoryIsLeftAloneAndTheFigureShown()
{
    std::filesystem::create_directories(HistoryFile().parent_path());
    // A plain text file sits where the history is expected, so the store cannot read it.
    std::ofstream(HistoryFile()) << "my own notes\n";
    auto *label = form->findChild<QLabel *>(QStringLiteral("Label1"));
    QTest::mouseClick(form->findChild<QPushButton *>(QStringLiteral("Button1")), Qt::LeftButton);
    QVERIFY(!label->text().isEmpty());
    // The figure is still shown, and it equals the processor text from CPU32.
    QCOMPARE(label->text(), QString::fromStdString(form->CPU32().GetCPU()));
    // The failure is reported in the label's tooltip, together with the full path of the file.
    QVERIFY2(label->toolTip().contains(QStringLiteral("History not saved: ") +
                                       QString::fromStdString(HistoryFile().string()) +
                                       QStringLiteral(" is not a history cpugauge can read")),
             qPrintable(label->toolTip()));
    QCOMPARE(form->findChildren<QMessageBox *>().size(), 1); // told once, not on every click
    // Captioned as every other box the window shows.
    QCOMPARE(form->findChild<QMessageBox *>()->windowTitle(), TApplication::Instance()->Title());
    QTest::mouseClick(form->findChild<QPushButton *>(QStringLiteral("Button1")), Qt::LeftButton);
    // A second click must add no further box.
    QCOMPARE(form->findChildren<QMessageBox *>().size(), 1);
    std::ifstream in(HistoryFile(), std::ios::binary);
    // Read back byte for byte: the planted text must be neither changed nor replaced.
    QCOMPARE(std::string(std::istreambuf_iterator<char>(in), {}), std::string("my own notes\n"));
}

// A Whetstone whose answer differs from the one kept for the same software on this processor: no
// figure, an error box naming the processor and what disagreed, the run kept as wrong.
void HistoryTest::answerTheHistoryDisagreesWithIsAnErrorBox()
{
    auto *button = form->findChild<QPushButton *>(QStringLiteral("Button3"));
    auto *label = form->findChild<QLabel *>(QStringLiteral("Label3"));
    // The first click stores a run with answer "same", which gives an earlier run to disagree
    // with.
    QTest::mouseClick(button, Qt::LeftButton);
    StoredRun planted = HistoryStore(HistoryFile()).Runs().at(0);
    QCOMPARE(QString::fromStdString(planted.answer), QStringLiteral("same"));
    // Switches the digest's last character between '0' and '1', for example "…0" to "…1", so the
    // stored digest no longer matches; the digest must not be empty.
    planted.digest.back() = planted.digest.back() == '0' ? '1' : '0';
    // The file is removed and rewritten with only the altered run, so exactly one earlier run is
    // kept.
    std::filesystem::remove(HistoryFile());
    HistoryStore(HistoryFile()).Save({planted});
    // A marker text that reveals whether the failed run replaced the label's figure.
    label->setText(QStringLiteral("previous"));

    // Created before the click so that it sees the box this click raises.
    MessageBoxCatcher catcher;
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(catcher.Count(), 1);
    QCOMPARE(catcher.Icon(), QMessageBox::Critical);
    QVERIFY2(
        catcher.Text().startsWith(QStringLiteral("Wrong answer from the Whetstone on processor")),
        qPrintable(catcher.Text()));
    QVERIFY2(
        catcher.Text().contains(QStringLiteral(", the earlier run of the same software on this "
                                               "processor computed ") +
                                QString::fromStdString(planted.digest)),
        qPrintable(catcher.Text()));
    QVERIFY2(catcher.DetailedText().startsWith(QStringLiteral("Computed by cpugauge ")),
             qPrintable(catcher.DetailedText()));
    QCOMPARE(label->text(), QStringLiteral("previous"));
    const auto runs = HistoryStore(HistoryFile()).Runs();
    // Two runs: the planted one, and the new run stored with answer "wrong".
    QCOMPARE(runs.size(), std::size_t(2));
    QCOMPARE(QString::fromStdString(runs[1].answer), QStringLiteral("wrong"));
}

void HistoryTest::plotDrawsTheModel_data()
{
    QTest::addColumn<int>("measurement");
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<QList<int>>("steps");
    QTest::addColumn<QString>("yTitle");
    QTest::addColumn<QStringList>("yLabels");
    QTest::addColumn<QString>("xTitle");
    QTest::addColumn<QStringList>("legend");
    QTest::addColumn<QString>("note");
    const QStringList runs{QStringLiteral("Clean runs"), QStringLiteral("Runs with notes")};
    const QStringList band{QStringLiteral("Middle half of clean runs"),
                           QStringLiteral("Median of clean runs")};
    // Values around 6,000,000, with one low and one high outlier; the ticks expect '.' between
    // groups of three digits, from the FormatSettings this test passes.
    QTest::newRow("Whetstone, German separators")
        << static_cast<int>(Measurement::Whetstone)
        << QList<double>{6.1e6, 6.0e6, 4.2e6, 6.2e6, 6.1e6, 7.1e6, 6.15e6} << QList<int>{}
        << QStringLiteral("Whetstone (KWIPS)")
        << QStringList{QStringLiteral("0"), QStringLiteral("2.000.000"),
                       QStringLiteral("4.000.000"), QStringLiteral("6.000.000"),
                       QStringLiteral("8.000.000")}
        << QStringLiteral("Date")
        << runs + QStringList{QStringLiteral("Wrong answers (no figure)")} + band << QString();
    // The level jumps from about 4,800 to about 5,600 at index 4, which is passed as a step and
    // adds "Steps found" after the band; there is no wrong-answer entry because this is not
    // Whetstone.
    QTest::newRow("speed index with a step")
        << static_cast<int>(Measurement::Speed)
        << QList<double>{4754, 4810, 4790, 4800, 5637, 5610, 5650} << QList<int>{4}
        << QStringLiteral("Speed index")
        << QStringList{QStringLiteral("0"), QStringLiteral("20"), QStringLiteral("40"),
                       QStringLiteral("60")}
        << QStringLiteral("Date") << runs + band + QStringList{QStringLiteral("Steps found")}
        << QString();
    // A level is named as CPU Type names it on the processor the tests were built for.
#if defined(__aarch64__)
    const QList<double> generations{8, 8, 8, 9};
    const QStringList generationLabels{QStringLiteral("ARMv8"), QStringLiteral("ARMv9")};
#else
    // Four runs at two generation levels; the y ticks are the level names, and a note states that
    // the levels are not amounts.
    const QList<double> generations{6, 6, 6, 15};
    const QStringList generationLabels{QStringLiteral("P 6"), QStringLiteral("P15")};
#endif
    QTest::newRow("processor generations")
        << static_cast<int>(Measurement::Cpu) << generations << QList<int>{}
        << QStringLiteral("CPU type") << generationLabels << QStringLiteral("Date") << runs
        << QStringLiteral("Each level a processor generation, not an amount");
    // With no values there are no y ticks and no legend, and the x title reads "Time" instead of
    // "Date".
    QTest::newRow("no runs") << static_cast<int>(Measurement::Whetstone) << QList<double>{}
                             << QList<int>{} << QStringLiteral("Whetstone (KWIPS)") << QStringList{}
                             << QStringLiteral("Time") << QStringList{} << QString();
}

// What the plot draws is the model's, in the user's separators: its titles, ticks and legend.
void HistoryTest::plotDrawsTheModel()
{
    QFETCH(int, measurement);
    QFETCH(QList<double>, values);
    QFETCH(QList<int>, steps);
    QFETCH(QString, yTitle);
    QFETCH(QStringList, yLabels);
    QFETCH(QString, xTitle);
    QFETCH(QStringList, legend);
    QFETCH(QString, note);
    // A bare plot widget of fixed size, without the dialog around it.
    HistoryPlot plot;
    plot.resize(600, 480);
    plot.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plot));
    const auto which = static_cast<Measurement>(measurement);
    // The QLists are copied into std::vector; the dates use dd.MM.yyyy, a 24-hour clock and 60
    // minutes east of UTC.
    plot.SetRuns(dailyRuns(which, {values.begin(), values.end()}), which,
                 FormatSettings{",", ".", "\3"}, DateStyle{"dd.MM.yyyy", false, 60},
                 {steps.begin(), steps.end()});
    // The layout is read once, and every check below takes its texts by role from it.
    const PlotLayout layout = plot.Layout();
    QCOMPARE(TextsOf(layout, Role::YTitle), QStringList{yTitle});
    QCOMPARE(TextsOf(layout, Role::YTick), yLabels);
    QCOMPARE(TextsOf(layout, Role::XTitle), QStringList{xTitle});
    QCOMPARE(TextsOf(layout, Role::Legend), legend);
    // One swatch is expected for each legend text.
    QCOMPARE(static_cast<qsizetype>(layout.Swatches().size()), legend.size());
    QCOMPARE(TextsOf(layout, Role::Note), note.isEmpty() ? QStringList{} : QStringList{note});
    // The empty-plot message appears only when there are no runs.
    QCOMPARE(TextsOf(layout, Role::Empty),
             values.isEmpty() ? QStringList{QStringLiteral("No runs are kept.")} : QStringList{});
    const QRegularExpression germanDate(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4}$"));
    const QStringList dates = TextsOf(layout, Role::XTick);
    // Date ticks are present exactly when runs are.
    QCOMPARE(dates.isEmpty(), values.isEmpty());
    for (const QString &date : dates)
        QVERIFY2(germanDate.match(date).hasMatch(), qPrintable(date));
    VerifyNothingMeets(plot, layout);
}

void HistoryTest::plotWritesDatesInTheUsersStyle_data()
{
    QTest::addColumn<QString>("shortDate");
    QTest::addColumn<bool>("twelveHour");
    QTest::addColumn<int>("utcOffsetMinutes");
    QTest::addColumn<QString>("span");
    QTest::addColumn<QString>("tick");
    // The first run is at 10:00 UTC, so +60 minutes shows 11:00 and -300 shows 5:00 AM; the span
    // ends at the seventh run, six days after the first.
    QTest::newRow("German, an hour east")
        << QStringLiteral("dd.MM.yyyy") << false << 60
        << QStringLiteral("from 14.11.2023 11:00 to 20.11.2023 11:00")
        << QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4}$");
    QTest::newRow("American, five hours west")
        << QStringLiteral("M/d/yy") << true << -300
        << QStringLiteral("from 11/14/23 5:00 AM to 11/20/23 5:00 AM")
        << QStringLiteral("^\\d\\d?/\\d\\d?/\\d\\d$");
    // A short date that uses a month name is written as year-month-day in numbers, in both the
    // description and the ticks.
    QTest::newRow("a month by name, written in numbers")
        << QStringLiteral("d MMM yyyy") << false << 0
        << QStringLiteral("from 2023-11-14 10:00 to 2023-11-20 10:00")
        << QStringLiteral("^\\d{4}-\\d\\d-\\d\\d$");
}

// The description and the axis write dates alike, as the user does.
void HistoryTest::plotWritesDatesInTheUsersStyle()
{
    QFETCH(QString, shortDate);
    QFETCH(bool, twelveHour);
    QFETCH(int, utcOffsetMinutes);
    QFETCH(QString, span);
    QFETCH(QString, tick);
    HistoryPlot plot;
    plot.resize(600, 480);
    // FormatSettings keep their defaults and only the date style varies; the plot is never shown,
    // so its description and layout are read without showing it.
    plot.SetRuns(dailyRuns(Measurement::Whetstone, {6e6, 6e6, 6e6, 6e6, 6e6, 6e6, 6e6}),
                 Measurement::Whetstone, FormatSettings{},
                 DateStyle{shortDate.toStdString(), twelveHour, utcOffsetMinutes});
    const QString description = plot.accessibleDescription();
    // The description starts with the run count, here 7.
    QVERIFY2(description.startsWith(QStringLiteral("7 runs ") + span), qPrintable(description));
    const QStringList ticks = TextsOf(plot.Layout(), Role::XTick);
    // At least one tick is required, so the loop below cannot pass on an empty list.
    QVERIFY(!ticks.isEmpty());
    for (const QString &label : ticks)
        QVERIFY2(QRegularExpression(tick).match(label).hasMatch(), qPrintable(label));
}

// From the least size the dialog allows to a large one, at the screen's density (CTest runs this
// at 1x, 1.5x and 2x): the margins hold their labels, and the frame is drawn whole on whole
// pixels of the screen.
void HistoryTest::plotLaysOutAtEverySizeAndDensity()
{
    HistoryPlot plot;
    // Six runs with a step at index 3, '.' as the group separator, a twelve-hour clock, and 330
    // minutes (5.5 hours) east of UTC.
    plot.SetRuns(dailyRuns(Measurement::Whetstone, {6.1e6, 6.0e6, 4.2e6, 6.2e6, 6.1e6, 7.1e6}),
                 Measurement::Whetstone, FormatSettings{".", ",", "\3\2"},
                 DateStyle{"dd/MM/yy", true, 330}, {3});
    plot.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plot));
    VerifyLaidOutAtEverySize(plot, 1);
}

CPUGAUGE_UI_TEST_MAIN(HistoryTest)
#include "HistoryTest.moc"
