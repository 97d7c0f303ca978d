#include "CliDocs.h"

#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

namespace cpugauge {

namespace {

using Command = CliOptions::Command;

// The commands typed as a word, as the manual page and the completion name them.
constexpr std::pair<Command, std::string_view> kCommandWords[] = {{Command::History, "history"},
                                                                  {Command::Compare, "compare"}};

// An option's spellings, the short one first.
std::vector<std::string_view> spellingsOf(const CliOption &option)
{
    if (option.alias.empty())
        return {option.name};
    return {option.alias, option.name};
}

// Throws unless spelling, of option or name, can be written into the manual page and a bash
// script as it stands.
void checkSpelling(std::string_view spelling, const std::string &of)
{
    for (const char c : spelling)
        if (c != '-' && !(c >= 'a' && c <= 'z') && !(c >= '0' && c <= '9'))
            throw std::logic_error(of +
                                   ": a spelling of lower-case letters, digits and "
                                   "hyphens is written as it stands, not '" +
                                   std::string(spelling) + "'");
}

void check(const CliName &name)
{
    checkSpelling(name.name, std::string(name.name));
    if (name.name.empty() || name.name.front() == '-')
        throw std::logic_error("a name is a word, not '" + std::string(name.name) + "'");
}

// Throws unless the option can be written into the manual page and a bash script as it stands.
void check(const CliOption &option)
{
    const std::string name(option.name);
    for (const std::string_view spelling : spellingsOf(option))
        checkSpelling(spelling, name);
    if (option.value.empty() != (option.valueKind == CliValueKind::None))
        throw std::logic_error(name + ": a value needs its kind, and a kind its value");
    if (option.manual.empty())
        throw std::logic_error(name + " has no text for the manual page");
}

// As roff prints it: a hyphen typed on the command line is a minus sign on the page.
std::string roff(std::string_view text)
{
    std::string written;
    for (const char c : text)
        written += c == '-' ? std::string("\\-") : std::string(1, c);
    return written;
}

// One argument of a roff macro, quoted when it holds a blank.
std::string argument(const std::string &text)
{
    return text.find(' ') == std::string::npos ? text : '"' + text + '"';
}

// The line that names the option in every form it is read in, what is typed as it stands in bold
// and the value in italics: ".BI \-\-repeat " N\fR, " \-\-repeat= N".
std::string manualHead(const CliOption &option)
{
    const std::vector<std::string_view> spellings = spellingsOf(option);
    if (option.value.empty()) {
        std::string line = spellings.size() == 1 ? ".B" : ".BR";
        for (std::size_t i = 0; i < spellings.size(); ++i)
            line += (i == 0 ? " " : " \", \" ") + roff(spellings[i]);
        return line;
    }
    const std::string value = roff(option.value);
    std::vector<std::pair<std::string, std::string>> forms; // bold, then italic
    for (const std::string_view spelling : spellings) {
        forms.emplace_back(roff(spelling), " " + value);
        forms.emplace_back(roff(spelling) + "=", value);
    }
    std::string line = ".BI";
    for (std::size_t i = 0; i < forms.size(); ++i)
        line += " " + argument(forms[i].first) + " " +
                argument(forms[i].second + (i + 1 < forms.size() ? "\\fR, " : ""));
    return line;
}

// "With history:" for an option that goes with no measurement, only with the commands named.
std::string commandsOnly(const CliOption &option)
{
    if (option.GoesWith(Command::Measure))
        return {};
    std::string line = ".BR";
    for (const auto &[command, word] : kCommandWords)
        if (option.GoesWith(command))
            line += (line == ".BR" ? " " : " \" or \" ") + std::string(word);
    return "With\n" + line + " :\n";
}

// The options or names that go with command, as words for the completion to offer.
template <class Entry> std::string wordsOf(std::span<const Entry> entries, Command command)
{
    std::string words;
    for (const Entry &entry : entries)
        if (entry.GoesWith(command))
            words += (words.empty() ? "" : " ") + std::string(entry.name);
    return words;
}

// A bash function that echoes the words of entries that go with command $1.
template <class Entry>
std::string commandWordsFunction(std::string_view function, std::span<const Entry> entries)
{
    std::string text = std::string(function) + "()\n"
                                               "{\n"
                                               "    case $1 in\n";
    for (const auto &[command, word] : kCommandWords)
        text += "    " + std::string(word) + ") echo \"" + wordsOf(entries, command) + "\" ;;\n";
    return text + "    *) echo \"" + wordsOf(entries, Command::Measure) +
           "\" ;;\n"
           "    esac\n"
           "}\n";
}

// The words as roff gives a list in bold: ".BR a \", \" b \" and \" c ;", the commas, the "and"
// and the end in roman.
std::string boldList(const std::vector<std::string_view> &words, std::string_view end)
{
    if (words.empty())
        return "none" + std::string(end) + "\n";
    std::string line = ".BR";
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string after = i + 1 == words.size()   ? std::string(end)
                                  : i + 2 == words.size() ? " and "
                                                          : ", ";
        line += " " + roff(words[i]) + " " + argument(after);
    }
    return line + "\n";
}

// The manual page's entry on the names: those without a command, then each command's.
std::string manualNames(std::span<const CliName> names)
{
    const auto wordsWith = [&](Command command) {
        std::vector<std::string_view> words;
        for (const CliName &name : names)
            if (name.GoesWith(command))
                words.push_back(name.name);
        return words;
    };
    std::string text = ".TP\n.I NAME\nThe names each command takes: without one,\n" +
                       boldList(wordsWith(Command::Measure), ";");
    for (std::size_t i = 0; i < std::size(kCommandWords); ++i) {
        const auto &[command, word] = kCommandWords[i];
        text += "with\n.BR " + std::string(word) + " ,\n" +
                boldList(wordsWith(command), i + 1 == std::size(kCommandWords) ? "." : ";");
    }
    return text;
}

// A case pattern for every spelling of the options whose value is of this kind; empty for none.
std::string spellingsWith(std::span<const CliOption> options, CliValueKind kind)
{
    std::string pattern;
    for (const CliOption &option : options)
        if (option.valueKind == kind)
            for (const std::string_view spelling : spellingsOf(option))
                pattern += (pattern.empty() ? "" : " | ") + std::string(spelling);
    return pattern;
}

constexpr CliDocFile kFiles[] = {
    {"cpugauge-cli.1.in",
     R"(.\" The options below are written from CliOptionTable.cpp by the build's update-cli-docs.)",
     R"(.\" The end of the written options.)", ManualOptions},
    {"cpugauge-cli.bash",
     "# The options below are written from CliOptionTable.cpp by the build's update-cli-docs.",
     "# The end of the written options.", CompletionOptions},
};

// Where the line that is mark starts in text; throws unless there is exactly one.
std::size_t lineAt(std::string_view text, std::string_view mark, std::string_view file)
{
    std::size_t found = std::string_view::npos;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        if (text.substr(start, end - start) == mark) {
            if (found != std::string_view::npos)
                throw std::invalid_argument(std::string(file) + " has the line \"" +
                                            std::string(mark) + "\" twice");
            found = start;
        }
        start = end + 1;
    }
    if (found == std::string_view::npos)
        throw std::invalid_argument(std::string(file) + " lacks the line \"" + std::string(mark) +
                                    "\"");
    return found;
}

} // namespace

std::string ManualOptions(std::span<const CliOption> options, std::span<const CliName> names)
{
    std::string text;
    for (const CliOption &option : options) {
        check(option);
        text += ".TP\n" + manualHead(option) + "\n" + commandsOnly(option) +
                std::string(option.manual) + "\n";
    }
    for (const CliName &name : names)
        check(name);
    return names.empty() ? text : text + manualNames(names);
}

std::string CompletionOptions(std::span<const CliOption> options, std::span<const CliName> names)
{
    for (const CliOption &option : options)
        check(option);
    for (const CliName &name : names)
        check(name);
    std::string text =
        "# The options that go with command $1, a measurement's when it is none.\n" +
        commandWordsFunction("_cpugauge_cli_options", options) +
        "# The names that go with command $1, a measurement's when it is none.\n" +
        commandWordsFunction("_cpugauge_cli_names", names) +
        "# What follows option $1: a number, a file name, or nothing when it takes no value.\n"
        "_cpugauge_cli_value()\n"
        "{\n"
        "    case $1 in\n";
    const std::pair<CliValueKind, std::string_view> kinds[] = {{CliValueKind::Number, "number"},
                                                               {CliValueKind::File, "file"}};
    for (const auto &[kind, word] : kinds)
        if (const std::string pattern = spellingsWith(options, kind); !pattern.empty())
            text += "    " + pattern + ") echo " + std::string(word) + " ;;\n";
    return text + "    esac\n"
                  "}\n";
}

std::span<const CliDocFile> CliDocFiles()
{
    return kFiles;
}

std::string WithOptionsWritten(const CliDocFile &file, std::string_view text,
                               std::span<const CliOption> options, std::span<const CliName> names)
{
    const std::size_t begin = lineAt(text, file.begin, file.name);
    const std::size_t end = lineAt(text, file.end, file.name);
    if (end < begin)
        throw std::invalid_argument(std::string(file.name) + " has the line \"" +
                                    std::string(file.end) + "\" before \"" +
                                    std::string(file.begin) + "\"");
    const std::size_t after = begin + file.begin.size() + 1;
    return std::string(text.substr(0, after)) + file.write(options, names) +
           std::string(text.substr(end));
}

} // namespace cpugauge
