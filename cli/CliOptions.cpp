/*
 * Turns the program's arguments into CliOptions and writes the --help text, both from the tables
 * of CliOptionTable. Parse makes one pass over the arguments. Within it, "--" ends the options,
 * and each argument is tried first as a table option through readOption, then as the command word
 * history or compare, then as a name put in by putName. Anything else is a usage error. The
 * options and names seen are checked against the command only after the pass. Usage joins fixed
 * text with optionLines, which sets each chosen option's help in two columns.
 */
#include "CliOptions.h"

#include "CliOptionTable.h"

#include "base/EscapedText.h"
#include "measure/MeasurementTable.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace cpugauge {

namespace {

constexpr std::string_view kCoresName = "cores";
constexpr std::string_view kSustainedName = "sustained";

const CliName *nameOf(std::string_view argument)
{
    for (const CliName &name : CliNameTable())
        if (argument == name.name)
            return &name;
    return nullptr;
}

// Puts the name into options: every core, the sustained run, or a measurement, each once.
void putName(const CliName &name, CliOptions &options)
{
    // cores and sustained have no row in the measurement table. They only set flags, so naming
    // them leaves measurements empty.
    if (name.name == kCoresName) {
        options.cores = true;
        return;
    }
    if (name.name == kSustainedName) {
        options.sustained = true;
        return;
    }
    // Every other name must have a row. A name without one is an error in the tables, hence
    // logic_error rather than a usage error.
    const MeasurementRow *row = RowOfKey(name.name);
    if (!row)
        throw std::logic_error("the name " + std::string(name.name) + " measures nothing");
    auto &list = options.measurements;
    // A name given twice, as in "speed speed", is measured once, in the order of its first
    // mention.
    if (std::find(list.begin(), list.end(), row->measurement) == list.end())
        list.push_back(row->measurement);
}

// The table's option this argument is, with its value put into options; i moves past a value
// given as the next argument. Null when the argument is no option.
const CliOption *readOption(const std::vector<std::string> &arguments, std::size_t &i,
                            CliOptions &options)
{
    const std::string &argument = arguments[i];
    for (const CliOption &option : CliOptionTable()) {
        if (!option.apply)
            continue;
        for (const std::string_view spelling : {option.name, option.alias}) {
            // A prefix match counts only when the argument is the spelling itself or the spelling
            // followed by '='. "--jsonx" therefore goes on searching and ends as an unknown
            // argument.
            if (spelling.empty() || !argument.starts_with(spelling))
                continue;
            const std::string given(spelling);
            if (argument.size() == spelling.size() && option.value.empty()) {
                option.apply(options, {});
            } else if (argument.size() == spelling.size()) {
                // The next argument is the value whatever it is, so "--repeat --json" hands
                // "--json" to parseRepeat. Advancing i makes Parse's loop skip it.
                if (++i == arguments.size())
                    throw std::invalid_argument(given + " needs a value: " + given + " " +
                                                std::string(option.value) + " or " + given + "=" +
                                                std::string(option.value));
                option.apply(options, arguments[i]);
            } else if (argument[spelling.size()] != '=') {
                continue;
            } else if (option.value.empty()) {
                // A flag given with '=', such as "--json=1", is refused rather than ignored.
                throw std::invalid_argument(given + " takes no value");
            } else {
                // Everything after the first '=' is the value. "--repeat=5" gives "5", and
                // "--prometheus=" gives an empty name, which parseFile refuses.
                option.apply(options, argument.substr(spelling.size() + 1));
            }
            return &option;
        }
    }
    return nullptr;
}

// The end of the message for an option given with a command it does not go with.
std::string goesWith(const CliOption &option)
{
    // An option only for measurements names the two commands it is not for. Any other option lists
    // the commands it goes with, joined by "or", so --plot given to compare reads "--plot goes
    // with history".
    if (option.commands == kWithMeasure)
        return " goes with a measurement, not history or compare";
    std::string commands;
    const std::pair<CliOptions::Command, const char *> names[] = {
        {CliOptions::Command::Measure, "a measurement"},
        {CliOptions::Command::History, "history"},
        {CliOptions::Command::Compare, "compare"}};
    for (const auto &[command, name] : names)
        if (option.GoesWith(command))
            commands += (commands.empty() ? "" : " or ") + std::string(name);
    return " goes with " + commands;
}

// The lines of --help for each option of the table that wanted picks: the option beside the
// first line of its text, or above it when the two do not fit a terminal's line.
std::string optionLines(bool (*wanted)(const CliOption &))
{
    constexpr std::size_t kTextColumn = 15;
    constexpr std::size_t kLineWidth = 80;
    std::string text;
    for (const CliOption &option : CliOptionTable()) {
        if (!wanted(option))
            continue;
        std::string head = "  " + std::string(option.name);
        if (!option.value.empty())
            head += " " + std::string(option.value);
        const std::string_view help = option.help;
        const std::string_view first = help.substr(0, help.find('\n'));
        // The text starts at column 15 when that leaves two blanks after the head. Otherwise it
        // follows two blanks when the line fits in 80 columns, or else goes to the next line at
        // column 15. "  --json" (8 characters) is padded to 15. "  --prometheus FILE" (19) plus
        // two blanks and its 63-character first line makes 84, so its text moves down.
        if (head.size() + 2 <= kTextColumn)
            head.resize(kTextColumn, ' ');
        else if (head.size() + 2 + first.size() <= kLineWidth)
            head += "  ";
        else
            head += "\n" + std::string(kTextColumn, ' ');
        text += head + std::string(first) + "\n";
        // start sits on the '\n' that ended the previous line. Each further line runs from just
        // after it to the next '\n' or the end, indented to column 15. A help text without '\n'
        // adds nothing here.
        for (std::size_t start = first.size(); start < help.size();) {
            const std::size_t end = std::min(help.find('\n', start + 1), help.size());
            text += std::string(kTextColumn, ' ') +
                    std::string(help.substr(start + 1, end - start - 1)) + "\n";
            start = end;
        }
    }
    return text;
}

} // namespace

CliOptions CliOptions::Parse(const std::vector<std::string> &arguments)
{
    CliOptions options;
    // These are checked after the loop, once the command is known. In "--json history" the option
    // comes before the command word, and in "cores history" cores becomes a refused name.
    std::vector<const CliOption *> given;
    std::vector<const CliName *> named;
    bool endOfOptions = false; // after "--" every argument is a name
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string &argument = arguments[i];
        // Only the first "--" ends the options. A later one is taken as a name and refused as
        // unknown.
        if (!endOfOptions && argument == "--") {
            endOfOptions = true;
            continue;
        } else if (const CliOption *option =
                       endOfOptions ? nullptr : readOption(arguments, i, options)) {
            given.push_back(option);
            continue;
        } else if (options.command == Command::Measure && options.measurements.empty() &&
                   (argument == "history" || argument == "compare")) {
            options.command = argument == "history" ? Command::History : Command::Compare;
            continue;
        }
        const CliName *name = nameOf(argument);
        if (!name)
            throw std::invalid_argument("unknown argument '" + EscapedText(argument) + "'");
        putName(*name, options);
        named.push_back(name);
    }
    for (const CliOption *option : given)
        if (!option->GoesWith(options.command))
            throw std::invalid_argument(std::string(option->name) + goesWith(*option));
    for (const CliName *name : named)
        if (!name->GoesWith(options.command))
            throw std::invalid_argument(std::string(name->refused));
    // --for and --all change only the sustained run, so without sustained they are usage errors.
    if (options.sustainedSecondsGiven && !options.sustained)
        throw std::invalid_argument("--for goes with sustained");
    if (options.sustainedAll && !options.sustained)
        throw std::invalid_argument("--all goes with sustained");
    // Without names, every measurement; compare and the steps have only the timed ones to look at.
    const bool timedOnly = options.command == Command::Compare || options.changes;
    // Defaults apply only when nothing was named. "cores" or "sustained" alone runs just that,
    // with no measurements added.
    if (options.measurements.empty() && !options.cores && !options.sustained)
        for (const MeasurementRow &row : MeasurementTable())
            if (row.timed || !timedOnly)
                options.measurements.push_back(row.measurement);
    return options;
}

std::string CliOptions::Usage()
{
    return "Usage: cpugauge-cli [--json] [--repeat N] [--no-save] [--prometheus FILE] [--]\n"
           "                   [cpu] [speed] [whetstone] [cores]\n"
           "                   [sustained] [--for SECONDS] [--all]\n"
           "       cpugauge-cli history [--json] [--plot FILE.svg] [--changes] [NAME...]\n"
           "       cpugauge-cli compare [--json] [--fail-if-slower PCT] [NAME...]\n"
           "       cpugauge-cli --help | --version\n"
           "\n"
           "Measures this machine: the processor generation (cpu), a relative speed index that\n"
           "is not a clock frequency (speed), and floating-point performance with the Whetstone\n"
           "benchmark in KWIPS (whetstone). Without names, all three. Only when named: the\n"
           "Whetstone alone on each processor and on all at once, with the efficiency and the\n"
           "reasons it falls short (cores; 5 readings each unless --repeat says otherwise);\n"
           "the Whetstone back to back on one processor for a while, cut into slices of about\n"
           "0.1 s, with its peak, what it sustains and why it fell (sustained; on every\n"
           "processor at once with --all; Ctrl+C stops it and reports the slices so far).\n"
           "Each run of the three, and each sustained run on one processor, is kept in the\n"
           "history,"
           " $XDG_STATE_HOME/cpugauge/history.sqlite3 (~/.local/state/... by default).\n"
           "\n" +
           optionLines([](const CliOption &option) { return option.GoesWith(Command::Measure); }) +
           "\n"
           "history lists the kept runs, oldest first, and marks the doubtful ones;\n" +
           optionLines([](const CliOption &option) {
               // Options that also go with a measurement were already listed in the first block,
               // so --json, --help and --version appear only once.
               return option.GoesWith(Command::History) && !option.GoesWith(Command::Measure);
           }) +
           "compare sets the latest run of speed and whetstone against the earlier clean runs\n"
           "of this machine: slower, faster, no change, cannot tell or not comparable, and why;\n" +
           optionLines([](const CliOption &option) {
               return option.GoesWith(Command::Compare) && !option.GoesWith(Command::Measure);
           }) +
           "\n"
           "The Whetstone's final values must be the same bits in every reading, on every\n"
           "processor, and in every earlier run of the same build, maths library and processor\n"
           "features on this processor; one that differs is a wrong answer, reported instead\n"
           "of its figure, with the processor and what disagreed on standard error.\n"
           "\n"
           "Exit status: 0 when every measurement succeeded, 1 when one failed (its message goes\n"
           "to standard error, the others are still reported), the history could not be read,\n"
           "or the output or FILE could not be written (\"write error\" and the reason on\n"
           "standard error), 2 on a usage error, 3 when compare found a figure slower than\n"
           "--fail-if-slower allows, 4 when a Whetstone computed a wrong answer (whatever else\n"
           "failed), 5 when compare --fail-if-slower could not compare a figure. A run the history "
           "could not keep is still reported, with the reason on\n"
           "standard error, and does not change the status.\n";
}

} // namespace cpugauge
