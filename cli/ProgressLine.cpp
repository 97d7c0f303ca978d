/*
 * Keeps one status line on a terminal by overwriting it after a carriage return; width_ records
 * how much is drawn, so Clear knows what to blank, and zero means nothing is shown.
 */
#include "ProgressLine.h"

#include <ostream>

namespace cpugauge {

ProgressLine::ProgressLine(std::ostream &terminal, Clock clock)
    : terminal_(terminal), clock_(std::move(clock)), start_(clock_())
{}

ProgressLine::~ProgressLine()
{
    Clear();
}

void ProgressLine::Show(std::string_view what, int done, int total)
{
    Show(std::string(what) + " " + std::to_string(done) + "/" + std::to_string(total));
}

void ProgressLine::Show(std::string_view what)
{
    const auto now = clock_();
    // The first draw only needs kDelay to have passed. Later redraws also wait kInterval, until
    // Clear empties the line again.
    if (now - start_ <= kDelay || (width_ > 0 && now - drawn_ < kInterval))
        return;
    drawn_ = now;
    draw("cpugauge-cli: " + std::string(what));
}

void ProgressLine::Clear()
{
    if (width_ == 0)
        return;
    terminal_ << '\r' << std::string(width_, ' ') << '\r' << std::flush;
    width_ = 0;
}

void ProgressLine::draw(const std::string &text)
{
    // Blanks over whatever a longer line before left.
    const std::size_t blanks = width_ > text.size() ? width_ - text.size() : 0;
    terminal_ << '\r' << text << std::string(blanks, ' ') << std::flush;
    width_ = text.size() + blanks;
}

} // namespace cpugauge
