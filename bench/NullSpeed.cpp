#include "speed/SpeedPlugin.h"

#include <cstdint>

// A plug-in that measures nothing, so that only loading, calling and releasing are timed.
extern "C" CPUGAUGE_PLUGIN_EXPORT std::uint16_t Speed(void)
{
    return 0;
}
