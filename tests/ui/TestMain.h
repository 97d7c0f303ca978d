#pragma once

#include "Application.h"

#include <QTest>

// Runs a Qt Test class under the program's own application object.
#define CPUGAUGE_UI_TEST_MAIN(TestClass)                                                           \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        cpugauge::TApplication application(argc, argv);                                            \
        application.Initialize();                                                                  \
        TestClass test;                                                                            \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
