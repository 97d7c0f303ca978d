#pragma once

#include <QString>
#include <QWidget>

namespace cpugauge {

// A top-level form that titles the minimised window after the main form.
//
// The taskbar entry of a minimised X11 window is the window itself, named by its icon text, which
// follows the application's Title. Minimising sets Title to the main form's caption and then back
// to the title saved at construction; restoring sets it to the main form's caption. MDI children
// keep the ordinary behaviour and get a sunken edge.
//
// The form definitions give client sizes, those of a window with the classic frame (a 4-pixel
// border and an 18-pixel caption); once the window manager's frame is known, the client is
// resized so that the outer bounds are the designed ones.
class TPlusForm : public QWidget {
    Q_OBJECT
public:
    enum TFormStyle { fsNormal, fsMDIChild };

    explicit TPlusForm(QWidget *parent = nullptr);
    ~TPlusForm() override;

    TFormStyle FormStyle() const { return FFormStyle; }
    void SetFormStyle(TFormStyle style);
    QString OldTitle() const { return FOldTitle; }

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FitOuterSize();
    void MinimizeToTaskbar();
    void RestoreFromTaskbar();
    QString MainFormCaption() const;

    QString FOldTitle;
    TFormStyle FFormStyle = fsNormal;
    bool FFrameFitted = false;
};

} // namespace cpugauge
