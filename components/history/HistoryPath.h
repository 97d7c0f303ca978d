#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace cpugauge {

// Where the history lies: on Windows %LOCALAPPDATA%\cpugauge\history.sqlite3; elsewhere
// $XDG_STATE_HOME/cpugauge/history.sqlite3, or under ~/.local/state when XDG_STATE_HOME is unset
// or not an absolute path. Empty when the system does not say where.
std::optional<std::filesystem::path> DefaultHistoryFile();

#ifdef _WIN32
// The same from a given value of LOCALAPPDATA (null when unset); only an absolute one counts.
std::optional<std::filesystem::path> HistoryFileFromLocalAppData(const wchar_t *localAppData);
#else
// The same from given values of XDG_STATE_HOME and HOME (null when unset).
std::optional<std::filesystem::path> HistoryFileFrom(const char *stateHome, const char *home);
#endif

} // namespace cpugauge
