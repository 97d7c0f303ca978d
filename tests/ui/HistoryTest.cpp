#include "Application.h"
#include "HistoryDialog.h"
#include "HistoryPlot.h"
#include "MessageBoxCatcher.h"
#include "ResultMenu.h"
#include "TestMain.h"
#include "Unit1.h"
#include "cpu/CPU32.h"
#include "history/HistoryStore.h"

#include <QAccessible>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <fstream>
#include <iterator>

using namespace cpugauge;

// The result labels' menu and the history dialog, with a history in a folder of the test's own.
class HistoryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void formUnchangedUntilTheMenuIsUsed();
    void copyTakesTheFigure();
    void menuFromTheKeyboard();
    void dialogShowsTheComparisonAndThePlot();
    void dialogClosesWithEscape();
    void clickSavesItsResult();
    void unreadableHistoryIsLeftAloneAndTheFigureShown();
    void answerTheHistoryDisagreesWithIsAnErrorBox();

private:
    std::filesystem::path HistoryFile() const
    {
        return std::filesystem::path(state->path().toStdString()) / "cpugauge" / "history.sqlite3";
    }
    ResultMenu *Menu(const char *label) const
    {
        return form->findChild<QLabel *>(QLatin1String(label))->findChild<ResultMenu *>();
    }

    std::unique_ptr<QTemporaryDir> state;
    std::unique_ptr<TPlusStyleForm> form;
};

void HistoryTest::init()
{
    state = std::make_unique<QTemporaryDir>();
    QVERIFY(state->isValid());
    qputenv("XDG_STATE_HOME", state->path().toUtf8());
    form = TApplication::Instance()->CreateForm<TPlusStyleForm>();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
}

void HistoryTest::cleanup()
{
    form.reset();
    state.reset();
}

void HistoryTest::formUnchangedUntilTheMenuIsUsed()
{
    for (const char *name : {"Label1", "Label2", "Label3"}) {
        auto *label = form->findChild<QLabel *>(QLatin1String(name));
        QVERIFY(label->findChildren<QMenu *>().isEmpty());
        QCOMPARE(label->focusPolicy(), Qt::NoFocus);
    }
    QVERIFY(!std::filesystem::exists(HistoryFile())); // nothing written before a click
    auto *label = form->findChild<QLabel *>(QStringLiteral("Label3"));
    Q_EMIT label->customContextMenuRequested(QPoint(2, 2));
    QMenu *menu = Menu("Label3")->Menu();
    QTRY_VERIFY(menu->isVisible());
    QCOMPARE(menu->actions()[0]->text(), QStringLiteral("Copy"));
    QCOMPARE(menu->actions()[1]->text(), QStringLiteral("History…"));
    menu->close();
}

void HistoryTest::copyTakesTheFigure()
{
    QTest::mouseClick(form->findChild<QPushButton *>(QStringLiteral("Button1")), Qt::LeftButton);
    auto *label = form->findChild<QLabel *>(QStringLiteral("Label1"));
    QVERIFY(!label->text().isEmpty());
    QGuiApplication::clipboard()->clear();
    Menu("Label1")->Menu()->actions()[0]->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), label->text());
}

void HistoryTest::menuFromTheKeyboard()
{
    auto *button = form->findChild<QPushButton *>(QStringLiteral("Button2"));
    button->setFocus();
    QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(1, 1),
                            button->mapToGlobal(QPoint(1, 1)));
    QCoreApplication::sendEvent(button, &event);
    QTRY_VERIFY(Menu("Label2")->Menu()->isVisible());
    Menu("Label2")->Menu()->close();
    // A right click on the button itself is left as it was.
    QContextMenuEvent mouse(QContextMenuEvent::Mouse, QPoint(1, 1),
                            button->mapToGlobal(QPoint(1, 1)));
    QCoreApplication::sendEvent(button, &mouse);
    QVERIFY(!Menu("Label2")->Menu()->isVisible());
}

void HistoryTest::dialogShowsTheComparisonAndThePlot()
{
    std::vector<StoredRun> runs;
    for (int i = 0; i < 7; ++i) {
        StoredRun run;
        run.timeMs = 1'700'000'000'000 + i * 60'000;
        run.measurement = "whetstone";
        for (int s = 0; s < 5; ++s)
            run.samples.push_back((i == 6 ? 0.9 : 1) * (6e6 + s * 10'000));
        run.value = run.samples[2];
        if (i == 2)
            run.doubts = {"it had the processor for only 51 % of its run time"};
        runs.push_back(run);
    }
    runs.push_back(runs[0]);
    runs.back().measurement = "speed";
    HistoryStore(HistoryFile()).Save(runs);

    ResultMenu *menu = Menu("Label3");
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
    QVERIFY2(dialog->Plot()->accessibleDescription().startsWith(QStringLiteral("7 runs from ")),
             qPrintable(dialog->Plot()->accessibleDescription()));
    QVERIFY(dialog->Plot()->accessibleDescription().contains(QStringLiteral("1 of them doubtful")));
    // A screen reader reads the sentence by its name and text.
    auto *sentence = dialog->findChild<QLabel *>(QStringLiteral("Sentence"));
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(sentence);
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Comparison"));
    // Drawn: the background, the frame and text, the band, the points filled and hollow.
    const QImage image = dialog->Plot()->grab().toImage();
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y));
    QVERIFY2(colours.contains(qRgb(0xc0, 0x39, 0x2b)), "no hollow point for the doubtful run");
    QVERIFY(colours.size() > 4);
    dialog->close();
}

void HistoryTest::dialogClosesWithEscape()
{
    ResultMenu *menu = Menu("Label2");
    menu->ShowHistory();
    QPointer<HistoryDialog> dialog = menu->Dialog();
    QTRY_VERIFY(dialog && dialog->isVisible());
    QCOMPARE(dialog->Sentence(), QStringLiteral("not comparable: no run is stored"));
    QCOMPARE(dialog->Plot()->accessibleDescription(), QStringLiteral("No runs are kept."));
    QTest::keyClick(dialog->focusWidget(), Qt::Key_Tab);
    QTest::keyClick(dialog->focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!dialog);
}

void HistoryTest::clickSavesItsResult()
{
    QTest::mouseClick(form->findChild<QPushButton *>(QStringLiteral("Button1")), Qt::LeftButton);
    QTest::mouseClick(form->findChild<QPushButton *>(QStringLiteral("Button1")), Qt::LeftButton);
    const auto runs = HistoryStore(HistoryFile()).Runs();
    QCOMPARE(runs.size(), std::size_t(2));
    QCOMPARE(QString::fromStdString(runs[1].measurement), QStringLiteral("cpu"));
    QVERIFY(form->findChildren<QMessageBox *>().isEmpty());
}

void HistoryTest::unreadableHistoryIsLeftAloneAndTheFigureShown()
{
    std::filesystem::create_directories(HistoryFile().parent_path());
    std::ofstream(HistoryFile()) << "my own notes\n";
    auto *label = form->findChild<QLabel *>(QStringLiteral("Label1"));
    QTest::mouseClick(form->findChild<QPushButton *>(QStringLiteral("Button1")), Qt::LeftButton);
    QVERIFY(!label->text().isEmpty());
    QCOMPARE(label->text(), QString::fromStdString(form->CPU32().GetCPU()));
    QVERIFY2(label->toolTip().contains(QStringLiteral("History not saved: ") +
                                       QString::fromStdString(HistoryFile().string()) +
                                       QStringLiteral(" is not a history cpugauge can read")),
             qPrintable(label->toolTip()));
    QCOMPARE(form->findChildren<QMessageBox *>().size(), 1); // told once, not on every click
    QTest::mouseClick(form->findChild<QPushButton *>(QStringLiteral("Button1")), Qt::LeftButton);
    QCOMPARE(form->findChildren<QMessageBox *>().size(), 1);
    std::ifstream in(HistoryFile(), std::ios::binary);
    QCOMPARE(std::string(std::istreambuf_iterator<char>(in), {}), std::string("my own notes\n"));
}

// A Whetstone whose answer differs from the one kept for the same software on this processor: no
// figure, an error box naming the processor and what disagreed, the run kept as wrong.
void HistoryTest::answerTheHistoryDisagreesWithIsAnErrorBox()
{
    auto *button = form->findChild<QPushButton *>(QStringLiteral("Button3"));
    auto *label = form->findChild<QLabel *>(QStringLiteral("Label3"));
    QTest::mouseClick(button, Qt::LeftButton);
    StoredRun planted = HistoryStore(HistoryFile()).Runs().at(0);
    QCOMPARE(QString::fromStdString(planted.answer), QStringLiteral("same"));
    planted.digest.back() = planted.digest.back() == '0' ? '1' : '0';
    std::filesystem::remove(HistoryFile());
    HistoryStore(HistoryFile()).Save({planted});
    label->setText(QStringLiteral("previous"));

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
    QCOMPARE(runs.size(), std::size_t(2));
    QCOMPARE(QString::fromStdString(runs[1].answer), QStringLiteral("wrong"));
}

CPUGAUGE_UI_TEST_MAIN(HistoryTest)
#include "HistoryTest.moc"
