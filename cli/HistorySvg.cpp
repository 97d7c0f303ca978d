/*
 * Builds the history's SVG document as plain text. HistorySvg takes each measurement in turn,
 * copies out that measurement's runs, finds their steps with stepsIn and asks MakePlotModel for a
 * model. panelSvg then draws that model below the panels already drawn. Each panel reports its
 * height through an out parameter, and the running sum places the next panel and sizes the
 * document. Small builders emit the elements with two-decimal C-locale numbers, and escape the
 * text they are given. No font is measured, so every width is an estimate from textWidth.
 */
#include "HistorySvg.h"

#include "history/RunSteps.h"
#include "measure/MeasurementTable.h"
#include "plot/PlotModel.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <iterator>

namespace cpugauge {

namespace {

// The page width: it sets the right margin of every panel, limits legend rows and bounds the x
// title.
constexpr double kWidth = 720;
constexpr double kAreaHeight = 180; // the plot itself, inside its axes
constexpr double kPad = 8, kGap = 4, kTick = 4;
constexpr double kFont = 11, kTitleFont = 12;
constexpr double kLine = 14; // a line of text at kFont
constexpr double kMarkRadius = 3.5, kMarkPen = 1.5;
constexpr const char *kInk = "#1f3f66", *kNoted = "#c0392b", *kAccent = "#4a7ebb",
                     *kStep = "#d35400", *kFrame = "#888888";

// Keeps labels and titles from being read as markup, so "a<b" is written as "a&lt;b".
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
    // Fixed notation with two decimals, so 720 is written "720.00" and 3.5 is written "3.50".
    char text[32];
    const auto end =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2).ptr;
    return std::string(text, end);
}

std::string attribute(const char *name, double value)
{
    // The leading space lets attributes be appended one after another, as in " x=\"12.50\"".
    return std::string(" ") + name + "=\"" + svgNumber(value) + "\"";
}

// About how wide a text is drawn: a sans-serif font's glyphs average some 0.6 of its size.
double textWidth(const std::string &text, double size)
{
    // Counts only bytes that are not UTF-8 continuation bytes (10xxxxxx), so a character of
    // several bytes counts once; "1000" at size 11 estimates 4 × 11 × 0.6 = 26.4.
    const auto characters = std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    });
    return static_cast<double>(characters) * size * 0.6;
}

enum class Anchor { Start, Middle, End };

// role names what the text is, for people and programs reading the document.
std::string textSvg(const char *role, double x, double baseline, const std::string &text,
                    Anchor anchor = Anchor::Start, double size = kFont)
{
    // Indexed by the Anchor's value, so this order must match the enum's order.
    static constexpr const char *kAnchors[] = {"start", "middle", "end"};
    return std::string("<text class=\"") + role + "\"" + attribute("x", x) +
           attribute("y", baseline) + attribute("font-size", size) + " text-anchor=\"" +
           kAnchors[static_cast<int>(anchor)] + "\">" + escaped(text) + "</text>\n";
}

std::string lineSvg(const char *role, double x1, double y1, double x2, double y2,
                    const std::string &style)
{
    return std::string("<line class=\"") + role + "\"" + attribute("x1", x1) + attribute("y1", y1) +
           attribute("x2", x2) + attribute("y2", y2) + " " + style + "/>\n";
}

std::string rectSvg(const char *role, double x, double y, double width, double height,
                    const std::string &style)
{
    return std::string("<rect class=\"") + role + "\"" + attribute("x", x) + attribute("y", y) +
           attribute("width", width) + attribute("height", height) + " " + style + "/>\n";
}

const std::string kGridStyle =
    std::string("stroke=\"") + kFrame + "\" stroke-opacity=\"0.4\" stroke-width=\"1\"";
const std::string kFrameStyle = std::string("stroke=\"") + kFrame + "\" stroke-width=\"1\"";
const std::string kBandStyle = std::string("fill=\"") + kAccent + "\" fill-opacity=\"0.2\"";
const std::string kMedianStyle =
    std::string("stroke=\"") + kAccent + "\" stroke-width=\"" + svgNumber(kMarkPen) + "\"";
const std::string kStepStyle = std::string("stroke=\"") + kStep + "\" stroke-width=\"" +
                               svgNumber(kMarkPen) + "\" stroke-dasharray=\"4 3\"";

// A run's mark: clean ones filled, those with notes hollow, a wrong answer a cross.
std::string markSvg(PlotModel::MarkKind kind, double x, double y)
{
    // Clean and Noted return here; WrongAnswer, and any other value, falls through to the cross
    // drawn below the switch.
    switch (kind) {
    case PlotModel::MarkKind::Clean:
        return "<circle class=\"clean\"" + attribute("cx", x) + attribute("cy", y) +
               attribute("r", kMarkRadius) + " fill=\"" + kInk + "\"/>\n";
    case PlotModel::MarkKind::Noted:
        return "<circle class=\"doubtful\"" + attribute("cx", x) + attribute("cy", y) +
               attribute("r", kMarkRadius) + " fill=\"none\" stroke=\"" + kNoted +
               "\" stroke-width=\"" + svgNumber(kMarkPen) + "\"/>\n";
    case PlotModel::MarkKind::WrongAnswer:
        break;
    }
    // The two diagonals of a square 2r = 7 wide, centred on the point.
    const double r = kMarkRadius;
    return "<path class=\"wrong\" d=\"M " + svgNumber(x - r) + " " + svgNumber(y - r) + " L " +
           svgNumber(x + r) + " " + svgNumber(y + r) + " M " + svgNumber(x - r) + " " +
           svgNumber(y + r) + " L " + svgNumber(x + r) + " " + svgNumber(y - r) +
           "\" fill=\"none\" stroke=\"" + kNoted + "\" stroke-width=\"" + svgNumber(kMarkPen) +
           "\"/>\n";
}

// A panel's plot area in the document, and where plot units fall in it.
struct Area {
    // Held by reference, so an Area must not outlive the model it was made from.
    const PlotModel &model;
    double left, top, right, bottom;

    double X(double at) const { return left + model.x.Fraction(at) * (right - left); }
    // SVG's y grows downward, so fraction 0 lands on bottom; with top 120 and bottom 300, a
    // fraction of 0.5 gives 210.
    double Y(double at) const { return bottom - model.y.Fraction(at) * (bottom - top); }
};

// centre and extent are measured along the same axis: a y label's extent is its line height, an x
// label's extent is its estimated width.
struct Label {
    double centre; // along its axis
    double extent; // along its axis
    const PlotAxis::Tick *tick;
};

// Keeps every first, every second, ... label: the fewest dropped for none to crowd the next.
std::vector<Label> thinned(const std::vector<Label> &labels)
{
    // Tries strides 1, 2, ... until no pair kept next to each other is closer than half their
    // summed extents plus 2 × kGap. For example, 30-wide labels at 0, 25 and 50 crowd at stride 1
    // (25 < 38), so stride 2 keeps 0 and 50. At stride = size only the first label is kept, so the
    // final return is reached only for an empty list.
    for (std::size_t stride = 1; stride <= labels.size(); ++stride) {
        bool crowded = false;
        for (std::size_t i = stride; i < labels.size() && !crowded; i += stride)
            crowded = std::abs(labels[i].centre - labels[i - stride].centre) <
                      (labels[i].extent + labels[i - stride].extent) / 2 + 2 * kGap;
        if (crowded)
            continue;
        std::vector<Label> kept;
        for (std::size_t i = 0; i < labels.size(); i += stride)
            kept.push_back(labels[i]);
        return kept;
    }
    return {};
}

// The grid on every tick, the ticks outside the frame, and the labels that do not crowd.
std::string gridSvg(const Area &area)
{
    std::string svg;
    std::vector<Label> labels;
    for (const PlotAxis::Tick &tick : area.model.y.ticks) {
        const double y = area.Y(tick.at);
        svg += lineSvg("grid", area.left, y, area.right, y, kGridStyle) +
               lineSvg("tick", area.left - kTick, y, area.left, y, kFrameStyle);
        // Points into area.model's ticks, which stay alive while the area does.
        labels.push_back({y, kLine, &tick});
    }
    for (const Label &label : thinned(labels))
        svg += textSvg("y-tick", area.left - kTick - kGap, label.centre + kFont * 0.35,
                       label.tick->label, Anchor::End);
    // The same vector is reused for the x axis, so the y labels must be drawn before it is
    // cleared.
    labels.clear();
    for (const PlotAxis::Tick &tick : area.model.x.ticks) {
        const double x = area.X(tick.at);
        svg += lineSvg("grid", x, area.top, x, area.bottom, kGridStyle) +
               lineSvg("tick", x, area.bottom, x, area.bottom + kTick, kFrameStyle);
        labels.push_back({x, textWidth(tick.label, kFont), &tick});
    }
    for (const Label &label : thinned(labels))
        svg += textSvg("x-tick", label.centre, area.bottom + kTick + kGap + kFont,
                       label.tick->label, Anchor::Middle);
    return svg;
}

// The legend's sample of an entry, drawn as the plot draws what it names.
std::string swatchSvg(PlotModel::Entry entry, double x, double y, double width)
{
    using Entry = PlotModel::Entry;
    // The vertical centre of a legend row that is kLine high.
    const double middle = y + kLine / 2;
    switch (entry) {
    case Entry::CleanRuns:
        return markSvg(PlotModel::MarkKind::Clean, x + width / 2, middle);
    case Entry::NotedRuns:
        return markSvg(PlotModel::MarkKind::Noted, x + width / 2, middle);
    case Entry::WrongAnswers:
        return markSvg(PlotModel::MarkKind::WrongAnswer, x + width / 2, middle);
    case Entry::Band:
        // The band's sample is 3/5 of a line high, running from kLine/5 to 4·kLine/5, so it is
        // centred on the row.
        return rectSvg("band", x, y + kLine / 5, width, kLine * 3 / 5, kBandStyle);
    case Entry::Median:
        return lineSvg("median", x, middle, x + width, middle, kMedianStyle);
    case Entry::Steps:
        break;
    // Steps breaks out to the dashed vertical line after the switch; these three draw nothing
    // here.
    case Entry::Slices: // a sustained run's, which no history plot holds
    case Entry::Peak:
    case Entry::Sustained:
        return {};
    }
    return lineSvg("step", x + width / 2, y, x + width / 2, y + kLine, kStepStyle);
}

// The legend in rows from top down; its height goes to height.
std::string legendSvg(const PlotModel &model, double top, double &height)
{
    // Zero when there is no legend, so the caller adds no space for one.
    height = 0;
    if (model.legend.empty())
        return {};
    const double swatch = 1.5 * kLine;
    double x = kPad, y = top;
    std::string svg = "<g class=\"legend\">\n";
    for (const PlotModel::LegendEntry &entry : model.legend) {
        const double width = swatch + kGap + textWidth(entry.text, kFont);
        // Wraps only when the entry is not the first in its row, so an entry wider than the page
        // keeps its row instead of wrapping endlessly.
        if (x > kPad && x + width > kWidth - kPad) {
            x = kPad;
            y += kLine + kGap;
        }
        svg += swatchSvg(entry.entry, x, y, swatch) +
               textSvg("legend", x + swatch + kGap, y + kFont, entry.text);
        x += width + 4 * kGap;
    }
    // From the legend's top to the bottom of its last row.
    height = y + kLine - top;
    return svg + "</g>\n";
}

double widestLabel(const PlotAxis &axis)
{
    double widest = 0;
    for (const PlotAxis::Tick &tick : axis.ticks)
        widest = std::max(widest, textWidth(tick.label, kFont));
    return widest;
}

// What is drawn inside the frame: the band and its median, the steps, the marks.
std::string insideSvg(const Area &area)
{
    const PlotModel &model = area.model;
    std::string svg;
    // Drawn in this order so that the frame lies over the band and the steps, and the marks lie
    // over everything. Y flips the axis, so Y(upper) is the smaller coordinate, and the height
    // Y(lower) − Y(upper) is positive when upper ≥ lower.
    if (model.band)
        svg += rectSvg("band", area.left, area.Y(model.band->upper), area.right - area.left,
                       area.Y(model.band->lower) - area.Y(model.band->upper), kBandStyle) +
               lineSvg("median", area.left, area.Y(model.band->median), area.right,
                       area.Y(model.band->median), kMedianStyle);
    for (const double step : model.steps)
        svg += lineSvg("step", area.X(step), area.top, area.X(step), area.bottom, kStepStyle);
    svg += rectSvg("frame", area.left, area.top, area.right - area.left, area.bottom - area.top,
                   "fill=\"none\" " + kFrameStyle);
    for (const PlotModel::Mark &mark : model.marks)
        svg += markSvg(mark.kind, area.X(mark.x), area.Y(mark.y));
    if (model.marks.empty())
        svg += textSvg("empty", (area.left + area.right) / 2,
                       (area.top + area.bottom) / 2 + kFont * 0.35, "No runs are kept.",
                       Anchor::Middle);
    return svg;
}

// One measurement's panel from top down, its margins as wide as their labels; its height goes to
// height.
std::string panelSvg(const PlotModel &model, double top, double &height)
{
    // The left margin must hold the widest y label plus a gap and a tick, and also half of an x
    // label centred on the area's left edge. With y labels 26.4 wide and x labels 33 wide, that is
    // max(42.4, 24.5) = 42.4.
    const double xLabels = widestLabel(model.x);
    const double left = std::max(kPad + widestLabel(model.y) + kGap + kTick, kPad + xLabels / 2);
    const double right = kWidth - kPad - xLabels / 2;
    // Leaves room for the padding, the title line, a gap, and half a line, so the topmost y label,
    // centred on its tick, is not cut off.
    const double areaTop = top + kPad + kLine + kGap + kLine / 2;
    const Area area{model, left, areaTop, right, areaTop + kAreaHeight};

    std::string svg = "<g class=\"panel\">\n" + textSvg("y-title", kPad, top + kPad + kTitleFont,
                                                        model.y.title, Anchor::Start, kTitleFont);
    svg += gridSvg(area) + insideSvg(area);
    double y = area.bottom + kTick + kGap + kLine; // below the ticks' labels
    const double titleWidth = textWidth(model.x.title, kFont);
    // Centred over the area but clamped so the estimated text stays inside the padding. The max
    // keeps clamp's low bound at or below its high bound when the title is wider than the page.
    svg += textSvg("x-title",
                   std::clamp((left + right) / 2, kPad + titleWidth / 2,
                              std::max(kPad + titleWidth / 2, kWidth - kPad - titleWidth / 2)),
                   y + kGap + kFont, model.x.title, Anchor::Middle);
    y += kGap + kLine;
    double legendHeight = 0;
    svg += legendSvg(model, y + 2 * kGap, legendHeight);
    if (legendHeight > 0)
        y += 2 * kGap + legendHeight;
    if (!model.baselineNote.empty()) {
        std::string note = model.baselineNote;
        // Only the first byte is capitalised, and only where std::toupper changes it; the
        // emptiness check above makes note[0] exist.
        note[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(note[0])));
        svg += textSvg("note", kPad, y + kGap + kFont, note);
        y += kGap + kLine;
    }
    // The panel's full height from its top, including the bottom padding, which the caller adds to
    // place the next panel.
    height = y + kPad - top;
    return svg + "</g>\n";
}

// The steps in the latest machine's clean runs, each as the index in runs of the first run after
// it; none in what is read, not timed.
std::vector<std::size_t> stepsIn(const std::vector<StoredRun> &runs, const MeasurementRow &row)
{
    std::vector<std::size_t> steps;
    if (!row.timed)
        return steps;
    // clean holds pointers into runs, so subtracting runs.data() below gives positions in runs;
    // runs must not change while clean is in use.
    const auto clean = CleanRunsOfLatestMachine(runs, row.key);
    for (const ChangePoint &step : StepsInRuns(clean))
        steps.push_back(static_cast<std::size_t>(clean[step.index] - runs.data()));
    return steps;
}

} // namespace

std::string HistorySvg(const std::vector<StoredRun> &runs,
                       const std::vector<Measurement> &measurements, const FormatSettings &settings,
                       const DateStyle &dates)
{
    std::string panels;
    double height = 0;
    // Each panel draws only its own measurement's runs, and is placed at the sum of the heights
    // drawn so far.
    for (const Measurement measurement : measurements) {
        const MeasurementRow &row = RowOf(measurement);
        std::vector<StoredRun> own;
        std::copy_if(runs.begin(), runs.end(), std::back_inserter(own),
                     [&](const StoredRun &run) { return run.measurement == row.key; });
        // stepsIn is given the same vector as the model, so the indices it returns point into the
        // runs the model plots.
        const PlotModel model = MakePlotModel(own, measurement, settings, dates, stepsIn(own, row));
        double panelHeight = 0;
        panels += panelSvg(model, height, panelHeight);
        height += panelHeight;
    }
    // The width and height appear both as attributes and as the viewBox, so one document unit is
    // one pixel; the white rect gives the page an opaque background.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<svg xmlns=\"http://www.w3.org/2000/svg\"" +
           attribute("width", kWidth) + attribute("height", height) + " viewBox=\"0 0 " +
           svgNumber(kWidth) + " " + svgNumber(height) +
           "\" font-family=\"sans-serif\">\n"
           "<title>cpugauge history</title>\n"
           "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n" +
           panels + "</svg>\n";
}

} // namespace cpugauge
