#include "Cli.h"
#include "CliOptions.h"
#include "StdoutWriter.h"
#include "base/EscapedText.h"
#include "cores/CoreWorker.h"
#include "cpugauge-version.h"
#include "speed/CPU.h"
#if CPUGAUGE_HAVE_HISTORY
#include "history/HistoryPath.h"
#endif

#include <clocale>
#include <cstdio>
#include <exception>
#include <iostream>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

bool stderrIsTerminal()
{
#ifdef _WIN32
    return _isatty(_fileno(stderr)) != 0;
#else
    return ::isatty(STDERR_FILENO) != 0;
#endif
}

int run(int argc, char **argv)
{
    using namespace cpugauge;

    CliOptions options;
    try {
        options = CliOptions::Parse(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::invalid_argument &error) {
        std::cerr << "cpugauge-cli: " << error.what() << "\nTry 'cpugauge-cli --help'.\n";
        return 2;
    }
    if (options.help) {
        std::cout << CliOptions::Usage();
        return 0;
    }
    if (options.version) {
        std::cout << "cpugauge-cli " CPUGAUGE_VERSION "\n";
        return 0;
    }
    Cli cli(FormatSettings::FromUserLocale(), TCPU_Speed::DefaultSearchDirs());
    // Only a person watching a terminal wants to see work go on; a log or a pipe gets none.
    if (stderrIsTerminal())
        cli.ShowProgressOn(std::cerr);
#if CPUGAUGE_HAVE_HISTORY
    cli.KeepHistoryIn(DefaultHistoryFile().value_or(std::filesystem::path()));
#endif
    return cli.Run(options, std::cout, std::cerr);
}

} // namespace

int main(int argc, char **argv)
{
    // A worker of every core, started by this program itself: no locale, no report.
    if (argc == 3 && argv[1] == cpugauge::CoreWorker::kWorkerOption)
        return cpugauge::CoreWorker::Run(argv[2], stdin, stdout);
    std::setlocale(LC_ALL, "");
    cpugauge::StdoutWriter stdoutWriter;
    std::streambuf *const previous = std::cout.rdbuf(&stdoutWriter);
    // Nothing may end the program uncaught: an error no measurement handled ends it with a
    // message and status 1, like a failed measurement.
    int status = 1;
    try {
        status = run(argc, argv);
    } catch (const std::exception &error) {
        std::cerr << "cpugauge-cli: "
                  << cpugauge::EscapedText(error.what(), cpugauge::Backslashes::Kept) << '\n';
    } catch (...) {
        std::cerr << "cpugauge-cli: an unknown error ended the program\n";
    }
    const std::string error = stdoutWriter.Close();
    std::cout.rdbuf(previous);
    if (!error.empty()) {
        std::cerr << "cpugauge-cli: " << error << '\n';
        return 1;
    }
    return status;
}
