#pragma once

#include "CliOptions.h"

#include <span>
#include <string>
#include <string_view>

namespace cpugauge {

// The commands an option goes with, one bit each.
enum CliCommandSet : unsigned {
    kWithMeasure = 1u << static_cast<unsigned>(CliOptions::Command::Measure),
    kWithHistory = 1u << static_cast<unsigned>(CliOptions::Command::History),
    kWithCompare = 1u << static_cast<unsigned>(CliOptions::Command::Compare),
    kWithAny = kWithMeasure | kWithHistory | kWithCompare,
};

// What an option's value is, for the bash completion to offer: nothing for a number, the files
// for a file name.
enum class CliValueKind { None, Number, File };

// One option of the command line: what reads it, and what --help, the manual page and the bash
// completion say of it.
struct CliOption {
    std::string_view name;  // "--repeat"
    std::string_view alias; // another spelling, "-h"; none when empty
    std::string_view value; // what follows it, "N", as --help names it; none when empty
    CliValueKind valueKind; // None exactly when value is empty
    unsigned commands;      // a CliCommandSet
    std::string_view help;  // the lines --help gives beside it, '\n' between them
    // The manual page's paragraph on it, in roff, '\n' between the lines; "With history:" and
    // the like are written before it for an option that goes with a command only.
    std::string_view manual;
    // Puts the value, or the flag, into the options; none for "--", which Parse reads itself.
    void (*apply)(CliOptions &options, const std::string &value);

    bool GoesWith(CliOptions::Command command) const
    {
        return (commands & (1u << static_cast<unsigned>(command))) != 0;
    }
};

// A name on the command line: a measurement to run, or whose kept runs to list or compare.
struct CliName {
    std::string_view name; // "cpu"
    unsigned commands;     // a CliCommandSet
    // The usage error of a command it does not go with; none when it goes with every one.
    std::string_view refused;

    bool GoesWith(CliOptions::Command command) const
    {
        return (commands & (1u << static_cast<unsigned>(command))) != 0;
    }
};

// Every option, in the order --help lists them.
std::span<const CliOption> CliOptionTable();
// Every name, in the order they run.
std::span<const CliName> CliNameTable();

} // namespace cpugauge
