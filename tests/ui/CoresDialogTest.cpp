/*
 * Qt Test cases for the dialog that runs the Whetstone on each allowed processor through worker
 * processes of the window program and charts each processor's medians alone and together. They
 * check a full run's rows, progress, accessible texts, focus and painted bars. They check the
 * chart's layout and pixels from fixed rows, without running, and that cancelling by button or
 * Escape leaves no child process. They check that only the Whetstone label offers the dialog, and
 * that a preloaded library making one processor compute wrong produces an error box naming it.
 */
#include "CoresDialog.h"
#include "ChildProcesses.h"
#include "CoresChart.h"
#include "EveryCoreAction.h"
#include "MessageBoxCatcher.h"
#include "ResultMenu.h"
#include "TestMain.h"
#include "Unit1.h"

#include <QAccessible>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <algorithm>

#include <sched.h>
#include <unistd.h>

using namespace cpugauge;

namespace {

// The window program, which also runs as each worker.
const std::filesystem::path kWorker = CPUGAUGE_PROGRAM;
// The bound for waiting on a whole run, in which each processor's worker must finish.
constexpr int kRunTimeoutMs = 120000;

// Counts only the processors in this process's affinity mask; the dialog's result must have one
// row for each of them.
int allowedProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    sched_getaffinity(0, sizeof set, &set);
    return CPU_COUNT(&set);
}

// A processor's row with its medians, or without figures where none are given.
CoreRow row(int cpu, double alone = 0, double together = 0)
{
    CoreRow made;
    made.cpu = cpu;
    // A zero alone figure stands for no figures at all: the row gets a failure text instead, which
    // the chart writes as "not measured".
    if (alone == 0) {
        made.failure = "its worker ended before its first sample";
        return made;
    }
    // One sample each, so each median equals that sample.
    made.aloneSamples = {alone};
    made.togetherSamples = {together};
    made.alone.median = alone;
    made.together.median = together;
    return made;
}

// Keeps layout order, so the comparisons below check the order of the texts as well as the texts
// themselves.
QStringList textsOf(const CoresChartLayout &layout, CoresChartLayout::Role role)
{
    QStringList texts;
    for (const CoresChartLayout::Text &text : layout.Texts())
        if (text.role == role)
            texts.append(text.text);
    return texts;
}

} // namespace

class CoresDialogTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void runsEveryProcessorAndDrawsIt();
    void chartWritesItsFiguresOnAScale();
    void cancelStopsEveryWorker();
    void escapeWhileRunningCancelsFirst();
    void theWhetstoneLabelAloneOffersIt();
    void aWrongAnswerIsAnErrorBoxNamingTheProcessor();
};

void CoresDialogTest::runsEveryProcessorAndDrawsIt()
{
    CoresDialog dialog(nullptr, kWorker);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.Start(1);
    auto *cancel = dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel);
    QVERIFY(cancel);
    // While the run goes on, Cancel has the focus; once it is over, Close should have it (checked
    // below).
    QCOMPARE(QApplication::focusWidget(), cancel);
    // QTRY polls with events processed, so the workers' output is read meanwhile; it waits for the
    // run to be over and a result to exist, or for kRunTimeoutMs to pass.
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.Running() && dialog.Result(), kRunTimeoutMs);

    QCOMPARE(static_cast<int>(dialog.Result()->rows.size()), allowedProcessors());
    auto *progress = dialog.findChild<QProgressBar *>(QStringLiteral("Progress"));
    QCOMPARE(progress->value(), progress->maximum());
    auto *chart = dialog.findChild<CoresChart *>();
    const QString description = chart->accessibleDescription();
    for (const CoreRow &row : dialog.Result()->rows)
        QVERIFY2(description.contains(QStringLiteral("processor %1: alone ").arg(row.cpu)),
                 qPrintable(description));
    // More than 20 pixels of hinted height for each processor row.
    QVERIFY(chart->sizeHint().height() > allowedProcessors() * 20);
    const auto *status = dialog.findChild<QLabel *>(QStringLiteral("StatusLabel"));
    QVERIFY2(status->text().startsWith(QStringLiteral("Efficiency ")), qPrintable(status->text()));
    // The bars are painted, each colour over more than its legend's square of 10 by 10.
    const QImage image = chart->grab().toImage();
    for (const QColor &colour : {chart->AloneColour(), chart->TogetherColour()}) {
        int painted = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                painted += image.pixel(x, y) == colour.rgb();
        QVERIFY2(painted > 100, qPrintable(colour.name()));
    }

    // Over AT-SPI the parts read by their names; Close has the focus and Escape closes.
    auto *close = dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Close);
    QVERIFY(close);
    QCOMPARE(QApplication::focusWidget(), close);
    QCOMPARE(QAccessible::queryAccessibleInterface(progress)->text(QAccessible::Name),
             QStringLiteral("Progress"));
    QCOMPARE(QAccessible::queryAccessibleInterface(chart)->text(QAccessible::Description),
             description);
    QTest::keyClick(&dialog, Qt::Key_Escape);
    // Escape closes the dialog only because the run is over; see escapeWhileRunningCancelsFirst.
    QVERIFY(!dialog.isVisible());
}

// Without running: the figures beside their bars and the scale under them, the bars filling the
// height they are given, nothing written over the frame or another text, and the frame whole on
// whole pixels (CTest runs this at 1x, 1.5x and 2x).
void CoresDialogTest::chartWritesItsFiguresOnAScale()
{
    CoresResult result;
    // Rows 0 and 1 have figures, and row 2 has none, so the chart must write "not measured" for
    // it.
    result.rows = {row(0, 5443662.58, 2306386.43), row(1, 4306604.62, 3541154.08), row(2)};
    CoresChart chart;
    chart.SetResult(result, FormatSettings());
    // At least 500 by 300 so that the layout has room, and larger if the size hint asks for more.
    chart.resize(chart.sizeHint().expandedTo(QSize(500, 300)));
    chart.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chart));
    const CoresChartLayout layout = chart.Layout();
    using Role = CoresChartLayout::Role;
    QCOMPARE(textsOf(layout, Role::Name),
             (QStringList{QStringLiteral("processor 0"), QStringLiteral("processor 1"),
                          QStringLiteral("processor 2")}));
    // Figures come in row order, alone before together, written with the default FormatSettings'
    // comma grouping and point decimal.
    QCOMPARE(textsOf(layout, Role::Figure),
             (QStringList{QStringLiteral("5,443,662.58"), QStringLiteral("2,306,386.43"),
                          QStringLiteral("4,306,604.62"), QStringLiteral("3,541,154.08"),
                          QStringLiteral("not measured")}));
    const QStringList ticks = textsOf(layout, Role::Tick);
    // With the largest figure at 5,443,662.58, the scale must start at 0 and include a 4,000,000
    // tick.
    QVERIFY2(ticks.size() >= 3 && ticks.front() == QStringLiteral("0") &&
                 ticks.contains(QStringLiteral("4,000,000")),
             qPrintable(ticks.join(QLatin1Char(' '))));
    QCOMPARE(textsOf(layout, Role::Title), QStringList{QStringLiteral("Whetstone (KWIPS)")});

    // Each bar as long as its figure on the scale; the three rows share the frame's height.
    const QRectF area = layout.Area();
    const std::vector<double> figures{5443662.58, 2306386.43, 4306604.62, 3541154.08};
    QCOMPARE(layout.Bars().size(), figures.size());
    for (std::size_t i = 0; i < figures.size(); ++i) {
        const QRectF bar = layout.Bars()[i].rect;
        QCOMPARE(bar.left(), area.left());
        // The scale's end is taken as 6,000,000, so bar i ends figures[i] / 6e6 of the area's
        // width from its left: 5,443,662.58 reaches about 90.7%. Half a pixel is allowed.
        QVERIFY(qAbs(bar.right() - (area.left() + figures[i] / 6e6 * area.width())) < 0.5);
        QVERIFY2(bar.height() >= chart.fontMetrics().height(), "thinner than its figure");
    }
    // The first bar must begin in the top sixth and the last must end below the middle, so the
    // rows spread over the height rather than bunching at one end.
    QVERIFY2(layout.Bars().front().rect.top() - area.top() < area.height() / 6,
             "the bars leave the top of the frame empty");
    QVERIFY2(layout.Bars().back().rect.bottom() - area.top() > area.height() / 2,
             "the bars leave the foot of the frame empty");

    const auto &texts = layout.Texts();
    // Each text must lie inside the widget and outside the plot area, and must not overlap any
    // other text; each pair is compared once.
    for (std::size_t i = 0; i < texts.size(); ++i) {
        QVERIFY2(QRectF(chart.rect()).contains(texts[i].rect), qPrintable(texts[i].text));
        QVERIFY2(!texts[i].rect.intersects(area), qPrintable(texts[i].text));
        for (std::size_t j = i + 1; j < texts.size(); ++j)
            QVERIFY2(!texts[i].rect.intersects(texts[j].rect),
                     qPrintable(texts[i].text + QStringLiteral(" meets ") + texts[j].text));
    }
    // The frame's four sides in its colour, on the screen's own pixels,
    const QImage image = chart.grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    // The area in device pixels. The next comparison fails if the frame's corner falls between
    // device pixels at this scale, as it could at 1.5x.
    const QRect outer((area.topLeft() * ratio).toPoint(), (area.size() * ratio).toSize());
    QCOMPARE(QPointF(outer.topLeft()), area.topLeft() * ratio);
    // The frame is drawn in the palette's Mid colour.
    const QRgb frame = chart.palette().color(QPalette::Mid).rgb();
    int missing = 0;
    // Top and bottom rows, then left and right columns, counting every pixel that is not the
    // frame's colour.
    for (int x = outer.left(); x <= outer.right(); ++x)
        missing +=
            (image.pixel(x, outer.top()) != frame) + (image.pixel(x, outer.bottom()) != frame);
    for (int y = outer.top(); y <= outer.bottom(); ++y)
        missing +=
            (image.pixel(outer.left(), y) != frame) + (image.pixel(outer.right(), y) != frame);
    QCOMPARE(missing, 0);
    // and none of it outside, but for the scale's ticks beneath.
    int outside = 0;
    // One pixel beyond the frame: the row above it, taken one column wider on each side, and the
    // columns just left and right of it.
    for (int x = outer.left() - 1; x <= outer.right() + 1; ++x)
        outside += image.pixel(x, outer.top() - 1) == frame;
    for (int y = outer.top(); y <= outer.bottom(); ++y)
        outside += (image.pixel(outer.left() - 1, y) == frame) +
                   (image.pixel(outer.right() + 1, y) == frame);
    QCOMPARE(outside, 0);
}

void CoresDialogTest::cancelStopsEveryWorker()
{
    CoresDialog dialog(nullptr, kWorker);
    dialog.show();
    // A long run, so that there is time to press Cancel once the progress shows the run has
    // started.
    dialog.Start(1000);
    auto *progress = dialog.findChild<QProgressBar *>(QStringLiteral("Progress"));
    QTRY_VERIFY_WITH_TIMEOUT(progress->value() > 0, kRunTimeoutMs);
    QTest::mouseClick(dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel),
                      Qt::LeftButton);
    QTRY_VERIFY(!dialog.Running());
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("StatusLabel"))->text(),
             QStringLiteral("Cancelled."));
    QVERIFY(!dialog.Result());
    // No child processes left means every worker was stopped and waited for.
    QCOMPARE(ChildProcesses(), 0);
}

void CoresDialogTest::escapeWhileRunningCancelsFirst()
{
    CoresDialog dialog(nullptr, kWorker);
    dialog.show();
    dialog.Start(1000);
    // The first Escape cancels the run instead of closing the dialog; only once the run has
    // stopped does a second Escape close it.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(dialog.isVisible());
    QTRY_VERIFY(!dialog.Running());
    QCOMPARE(ChildProcesses(), 0);
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(!dialog.isVisible());
}

void CoresDialogTest::theWhetstoneLabelAloneOffersIt()
{
    const auto form = TApplication::Instance()->CreateForm<TPlusStyleForm>();
    // Every QLabel on the main form: Label3 must carry two actions, Label1 one, and every other
    // label none.
    for (auto *label : form->findChildren<QLabel *>()) {
        const bool whetstone = label->objectName() == QStringLiteral("Label3");
        // The CPU Type's offers the processor's details (DetailsTest), the Whetstone's the
        // sustained run after every core (SustainedDialogTest).
        const bool processor = label->objectName() == QStringLiteral("Label1");
        QCOMPARE(label->actions().size(), whetstone ? 2 : processor ? 1 : 0);
        if (!whetstone)
            continue;
        // The first of Label3's actions must be the one that offers every core.
        auto *action = qobject_cast<EveryCoreAction *>(label->actions().front());
        QVERIFY(action);
        QCOMPARE(action->text(), QStringLiteral("Every core…"));
        // It comes after the result's own entries, in the menu the label opens.
        const QList<QAction *> entries = label->findChild<ResultMenu *>()->Menu()->actions();
        // Five entries: Copy first, a separator third, and this action fourth.
        QCOMPARE(entries.size(), 5);
        QCOMPARE(entries[0]->text(), QStringLiteral("Copy"));
        QVERIFY(entries[2]->isSeparator());
        QCOMPARE(entries[3], action);
        // Nothing opens before the menu is used.
        QVERIFY(form->findChildren<CoresDialog *>().isEmpty());
    }
}

// A processor that computes one bit wrong (tests/fixtures/FlipMathsFixture.cpp, preloaded into
// the workers through the environment they inherit): the chart says so and an error box names it.
void CoresDialogTest::aWrongAnswerIsAnErrorBoxNamingTheProcessor()
{
#ifndef FLIP_MATHS
    QSKIP("no library to preload in this build");
#else
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    sched_getaffinity(0, sizeof allowed, &allowed);
    // Processor 1 must be allowed so that it can be targeted, and at least one more so that there
    // is another processor to compare it with.
    if (CPU_COUNT(&allowed) < 2 || !CPU_ISSET(1, &allowed))
        QSKIP("needs processor 1 and one more to compare it with");
    // The last exp of the first reading, on processor 1 only (a run makes 74,400).
    qputenv("LD_PRELOAD", FLIP_MATHS);
    qputenv("FLIP_EXP_CALL", "74399");
    qputenv("FLIP_ON_CPU", "1");
    CoresDialog dialog(nullptr, kWorker);
    dialog.show();
    MessageBoxCatcher catcher;
    dialog.Start(3);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.Running(), kRunTimeoutMs);
    for (const char *name : {"LD_PRELOAD", "FLIP_EXP_CALL", "FLIP_ON_CPU"})
        qunsetenv(name);

    // QTRY_COMPARE waits for the box, which must be exactly one.
    QTRY_COMPARE(catcher.Count(), 1);
    QCOMPARE(catcher.Icon(), QMessageBox::Critical);
    QVERIFY2(catcher.Text().startsWith(QStringLiteral("Wrong answer from the Whetstone on "
                                                      "processor 1: reading 1 alone computed ")),
             qPrintable(catcher.Text()));
    QVERIFY2(catcher.DetailedText().contains(QStringLiteral("Computed by cpugauge ")),
             qPrintable(catcher.DetailedText()));
    const QString description = dialog.findChild<CoresChart *>()->accessibleDescription();
    QVERIFY2(description.contains(QStringLiteral("processor 1: wrong answer")),
             qPrintable(description));
    // Processor 0 still gets its figures: one wrong processor does not spoil the rows of the
    // others.
    QVERIFY2(description.contains(QStringLiteral("processor 0: alone ")), qPrintable(description));
#endif
}

CPUGAUGE_UI_TEST_MAIN(CoresDialogTest)
#include "CoresDialogTest.moc"
