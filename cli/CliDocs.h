#pragma once

#include "CliOptionTable.h"

#include <span>
#include <string>
#include <string_view>

namespace cpugauge {

// A file shipped beside the program whose lines between two marks are written from the option
// table and the names, never by hand; the rest of it is.
struct CliDocFile {
    std::string_view name;  // in cli/
    std::string_view begin; // the line after which the written lines start
    std::string_view end;   // the line after the last of them
    std::string (*write)(std::span<const CliOption> options, std::span<const CliName> names);
};

// The manual page's entries in its OPTIONS section, in roff: each option, then the names each
// command takes.
std::string ManualOptions(std::span<const CliOption> options, std::span<const CliName> names);

// The bash completion's functions that name the options and the names of each command, and what
// each option's value is.
std::string CompletionOptions(std::span<const CliOption> options, std::span<const CliName> names);

// The manual page and the bash completion.
std::span<const CliDocFile> CliDocFiles();

// text, the file's contents, with the lines between its marks written anew from options and names.
// Throws std::invalid_argument when the marks are not there, each on a line of its own, once, in
// order; std::logic_error when an option or a name cannot be written (no manual text, a value
// without its kind, a spelling that is not written as it stands).
std::string WithOptionsWritten(const CliDocFile &file, std::string_view text,
                               std::span<const CliOption> options, std::span<const CliName> names);

} // namespace cpugauge
