// Prints the text the program shows for a processor generation given as a number, so that a
// generation found by a program without the C++ library is named by the project's own code.
#include "cpu/CPU32.h"

#include <cstdlib>
#include <iostream>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::cerr << "usage: generation-text NUMBER\n";
        return 2;
    }
    char *end = nullptr;
    const long generation = std::strtol(argv[1], &end, 10);
    if (end == argv[1] || (*end != '\0' && *end != '\n')) {
        std::cerr << "generation-text: not a number: '" << argv[1] << "'\n";
        return 2;
    }
    std::cout << cpugauge::TCPU32::GenerationText(static_cast<int>(generation)) << '\n';
    return 0;
}
