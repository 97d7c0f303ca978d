#pragma once

#include <filesystem>
#include <string_view>

namespace cpugauge {

// Replaces the file at path with content so that a reader sees either the old file or the whole
// new one, never a part: the content goes to a temporary file in the same folder (hidden, and
// without the file's extension, so a reader that picks files by their extension passes it over),
// reaches the disk, and is then renamed over path. The new file is readable by everyone (0644).
// Only a regular file or a free name is replaced: a link, a device, a named pipe or a folder at
// path is left alone (NotRegularFile.h). Throws std::system_error, its what() naming the file and
// the reason; path is then left as it was and no temporary file remains.
void ReplaceFileAtomically(const std::filesystem::path &path, std::string_view content);

} // namespace cpugauge
