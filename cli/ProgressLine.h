#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

namespace cpugauge {

// One line of progress on a terminal for work that takes long: drawn only once the work has run
// for more than kDelay, redrawn at most every kInterval, and wiped by Clear. It uses nothing but
// carriage returns and blanks, so every terminal shows it the same.
class ProgressLine {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr std::chrono::milliseconds kDelay{1000};
    static constexpr std::chrono::milliseconds kInterval{100};

    // The work starts now.
    explicit ProgressLine(std::ostream &terminal, Clock clock = std::chrono::steady_clock::now);
    ProgressLine(const ProgressLine &) = delete;
    ProgressLine &operator=(const ProgressLine &) = delete;
    ~ProgressLine();

    // "cpugauge-cli: what done/total".
    void Show(std::string_view what, int done, int total);
    // "cpugauge-cli: what".
    void Show(std::string_view what);
    // Leaves the line empty, with the cursor at its start; nothing when nothing was drawn.
    void Clear();

private:
    void draw(const std::string &text);

    std::ostream &terminal_;
    Clock clock_;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point drawn_;
    std::size_t width_ = 0; // of what is on the line now
};

} // namespace cpugauge
