#include "whetstone/MathLibrary.h"

namespace cpugauge {

// Nothing is known here of what the maths library picks its code by.
std::string MathFeatures()
{
    return "unknown";
}

} // namespace cpugauge
