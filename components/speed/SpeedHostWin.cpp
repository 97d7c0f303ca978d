#include "speed/SpeedHost.h"

namespace cpugauge::SpeedHost {

const char *FileName()
{
    return "cpugauge-speed-host.exe";
}

// The job object every ChildProcess runs in ends whatever the plug-in leaves running.
ChildProcess::Options Containment()
{
    return {};
}

ChildProcess::Ending HostEnding(ChildProcess &host)
{
    return host.HowEnded();
}

} // namespace cpugauge::SpeedHost
