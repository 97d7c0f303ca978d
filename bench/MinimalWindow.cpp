// The smallest Qt Widgets window to compare cpugauge's start-up with; with a second argument
// "label" it also shows one line of text, which brings in the font machinery, with "button" one
// push button, which also brings in the style's drawing of a control.
#include "FirstPaintProbe.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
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
    if (argc > 2 && std::strcmp(argv[2], "button") == 0)
        new QPushButton(QStringLiteral("Button1"), &window);
    new FirstPaintProbe(&window, start);
    window.show();
    return application.exec();
}
