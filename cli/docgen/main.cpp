/*
 * Refreshes the option table in each documentation file that CliDocFiles lists. It reads the file
 * under FOLDER and lets WithOptionsWritten put the current option and name tables into it. It
 * writes the file back only when the text changed, and prints which it did.
 */
#include "CliDocs.h"

#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    // A missing or unreadable file is an error, so every listed file must already exist.
    if (!(in && text << in.rdbuf()))
        throw std::runtime_error("cannot read " + path.string());
    return text.str();
}

void writeFile(const fs::path &path, const std::string &text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!(out << text && out.flush()))
        throw std::runtime_error("cannot write " + path.string());
}

} // namespace

// Writes the option table into the manual page and the bash completion in FOLDER, the sources'
// cli/, leaving a file that already says it untouched.
int main(int argc, char **argv)
{
    using namespace cpugauge;
    if (argc != 2) {
        std::cerr << "Usage: cpugauge_cli_docgen FOLDER\n";
        return 2;
    }
    try {
        for (const CliDocFile &file : CliDocFiles()) {
            const fs::path path = fs::path(argv[1]) / file.name;
            const std::string text = readFile(path);
            const std::string written =
                WithOptionsWritten(file, text, CliOptionTable(), CliNameTable());
            // Unchanged files are not rewritten, so their modification times stay as they were.
            if (written != text)
                writeFile(path, written);
            std::cout << path.string()
                      << (written == text ? ": as the table says\n" : ": written\n");
        }
    } catch (const std::exception &error) {
        // The first failure stops the loop. Files handled before it stay written, and the status
        // is 1.
        std::cerr << "cpugauge_cli_docgen: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
