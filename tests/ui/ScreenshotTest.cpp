#include "Application.h"
#include "CoresDialog.h"
#include "DetailsDialog.h"
#include "HistoryDialog.h"
#include "ProcessorTrees.h"
#include "SustainedDialog.h"
#include "TestMain.h"
#include "Unit1.h"
#include "history/HistoryStore.h"
#include "measure/MeasurementTable.h"
#include "speed/CPU.h"
#include "sustained/SustainedSummary.h"
#include "whetstone/Whetston.h"

#include <cmath>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace cpugauge;

namespace {

// A day of March 2024 at the given hour, UTC, in milliseconds since 1970.
std::int64_t march(int day, int hour, int minute = 0)
{
    constexpr std::int64_t kFirstOfMarch = 1'709'251'200'000;
    return kFirstOfMarch + (((day - 1) * 24LL + hour) * 60 + minute) * 60'000;
}

StoredRun run(std::int64_t timeMs, Measurement measurement, double value,
              const std::string &kernel = "6.1.0-18-amd64")
{
    StoredRun stored;
    stored.timeMs = timeMs;
    stored.measurement = RowOf(measurement).key;
    stored.value = value;
    stored.samples = {value};
    stored.fingerprint = {"GenuineIntel",
                          "6",
                          "142",
                          "9",
                          "0xf4",
                          kernel,
                          "KVMKVMKVM",
                          "performance",
                          "0-3",
                          "glibc 2.36",
                          "cpugauge 1.0.0.0"};
    return stored;
}

// Three weeks of Whetstone runs, two with notes and one wrong answer, and a processor that
// changed on the way.
std::vector<StoredRun> history()
{
    const double kwips[] = {6.02e6, 5.97e6, 6.05e6, 4.10e6, 6.01e6, 5.99e6, 6.04e6,
                            5.95e6, 3.70e6, 6.10e6, 6.12e6, 6.08e6, 6.15e6};
    std::vector<StoredRun> runs;
    for (int i = 0; i < 13; ++i) {
        StoredRun one = run(march(1 + i * 3 / 2, 9 + i % 5, 7 * i), Measurement::Whetstone,
                            kwips[i], i < 7 ? "6.1.0-17-amd64" : "6.1.0-18-amd64");
        if (i == 3 || i == 8)
            one.notes = {"it had the processor for only 58 % of its run time"};
        one.answer = i == 5 ? "wrong" : "same";
        runs.push_back(one);
    }
    for (int i = 0; i < 6; ++i)
        runs.push_back(run(march(2 + i * 3, 14), Measurement::Cpu, i < 4 ? 6 : 15));
    return runs;
}

// A minute's run that a cgroup's quota of half a processor stops after its first three seconds,
// with other programs beside it now and then: slices of a tenth of a second.
SustainedResult quotaRun()
{
    SustainedResult result;
    for (int i = 0; i < 600; ++i) {
        SustainedSlice slice;
        slice.startSeconds = i * 0.1;
        slice.seconds = 0.1;
        const double wobble = 1 + 0.012 * std::sin(i * 1.7) + 0.008 * std::cos(i * 0.37);
        slice.kwips = (i < 30 ? 7.24e6 : 3.58e6) * wobble;
        slice.runs = i < 30 ? 9 : 5;
        if (i >= 30)
            slice.reasons.push_back(SustainedReason::Quota);
        if (i % 47 == 5)
            slice.reasons.push_back(SustainedReason::OtherProgram);
        result.slices.push_back(slice);
    }
    result.summary = SustainedSummary::Of(result.slices);
    for (const SustainedSlice &slice : result.slices)
        for (const SustainedReason reason : slice.reasons)
            ++result.summary.reasonSlices[reason];
    result.seconds = 60;
    return result;
}

} // namespace

// The dialogs as a person sees them, saved as PNGs in the build tree at the screen's density.
class ScreenshotTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();

    void historyOfTheWhetstone();
    void historyOfTheProcessor();
    void everyCore();
    void processorDetails();
    void formWithADoubtfulFigure();
    void sustained();

private:
    // Saves the widget's picture as name-Nx.png and checks it is drawn at the screen's density.
    void save(QWidget *widget, const QString &name);

    QTemporaryDir state_;
    std::filesystem::path historyFile_;
};

void ScreenshotTest::initTestCase()
{
    QVERIFY(state_.isValid());
    historyFile_ = std::filesystem::path(state_.path().toStdString()) / "history.sqlite3";
    HistoryStore(historyFile_).Save(history());
    QVERIFY(QDir().mkpath(QStringLiteral(CPUGAUGE_SCREENSHOT_DIR)));
}

void ScreenshotTest::save(QWidget *widget, const QString &name)
{
    widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(widget));
    const QPixmap picture = widget->grab();
    const qreal ratio = widget->devicePixelRatioF();
    QCOMPARE(picture.size(), (QSizeF(widget->size()) * ratio).toSize());
    const QString file =
        QStringLiteral(CPUGAUGE_SCREENSHOT_DIR "/%1-%2x.png").arg(name, QString::number(ratio));
    QVERIFY2(picture.save(file), qPrintable(file));
    qInfo("%s: %dx%d", qPrintable(file), picture.width(), picture.height());
}

void ScreenshotTest::historyOfTheWhetstone()
{
    HistoryDialog dialog(Measurement::Whetstone, historyFile_,
                         TApplication::Instance()->GetFormatSettings());
    save(&dialog, QStringLiteral("history-whetstone"));
}

void ScreenshotTest::historyOfTheProcessor()
{
    HistoryDialog dialog(Measurement::Cpu, historyFile_,
                         TApplication::Instance()->GetFormatSettings());
    save(&dialog, QStringLiteral("history-cpu"));
}

void ScreenshotTest::everyCore()
{
    CoresDialog dialog(nullptr, CPUGAUGE_PROGRAM);
    dialog.Start(1);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.Running() && dialog.Result(), 120000);
    save(&dialog, QStringLiteral("every-core"));
}

// From copies of a laptop's kernel files, and this machine's own.
void ScreenshotTest::processorDetails()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    test::WriteKernelFiles(root.path().toStdString(), test::X86KernelFiles());
    const FormatSettings &settings = TApplication::Instance()->GetFormatSettings();
    DetailsDialog laptop(ReadProcessorDetails(root.path().toStdString()), settings);
    save(&laptop, QStringLiteral("details"));
    DetailsDialog machine(ReadProcessorDetails(), settings);
    save(&machine, QStringLiteral("details-this-machine"));
}

// The designed form after its three buttons, the Whetstone figure doubtful: the run sleeps through
// most of its time, as if another program had had the processor.
void ScreenshotTest::formWithADoubtfulFigure()
{
    QTemporaryDir plugin;
    QVERIFY(plugin.isValid());
    QVERIFY(QFile::copy(QStringLiteral(FIXTURE_GOOD), plugin.filePath(QStringLiteral("CPU.dll"))));
    QVERIFY(QFile::copy(QStringLiteral(SPEED_HOST),
                        plugin.filePath(QStringLiteral("cpugauge-speed-host"))));
    auto form = TApplication::Instance()->CreateForm<TPlusStyleForm>();
    form->CPU_Speed().SetSearchDirs({plugin.path().toStdString()});
    auto reads = std::make_shared<int>(0);
    form->WHETSTONE().SetTickSource([reads] {
        if ((*reads)++ > 0)
            return 80000.0;
        QThread::msleep(80);
        return 0.0;
    });
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    for (const char *button : {"Button1", "Button2", "Button3"})
        QTest::mouseClick(form->findChild<QPushButton *>(QLatin1String(button)), Qt::LeftButton);
    auto *mark = form->findChild<QWidget *>(QStringLiteral("Label3Doubt"));
    QVERIFY(mark && mark->isVisible());
    QCOMPARE(form->findChild<QLabel *>(QStringLiteral("Label3"))->text(),
             QStringLiteral("1,000.00"));
    save(form.get(), QStringLiteral("form-doubtful"));
}

// A made-up run, as it stands at its end.
void ScreenshotTest::sustained()
{
    SustainedDialog dialog;
    dialog.ShowResult(quotaRun(), 60);
    save(&dialog, QStringLiteral("sustained"));
}

CPUGAUGE_UI_TEST_MAIN(ScreenshotTest)
#include "ScreenshotTest.moc"
