/*
 * Resolves the history database path from XDG_STATE_HOME or else HOME, with both passed in so they
 * can be tested.
 */
#include "history/HistoryPath.h"

#include <cstdlib>

namespace cpugauge {

std::optional<std::filesystem::path> HistoryFileFrom(const char *stateHome, const char *home)
{
    std::filesystem::path folder;
    // The base directory specification ignores a relative path.
    if (stateHome && std::filesystem::path(stateHome).is_absolute())
        folder = stateHome;
    else if (home && std::filesystem::path(home).is_absolute())
        folder = std::filesystem::path(home) / ".local" / "state";
    else
        return std::nullopt;
    // For example, HOME=/home/u with no state home gives
    // /home/u/.local/state/cpugauge/history.sqlite3.
    return folder / "cpugauge" / "history.sqlite3";
}

std::optional<std::filesystem::path> DefaultHistoryFile()
{
    return HistoryFileFrom(std::getenv("XDG_STATE_HOME"), std::getenv("HOME"));
}

} // namespace cpugauge
