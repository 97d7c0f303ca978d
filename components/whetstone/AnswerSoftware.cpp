/*
 * Builds, once per process, the software text that answers are compared within: build, maths
 * library and its features.
 */
#include "whetstone/AnswerSoftware.h"

#include "whetstone/MathLibrary.h"

#ifndef CPUGAUGE_ANSWER_BUILD
#error "CPUGAUGE_ANSWER_BUILD must be defined"
#endif

namespace cpugauge {

const std::string &ProgramBuild()
{
    // Function-local statics are built on first call and last the process, so returned references
    // stay valid.
    static const std::string build = CPUGAUGE_ANSWER_BUILD;
    return build;
}

const std::string &AnswerSoftware()
{
    static const std::string software =
        ProgramBuild() + "; " + MathLibraryVersion() + "; " + MathFeatures();
    return software;
}

} // namespace cpugauge
