/*
 * Resolves the history database path from XDG_STATE_HOME, falling back to HOME's .local/state; the
 * environment is read only in DefaultHistoryFile.
 */
#include "history/HistoryPath.h"

#include <cstdlib>

namespace cpugauge {

std::optional<std::filesystem::path> HistoryFileFrom(const char *stateHome, const char *home)
{
    // For example, a relative stateHome "state" with a null home gives nullopt.
    std::filesystem::path folder;
    // XDG's base directories are absolute: a relative XDG_STATE_HOME is ignored.
    if (stateHome && std::filesystem::path(stateHome).is_absolute())
        folder = stateHome;
    else if (home && std::filesystem::path(home).is_absolute())
        folder = std::filesystem::path(home) / ".local" / "state";
    else
        return std::nullopt;
    return folder / "cpugauge" / "history.sqlite3";
}

std::optional<std::filesystem::path> DefaultHistoryFile()
{
    return HistoryFileFrom(std::getenv("XDG_STATE_HOME"), std::getenv("HOME"));
}

} // namespace cpugauge
