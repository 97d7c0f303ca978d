#pragma once

#include <QObject>

class QWidget;

// Reports how long after the given start (CLOCK_MONOTONIC, nanoseconds) the widget was first
// painted, on standard output as "shown_ms <value>", then ends the event loop.
class FirstPaintProbe : public QObject {
    Q_OBJECT
public:
    FirstPaintProbe(QWidget *widget, long long startNanoseconds);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    long long start_;
    bool reported_ = false;
};
