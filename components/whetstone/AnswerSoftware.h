#pragma once

#include <string>

namespace cpugauge {

// Which software computed an answer: the program's build, the C maths library, and the processor
// features that library picks its code by. Different software may rightly compute different
// final values (one maths library rounds a last bit otherwise than another), so answers are held
// only to those of the same software. Read once per process, as in
// "cpugauge 1.0.0.0 GNU 12.2.0 build 3f2a9c1e04ab; glibc 2.36; avx fma avx2".
const std::string &AnswerSoftware();

// The first part of that: the program's version, its compiler and its build.
const std::string &ProgramBuild();

} // namespace cpugauge
