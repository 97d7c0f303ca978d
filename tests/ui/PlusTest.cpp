/*
 * Checks the forms' appearance and their handling of the application title under Qt Test. init
 * gives the application a known title before each test, and cleanup blanks it afterwards. A
 * QSignalSpy on TitleChanged records every title the application takes as a form changes window
 * state. Pixel grabs and accessibility queries check the ordinary form against one placed in an
 * MDI area.
 */
#include "Plus.h"
#include "Application.h"
#include "TestMain.h"
#include "Unit1.h"

#include <QAccessible>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSignalSpy>
#include <QTest>

using namespace cpugauge;

class PlusTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void baseFormDefinitionComesFirst();
    void oldTitleIsSavedAtConstruction();
    void minimiseAndRestoreSwitchTheTitle();
    void otherStateChangesLeaveTheTitle_data();
    void otherStateChangesLeaveTheTitle();
    void mdiChildKeepsTheOrdinaryBehaviour();
    void screenReadersSeeAWindow();

private:
    QStringList Titles(const QSignalSpy &spy) const;
};

void PlusTest::init()
{
    // Every form built in a test sees "Saved title" as the application's title at construction.
    TApplication::Instance()->SetTitle(QStringLiteral("Saved title"));
}

void PlusTest::cleanup()
{
    TApplication::Instance()->SetTitle(QString());
}

QStringList PlusTest::Titles(const QSignalSpy &spy) const
{
    QStringList titles;
    // Each emission is one entry in the spy, and its first argument is the new title, so the
    // titles come back in the order they were emitted.
    for (const auto &arguments : spy)
        titles << arguments.at(0).toString();
    return titles;
}

void PlusTest::baseFormDefinitionComesFirst()
{
    TPlusForm base;
    QCOMPARE(base.windowTitle(), QStringLiteral("PlusForm"));
    QCOMPARE(base.size(), QSize(544, 375));
    TPlusStyleForm derived;
    QCOMPARE(derived.windowTitle(), QStringLiteral("PlusStyleForm"));
    QCOMPARE(derived.size(), QSize(503, 264));
    QCOMPARE(derived.font().pointSize(), 8);
}

void PlusTest::oldTitleIsSavedAtConstruction()
{
    TPlusForm form;
    // Changing the title after construction must leave OldTitle as it was, so the form holds its
    // own copy.
    TApplication::Instance()->SetTitle(QStringLiteral("Later"));
    QCOMPARE(form.OldTitle(), QStringLiteral("Saved title"));
}

void PlusTest::minimiseAndRestoreSwitchTheTitle()
{
    auto *application = TApplication::Instance();
    auto form = application->CreateForm<TPlusStyleForm>();
    // The form was built under "Saved title". The later change shows that minimising brings back
    // the title saved at construction, not the current one.
    application->SetTitle(QStringLiteral("Changed later"));
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));

    // The spy is created after the window is exposed, so titles set while showing the window are
    // not counted.
    QSignalSpy titles(application, &TApplication::TitleChanged);
    form->setWindowState(Qt::WindowMinimized);
    QCOMPARE(Titles(titles),
             (QStringList{QStringLiteral("PlusStyleForm"), QStringLiteral("Saved title")}));
    QCOMPARE(form->windowIconText(), QStringLiteral("Saved title"));

    // Clearing the spy leaves only the emissions caused by restoring the window.
    titles.clear();
    form->setWindowState(Qt::WindowNoState);
    QCOMPARE(Titles(titles), QStringList{QStringLiteral("PlusStyleForm")});
    QCOMPARE(form->windowIconText(), QStringLiteral("PlusStyleForm"));
    QCOMPARE(application->Title(), QStringLiteral("PlusStyleForm"));
}

void PlusTest::otherStateChangesLeaveTheTitle_data()
{
    QTest::addColumn<Qt::WindowStates>("from");
    QTest::addColumn<Qt::WindowStates>("to");
    QTest::newRow("maximise") << Qt::WindowStates(Qt::WindowNoState)
                              << Qt::WindowStates(Qt::WindowMaximized);
    QTest::newRow("full screen") << Qt::WindowStates(Qt::WindowNoState)
                                 << Qt::WindowStates(Qt::WindowFullScreen);
    // The window starts and stays minimised, so this is neither a minimise nor a restore, and no
    // title is expected.
    QTest::newRow("minimised stays minimised")
        << Qt::WindowStates(Qt::WindowMinimized)
        << Qt::WindowStates(Qt::WindowMinimized | Qt::WindowMaximized);
}

void PlusTest::otherStateChangesLeaveTheTitle()
{
    QFETCH(Qt::WindowStates, from);
    QFETCH(Qt::WindowStates, to);
    auto *application = TApplication::Instance();
    auto form = application->CreateForm<TPlusStyleForm>();
    form->setWindowState(from);
    // The spy is created after the "from" state is set, so only the change to "to" is counted.
    QSignalSpy titles(application, &TApplication::TitleChanged);
    form->setWindowState(to);
    QCOMPARE(titles.size(), 0);
}

void PlusTest::mdiChildKeepsTheOrdinaryBehaviour()
{
    auto *application = TApplication::Instance();
    auto mainForm = application->CreateForm<TPlusStyleForm>();
    QMdiArea area;
    auto *child = new TPlusForm;
    child->SetFormStyle(TPlusForm::fsMDIChild);
    // addSubWindow gives the area ownership of the child, so the child is not deleted here.
    auto *window = area.addSubWindow(child);
    area.resize(600, 450);
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));

    QSignalSpy titles(application, &TApplication::TitleChanged);
    // Neither the sub-window's minimise nor the child's own state changes may emit a title.
    window->showMinimized();
    child->setWindowState(Qt::WindowMinimized);
    child->setWindowState(Qt::WindowNoState);
    QCOMPARE(titles.size(), 0);

    // The sunken edge: a shadow line where an ordinary form shows its plain background.
    TPlusForm plain;
    const QColor background = plain.palette().color(QPalette::Window);
    // Only the top-left pixel is compared. The ordinary form shows its window colour there, the
    // MDI child a different colour, with a 2 px margin on every side.
    const QImage edged = child->grab(QRect(0, 0, 20, 20)).toImage();
    const QImage flat = plain.grab(QRect(0, 0, 20, 20)).toImage();
    QCOMPARE(QColor(flat.pixel(0, 0)), background);
    QVERIFY(QColor(edged.pixel(0, 0)) != background);
    QCOMPARE(child->contentsMargins(), QMargins(2, 2, 2, 2));
}

// A top-level form is a window to a screen reader (a frame to AT-SPI), not a filler panel; inside
// an MDI area it is the client of its sub-window.
void PlusTest::screenReadersSeeAWindow()
{
    TPlusStyleForm form;
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&form);
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), QAccessible::Window);
    // The accessible name is the form's window title.
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("PlusStyleForm"));
    QVERIFY(accessible->childCount() >= 10); // the buttons, the labels and the link as before

    QMdiArea area;
    auto *child = new TPlusForm;
    child->SetFormStyle(TPlusForm::fsMDIChild);
    area.addSubWindow(child);
    // The same form class reports a different role once it sits in a sub-window.
    QCOMPARE(QAccessible::queryAccessibleInterface(child)->role(), QAccessible::Client);
}

// The .moc include is needed because the Q_OBJECT class is defined in this .cpp file.
CPUGAUGE_UI_TEST_MAIN(PlusTest)
#include "PlusTest.moc"
