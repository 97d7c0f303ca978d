#include "Containment.h"

#include <windows.h>

namespace cpugauge::SpeedHostContainment {

namespace {

// Ends the process by the exception's code before the system starts a debugger or an error
// report on it (Wine starts its debugger whatever the error mode), which would hold the host
// until its deadline: the parent names the crash by that code.
LONG WINAPI endByException(EXCEPTION_POINTERS *exception)
{
    TerminateProcess(GetCurrentProcess(), exception->ExceptionRecord->ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
}

} // namespace

void Supervise()
{
    SetUnhandledExceptionFilter(endByException);
}

// The parent holds the host in a job object that ends everything in it.
void AdoptOrphans() {}
void EndChildren() {}

} // namespace cpugauge::SpeedHostContainment
