/*
 * Tests ReplaceFileAtomically in a fresh temporary folder for each test. A first write and a
 * larger rewrite must leave only the target, with the expected content and mode, and a reader
 * already holding the file keeps the old content. A failing target must raise std::system_error
 * whose message starts with the path, and the folder's listing must stay unchanged. On POSIX, an
 * existing target that is not a regular file is refused and left in place. The helpers contentOf
 * and namesIn return a whole file's bytes and a sorted listing, so each check compares exact
 * content and an order-free set of names.
 */
#include "export/AtomicFile.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include "PrivateMounts.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#endif

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <system_error>

using cpugauge::ReplaceFileAtomically;
using cpugauge::test::TempDir;
namespace fs = std::filesystem;

namespace {

// Reads through the stream buffer in binary mode, so line endings stay as written; an unopenable
// path gives an empty string rather than throwing.
std::string contentOf(const fs::path &path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

// The listing is sorted because directory_iterator's order is unspecified, so listings can be
// compared with ==; it is not recursive, so nested folders are checked with a call of their own.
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
    // Named after the running test, so each test gets its own folder; it is declared before file_,
    // which reads its path during construction.
    TempDir temp_{testing::UnitTest::GetInstance()->current_test_info()->name()};
    const fs::path file_ = temp_.path() / "cpugauge.prom";
};

TEST_F(AtomicFileTest, WritesAndReplacesLeavingNothingElse)
{
    ReplaceFileAtomically(file_, "first\n");
    EXPECT_EQ(contentOf(file_), "first\n");
    // 1 << 20 is 1,048,576 bytes, far longer than the first content, so the check sees whether the
    // whole new content replaced the old.
    const std::string large(1 << 20, 'x');
    ReplaceFileAtomically(file_, large);
    EXPECT_EQ(contentOf(file_), large);
    // Only the target may remain: any intermediate name the call used must be gone once it
    // returns.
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
    // The reader opens between the two replacements; because the name is moved to a new file, its
    // open handle still reads the old bytes.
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
    // A regular file serves as a parent that is not a folder, and a folder with one entry serves
    // as a target that is a directory.
    std::ofstream(temp_.path() / "plain", std::ios::binary) << "kept\n";
    fs::create_directory(temp_.path() / "folder");
    std::ofstream(temp_.path() / "folder" / "inside", std::ios::binary) << "kept\n";
    const std::vector<std::string> before = namesIn(temp_.path());
    // Three failures in turn: a missing parent folder, a parent that is a regular file, and a
    // target that is itself a directory.
    for (const fs::path &target :
         {temp_.path() / "missing" / "cpugauge.prom", temp_.path() / "plain" / "cpugauge.prom",
          temp_.path() / "folder"}) {
        try {
            ReplaceFileAtomically(target, "figures\n");
            ADD_FAILURE() << "wrote " << target;
        } catch (const std::system_error &error) {
            // The message must begin with the target path, a colon and a space, and the error code
            // must be nonzero so a caller can tell the cause.
            EXPECT_TRUE(std::string(error.what()).starts_with(target.string() + ": "))
                << error.what();
            EXPECT_NE(error.code().value(), 0);
        }
        // Checked after each target, so a leftover file from any single failure is reported
        // against that target.
        EXPECT_EQ(namesIn(temp_.path()), before) << target;
    }
    EXPECT_EQ(contentOf(temp_.path() / "plain"), "kept\n");
    EXPECT_EQ(namesIn(temp_.path() / "folder"), std::vector<std::string>{"inside"});
}

#ifndef _WIN32
// Anything but a regular file is left as it is, and said to be: renaming over /dev/null or the
// link /dev/stdout would replace them for every program. A device is made on a file system of the
// test's own, in a mount namespace of its own: never in the machine's /dev.
struct NotAFileCase {
    // Also used as the generated test's name and as the printed form of the case.
    const char *name;
    // Makes the target in folder, or answers false where it cannot.
    std::function<bool(const fs::path &folder, const fs::path &target)> make;
    // The exact text expected after the path, colon and space in the error message.
    const char *reason;
};

// Prints only the name, since the function member has no useful printed form.
void PrintTo(const NotAFileCase &c, std::ostream *out)
{
    *out << c.name;
}

class AtomicFileNotAFileTest : public AtomicFileTest,
                               public testing::WithParamInterface<NotAFileCase> {};

// lstat reports a symbolic link's own type, not its target's; a missing path gives 0, which
// differs from every masked file type.
mode_t typeOf(const fs::path &path)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 ? status.st_mode & S_IFMT : 0;
}

TEST_P(AtomicFileNotAFileTest, LeavesItAsItIs)
{
    const fs::path folder = temp_.path() / "folder";
    fs::create_directory(folder);
    const fs::path target = folder / "cpugauge.prom";
    std::ofstream(temp_.path() / "kept", std::ios::binary) << "kept\n";
    // Whatever the test's end, before the folder goes.
    const std::unique_ptr<const char, void (*)(const char *)> unmount(
        folder.c_str(), [](const char *path) { ::umount2(path, MNT_DETACH); });
    // A case that cannot build its target, such as a device where mounting is refused, skips
    // rather than fails.
    if (!GetParam().make(folder, target))
        GTEST_SKIP() << "no device can be made here";
    // The type and any link text are recorded before the call, so the later checks prove the
    // target was neither replaced nor followed.
    const mode_t type = typeOf(target);
    const auto linked = fs::is_symlink(target) ? fs::read_symlink(target) : fs::path();
    try {
        ReplaceFileAtomically(target, "figures\n");
        ADD_FAILURE() << "replaced " << target;
    } catch (const std::system_error &error) {
        EXPECT_EQ(error.what(), target.string() + ": " + GetParam().reason);
    }
    EXPECT_EQ(typeOf(target), type);
    // Only the target remains in folder, so nothing was left beside it.
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"cpugauge.prom"});
    if (!linked.empty()) {
        EXPECT_EQ(fs::read_symlink(target), linked);
    }
    // kept is what LinkToAFile points at; its unchanged content shows that nothing was written
    // through the link.
    EXPECT_EQ(contentOf(temp_.path() / "kept"), "kept\n");
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, AtomicFileNotAFileTest,
    testing::Values(NotAFileCase{"NamedPipe",
                                 [](const fs::path &, const fs::path &target) {
                                     return ::mkfifo(target.c_str(), 0644) == 0;
                                 },
                                 "not a regular file (a named pipe); it was left as it is"},
                    NotAFileCase{"LinkToAFile",
                                 [](const fs::path &folder, const fs::path &target) {
                                     fs::create_symlink(folder.parent_path() / "kept", target);
                                     return true;
                                 },
                                 "not a regular file (a symbolic link); it was left as it is"},
                    NotAFileCase{"LinkAsDevStdout",
                                 [](const fs::path &, const fs::path &target) {
                                     // The link points at the process's standard output
                                     // descriptor, not at a file inside the folder.
                                     fs::create_symlink("/proc/self/fd/1", target);
                                     return true;
                                 },
                                 "not a regular file (a symbolic link); it was left as it is"},
                    NotAFileCase{"Folder",
                                 [](const fs::path &, const fs::path &target) {
                                     return fs::create_directory(target);
                                 },
                                 "not a regular file (a folder); it was left as it is"},
                    NotAFileCase{"Device",
                                 [](const fs::path &folder, const fs::path &target) {
                                     // Each step must succeed in turn: a private mount namespace,
                                     // a small tmpfs mounted over folder, then a character node
                                     // inside it. Any failure makes the case skip, and the unmount
                                     // guard detaches the tmpfs.
                                     return cpugauge::test::PrivateMounts() &&
                                            ::mount("tmpfs", folder.c_str(), "tmpfs", 0,
                                                    "size=64k") == 0 &&
                                            ::mknod(target.c_str(), S_IFCHR | 0666,
                                                    makedev(1, 3)) == 0;
                                 },
                                 "not a regular file (a device); it was left as it is"}),
    [](const testing::TestParamInfo<NotAFileCase> &info) { return std::string(info.param.name); });
#endif

} // namespace
