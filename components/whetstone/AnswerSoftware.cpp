#include "whetstone/AnswerSoftware.h"

#include "whetstone/MathLibrary.h"

#ifndef CPUGAUGE_ANSWER_BUILD
#error "CPUGAUGE_ANSWER_BUILD must be defined"
#endif

namespace cpugauge {

const std::string &AnswerSoftware()
{
    static const std::string software =
        std::string(CPUGAUGE_ANSWER_BUILD) + "; " + MathLibraryVersion() + "; " + MathFeatures();
    return software;
}

} // namespace cpugauge
