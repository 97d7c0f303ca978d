/*
 * HistoryFileFrom takes a state-home value and a home folder: an absolute state home gets
 * "cpugauge/history.sqlite3" appended, otherwise the home's ".local/state" is used.
 */
#include "history/HistoryPath.h"

#include <gtest/gtest.h>

namespace cpugauge {
namespace {

TEST(HistoryPathTest, FollowsXdgStateHomeAndItsDefault)
{
    EXPECT_EQ(HistoryFileFrom("/var/state", "/home/ann"), "/var/state/cpugauge/history.sqlite3");
    EXPECT_EQ(HistoryFileFrom(nullptr, "/home/ann"),
              "/home/ann/.local/state/cpugauge/history.sqlite3");
    // A relative XDG_STATE_HOME is to be ignored.
    EXPECT_EQ(HistoryFileFrom("state", "/home/ann"),
              "/home/ann/.local/state/cpugauge/history.sqlite3");
    EXPECT_EQ(HistoryFileFrom("", "/home/ann"), "/home/ann/.local/state/cpugauge/history.sqlite3");
    // With no usable state home and no home, or a relative home, the result tests false.
    EXPECT_FALSE(HistoryFileFrom(nullptr, nullptr));
    EXPECT_FALSE(HistoryFileFrom("state", "home"));
}

} // namespace
} // namespace cpugauge
