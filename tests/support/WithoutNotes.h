#pragma once

#include <sstream>
#include <string>

namespace cpugauge::test {

// The console's report without its note lines: whether a timed result gets one depends on what
// else the machine runs while the tests do.
inline std::string WithoutNotes(const std::string &report)
{
    std::istringstream lines(report);
    std::string line, kept;
    while (std::getline(lines, line)) {
        if (!line.starts_with("  note: "))
            kept += line + '\n';
    }
    return kept;
}

} // namespace cpugauge::test
