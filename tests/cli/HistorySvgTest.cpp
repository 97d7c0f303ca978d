#include "HistorySvg.h"
#include "cpu/CPU32.h"

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <vector>

namespace cpugauge::test {
namespace {

enum class SvgRun { Clean, Noted, Wrong };

// A run at ten in the morning (UTC) of a day in March 2024, on one made-up machine.
StoredRun svgRun(const std::string &measurement, unsigned day, double value,
                 SvgRun kind = SvgRun::Clean)
{
    using namespace std::chrono;
    StoredRun run;
    run.timeMs =
        duration_cast<milliseconds>(
            (sys_days{year{2024} / March / std::chrono::day{day}} + hours{10}).time_since_epoch())
            .count();
    run.measurement = measurement;
    run.value = value;
    run.samples = {value};
    if (kind == SvgRun::Noted)
        run.notes = {"another program used the processor 40 % of the run"};
    if (kind == SvgRun::Wrong)
        run.answer = "wrong";
    run.fingerprint.cpuVendor = "GenuineIntel";
    run.fingerprint.kernel = "6.1.0-17-amd64";
    return run;
}

// Ten days of Whetstone runs that step up by a tenth after the fifth day, with one run noted and
// the last a wrong answer; three of the speed index and three of the generation.
std::vector<StoredRun> svgHistory()
{
    const std::pair<double, SvgRun> whetstone[] = {
        {7.80e6, SvgRun::Clean}, {7.82e6, SvgRun::Clean}, {6.00e6, SvgRun::Noted},
        {7.79e6, SvgRun::Clean}, {7.81e6, SvgRun::Clean}, {8.60e6, SvgRun::Clean},
        {8.62e6, SvgRun::Clean}, {8.58e6, SvgRun::Clean}, {8.61e6, SvgRun::Clean},
        {9.90e6, SvgRun::Wrong}};
    std::vector<StoredRun> runs;
    for (unsigned day = 1; day <= 10; ++day)
        runs.push_back(
            svgRun("whetstone", day, whetstone[day - 1].first, whetstone[day - 1].second));
    for (const auto &[day, index] : {std::pair{1u, 4754.0}, {2u, 5010.0}, {3u, 5637.0}})
        runs.push_back(svgRun("speed", day, index));
    for (const auto &[day, generation] : {std::pair{1u, 6.0}, {2u, 6.0}, {3u, 15.0}})
        runs.push_back(svgRun("cpu", day, generation));
    return runs;
}

// Each panel's texts ("role: text"), and what it draws of the runs in the order drawn: the band,
// the median, the steps and each run's mark; the legend's samples are not among them.
struct SvgPanel {
    std::vector<std::string> texts;
    std::vector<std::string> marks;
};

std::vector<SvgPanel> panelsOf(const std::string &svg)
{
    static const std::regex text(R"re(<text class="([a-z-]+)"[^>]*>([^<]*)</text>)re");
    static const std::regex mark(
        R"re(<(?:circle|path|line|rect) class="(band|median|step|clean|doubtful|wrong)")re");
    std::vector<SvgPanel> panels;
    const std::string start = "<g class=\"panel\">";
    for (auto at = svg.find(start); at != std::string::npos;) {
        const auto next = svg.find(start, at + 1);
        const std::string panel = svg.substr(at, next == std::string::npos ? next : next - at);
        SvgPanel read;
        for (auto found = std::sregex_iterator(panel.begin(), panel.end(), text);
             found != std::sregex_iterator(); ++found)
            read.texts.push_back((*found)[1].str() + ": " + (*found)[2].str());
        const std::string drawn = panel.substr(0, panel.find("<g class=\"legend\">"));
        for (auto found = std::sregex_iterator(drawn.begin(), drawn.end(), mark);
             found != std::sregex_iterator(); ++found)
            read.marks.push_back((*found)[1].str());
        panels.push_back(read);
        at = next;
    }
    return panels;
}

// The SVG draws the plot model as the window does: the axes' titles with their units, round
// ticks grouped as the user groups figures, dates as the listing writes them, the speed index in
// whole points, the generations by name with the note that they are no amounts, and a legend of
// what each mark, the band and the steps are.
TEST(HistorySvg, DrawsTheModelsTicksTitlesAndLegend)
{
    const FormatSettings german{",", ".", "\3"};
    const std::string svg = HistorySvg(
        svgHistory(), {Measurement::Whetstone, Measurement::Speed, Measurement::Cpu}, german, {});
    const std::vector<SvgPanel> panels = panelsOf(svg);
    ASSERT_EQ(panels.size(), 3u) << svg;

    EXPECT_EQ(panels[0].texts, (std::vector<std::string>{
                                   "y-title: Whetstone (KWIPS)",
                                   "y-tick: 0",
                                   "y-tick: 2.000.000",
                                   "y-tick: 4.000.000",
                                   "y-tick: 6.000.000",
                                   "y-tick: 8.000.000",
                                   "y-tick: 10.000.000",
                                   "x-tick: 2024-03-02",
                                   "x-tick: 2024-03-04",
                                   "x-tick: 2024-03-06",
                                   "x-tick: 2024-03-08",
                                   "x-tick: 2024-03-10",
                                   "x-title: Date",
                                   "legend: Clean runs",
                                   "legend: Runs with notes",
                                   "legend: Wrong answers (no figure)",
                                   "legend: Middle half of clean runs",
                                   "legend: Median of clean runs",
                                   "legend: Steps found",
                               }));
    EXPECT_EQ(panels[0].marks, (std::vector<std::string>{"band", "median", "step", "clean", "clean",
                                                         "doubtful", "clean", "clean", "clean",
                                                         "clean", "clean", "clean", "wrong"}));

    // Kept in hundredths, read in whole points.
    EXPECT_EQ(panels[1].texts,
              (std::vector<std::string>{
                  "y-title: Speed index", "y-tick: 0", "y-tick: 20", "y-tick: 40", "y-tick: 60",
                  "x-tick: 2024-03-02", "x-tick: 2024-03-03", "x-title: Date", "legend: Clean runs",
                  "legend: Middle half of clean runs", "legend: Median of clean runs"}));
    EXPECT_EQ(panels[1].marks,
              (std::vector<std::string>{"band", "median", "clean", "clean", "clean"}));

    EXPECT_EQ(panels[2].texts,
              (std::vector<std::string>{"y-title: CPU type", "y-tick: " + TCPU32::Text(6),
                                        "y-tick: " + TCPU32::Text(15), "x-tick: 2024-03-02",
                                        "x-tick: 2024-03-03", "x-title: Date", "legend: Clean runs",
                                        "note: Each level a processor generation, not an amount"}));
    EXPECT_EQ(panels[2].marks, (std::vector<std::string>{"clean", "clean", "clean"}));
}

// A measurement without runs still has its panel, which says so.
TEST(HistorySvg, SaysWhereNoRunsAreKept)
{
    const auto panels = panelsOf(HistorySvg({}, {Measurement::Whetstone}, {}, {}));
    ASSERT_EQ(panels.size(), 1u);
    EXPECT_EQ(panels[0].texts,
              (std::vector<std::string>{"y-title: Whetstone (KWIPS)", "empty: No runs are kept.",
                                        "x-title: Time"}));
    EXPECT_TRUE(panels[0].marks.empty());
}

} // namespace
} // namespace cpugauge::test
