/*
 * Turns measurement results and their conditions into texts for people: the Whetstone figure,
 * where a run took place, a wrong answer's error, the spread of readings and the detail lines
 * under a shown result. DescribeResult builds its lines from the doubts, the time taken,
 * DescribeConditions and the readings so far. It passes the conditions' note kinds along, so that
 * DescribeConditions leaves out the figures a doubt line has already stated. ReadableVendor and
 * Said serve only DescribeConditions.
 */
#include "measure/Measurement.h"

#include "base/Format.h"
#include "measure/MeasurementTable.h"
#include "whetstone/AnswerDigest.h"

#include <algorithm>
#include <cmath>

namespace cpugauge {

std::string WhetstoneText(double kwips, const FormatSettings &settings)
{
    return FormatFloat("#,###,###.#0", kwips, settings);
}

std::string ProcessorText(const Conditions &conditions)
{
    // Either processor number missing makes the place unknown, even when the other one was read.
    if (!conditions.cpuBefore || !conditions.cpuAfter)
        return "an unknown processor";
    if (conditions.Migrated())
        return "processors " + std::to_string(*conditions.cpuBefore) + " and " +
               std::to_string(*conditions.cpuAfter);
    return "processor " + std::to_string(*conditions.cpuBefore);
}

Exception WrongAnswerError(const MeasurementResult &result)
{
    // value() throws std::bad_optional_access without an answer, so this is only for results that
    // have one.
    const Answer &answer = result.answer.value();
    std::string details = "Computed by " + answer.software + ". Each sample's digest:";
    // One digest per sample, each as DigestText writes it, spaced after the colon: three samples
    // give three digests.
    for (const std::uint64_t digest : answer.samples)
        details += " " + DigestText(digest);
    return Exception(WrongAnswerText(ProcessorText(result.conditions), answer), details + ".");
}

std::string RangeText(Measurement measurement, const Summary &summary, std::size_t readings,
                      const FormatSettings &settings)
{
    // Equal extremes mean every reading is alike; two readings get "both", any other count "all".
    if (summary.smallest == summary.largest)
        return readings == 2 ? "both the same" : "all the same";
    // Each extreme is written by the measurement's own reading text from its table row.
    const auto reading = RowOf(measurement).readingText;
    return "from " + reading(summary.smallest, settings) + " to " +
           reading(summary.largest, settings);
}

std::vector<std::string> DescribeResult(const MeasurementResult &result,
                                        const std::vector<double> &readingsSoFar,
                                        const FormatSettings &settings)
{
    std::vector<std::string> lines;
    for (const std::string &doubt : result.conditions.Notes())
        lines.push_back("Doubtful: " + doubt);
    // Of what is read, not timed (the generation), its time and competition say nothing, and
    // repeated readings only matter when they differ.
    const MeasurementRow &row = RowOf(result.measurement);
    const bool timed = row.timed;
    if (timed)
        lines.push_back("Took " + FormatFloat("0.0", result.elapsedMs, settings) + " ms");
    Conditions shown = result.conditions;
    if (!timed) {
        // For an untimed reading only the processors and the hypervisor are kept; the reset leaves
        // DescribeConditions no clock, boost or competition figures to print.
        shown = Conditions{};
        shown.cpuBefore = result.conditions.cpuBefore;
        shown.cpuAfter = result.conditions.cpuAfter;
        shown.hypervisor = result.conditions.hypervisor;
    }
    // The note kinds come from the full conditions, not the trimmed copy, so figures already
    // stated by a doubt line are left out.
    const auto conditions = DescribeConditions(shown, settings, result.conditions.NoteKinds());
    lines.insert(lines.end(), conditions.begin(), conditions.end());
    // Only timed measurements report the disturbed samples that the figure was not made of.
    if (timed && result.others.disturbed > 0)
        lines.push_back(std::to_string(result.others.disturbed) + " of the " +
                        std::to_string(result.others.count) +
                        " other samples disturbed; the figure is not made of them");
    // A single reading has no median or spread to show. For an untimed one only a spread makes a
    // line: three equal generations give none.
    if (readingsSoFar.size() > 1) {
        const Summary summary = Summarise(readingsSoFar);
        const std::string count = std::to_string(readingsSoFar.size()) + " readings";
        if (timed)
            lines.push_back(count + ": median " + row.readingText(summary.median, settings) + ", " +
                            RangeText(result.measurement, summary, readingsSoFar.size(), settings));
        else if (summary.smallest != summary.largest)
            lines.push_back(count + ", " +
                            RangeText(result.measurement, summary, readingsSoFar.size(), settings));
    }
    return lines;
}

namespace {
// CPUID's twelve-byte signatures repeat a short name to fill the space ("bhyve bhyve ",
// "KVMKVMKVM", "VMwareVMware"): the name once.
std::string ReadableVendor(const std::string &vendor)
{
    // Spaces and NULs are dropped first, so "bhyve bhyve " becomes "bhyvebhyve" before the search
    // for a repeating unit.
    std::string name;
    for (const char c : vendor)
        if (c != ' ' && c != '\0')
            name += c;
    // Tries each unit length that divides the name, shortest first, up to half of it: "KVMKVMKVM"
    // fails at 1, skips 2 (9 is odd) and repeats at 3, giving "KVM".
    for (std::size_t unit = 1; unit <= name.size() / 2; ++unit) {
        if (name.size() % unit != 0)
            continue;
        bool repeats = true;
        // Each character must equal the one at the same offset in the first unit.
        for (std::size_t i = unit; i < name.size() && repeats; ++i)
            repeats = name[i] == name[i % unit];
        if (repeats)
            return name.substr(0, unit);
    }
    // With no repetition the vendor comes back with only its outer spaces trimmed, inner spaces
    // and NULs kept; an empty or all-space vendor comes back as it is.
    const auto first = vendor.find_first_not_of(' ');
    const auto last = vendor.find_last_not_of(' ');
    return first == std::string::npos ? vendor : vendor.substr(first, last - first + 1);
}

bool Said(const std::vector<Note> &alreadySaid, Note note)
{
    return std::find(alreadySaid.begin(), alreadySaid.end(), note) != alreadySaid.end();
}
} // namespace

std::vector<std::string> DescribeConditions(const Conditions &conditions,
                                            const FormatSettings &settings,
                                            const std::vector<Note> &alreadySaid)
{
    // Whole numbers in the user's format settings, for every MHz and percent below.
    const auto number = [&](double value) { return FormatFloat("0", value, settings); };
    std::vector<std::string> lines;
    // A processor line only when both numbers are known.
    if (conditions.cpuBefore && conditions.cpuAfter) {
        lines.push_back(conditions.Migrated()
                            ? "Moved from processor " + std::to_string(*conditions.cpuBefore) +
                                  " to " + std::to_string(*conditions.cpuAfter)
                            : "Ran on processor " + std::to_string(*conditions.cpuBefore));
    }
    if (const auto &frequency = conditions.frequency) {
        std::string line = "Clock";
        // Each part of the clock is added only when it was read, the range only with both ends;
        // with none the line is just "Clock".
        if (frequency->currentMHz)
            line += " " + number(*frequency->currentMHz) + " MHz";
        if (frequency->minMHz && frequency->maxMHz)
            line +=
                " (" + number(*frequency->minMHz) + " to " + number(*frequency->maxMHz) + " MHz)";
        if (frequency->governor)
            line += ", governor " + *frequency->governor;
        lines.push_back(line);
    }
    // An unknown boost says nothing, while a known one, on or off, gets a line.
    if (conditions.boost)
        lines.push_back(*conditions.boost ? "Boost on" : "Boost off");
    if (const auto &hypervisor = conditions.hypervisor) {
        // A present hypervisor shows its vendor only when one was read, shortened by
        // ReadableVendor.
        if (hypervisor->present)
            lines.push_back(
                "Under a hypervisor" +
                (hypervisor->vendor ? " (" + ReadableVendor(*hypervisor->vendor) + ")" : ""));
        else
            lines.push_back("No hypervisor");
    }
    // Its own share is left out when the OwnShare doubt has already said it.
    if (conditions.ownCpuPercent && !Said(alreadySaid, Note::OwnShare))
        lines.push_back("Had the processor " + number(*conditions.ownCpuPercent) +
                        " % of its run time");
    if (conditions.otherCpuPercent)
        lines.push_back("Other programs' processor use " + number(*conditions.otherCpuPercent) +
                        " %" +
                        (conditions.otherRunnable
                             ? ", " + std::to_string(*conditions.otherRunnable) + " other runnable"
                             : ""));
    // Without its own time, the wait is what its share was judged by.
    if (conditions.runQueueWaitPercent &&
        !(Said(alreadySaid, Note::OwnShare) && !conditions.ownCpuPercent))
        lines.push_back("Waited for a processor " + number(*conditions.runQueueWaitPercent) +
                        " % of its run time");
    if (conditions.pressurePercent)
        lines.push_back("Some program waited for a processor " +
                        number(*conditions.pressurePercent) + " % of the time");
    // The sibling, clock fall, steal and throttling lines follow the same rule: each is left out
    // when its doubt was already stated.
    if (conditions.siblingBusyPercent && !Said(alreadySaid, Note::Sibling))
        lines.push_back("Its core's other thread busy " + number(*conditions.siblingBusyPercent) +
                        " %");
    if (conditions.clockFallPercent && !Said(alreadySaid, Note::ClockFall))
        lines.push_back("Clock fell " + number(*conditions.clockFallPercent) + " %");
    if (conditions.stealPercent && !Said(alreadySaid, Note::Steal))
        lines.push_back("Steal " + number(*conditions.stealPercent) + " %");
    if (conditions.throttleEvents && !Said(alreadySaid, Note::Throttle))
        lines.push_back("Heat throttling " + std::to_string(*conditions.throttleEvents) + " times");
    return lines;
}

} // namespace cpugauge
