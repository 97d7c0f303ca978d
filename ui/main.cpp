#include "Application.h"
#include "Unit1.h"

int main(int argc, char **argv)
{
    if (const int status = cpugauge::TApplication::EarlyExit(argc, argv); status >= 0)
        return status;
    cpugauge::TApplication application(argc, argv);
    application.Initialize();
    const auto mainForm = application.CreateForm<cpugauge::TPlusStyleForm>();
    return application.Run();
}
