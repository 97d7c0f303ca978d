#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace cpugauge {

// Where the history lies: $XDG_STATE_HOME/cpugauge/history.sqlite3, or under
// ~/.local/state when XDG_STATE_HOME is unset or not an absolute path. Empty when neither
// that nor HOME says where.
std::optional<std::filesystem::path> DefaultHistoryFile();

// The same from given values of XDG_STATE_HOME and HOME (null when unset).
std::optional<std::filesystem::path> HistoryFileFrom(const char *stateHome, const char *home);

} // namespace cpugauge
