#include "Cli.h"
#include "CliOptions.h"
#include "StdoutWriter.h"
#include "cpugauge-version.h"
#include "speed/CPU.h"

#include <clocale>
#include <iostream>

namespace {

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
    const Cli cli(FormatSettings::FromUserLocale(), TCPU_Speed::DefaultSearchDirs());
    return cli.Run(options, std::cout, std::cerr);
}

} // namespace

int main(int argc, char **argv)
{
    std::setlocale(LC_ALL, "");
    cpugauge::StdoutWriter stdoutWriter;
    std::streambuf *const previous = std::cout.rdbuf(&stdoutWriter);
    const int status = run(argc, argv);
    const std::string error = stdoutWriter.Close();
    std::cout.rdbuf(previous);
    if (!error.empty()) {
        std::cerr << "cpugauge-cli: " << error << '\n';
        return 1;
    }
    return status;
}
