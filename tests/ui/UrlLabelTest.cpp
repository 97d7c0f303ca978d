/*
 * Drives a TUrlLabel through mouse, keyboard, context-menu and accessibility events and checks its
 * look and what it opens. Qt Test runs each private slot as a test, calling init() before it and
 * cleanup() after it, so every test gets a fresh window holding one label. init() routes the
 * mailto, https and http schemes to the UrlRecorder member, so URLs opened for them through
 * QDesktopServices land in recorder.opened rather than on the desktop, and the tests compare that
 * list. Each _data slot declares columns and rows that the slot of the same name reads with
 * QFETCH.
 */
#include "UrlLabel.h"
#include "Application.h"
#include "TestMain.h"
#include "Unit1.h"
#include "UrlRecorder.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QtMath>

using namespace cpugauge;

class UrlLabelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void looksLikeALink();
    void markupIsShownAsText();
    void handCursor();
    void pressColours_data();
    void pressColours();
    void clickOpens_data();
    void clickOpens();
    void doubleClickOpensOnce();
    void contextMenuCopiesURL_data();
    void contextMenuCopiesURL();
    void contactLinkOnTheMainForm();
    void keyboardOpens_data();
    void keyboardOpens();
    void assistiveTechnologyPresses();

private:
    // Owns the top-level widget; the label is its child, so resetting window in cleanup() deletes
    // the label as well.
    std::unique_ptr<QWidget> window;
    TUrlLabel *label = nullptr;
    // Lives across all tests, which is why init() clears its list each time.
    UrlRecorder recorder;
};

void UrlLabelTest::init()
{
    window = std::make_unique<QWidget>();
    window->resize(300, 100);
    label = new TUrlLabel(window.get());
    label->setText(QStringLiteral("https://example.org/caption"));
    label->adjustSize();
    window->show();
    // Waits until the window is mapped, so simulated mouse and key events reach a shown widget;
    // the test fails here otherwise.
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // Registers the recorder's open slot for every scheme the rows use, so no browser or mail
    // client is started.
    for (const auto scheme : {"mailto", "https", "http"})
        QDesktopServices::setUrlHandler(QLatin1String(scheme), &recorder, "open");
    recorder.opened.clear();
}

void UrlLabelTest::cleanup()
{
    // Unregisters the handlers before the window and label are destroyed.
    for (const auto scheme : {"mailto", "https", "http"})
        QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    window.reset();
}

void UrlLabelTest::looksLikeALink()
{
    // The default look: blue and underlined with no other decoration, a separate active colour,
    // and no URL set.
    QCOMPARE(label->FontColor(), QColor(Qt::blue));
    QVERIFY(label->font().underline());
    QVERIFY(!label->font().bold() && !label->font().italic() && !label->font().strikeOut());
    QCOMPARE(label->ActiveColor(), QColor(0x80, 0x00, 0x80));
    QVERIFY(label->URL().isEmpty());
}

void UrlLabelTest::markupIsShownAsText()
{
    // The caption holds tags and entities; rendered as rich text it would be narrower than the raw
    // string, so a size hint at least that wide shows it is drawn literally.
    const QString caption = QStringLiteral("Someone <b>&lt;someone@example.org&gt;</b>");
    label->setText(caption);
    QVERIFY(label->sizeHint().width() >= label->fontMetrics().horizontalAdvance(caption));
}

void UrlLabelTest::handCursor()
{
    const QCursor cursor = label->cursor();
    // A custom bitmap cursor with its hot spot at the fingertip, five pixels right of the top-left
    // corner.
    QCOMPARE(cursor.shape(), Qt::BitmapCursor);
    QCOMPARE(cursor.hotSpot(), QPoint(5, 0));
    // An ARGB image (no 1-bit bitmaps), as large as the other cursors at the screen's density.
    const QPixmap pixmap = cursor.pixmap();
    QVERIFY(!pixmap.isNull());
    // 32 by 32 logical pixels; at a device pixel ratio of 1.5 the image is qRound(48) = 48 pixels
    // square.
    QCOMPARE(pixmap.deviceIndependentSize(), QSizeF(32, 32));
    const qreal ratio = qApp->devicePixelRatio();
    QCOMPARE(pixmap.size(), QSize(qRound(32 * ratio), qRound(32 * ratio)));
    // The fingertip is the hot spot: black and opaque there, transparent beside it.
    const QImage image = pixmap.toImage();
    QVERIFY(image.hasAlphaChannel());
    // The image pixel a logical one starts in, rounded as the hot spot is at fractional scales.
    const auto at = [&](int x, int y) {
        // At ratio 1.5, logical (5, 0) maps to (qFloor(8.0), qFloor(0.5)) = (8, 0) and logical (6,
        // 1) to (qFloor(9.5), qFloor(2.0)) = (9, 2).
        return image.pixelColor(QPoint(qFloor(x * ratio + 0.5), qFloor(y * ratio + 0.5)));
    };
    QCOMPARE(at(5, 0), QColor(Qt::black));
    QCOMPARE(at(0, 0).alpha(), 0);
    QCOMPARE(at(6, 1), QColor(Qt::white));
}

void UrlLabelTest::pressColours_data()
{
    // Columns: the button pressed, the active colour set on the label, and the colour expected
    // while that button is held.
    QTest::addColumn<Qt::MouseButton>("mouseButton");
    QTest::addColumn<QColor>("active");
    QTest::addColumn<QColor>("held");
    QTest::newRow("left") << Qt::LeftButton << QColor(0x80, 0x00, 0x80) << QColor(0x80, 0x00, 0x80);
    QTest::newRow("left, own active colour")
        << Qt::LeftButton << QColor(Qt::red) << QColor(Qt::red);
    // A right press keeps the palette's text colour instead of switching to the active one.
    QTest::newRow("right") << Qt::RightButton << QColor(0x80, 0x00, 0x80) << QColor(Qt::darkGreen);
}

void UrlLabelTest::pressColours()
{
    QFETCH(Qt::MouseButton, mouseButton);
    QFETCH(QColor, active);
    QFETCH(QColor, held);
    label->SetActiveColor(active);
    // The colour in force at the press is the one that comes back.
    QPalette colours = label->palette();
    // Dark green differs from every active colour in the rows, so the colour restored after
    // release can be told apart.
    colours.setColor(QPalette::WindowText, Qt::darkGreen);
    label->setPalette(colours);

    // The caption is drawn in the colour in force: its underline is a line of that colour.
    const auto drawnIn = [this](const QColor &colour) {
        // Scans every pixel of an off-screen grab for an exact match; it returns false only after
        // the whole image has been checked.
        const QImage image = label->grab().toImage();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) == colour)
                    return true;
        return false;
    };
    QVERIFY(drawnIn(Qt::darkGreen));

    // Without a position QTest presses at the label's centre.
    QTest::mousePress(label, mouseButton);
    QCOMPARE(label->FontColor(), held);
    QVERIFY(drawnIn(held));
    // The release lands outside the label; the test expects the palette colour back and no URL
    // opened.
    QTest::mouseRelease(label, mouseButton, {}, QPoint(-5, -5));
    QCOMPARE(label->FontColor(), QColor(Qt::darkGreen));
    QVERIFY(drawnIn(Qt::darkGreen));
    QCOMPARE(recorder.opened.size(), 0);
    // A right press may leave the popup menu shown; hiding it keeps it from reaching the next row.
    if (auto *menu = label->PopupMenu())
        menu->hide();
}

void UrlLabelTest::clickOpens_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QList<QUrl>>("opened");
    const QString caption = QStringLiteral("https://example.org/caption");
    // A URL that is not blank is opened trimmed, an empty or blank one falls back to the caption,
    // and when both are blank nothing is opened.
    QTest::newRow("URL") << QStringLiteral("mailto:someone@example.org") << caption
                         << QList<QUrl>{QUrl(QStringLiteral("mailto:someone@example.org"))};
    QTest::newRow("empty URL, the caption") << QString() << caption << QList<QUrl>{QUrl(caption)};
    QTest::newRow("blank URL, the caption")
        << QStringLiteral(" \t ") << caption << QList<QUrl>{QUrl(caption)};
    QTest::newRow("URL within blanks")
        << QStringLiteral("  https://example.org/x ") << caption
        << QList<QUrl>{QUrl(QStringLiteral("https://example.org/x"))};
    QTest::newRow("both blank") << QStringLiteral(" ") << QStringLiteral("  ") << QList<QUrl>{};
}

void UrlLabelTest::clickOpens()
{
    QFETCH(QString, url);
    QFETCH(QString, caption);
    QFETCH(QList<QUrl>, opened);
    label->SetURL(url);
    label->setText(caption);
    // A fixed size, so the centre click falls inside the label whatever the caption.
    label->resize(200, 20);
    int clicked = 0;
    connect(label, &TUrlLabel::Clicked, this, [&] { ++clicked; });

    QTest::mouseClick(label, Qt::LeftButton);
    // Clicked is emitted once even in the "both blank" row, where nothing is opened.
    QCOMPARE(clicked, 1);
    QCOMPARE(recorder.opened, opened);
}

void UrlLabelTest::doubleClickOpensOnce()
{
    label->SetURL(QStringLiteral("mailto:someone@example.org"));
    label->resize(200, 20);
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, Qt::darkGreen);
    label->setPalette(colours);
    // What a window system delivers: press, release, double-click press, release.
    QTest::mouseClick(label, Qt::LeftButton);
    QTest::mouseDClick(label, Qt::LeftButton);
    // After the double-click the button is still held, and the label shows the active colour as it
    // does for a single press.
    QCOMPARE(label->FontColor(), label->ActiveColor());
    QTest::mouseRelease(label, Qt::LeftButton);
    // Only one URL, although two presses were delivered.
    QCOMPARE(recorder.opened, QList<QUrl>{QUrl(QStringLiteral("mailto:someone@example.org"))});
    QCOMPARE(label->FontColor(), QColor(Qt::darkGreen));
    // A later single click opens again.
    QTest::mouseClick(label, Qt::LeftButton);
    // The double-click leaves no state behind: the next ordinary click opens again, making two.
    QCOMPARE(recorder.opened.size(), 2);
}

void UrlLabelTest::contextMenuCopiesURL_data()
{
    QTest::addColumn<QString>("url");
    QTest::newRow("URL") << QStringLiteral("mailto:someone@example.org");
    // With no URL an empty string is copied, not the caption that a click would open.
    QTest::newRow("empty URL, not the caption") << QString();
}

void UrlLabelTest::contextMenuCopiesURL()
{
    QFETCH(QString, url);
    label->SetURL(url);
    // Seeds the clipboard, so an untouched clipboard is told apart from a copy.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));

    // What the window system sends for a right click or the menu key.
    QTest::mouseClick(label, Qt::RightButton);
    // Built by hand at the label's centre, in both local and global coordinates.
    QContextMenuEvent request(QContextMenuEvent::Mouse, label->rect().center(),
                              label->mapToGlobal(label->rect().center()));
    QApplication::sendEvent(label, &request);
    QMenu *menu = label->PopupMenu();
    // Polls the event loop, as the menu may appear only after sendEvent returns.
    QTRY_VERIFY(menu->isVisible());
    QCOMPARE(menu->actions().size(), 1);
    QCOMPARE(menu->actions().at(0)->text(), QStringLiteral("Copy"));
    // Triggers the single Copy action directly instead of clicking inside the popup.
    menu->actions().at(0)->trigger();
    menu->hide();
    QCOMPARE(QGuiApplication::clipboard()->text(), url);
    // Neither the right click nor the copy opens the URL.
    QCOMPARE(recorder.opened.size(), 0);
}

void UrlLabelTest::contactLinkOnTheMainForm()
{
    // Builds the program's main form and finds the contact link and its neighbour by their object
    // names.
    TPlusStyleForm form;
    auto *link = form.findChild<TUrlLabel *>(QStringLiteral("UrlLabel1"));
    QVERIFY(link);
    QCOMPARE(link->pos(), QPoint(369, 231));
    QVERIFY(!link->text().trimmed().isEmpty());
    // The URL is "mailto:" followed by the shown text, so the caption and the address must match.
    QCOMPARE(link->URL(), QStringLiteral("mailto:") + link->text());
    auto *note = form.findChild<QLabel *>(QStringLiteral("Label6"));
    // The neighbouring label must end strictly left of the link's first pixel, so the two never
    // overlap.
    QVERIFY(note->geometry().right() < link->geometry().left());
    QVERIFY(link->font().underline());
}

void UrlLabelTest::keyboardOpens_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("autoRepeat");
    QTest::addColumn<int>("opened");
    // Return, keypad Enter and Space open once; an auto-repeated Space and any other key open
    // nothing.
    QTest::newRow("Enter") << int(Qt::Key_Return) << false << 1;
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << false << 1;
    QTest::newRow("Space") << int(Qt::Key_Space) << false << 1;
    QTest::newRow("a held Space repeating") << int(Qt::Key_Space) << true << 0;
    QTest::newRow("a letter") << int(Qt::Key_A) << false << 0;
}

void UrlLabelTest::keyboardOpens()
{
    QFETCH(int, key);
    QFETCH(bool, autoRepeat);
    QFETCH(int, opened);
    label->SetURL(QStringLiteral("mailto:someone@example.org"));
    // Tab focus only: the label can be reached with Tab but not by clicking.
    QCOMPARE(label->focusPolicy(), Qt::TabFocus);
    label->setFocus();
    // Built by hand so the autoRepeat flag comes from the row; only a press is sent, so opening
    // must happen on the press.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(), autoRepeat);
    QApplication::sendEvent(label, &press);
    QCOMPARE(recorder.opened.size(), opened);
}

void UrlLabelTest::assistiveTechnologyPresses()
{
    label->SetURL(QStringLiteral("mailto:someone@example.org"));
    QAccessibleInterface *link = QAccessible::queryAccessibleInterface(label);
    QVERIFY(link);
    // Assistive technology must see a link named by the caption.
    QCOMPARE(link->role(), QAccessible::Link);
    QCOMPARE(link->text(QAccessible::Name), label->text());
    QAccessibleActionInterface *actions = link->actionInterface();
    QVERIFY(actions);
    QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    // Invoking the press action as a screen reader would must open the URL just as a click does.
    actions->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(recorder.opened, QList<QUrl>{QUrl(QStringLiteral("mailto:someone@example.org"))});
}

CPUGAUGE_UI_TEST_MAIN(UrlLabelTest)
#include "UrlLabelTest.moc"
