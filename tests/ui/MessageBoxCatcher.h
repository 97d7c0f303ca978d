#pragma once

#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

// Finds the modal message box an action opens, records it and closes it, so that a test never
// blocks on the box's own event loop. Start it before the action.
class MessageBoxCatcher : public QObject {
    Q_OBJECT
public:
    explicit MessageBoxCatcher(QObject *parent = nullptr);

    int Count() const { return count_; }
    QString Caption() const { return caption_; }
    QString Text() const { return text_; }
    QString DetailedText() const { return detailedText_; }
    QMessageBox::Icon Icon() const { return icon_; }
    bool WasModal() const { return modal_; }
    int Width() const { return width_; }
    // Called with each box found, before it is closed.
    void SetInspector(std::function<void(QMessageBox &)> inspect) { inspect_ = std::move(inspect); }

private:
    void Poll();

    QTimer *timer_;
    int count_ = 0;
    QString caption_;
    QString text_;
    QString detailedText_;
    QMessageBox::Icon icon_ = QMessageBox::NoIcon;
    bool modal_ = false;
    int width_ = 0;
    std::function<void(QMessageBox &)> inspect_;
};
