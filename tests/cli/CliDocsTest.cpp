#include "CliDocs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

using cpugauge::CliDocFile;
using cpugauge::CliName;
using cpugauge::CliOption;
using cpugauge::CliValueKind;

namespace {

std::string readFile(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    EXPECT_TRUE(in) << "cannot read " << path;
    return text.str();
}

// Every shape of option: a flag, one with two spellings, a value, and a file name with two
// spellings that goes with the commands only.
constexpr CliOption kShapes[] = {
    {"--flag", "", "", CliValueKind::None, cpugauge::kWithAny, "", "Set the flag.", nullptr},
    {"--long", "-l", "", CliValueKind::None, cpugauge::kWithMeasure, "", "Both.", nullptr},
    {"--count", "", "N", CliValueKind::Number, cpugauge::kWithMeasure, "", "Count\n.I N\ntimes.",
     nullptr},
    {"--out", "-o", "FILE", CliValueKind::File, cpugauge::kWithHistory | cpugauge::kWithCompare, "",
     "write to\n.IR FILE .", nullptr},
};

// A name of every command, one of two and one of the measurement alone.
constexpr CliName kNameShapes[] = {
    {"every", cpugauge::kWithAny, ""},
    {"kept", cpugauge::kWithMeasure | cpugauge::kWithHistory, "kept is not compared"},
    {"now", cpugauge::kWithMeasure, "now is not kept"},
};

} // namespace

// An option added to the table, or a manual page or a completion edited by hand where the table
// writes them, fails here until `cmake --build build --target update-cli-docs` writes them anew.
TEST(CliDocs, ShippedFilesSayWhatTheTableSays)
{
    for (const CliDocFile &file : cpugauge::CliDocFiles()) {
        SCOPED_TRACE(file.name);
        const std::string text = readFile(std::filesystem::path(CLI_SOURCE_DIR) / file.name);
        try {
            EXPECT_EQ(text, WithOptionsWritten(file, text, cpugauge::CliOptionTable(),
                                               cpugauge::CliNameTable()))
                << "cli/" << file.name << " says other options than cli/CliOptionTable.cpp; "
                << "cmake --build build --target update-cli-docs writes them anew";
        } catch (const std::exception &error) {
            ADD_FAILURE() << error.what();
        }
    }
}

TEST(CliDocs, ManualNamesEveryFormAndTheCommands)
{
    EXPECT_EQ(cpugauge::ManualOptions(kShapes, {}), R"(.TP
.B \-\-flag
Set the flag.
.TP
.BR \-l ", " \-\-long
Both.
.TP
.BI \-\-count " N\fR, " \-\-count= N
Count
.I N
times.
.TP
.BI \-o " FILE\fR, " \-o= "FILE\fR, " \-\-out " FILE\fR, " \-\-out= FILE
With
.BR history " or " compare :
write to
.IR FILE .
)");
}

// Each command's names after the options, in the order of the table, and what a command takes
// none of.
TEST(CliDocs, ManualSaysWhichNamesEachCommandTakes)
{
    EXPECT_EQ(cpugauge::ManualOptions({}, kNameShapes), R"(.TP
.I NAME
The names each command takes: without one,
.BR every ", " kept " and " now ;
with
.BR history ,
.BR every " and " kept ;
with
.BR compare ,
.BR every .
)");
    const CliName kNoneForCompare[] = {
        {"now", cpugauge::kWithMeasure | cpugauge::kWithHistory, "now is not compared"}};
    EXPECT_TRUE(
        cpugauge::ManualOptions({}, kNoneForCompare).ends_with("with\n.BR compare ,\nnone.\n"));
}

TEST(CliDocs, CompletionOffersEachCommandsOptionsNamesAndFilesForAFile)
{
    EXPECT_EQ(cpugauge::CompletionOptions(kShapes, kNameShapes),
              R"(# The options that go with command $1, a measurement's when it is none.
_cpugauge_cli_options()
{
    case $1 in
    history) echo "--flag --out" ;;
    compare) echo "--flag --out" ;;
    *) echo "--flag --long --count" ;;
    esac
}
# The names that go with command $1, a measurement's when it is none.
_cpugauge_cli_names()
{
    case $1 in
    history) echo "every kept" ;;
    compare) echo "every" ;;
    *) echo "every kept now" ;;
    esac
}
# What follows option $1: a number, a file name, or nothing when it takes no value.
_cpugauge_cli_value()
{
    case $1 in
    --count) echo number ;;
    -o | --out) echo file ;;
    esac
}
)");
}

// Only the lines between the marks are written; a file without them, or with them out of order,
// is refused rather than written into at a guess.
TEST(CliDocs, WritesBetweenTheMarksOnly)
{
    const CliDocFile file = {"doc", "# begin", "# end",
                             [](std::span<const CliOption> options, std::span<const CliName>) {
                                 return std::string(options.front().name) + "\n";
                             }};
    EXPECT_EQ(WithOptionsWritten(file, "head\n# begin\nold\nlines\n# end\ntail\n", kShapes, {}),
              "head\n# begin\n--flag\n# end\ntail\n");
    EXPECT_EQ(WithOptionsWritten(file, "# begin\n# end", kShapes, {}), "# begin\n--flag\n# end");
    for (const char *text :
         {"head\n# end\n", "# begin\ntail\n", "# end\n# begin\n", "# begin\n# begin\n# end\n",
          "# begin\n# end\n# end\n", "x# begin\n# end\n", "# begin \n# end\n"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(WithOptionsWritten(file, text, kShapes, {}), std::invalid_argument);
    }
}

TEST(CliDocs, RefusesAnOptionItCannotWrite)
{
    const CliOption kFaulty[] = {
        {"--no-text", "", "", CliValueKind::None, cpugauge::kWithAny, "", "", nullptr},
        {"--kindless", "", "N", CliValueKind::None, cpugauge::kWithAny, "", "Text.", nullptr},
        {"--valueless", "", "", CliValueKind::File, cpugauge::kWithAny, "", "Text.", nullptr},
        {"--Upper", "", "", CliValueKind::None, cpugauge::kWithAny, "", "Text.", nullptr},
        {"--quoted", "-\"", "", CliValueKind::None, cpugauge::kWithAny, "", "Text.", nullptr},
    };
    for (const CliOption &option : kFaulty) {
        SCOPED_TRACE(option.name);
        EXPECT_THROW(cpugauge::ManualOptions({&option, 1}, {}), std::logic_error);
        EXPECT_THROW(cpugauge::CompletionOptions({&option, 1}, {}), std::logic_error);
    }
    const CliName kFaultyNames[] = {
        {"Upper", cpugauge::kWithAny, ""},
        {"two words", cpugauge::kWithAny, ""},
        {"--option", cpugauge::kWithAny, ""},
        {"", cpugauge::kWithAny, ""},
    };
    for (const CliName &name : kFaultyNames) {
        SCOPED_TRACE(name.name);
        EXPECT_THROW(cpugauge::ManualOptions({}, {&name, 1}), std::logic_error);
        EXPECT_THROW(cpugauge::CompletionOptions({}, {&name, 1}), std::logic_error);
    }
}
