#pragma once

#include <string>

// The parts of AnswerSoftware that differ by platform, each in a file of its own: the C maths
// library (MathLibraryPosix.cpp, MathLibraryWin.cpp) and the processor features it may pick its
// code by (MathFeaturesX86.cpp, MathFeaturesArm.cpp, MathFeaturesOther.cpp).
namespace cpugauge {

// Its name and version, as the library says them at run time.
std::string MathLibraryVersion();
// The features, by name, blank-separated; "none" when the processor has none of them, "unknown"
// where nothing is known of them.
std::string MathFeatures();

} // namespace cpugauge
