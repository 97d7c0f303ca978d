#include "export/AtomicFile.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <system_error>

using cpugauge::ReplaceFileAtomically;
using cpugauge::test::TempDir;
namespace fs = std::filesystem;

namespace {

std::string contentOf(const fs::path &path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

std::vector<std::string> namesIn(const fs::path &folder)
{
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class AtomicFileTest : public testing::Test {
protected:
    TempDir temp_{testing::UnitTest::GetInstance()->current_test_info()->name()};
    const fs::path file_ = temp_.path() / "cpugauge.prom";
};

TEST_F(AtomicFileTest, WritesAndReplacesLeavingNothingElse)
{
    ReplaceFileAtomically(file_, "first\n");
    EXPECT_EQ(contentOf(file_), "first\n");
    const std::string large(1 << 20, 'x');
    ReplaceFileAtomically(file_, large);
    EXPECT_EQ(contentOf(file_), large);
    EXPECT_EQ(namesIn(temp_.path()), std::vector<std::string>{"cpugauge.prom"});
#ifndef _WIN32
    // The collector runs as a user of its own.
    EXPECT_EQ(fs::status(file_).permissions(), fs::perms(0644));
#endif
}

// A reader that holds the old file keeps reading the old content: the name moves, the file is
// never rewritten in place. (On Windows a file open for reading cannot be replaced at all.)
#ifndef _WIN32
TEST_F(AtomicFileTest, ReplacesTheNameNotTheFile)
{
    ReplaceFileAtomically(file_, "old\n");
    std::ifstream reader(file_, std::ios::binary);
    ReplaceFileAtomically(file_, "new\n");
    std::string line;
    std::getline(reader, line);
    EXPECT_EQ(line, "old");
    EXPECT_EQ(contentOf(file_), "new\n");
}
#endif

// On failure the message names the file and the reason, and the folder is as it was.
TEST_F(AtomicFileTest, FailuresLeaveTheFolderAsItWas)
{
    std::ofstream(temp_.path() / "plain", std::ios::binary) << "kept\n";
    fs::create_directory(temp_.path() / "folder");
    std::ofstream(temp_.path() / "folder" / "inside", std::ios::binary) << "kept\n";
    const std::vector<std::string> before = namesIn(temp_.path());
    for (const fs::path &target :
         {temp_.path() / "missing" / "cpugauge.prom", temp_.path() / "plain" / "cpugauge.prom",
          temp_.path() / "folder"}) {
        try {
            ReplaceFileAtomically(target, "figures\n");
            ADD_FAILURE() << "wrote " << target;
        } catch (const std::system_error &error) {
            EXPECT_TRUE(std::string(error.what()).starts_with(target.string() + ": "))
                << error.what();
            EXPECT_NE(error.code().value(), 0);
        }
        EXPECT_EQ(namesIn(temp_.path()), before) << target;
    }
    EXPECT_EQ(contentOf(temp_.path() / "plain"), "kept\n");
    EXPECT_EQ(namesIn(temp_.path() / "folder"), std::vector<std::string>{"inside"});
}

} // namespace
