#include "whetstone/MathLibrary.h"

#include "whetstone/WhetstoneMath.h"

namespace cpugauge {

std::string MathLibraryVersion()
{
#if CPUGAUGE_OWN_WHETSTONE_MATH
    // Built into the program (WhetstoneMathWin.cpp): the build says which.
    return "the program's own";
#else
    return "the mingw-w64 C runtime";
#endif
}

} // namespace cpugauge
