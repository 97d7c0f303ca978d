#include <cstdint>

// A plug-in that measures nothing, so that only loading, calling and releasing are timed.
extern "C" __attribute__((visibility("default"))) std::uint16_t Speed(void)
{
    return 0;
}
