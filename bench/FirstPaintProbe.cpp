/*
 * Times a widget's first paint: an event filter parented to the widget catches its first Paint
 * event, prints the milliseconds since the given start, then asks the event loop to end.
 */
#include "FirstPaintProbe.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <ctime>

FirstPaintProbe::FirstPaintProbe(QWidget *widget, long long startNanoseconds)
    : QObject(widget), start_(startNanoseconds)
{
    widget->installEventFilter(this);
}

bool FirstPaintProbe::eventFilter(QObject *, QEvent *event)
{
    if (event->type() == QEvent::Paint && !reported_) {
        reported_ = true;
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const long long nanoseconds = now.tv_sec * 1000000000LL + now.tv_nsec;
        std::printf("shown_ms %.3f\n", (nanoseconds - start_) / 1e6);
        std::fflush(stdout);
        // Posted with no delay, so the quit runs only after this filter has returned.
        QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
    }
    // Returning false still delivers every paint to the widget.
    return false;
}
