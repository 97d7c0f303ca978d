// The smallest Qt Widgets window to compare cpugauge's start-up with; with a second argument
// "label" it also shows one line of text, which brings in the font machinery.
#include "FirstPaintProbe.h"

#include <QApplication>
#include <QLabel>
#include <QWidget>

#include <cstdlib>
#include <cstring>

int main(int argc, char **argv)
{
    const long long start = argc > 1 ? std::atoll(argv[1]) : 0;
    QApplication application(argc, argv);
    QWidget window;
    window.resize(503, 264);
    if (argc > 2 && std::strcmp(argv[2], "label") == 0)
        new QLabel(QStringLiteral("Label1"), &window);
    new FirstPaintProbe(&window, start);
    window.show();
    return application.exec();
}
