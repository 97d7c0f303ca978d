#include "Application.h"
#include "Unit1.h"
#include "cores/CoreWorker.h"

#include <cstdio>

int main(int argc, char **argv)
{
    // A worker of every core, started by this program itself: no window, no Qt.
    if (argc == 3 && argv[1] == cpugauge::CoreWorker::kWorkerOption)
        return cpugauge::CoreWorker::Run(argv[2], stdin, stdout);
    if (const int status = cpugauge::TApplication::EarlyExit(argc, argv); status >= 0)
        return status;
    cpugauge::TApplication application(argc, argv);
    application.Initialize();
    const auto mainForm = application.CreateForm<cpugauge::TPlusStyleForm>();
    return application.Run();
}
