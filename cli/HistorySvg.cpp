#include "HistorySvg.h"

#include "history/Comparison.h"
#include "measure/MeasurementTable.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace cpugauge {

namespace {

constexpr double kWidth = 720, kPanelHeight = 240, kLeft = 90, kRight = 20, kTop = 34, kBottom = 36;

std::string escaped(const std::string &text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Numbers in SVG are C-locale, whatever the user's locale.
std::string svgNumber(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    for (char &c : text)
        if (c == ',')
            c = '.';
    return text;
}

std::string dateText(std::int64_t timeMs)
{
    const auto seconds = static_cast<std::time_t>(timeMs / 1000);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M UTC", &parts);
    return text;
}

// The clean runs' quartiles as a band and their median as a line, at these heights.
std::string bandSvg(double upperY, double medianY, double lowerY)
{
    return "<rect class=\"band\" x=\"" + svgNumber(kLeft) + "\" y=\"" + svgNumber(upperY) +
           "\" width=\"" + svgNumber(kWidth - kLeft - kRight) + "\" height=\"" +
           svgNumber(lowerY - upperY) + "\" fill=\"#4a7ebb\" fill-opacity=\"0.2\"/>\n" +
           "<line class=\"median\" x1=\"" + svgNumber(kLeft) + "\" x2=\"" +
           svgNumber(kWidth - kRight) + "\" y1=\"" + svgNumber(medianY) + "\" y2=\"" +
           svgNumber(medianY) + "\" stroke=\"#4a7ebb\" stroke-width=\"1.5\"/>\n";
}

// The first run's date at the left below the plot, the last one's at the right.
std::string datesSvg(std::int64_t firstMs, std::int64_t lastMs, double plotBottom)
{
    return "<text x=\"" + svgNumber(kLeft) + "\" y=\"" + svgNumber(plotBottom + 16) +
           "\" font-size=\"11\">" + dateText(firstMs) + "</text>\n" + "<text x=\"" +
           svgNumber(kWidth - kRight) + "\" y=\"" + svgNumber(plotBottom + 16) +
           "\" font-size=\"11\" text-anchor=\"end\">" + dateText(lastMs) + "</text>\n";
}

std::string panel(const std::vector<const StoredRun *> &runs, const std::vector<StoredRun> &all,
                  const MeasurementRow &row, double top)
{
    std::string svg = "<g>\n<text x=\"" + svgNumber(kLeft) + "\" y=\"" + svgNumber(top + 20) +
                      "\" font-size=\"14\">" + escaped(row.caption) + "</text>\n";
    if (runs.empty())
        return svg + "<text x=\"" + svgNumber(kLeft) + "\" y=\"" + svgNumber(top + 60) +
               "\" font-size=\"12\">no runs kept</text>\n</g>\n";
    const auto band = CleanBand(all, row.key, runs.back()->fingerprint);
    double low = runs.front()->value, high = low;
    for (const StoredRun *run : runs) {
        low = std::min(low, run->value);
        high = std::max(high, run->value);
    }
    if (band) {
        low = std::min(low, band->lower);
        high = std::max(high, band->upper);
    }
    const double pad = high > low ? (high - low) * 0.05 : std::max(1.0, high * 0.05);
    low -= pad;
    high += pad;
    const double first = static_cast<double>(runs.front()->timeMs);
    const double last = static_cast<double>(runs.back()->timeMs);
    const double plotTop = top + kTop, plotBottom = top + kPanelHeight - kBottom;
    const auto x = [&](const StoredRun &run) {
        return last > first ? kLeft + (static_cast<double>(run.timeMs) - first) / (last - first) *
                                          (kWidth - kLeft - kRight)
                            : (kLeft + kWidth - kRight) / 2;
    };
    const auto y = [&](double value) {
        return plotBottom - (value - low) / (high - low) * (plotBottom - plotTop);
    };
    svg += "<rect x=\"" + svgNumber(kLeft) + "\" y=\"" + svgNumber(plotTop) + "\" width=\"" +
           svgNumber(kWidth - kLeft - kRight) + "\" height=\"" + svgNumber(plotBottom - plotTop) +
           "\" fill=\"none\" stroke=\"#888\"/>\n";
    if (band)
        svg += bandSvg(y(band->upper), y(band->median), y(band->lower));
    for (const StoredRun *run : runs)
        svg += "<circle class=\"" + std::string(run->Noted() ? "doubtful" : "clean") + "\" cx=\"" +
               svgNumber(x(*run)) + "\" cy=\"" + svgNumber(y(run->value)) + "\" r=\"3.5\" " +
               (run->Noted() ? "fill=\"none\" stroke=\"#c0392b\" stroke-width=\"1.5\""
                             : "fill=\"#1f3f66\"") +
               "/>\n";
    // In the units people read: the speed index is kept in hundredths and read in whole points.
    for (const double value : {low + pad, high - pad})
        svg += "<text x=\"" + svgNumber(kLeft - 6) + "\" y=\"" + svgNumber(y(value) + 4) +
               "\" font-size=\"11\" text-anchor=\"end\">" + svgNumber(value / row.scale) +
               "</text>\n";
    return svg + datesSvg(runs.front()->timeMs, runs.back()->timeMs, plotBottom) + "</g>\n";
}

} // namespace

std::string HistorySvg(const std::vector<StoredRun> &runs,
                       const std::vector<Measurement> &measurements)
{
    std::vector<const MeasurementRow *> timed;
    for (const Measurement measurement : measurements)
        if (RowOf(measurement).timed)
            timed.push_back(&RowOf(measurement));
    const double height =
        kPanelHeight * static_cast<double>(std::max<std::size_t>(timed.size(), 1));
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                      svgNumber(kWidth) + "\" height=\"" + svgNumber(height) + "\" viewBox=\"0 0 " +
                      svgNumber(kWidth) + " " + svgNumber(height) +
                      "\" font-family=\"sans-serif\">\n"
                      "<title>cpugauge history</title>\n"
                      "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    double top = 0;
    for (const MeasurementRow *row : timed) {
        std::vector<const StoredRun *> own;
        for (const StoredRun &run : runs)
            if (run.measurement == row->key)
                own.push_back(&run);
        svg += panel(own, runs, *row, top);
        top += kPanelHeight;
    }
    return svg + "</svg>\n";
}

} // namespace cpugauge
