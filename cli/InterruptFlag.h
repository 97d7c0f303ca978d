#pragma once

#include <atomic>

namespace cpugauge {

// Ctrl+C (SIGINT) as a flag for long work to look at, instead of the end of the program, while
// one lives; a second Ctrl+C ends the program as before. The handler it replaced is put back at
// its end. One at a time.
class InterruptFlag {
public:
    InterruptFlag();
    InterruptFlag(const InterruptFlag &) = delete;
    InterruptFlag &operator=(const InterruptFlag &) = delete;
    ~InterruptFlag();

    const std::atomic<bool> &Flag() const;

private:
    using Handler = void (*)(int);
    Handler previous_;
};

} // namespace cpugauge
