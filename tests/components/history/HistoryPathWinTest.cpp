#include "history/HistoryPath.h"

#include <gtest/gtest.h>

namespace cpugauge {
namespace {

TEST(HistoryPathTest, LiesInTheLocalApplicationData)
{
    EXPECT_EQ(HistoryFileFromLocalAppData(L"C:\\Users\\ann\\AppData\\Local"),
              std::filesystem::path(L"C:\\Users\\ann\\AppData\\Local\\cpugauge\\history.sqlite3"));
    EXPECT_EQ(HistoryFileFromLocalAppData(L"D:\\Profile\\J\u00f6rg"),
              std::filesystem::path(L"D:\\Profile\\J\u00f6rg\\cpugauge\\history.sqlite3"));
    // Relative ones, to the current folder or to the current drive's root, are to be ignored.
    for (const wchar_t *relative : {L"", L"AppData\\Local", L"\\Users\\ann", L"C:Local"})
        EXPECT_FALSE(HistoryFileFromLocalAppData(relative)) << relative;
    EXPECT_FALSE(HistoryFileFromLocalAppData(nullptr));
}

} // namespace
} // namespace cpugauge
