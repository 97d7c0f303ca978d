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

// One option of the command line: what reads it and what --help says of it.
struct CliOption {
    std::string_view name;  // "--repeat"
    std::string_view alias; // another spelling, "-h"; none when empty
    std::string_view value; // what follows it, "N", as --help names it; none when empty
    unsigned commands;      // a CliCommandSet
    std::string_view help;  // the lines --help gives beside it, '\n' between them
    // Puts the value, or the flag, into the options; none for "--", which Parse reads itself.
    void (*apply)(CliOptions &options, const std::string &value);

    bool GoesWith(CliOptions::Command command) const
    {
        return (commands & (1u << static_cast<unsigned>(command))) != 0;
    }
};

// Every option, in the order --help lists them.
std::span<const CliOption> CliOptionTable();

} // namespace cpugauge
