#pragma once

#include <QIcon>
#include <QWidget>

class QLabel;

namespace cpugauge {

// The warning sign right of a result label while the figure it shows is doubtful. Its tooltip,
// and its accessible description for a screen reader, say why. Tab stops on it after its button
// and shows the same note, so that the keyboard reaches what the mouse finds by hovering; the
// figure's context menu opens from it too. It takes room of its own beside the label and moves
// nothing.
class NoteMark : public QWidget {
    Q_OBJECT
public:
    // Beside label, next after focusBefore in the focus chain; hidden until it has doubts.
    NoteMark(QLabel *label, QWidget *focusBefore);

    // The reasons the label's figure is doubtful, each for one line; none hides the mark.
    void SetNotes(const QStringList &doubts);

    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void place();
    void showNote();

    QLabel *FLabel;
    QIcon FSign;
};

} // namespace cpugauge
