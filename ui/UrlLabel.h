#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class QAction;
class QMenu;

namespace cpugauge {

// A label that behaves like a link: blue and underlined, with the HAND cursor, drawn in
// ActiveColor while the left button is held; a click opens URL (or the caption when URL is blank)
// through the desktop's URL handler; its context menu's "Copy" puts URL on the clipboard. Tab
// reaches it and Enter or Space opens it, and assistive technology sees a link it can press.
// It draws its caption itself, as a label draws plain text: a QLabel that takes the keyboard
// focus lays its text out as a whole rich-text document, a tenth of the window's start-up.
class TUrlLabel : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
    Q_PROPERTY(QString URL READ URL WRITE SetURL)
    Q_PROPERTY(QColor ActiveColor READ ActiveColor WRITE SetActiveColor)
public:
    explicit TUrlLabel(QWidget *parent = nullptr);
    ~TUrlLabel() override;

    QString text() const { return FCaption; }
    void setText(const QString &text);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    QString URL() const { return FURL; }
    void SetURL(const QString &url) { FURL = url; }
    QColor ActiveColor() const { return FActiveColor; }
    void SetActiveColor(const QColor &color) { FActiveColor = color; }

    QColor FontColor() const;
    QMenu *PopupMenu() const { return FPopupMenu; }
    QAction *CopyItem() const { return FCopyItem; }

    // The HAND cursor from the resources: 32 x 32 logical pixels at any scale, black and white,
    // hot spot on the fingertip.
    static QCursor HandCursor();

Q_SIGNALS:
    void Clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    virtual void Click();

private:
    friend class TUrlLabelAccessible;

    void CopyURL();
    void ShowPopupMenu(const QPoint &position);
    void SetFontColor(const QColor &color);

    int TextFlags() const;

    QString FCaption;
    QString FURL;
    QColor FSavedColor;
    QColor FActiveColor;
    QMenu *FPopupMenu;
    QAction *FCopyItem;
    bool FLeftPressed = false;
    bool FClickArmed = false;
};

} // namespace cpugauge
