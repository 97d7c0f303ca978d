#pragma once

#include <filesystem>
#include <iosfwd>
#include <string_view>

namespace cpugauge {

// Replaces file with content at once, never in part, and only where it is a regular file or a free
// name (AtomicFile.h). Returns false after saying on err why it could not:
//   cpugauge-cli: write error: FILE: reason
bool WriteReportFile(const std::filesystem::path &file, std::string_view content,
                     std::ostream &err);

} // namespace cpugauge
