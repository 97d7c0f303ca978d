#include "whetstone/MathLibrary.h"

#include <cstdio> // defines __GLIBC__ where it is glibc

#if defined(__GLIBC__)
#include <gnu/libc-version.h>
#else
#include <sys/utsname.h>
#endif

namespace cpugauge {

std::string MathLibraryVersion()
{
#if defined(__GLIBC__)
    return std::string("glibc ") + gnu_get_libc_version();
#else
    // No portable way to ask another C library its version: the system's, by name and release.
    utsname name{};
    if (uname(&name) != 0)
        return "an unknown C library";
    return std::string("the C library of ") + name.sysname + " " + name.release;
#endif
}

} // namespace cpugauge
