#include "Application.h"
#include "Unit1.h"

int main(int argc, char **argv)
{
    cpugauge::TApplication application(argc, argv);
    application.Initialize();
    const auto mainForm = application.CreateForm<cpugauge::TPlusStyleForm>();
    return application.Run();
}
