#pragma once

#include <string>
#include <system_error>

namespace cpugauge {

// What may lie at a path where a regular file is to be replaced, and is never replaced itself:
// renaming over /dev/null, or over a link such as /dev/stdout, would put a file in their place
// for every program that uses them.
enum class NotRegularFile { Link = 1, Folder, NamedPipe, Device, Socket, Other };

// The error of finding one at the path whose text is given: its what() reads
// "<path>: not a regular file (a named pipe); it was left as it is".
std::system_error NotRegularFileError(NotRegularFile kind, const std::string &pathText);

} // namespace cpugauge
