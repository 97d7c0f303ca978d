/*
 * Drives a ProgressLine with a hand-set clock and a string stream standing in for the terminal.
 * Work that ends by one second draws nothing. Longer work draws one line and skips draws that come
 * too soon. A shorter line is padded with blanks, and the line is wiped when the ProgressLine is
 * destroyed.
 */
#include "ProgressLine.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using cpugauge::ProgressLine;
using namespace std::chrono_literals;

class ProgressLineTest : public testing::Test {
protected:
    ProgressLine::Clock clock()
    {
        // The clock reads now_, so each test moves time by assigning now_ between calls.
        // Construction happens at time zero.
        return [this] { return std::chrono::steady_clock::time_point(now_); };
    }
    std::chrono::milliseconds now_{0};
    std::ostringstream terminal_;
};

TEST_F(ProgressLineTest, ShortWorkDrawsNothing)
{
    {
        ProgressLine line(terminal_, clock());
        now_ = 1000ms;
        line.Show("Whetstones Index", 1, 3);
    }
    EXPECT_EQ(terminal_.str(), "");
}

TEST_F(ProgressLineTest, LongWorkDrawsOneLineAndWipesIt)
{
    {
        ProgressLine line(terminal_, clock());
        now_ = 1001ms;
        line.Show("Whetstones Index", 9, 1000);
        now_ = 1050ms; // too soon to draw again
        line.Show("Whetstones Index", 10, 1000);
        now_ = 1101ms;
        line.Show("CPU Type", 11, 1000); // shorter: blanks cover the rest
    }
    const std::string first = "\rcpugauge-cli: Whetstones Index 9/1000";
    const std::string second = "\rcpugauge-cli: CPU Type 11/1000";
    const std::string blanks(first.size() - second.size(), ' ');
    // The wipe is written when the scope closes: one blank for each character of the widest text
    // drawn (its leading return not counted), between two carriage returns.
    EXPECT_EQ(terminal_.str(),
              first + second + blanks + "\r" + std::string(first.size() - 1, ' ') + "\r");
}

} // namespace
