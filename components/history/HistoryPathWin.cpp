#include "history/HistoryPath.h"

#include <cstdlib>

namespace cpugauge {

std::optional<std::filesystem::path> HistoryFileFromLocalAppData(const wchar_t *localAppData)
{
    // A relative one would put the history wherever the program happens to be started.
    if (!localAppData || !std::filesystem::path(localAppData).is_absolute())
        return std::nullopt;
    return std::filesystem::path(localAppData) / "cpugauge" / "history.sqlite3";
}

std::optional<std::filesystem::path> DefaultHistoryFile()
{
    return HistoryFileFromLocalAppData(_wgetenv(L"LOCALAPPDATA"));
}

} // namespace cpugauge
