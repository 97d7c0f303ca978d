// The smallest Qt Widgets window to compare cpugauge's start-up with.
#include "FirstPaintProbe.h"

#include <QApplication>
#include <QWidget>

#include <cstdlib>

int main(int argc, char **argv)
{
    const long long start = argc > 1 ? std::atoll(argv[1]) : 0;
    QApplication application(argc, argv);
    QWidget window;
    window.resize(503, 264);
    new FirstPaintProbe(&window, start);
    window.show();
    return application.exec();
}
