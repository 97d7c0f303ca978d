// How long a cancelled every-core run takes to stop every worker: the time from setting cancel to
// the end of Run, with each worker killed and reaped. Prints one figure per try, in ms.
// Usage: cores_cancel_bench CPUGAUGE_CLI [TRIES]
#include "cores/CoresMeasurer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

using namespace cpugauge;
using Clock = std::chrono::steady_clock;

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: cores_cancel_bench CPUGAUGE_CLI [TRIES]\n");
        return 2;
    }
    const int tries = argc > 2 ? std::atoi(argv[2]) : 10;
    std::vector<double> stops;
    for (int i = 0; i < tries; ++i) {
        std::atomic<bool> cancel{false};
        Clock::time_point stopped;
        std::thread run([&] {
            try {
                CoresMeasurer(argv[1]).Run(1000, {}, &cancel);
            } catch (const CoresCancelled &) {
            }
            stopped = Clock::now();
        });
        // A different moment each time: alone or together, mid-reading or between readings.
        std::this_thread::sleep_for(std::chrono::milliseconds(200 + 37 * i));
        const auto asked = Clock::now();
        cancel = true;
        run.join();
        stops.push_back(std::chrono::duration<double, std::milli>(stopped - asked).count());
        std::printf("%.1f ms\n", stops.back());
    }
    std::sort(stops.begin(), stops.end());
    std::printf("median %.1f ms, longest %.1f ms\n", stops[stops.size() / 2], stops.back());
}
