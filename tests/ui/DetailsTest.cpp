/*
 * Tests that triggering DetailsAction builds and shows a DetailsDialog whose label and text pairs
 * come from kernel files under the root path the action is given. The data-driven test fills a
 * temporary directory with x86 kernel file copies, or leaves it empty. It then compares the
 * dialog's fields, their accessible names and values, and whether each text still fits after the
 * dialog is shrunk. A second test walks Tab through the eleven fields to the Close button and
 * closes with Escape. The last checks that Label1 on the main form carries the action at the end
 * of its menu and that the dialog opens as the form's child.
 */
#include "DetailsAction.h"
#include "DetailsDialog.h"
#include "ProcessorTrees.h"
#include "ResultMenu.h"
#include "TestMain.h"
#include "Unit1.h"

#include <QAccessible>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace cpugauge;

using Fields = QList<std::pair<QString, QString>>;
// Registers the list of label and text pairs as a metatype, which QTest::addColumn and QFETCH need
// to carry it through a data row.
Q_DECLARE_METATYPE(Fields)

// The processor's details from copies of the kernel's files, as the CPU Type's menu opens them.
class DetailsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void listsWhatTheSystemTells_data();
    void listsWhatTheSystemTells();
    void theKeyboardReachesEveryFieldAndEscapeCloses();
    void theProcessorLabelOffersIt();
};

void DetailsTest::listsWhatTheSystemTells_data()
{
    QTest::addColumn<bool>("x86");
    QTest::addColumn<Fields>("fields");
    // Builds one expected pair from UTF-8 literals, so texts such as "2 × 32 KiB" keep their
    // non-ASCII characters.
    const auto field = [](const char *label, const char *text) {
        return std::pair{QString::fromUtf8(label), QString::fromUtf8(text)};
    };
    QTest::newRow("x86 with caches and cpufreq")
        << true
        << Fields{field("Vendor", "GenuineIntel"),
                  field("Model", "Intel(R) Core(TM) i5-7200U CPU @ 2.50GHz"),
                  field("Cores", "2"),
                  field("Threads", "4"),
                  field("Packages", "1"),
                  field("L1 data cache", "2 × 32 KiB"),
                  field("L1 instruction cache", "2 × 32 KiB"),
                  field("L2 cache", "2 × 256 KiB"),
                  field("L3 cache", "3 MiB"),
                  field("Fastest clock", "3,100 MHz"),
                  field("Clock now", "800 to 3,100 MHz")};
    // Expected fields when nothing is readable: every label in the same order as the x86 row, each
    // with "not known". The order matters because comparing two QLists compares them element by
    // element.
    Fields nothing;
    for (const char *label :
         {"Vendor", "Model", "Cores", "Threads", "Packages", "L1 data cache",
          "L1 instruction cache", "L2 cache", "L3 cache", "Fastest clock", "Clock now"})
        nothing.append(field(label, "not known"));
    // This row writes no files, so the action reads an empty temporary directory.
    QTest::newRow("nothing told") << false << nothing;
}

void DetailsTest::listsWhatTheSystemTells()
{
    QFETCH(bool, x86);
    QFETCH(Fields, fields);
    // The directory and any kernel file copies in it are removed when the test function returns.
    QTemporaryDir root;
    QVERIFY(root.isValid());
    if (x86)
        test::WriteKernelFiles(root.path().toStdString(), test::X86KernelFiles());
    // With a null parent the dialog is a top-level window, not a child of any form.
    DetailsAction action(nullptr, root.path().toStdString());
    action.trigger();
    // A QPointer turns null once the dialog is destroyed, which the last check of this test uses
    // to see that closing deletes the dialog rather than hiding it.
    QPointer<DetailsDialog> dialog = action.Dialog();
    QVERIFY(dialog);
    // QTRY_VERIFY spins the event loop until its timeout, so a show that is posted rather than
    // done at once still passes.
    QTRY_VERIFY(dialog->isVisible());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Processor details"));
    QCOMPARE(dialog->Fields(), fields);
    // A screen reader reads each field by its label, its text as its value; all of it is shown,
    // however small the dialog is made.
    dialog->resize(1, 1);
    // The dialog has to grow back past 1 pixel wide by itself before the line edits are measured.
    QTRY_VERIFY(dialog->width() > 1);
    // Each line edit must be matched to one expected field through its accessible name.
    for (auto *edit : dialog->findChildren<QLineEdit *>()) {
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(edit);
        QVERIFY(accessible);
        const auto found = std::find_if(fields.begin(), fields.end(), [&](const auto &f) {
            return f.first == accessible->text(QAccessible::Name);
        });
        // An edit whose accessible name matches no expected label fails here, and the name is
        // printed.
        QVERIFY2(found != fields.end(), qPrintable(accessible->text(QAccessible::Name)));
        QCOMPARE(accessible->text(QAccessible::Value), found->second);
        // Checks that the whole text is visible: the edit is wider than the text's advance in the
        // edit's own font.
        QVERIFY2(edit->width() > edit->fontMetrics().horizontalAdvance(edit->text()),
                 qPrintable(edit->text()));
    }
    dialog->close();
    // Passes only once the dialog object has been destroyed.
    QTRY_VERIFY(!dialog);
}

void DetailsTest::theKeyboardReachesEveryFieldAndEscapeCloses()
{
    // The QTemporaryDir is a temporary that is destroyed at the end of this statement, so the
    // action is handed the path of a directory that no longer exists.
    DetailsAction action(nullptr, QTemporaryDir().path().toStdString());
    action.trigger();
    QPointer<DetailsDialog> dialog = action.Dialog();
    QTRY_VERIFY(dialog && dialog->isVisible());
    // Waits until the dialog has given focus to one of its widgets, so that the Tab walk starts
    // from the first field.
    QTRY_VERIFY(dialog->focusWidget());
    QStringList visited;
    // Eleven presses visit the eleven fields; the comparison uses each field's object name, not
    // its label.
    for (int i = 0; i < 11; ++i) {
        visited.append(dialog->focusWidget()->objectName());
        QTest::keyClick(dialog->focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(visited, (QStringList{QStringLiteral("Vendor"), QStringLiteral("Model"),
                                   QStringLiteral("Cores"), QStringLiteral("Threads"),
                                   QStringLiteral("Packages"), QStringLiteral("L1Data"),
                                   QStringLiteral("L1Instruction"), QStringLiteral("L2"),
                                   QStringLiteral("L3"), QStringLiteral("MaxClock"),
                                   QStringLiteral("Clock")}));
    // After the eleventh Tab, focus has to be on the button box's Close button.
    QCOMPARE(dialog->focusWidget(),
             dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Close));
    // Escape sent to the focused Close button has to close and delete the dialog.
    QTest::keyClick(dialog->focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!dialog);
}

// "Details…" is the CPU Type's alone, after its own entries; the form is as designed until used.
void DetailsTest::theProcessorLabelOffersIt()
{
    // A fresh form, held by a smart pointer and destroyed at the end of the test.
    const auto form = TApplication::Instance()->CreateForm<TPlusStyleForm>();
    auto *label = form->findChild<QLabel *>(QStringLiteral("Label1"));
    // Label1 carries exactly one action, and it has to be the DetailsAction.
    QCOMPARE(label->actions().size(), 1);
    auto *action = qobject_cast<DetailsAction *>(label->actions().front());
    QVERIFY(action);
    QCOMPARE(action->text(), QStringLiteral("Details…"));
    // The label's ResultMenu holds four entries: something at index 0, "History…", a separator,
    // then this same action object.
    const QList<QAction *> entries = label->findChild<ResultMenu *>()->Menu()->actions();
    QCOMPARE(entries.size(), 4);
    QCOMPARE(entries[1]->text(), QStringLiteral("History…"));
    QVERIFY(entries[2]->isSeparator());
    QCOMPARE(entries[3], action);
    // No dialog exists before the action is triggered.
    QVERIFY(form->findChildren<DetailsDialog *>().isEmpty());
    // Label2, the speed figure, carries no actions.
    QVERIFY(form->findChild<QLabel *>(QStringLiteral("Label2"))->actions().isEmpty());
    action->trigger();
    QTRY_VERIFY(action->Dialog() && action->Dialog()->isVisible());
    // Triggered from the form's label, the dialog takes the form as its parent widget.
    QCOMPARE(action->Dialog()->parentWidget(), form.get());
    QCOMPARE(action->Dialog()->Fields().size(), 11);
    // The dialog is closed before the form goes out of scope.
    action->Dialog()->close();
}

CPUGAUGE_UI_TEST_MAIN(DetailsTest)
#include "DetailsTest.moc"
