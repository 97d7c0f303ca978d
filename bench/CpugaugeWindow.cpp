// The program body of cpugauge, with a probe that ends it once the main form is painted.
#include "Application.h"
#include "FirstPaintProbe.h"
#include "Unit1.h"

#include <cstdlib>

int main(int argc, char **argv)
{
    const long long start = argc > 1 ? std::atoll(argv[1]) : 0;
    cpugauge::TApplication application(argc, argv);
    application.Initialize();
    const auto mainForm = application.CreateForm<cpugauge::TPlusStyleForm>();
    new FirstPaintProbe(mainForm.get(), start);
    return application.Run();
}
