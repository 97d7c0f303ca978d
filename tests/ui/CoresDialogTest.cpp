#include "CoresDialog.h"
#include "CoresChart.h"
#include "EveryCoreAction.h"
#include "MessageBoxCatcher.h"
#include "ResultMenu.h"
#include "TestMain.h"
#include "Unit1.h"

#include <QAccessible>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <sched.h>
#include <unistd.h>

using namespace cpugauge;

namespace {

// The window program, which also runs as each worker.
const std::filesystem::path kWorker = CPUGAUGE_PROGRAM;
constexpr int kRunTimeoutMs = 120000;

int allowedProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    sched_getaffinity(0, sizeof set, &set);
    return CPU_COUNT(&set);
}

// The processes this one started and has not yet waited for, over all its threads.
int childProcesses()
{
    int count = 0;
    for (const QString &task :
         QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile file(QStringLiteral("/proc/self/task/%1/children").arg(task));
        if (file.open(QIODevice::ReadOnly))
            count += static_cast<int>(file.readAll().split(' ').count() - 1);
    }
    return count;
}

} // namespace

class CoresDialogTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void runsEveryProcessorAndDrawsIt();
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
    QCOMPARE(QApplication::focusWidget(), cancel);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.Running() && dialog.Result(), kRunTimeoutMs);

    QCOMPARE(static_cast<int>(dialog.Result()->rows.size()), allowedProcessors());
    auto *progress = dialog.findChild<QProgressBar *>(QStringLiteral("Progress"));
    QCOMPARE(progress->value(), progress->maximum());
    auto *chart = dialog.findChild<CoresChart *>();
    const QString description = chart->accessibleDescription();
    for (const CoreRow &row : dialog.Result()->rows)
        QVERIFY2(description.contains(QStringLiteral("processor %1: alone ").arg(row.cpu)),
                 qPrintable(description));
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
    QVERIFY(!dialog.isVisible());
}

void CoresDialogTest::cancelStopsEveryWorker()
{
    CoresDialog dialog(nullptr, kWorker);
    dialog.show();
    dialog.Start(1000);
    auto *progress = dialog.findChild<QProgressBar *>(QStringLiteral("Progress"));
    QTRY_VERIFY_WITH_TIMEOUT(progress->value() > 0, kRunTimeoutMs);
    QTest::mouseClick(dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel),
                      Qt::LeftButton);
    QTRY_VERIFY(!dialog.Running());
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("StatusLabel"))->text(),
             QStringLiteral("Cancelled."));
    QVERIFY(!dialog.Result());
    QCOMPARE(childProcesses(), 0);
}

void CoresDialogTest::escapeWhileRunningCancelsFirst()
{
    CoresDialog dialog(nullptr, kWorker);
    dialog.show();
    dialog.Start(1000);
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(dialog.isVisible());
    QTRY_VERIFY(!dialog.Running());
    QCOMPARE(childProcesses(), 0);
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(!dialog.isVisible());
}

void CoresDialogTest::theWhetstoneLabelAloneOffersIt()
{
    const auto form = TApplication::Instance()->CreateForm<TPlusStyleForm>();
    for (auto *label : form->findChildren<QLabel *>()) {
        const bool whetstone = label->objectName() == QStringLiteral("Label3");
        QCOMPARE(label->actions().size(), whetstone ? 1 : 0);
        if (!whetstone)
            continue;
        auto *action = qobject_cast<EveryCoreAction *>(label->actions().front());
        QVERIFY(action);
        QCOMPARE(action->text(), QStringLiteral("Every core…"));
        // It comes after the result's own entries, in the menu the label opens.
        const QList<QAction *> entries = label->findChild<ResultMenu *>()->Menu()->actions();
        QCOMPARE(entries.size(), 4);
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
    QVERIFY2(description.contains(QStringLiteral("processor 0: alone ")), qPrintable(description));
#endif
}

CPUGAUGE_UI_TEST_MAIN(CoresDialogTest)
#include "CoresDialogTest.moc"
