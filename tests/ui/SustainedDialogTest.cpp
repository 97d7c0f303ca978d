#include "SustainedDialog.h"
#include "ChildProcesses.h"
#include "EveryCoreAction.h"
#include "PlotChecks.h"
#include "ResultMenu.h"
#include "SustainedAction.h"
#include "SustainedPlot.h"
#include "TestMain.h"
#include "Unit1.h"
#include "base/Format.h"
#include "cores/CoreWorker.h"
#include "measure/Measurement.h"
#include "sustained/SustainedSummary.h"

#include <QAccessible>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace cpugauge;

namespace {

constexpr int kRunTimeoutMs = 120000;
using Role = PlotLayout::Role;

// Slices of a second from the start, a second each.
std::vector<SustainedSlice> slices(const std::vector<double> &kwips,
                                   const std::vector<std::vector<SustainedReason>> &reasons = {})
{
    std::vector<SustainedSlice> made;
    for (std::size_t i = 0; i < kwips.size(); ++i) {
        SustainedSlice slice;
        slice.startSeconds = static_cast<double>(i);
        slice.seconds = 1;
        slice.kwips = kwips[i];
        slice.runs = 80;
        if (i < reasons.size())
            slice.reasons = reasons[i];
        made.push_back(slice);
    }
    return made;
}

SustainedResult resultOf(std::vector<SustainedSlice> made, bool cancelled = false)
{
    SustainedResult result;
    result.slices = std::move(made);
    result.summary = SustainedSummary::Of(result.slices);
    for (const SustainedSlice &slice : result.slices)
        for (const SustainedReason reason : slice.reasons)
            ++result.summary.reasonSlices[reason];
    result.seconds = result.slices.empty()
                         ? 0
                         : result.slices.back().startSeconds + result.slices.back().seconds;
    result.cancelled = cancelled;
    return result;
}

// The pixels of the plot's area in the colour of its line of slices, or blended from it.
int linePixels(SustainedPlot &plot)
{
    const QImage image = plot.grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    const QRectF area = plot.Layout().Area();
    const QRect inside((area.topLeft() * ratio).toPoint() + QPoint(2, 2),
                       (area.bottomRight() * ratio).toPoint() - QPoint(2, 2));
    const QColor line = plot.palette().color(QPalette::Highlight);
    int count = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            count += pixel.hsvSaturation() > 40 && qAbs(pixel.hsvHue() - line.hsvHue()) < 15;
        }
    return count;
}

QString labelText(const QDialog &dialog, const char *name)
{
    return dialog.findChild<QLabel *>(QLatin1String(name))->text();
}

int threads()
{
    return static_cast<int>(QDir(QStringLiteral("/proc/self/task"))
                                .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                                .size());
}

const SustainedSlice &lastShown(const SustainedDialog &dialog)
{
    return dialog.findChild<SustainedPlot *>()->Slices().back();
}

} // namespace

// The sustained run's dialog, its worker this very program (see main below).
class SustainedDialogTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theWhetstoneMenuOpensItFromTheKeyboard();
    void plotGrowsAsSlicesArrive();
    void plotLaysOutAtEverySizeAndDensity();
    void resultShowsWhatWasMeasured_data();
    void resultShowsWhatWasMeasured();
    void cancelStopsTheRunAndKeepsWhatItMeasured_data();
    void cancelStopsTheRunAndKeepsWhatItMeasured();
    void closingLeavesNoThreadOrWorker();
};

// "Sustained…" follows "Every core…" on the Whetstone result's menu, which Shift+F10 opens on its
// button; Up and Enter there open the dialog, which runs at once.
void SustainedDialogTest::theWhetstoneMenuOpensItFromTheKeyboard()
{
    const auto form = TApplication::Instance()->CreateForm<TPlusStyleForm>();
    form->show();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    auto *label = form->findChild<QLabel *>(QStringLiteral("Label3"));
    QMenu *menu = label->findChild<ResultMenu *>()->Menu();
    const QList<QAction *> entries = menu->actions();
    QCOMPARE(entries.size(), 5);
    QVERIFY(qobject_cast<EveryCoreAction *>(entries[3]));
    auto *action = qobject_cast<SustainedAction *>(entries[4]);
    QVERIFY(action);
    QCOMPARE(action->text(), QStringLiteral("Sustained…"));
    QVERIFY(form->findChildren<SustainedDialog *>().isEmpty());

    auto *button = form->findChild<QPushButton *>(QStringLiteral("Button3"));
    button->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), button);
    QTest::keyClick(button, Qt::Key_F10, Qt::ShiftModifier);
    QVERIFY(menu->isVisible());
    QTest::keyClick(menu, Qt::Key_Up);
    QCOMPARE(menu->activeAction(), action);
    QTest::keyClick(menu, Qt::Key_Return);
    QTRY_VERIFY(action->Dialog());
    const QPointer<SustainedDialog> dialog = action->Dialog();
    QVERIFY(dialog->isVisible());
    QVERIFY(dialog->Running());
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->findChild<SustainedPlot *>()->Slices().empty(),
                             kRunTimeoutMs);
    QTest::keyClick(dialog, Qt::Key_Escape);
    QTRY_VERIFY(!dialog->Running());
    QTest::keyClick(dialog, Qt::Key_Escape);
    QTRY_VERIFY(dialog.isNull());
}

// Fed straight to the plot, each slice adds to it and its line grows; the time axis spans the
// minute from the first slice on, the KWIPS axis is titled with its unit, and the peak, what was
// sustained and the first fall are drawn and named as they become known.
void SustainedDialogTest::plotGrowsAsSlicesArrive()
{
    SustainedPlot plot;
    plot.resize(600, 400);
    plot.SetSlices({}, 60, FormatSettings{".", ","});
    plot.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plot));
    QCOMPARE(TextsOf(plot.Layout(), Role::Empty), QStringList{QStringLiteral("No slice yet.")});
    QCOMPARE(linePixels(plot), 0);

    std::vector<double> kwips(40, 6.1e6);
    for (std::size_t i = 20; i < kwips.size(); ++i)
        kwips[i] = 4.2e6;
    // Each slice a mark of the model; the line longer after ten of them than after one, and
    // after forty than after ten.
    QList<int> drawn;
    for (const SustainedSlice &slice : slices(kwips)) {
        plot.AddSlice(slice);
        QCOMPARE(plot.Model().marks.size(), plot.Slices().size());
        if (plot.Slices().size() == 1 || plot.Slices().size() == 10 || plot.Slices().size() == 40)
            drawn.append(linePixels(plot));
    }
    QVERIFY2(0 < drawn[0] && drawn[0] < drawn[1] && drawn[1] < drawn[2],
             qPrintable(QStringLiteral("%1, %2 and %3 pixels of the line")
                            .arg(drawn[0])
                            .arg(drawn[1])
                            .arg(drawn[2])));
    QCOMPARE(plot.Model().marks.size(), std::size_t(40));
    const PlotLayout layout = plot.Layout();
    QCOMPARE(TextsOf(layout, Role::XTitle),
             QStringList{QStringLiteral("Time since the start (s)")});
    QCOMPARE(TextsOf(layout, Role::XTick),
             (QStringList{QStringLiteral("0"), QStringLiteral("20"), QStringLiteral("40"),
                          QStringLiteral("60")}));
    QCOMPARE(TextsOf(layout, Role::YTitle), QStringList{QStringLiteral("Whetstone (KWIPS)")});
    QVERIFY(TextsOf(layout, Role::YTick).contains(QStringLiteral("6,000,000")));
    QCOMPARE(TextsOf(layout, Role::Legend),
             (QStringList{QStringLiteral("Slices"), QStringLiteral("Peak (the first 5 s)"),
                          QStringLiteral("Sustained (the last half's median)"),
                          QStringLiteral("First fell 10 % below the peak")}));
    QVERIFY2(plot.accessibleDescription().startsWith(
                 QStringLiteral("40 slices over 40.0 s; the latest 4,200,000.00 KWIPS. Peak "
                                "6,100,000.00 KWIPS. Sustained 4,200,000.00 KWIPS. First fell 10 "
                                "% below the peak at 20.0 s.")),
             qPrintable(plot.accessibleDescription()));
    VerifyNothingMeets(plot, layout);
}

// From the least size to a large one, at the screen's density (CTest runs this at 1x, 1.5x and
// 2x): every label clear of the frame and of each other, the frame whole on whole pixels.
void SustainedDialogTest::plotLaysOutAtEverySizeAndDensity()
{
    std::vector<double> kwips;
    for (int i = 0; i < 600; ++i)
        kwips.push_back(i < 200 ? 7.3e6 : 5.1e6 + (i % 7) * 1e5);
    SustainedPlot plot;
    plot.SetSlices(slices(kwips), 600, FormatSettings{".", ",", "\3\2"});
    plot.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plot));
    VerifyLaidOutAtEverySize(plot, 2);
}

void SustainedDialogTest::resultShowsWhatWasMeasured_data()
{
    QTest::addColumn<bool>("cancelled");
    QTest::addColumn<bool>("falls");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("figures");
    QTest::addColumn<QString>("reasons");
    QTest::newRow("fell under a quota")
        << false << true << QStringLiteral("Ran 10.0 s of 60, 10 slices.")
        << QStringLiteral("Peak 7,200,000.00 KWIPS, sustained 3,600,000.00 KWIPS, ratio 0.50. "
                          "First fell 10\u00a0% below its peak at 4.0\u00a0s.")
        << QStringLiteral("Reasons: the cgroup's CPU quota stopped the run (in 6 of 10 slices); "
                          "other programs ran beside it (in 1 of 10 slices).");
    QTest::newRow("cancelled before it fell")
        << true << false << QStringLiteral("Cancelled after 10.0 s of 60, 10 slices.")
        << QStringLiteral("Peak 7,200,000.00 KWIPS, sustained 7,200,000.00 KWIPS, ratio 1.00. "
                          "Never fell 10\u00a0% below its peak.")
        << QStringLiteral("Reasons: none found.");
}

// At its end the dialog says how far the run went, its figures in the user's separators and
// the reasons in words, with how many slices named each; the plot holds its slices.
void SustainedDialogTest::resultShowsWhatWasMeasured()
{
    QFETCH(bool, cancelled);
    QFETCH(bool, falls);
    QFETCH(QString, status);
    QFETCH(QString, figures);
    QFETCH(QString, reasons);
    using R = SustainedReason;
    std::vector<double> kwips(10, 7.2e6);
    std::vector<std::vector<R>> named(10);
    if (falls) {
        for (std::size_t i = 4; i < 10; ++i) {
            kwips[i] = 3.6e6;
            named[i] = {R::Quota};
        }
        named[2] = {R::OtherProgram};
    }
    SustainedDialog dialog;
    dialog.ShowResult(resultOf(slices(kwips, named), cancelled), 60);
    QCOMPARE(labelText(dialog, "StatusLabel"), status);
    QCOMPARE(labelText(dialog, "FiguresLabel"), figures);
    QCOMPARE(labelText(dialog, "ReasonsLabel"), reasons);
    QCOMPARE(dialog.findChild<SustainedPlot *>()->Slices().size(), std::size_t(10));
}

void SustainedDialogTest::cancelStopsTheRunAndKeepsWhatItMeasured_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("Cancel") << false;
    QTest::newRow("Escape") << true;
}

// A minute asked for, stopped after its first slices by Cancel or Escape: the run ends at once,
// its worker gone; the dialog stays, showing the slices measured and their figures, and closes
// on the next Escape.
void SustainedDialogTest::cancelStopsTheRunAndKeepsWhatItMeasured()
{
    QFETCH(bool, escape);
    SustainedDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.Start(60);
    auto *cancel = dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel);
    QCOMPARE(QApplication::focusWidget(), cancel);
    auto *plot = dialog.findChild<SustainedPlot *>();
    QTRY_VERIFY_WITH_TIMEOUT(plot->Slices().size() >= 2, kRunTimeoutMs);
    QVERIFY2(labelText(dialog, "StatusLabel").startsWith(QStringLiteral("Running the Whetstone")),
             qPrintable(labelText(dialog, "StatusLabel")));
    QVERIFY(labelText(dialog, "FiguresLabel").startsWith(QStringLiteral("Peak ")));
    if (escape)
        QTest::keyClick(&dialog, Qt::Key_Escape);
    else
        QTest::mouseClick(cancel, Qt::LeftButton);
    QVERIFY(dialog.isVisible());
    QTRY_VERIFY(!dialog.Running());
    QCOMPARE(ChildProcesses(), 0);

    QVERIFY(dialog.Result());
    const SustainedResult &result = *dialog.Result();
    QVERIFY(result.cancelled);
    QVERIFY(result.slices.size() >= 2);
    QVERIFY2(result.seconds < 30, "stopped after the run had gone on");
    QCOMPARE(plot->Slices().size(), result.slices.size());
    QCOMPARE(lastShown(dialog).kwips, result.slices.back().kwips);
    const FormatSettings &settings = TApplication::Instance()->GetFormatSettings();
    QVERIFY2(labelText(dialog, "StatusLabel")
                 .startsWith(QStringLiteral("Cancelled after %1 s of 60")
                                 .arg(QString::fromStdString(
                                     FormatFloat("0.0", result.seconds, settings)))),
             qPrintable(labelText(dialog, "StatusLabel")));
    QVERIFY2(labelText(dialog, "FiguresLabel")
                 .startsWith(QStringLiteral("Peak %1 KWIPS, sustained %2 KWIPS")
                                 .arg(QString::fromStdString(
                                          WhetstoneText(*result.summary.peakKwips, settings)),
                                      QString::fromStdString(WhetstoneText(
                                          *result.summary.sustainedKwips, settings)))),
             qPrintable(labelText(dialog, "FiguresLabel")));
    QVERIFY(!labelText(dialog, "ReasonsLabel").isEmpty());
    auto *close = dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Close);
    QVERIFY(close);
    QCOMPARE(QApplication::focusWidget(), close);
    QCOMPARE(QAccessible::queryAccessibleInterface(plot)->text(QAccessible::Name),
             QStringLiteral("KWIPS of each slice over time"));
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(!dialog.isVisible());
}

// Closing the dialog while it runs stops the run there and then: once closed, no worker is left
// and no thread of it, and the dialog is gone.
void SustainedDialogTest::closingLeavesNoThreadOrWorker()
{
    const int threadsBefore = threads();
    QPointer<SustainedDialog> dialog = new SustainedDialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    dialog->Start(60);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->findChild<SustainedPlot *>()->Slices().empty(),
                             kRunTimeoutMs);
    QVERIFY(ChildProcesses() > 0);
    QVERIFY(dialog->close());
    QCOMPARE(ChildProcesses(), 0);
    QVERIFY(!dialog->Running());
    QVERIFY(dialog->Result() && dialog->Result()->cancelled);
    QTRY_VERIFY(dialog.isNull());
    QTRY_COMPARE(threads(), threadsBefore);
}

// The dialog's worker is this program started again, as the window's is the window.
int main(int argc, char **argv)
{
    if (argc == 3 && argv[1] == CoreWorker::kWorkerOption)
        return CoreWorker::Run(argv[2], stdin, stdout);
    TApplication application(argc, argv);
    application.Initialize();
    SustainedDialogTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "SustainedDialogTest.moc"
