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

// Throws unless the option can be written into the manual page and a bash script as it stands.
void check(const CliOption &option)
{
    const std::string name(option.name);
    for (const std::string_view spelling : spellingsOf(option))
        for (const char c : spelling)
            if (c != '-' && !(c >= 'a' && c <= 'z') && !(c >= '0' && c <= '9'))
                throw std::logic_error(name +
                                       ": a spelling of lower-case letters, digits and "
                                       "hyphens is written as it stands, not '" +
                                       std::string(spelling) + "'");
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

// The options that go with command, as words for the completion to offer.
std::string wordsOf(std::span<const CliOption> options, Command command)
{
    std::string words;
    for (const CliOption &option : options)
        if (option.GoesWith(command))
            words += (words.empty() ? "" : " ") + std::string(option.name);
    return words;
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

std::string ManualOptions(std::span<const CliOption> options)
{
    std::string text;
    for (const CliOption &option : options) {
        check(option);
        text += ".TP\n" + manualHead(option) + "\n" + commandsOnly(option) +
                std::string(option.manual) + "\n";
    }
    return text;
}

std::string CompletionOptions(std::span<const CliOption> options)
{
    for (const CliOption &option : options)
        check(option);
    std::string text = "# The options that go with command $1, a measurement's when it is none.\n"
                       "_cpugauge_cli_options()\n"
                       "{\n"
                       "    case $1 in\n";
    for (const auto &[command, word] : kCommandWords)
        text += "    " + std::string(word) + ") echo \"" + wordsOf(options, command) + "\" ;;\n";
    text += "    *) echo \"" + wordsOf(options, Command::Measure) +
            "\" ;;\n"
            "    esac\n"
            "}\n"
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
                               std::span<const CliOption> options)
{
    const std::size_t begin = lineAt(text, file.begin, file.name);
    const std::size_t end = lineAt(text, file.end, file.name);
    if (end < begin)
        throw std::invalid_argument(std::string(file.name) + " has the line \"" +
                                    std::string(file.end) + "\" before \"" +
                                    std::string(file.begin) + "\"");
    const std::size_t after = begin + file.begin.size() + 1;
    return std::string(text.substr(0, after)) + file.write(options) + std::string(text.substr(end));
}

} // namespace cpugauge
