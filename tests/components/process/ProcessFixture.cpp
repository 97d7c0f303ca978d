// The child the ChildProcess tests start, doing what its one argument names:
//   sleep       sleeps until it is killed
//   streams     writes 200,000 bytes and a last line to standard output, as much to standard
//               error, and ends
//   echo        answers each line it reads with "got LINE" and a CR LF; at the end of its input,
//               "bye" without a line end
//   grandchild  starts a process that sleeps, writes its id as a line, and sleeps
#include "ProcessTools.h"

#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>
#include <thread>

namespace {

[[noreturn]] void sleepForever()
{
    for (;;)
        std::this_thread::sleep_for(std::chrono::hours(1));
}

void streams()
{
    const std::string flood(200000, 'o');
    std::cout << flood << "\nlast\n" << std::flush;
    std::cerr << "begin" << std::string(flood.size(), 'e') << std::flush;
}

void echo()
{
    for (std::string line; std::getline(std::cin, line);)
        std::cout << "got " << line << "\r\n" << std::flush;
    std::cout << "bye" << std::flush;
}

} // namespace

int main(int argc, char **argv)
{
    cpugauge::test::WriteAsIs();
    const std::string_view mode = argc > 1 ? argv[1] : "";
    if (mode == "sleep")
        sleepForever();
    if (mode == "streams")
        streams();
    else if (mode == "echo")
        echo();
    else if (mode == "grandchild") {
        std::cout << cpugauge::test::StartSleepingChild(argv[0]) << "\n" << std::flush;
        sleepForever();
    } else
        return 2;
    return 0;
}
