/*
 * Turns the measured rows into a verdict. Conclude judges the answers, summarises each row's
 * samples, and computes efficiency as the sum of together medians divided by the sum of alone
 * medians. It then gathers plain-English reasons through ReasonsFor. These reasons cover held-back
 * alone figures, steal, a quota, shared cores, efficiency cores, failed rows, wrong answers, other
 * programs and throttling. WrongAnswerError turns wrong answers into an exception. The helpers
 * above them phrase numbers and lists as English.
 */
#include "cores/CoresResult.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>

namespace cpugauge {

namespace {

std::string percent(double value)
{
    // lround rounds halves away from zero, so 12.5 becomes "13 %".
    return std::to_string(std::lround(value)) + " %";
}

// "0.5", "1.25", "2": at most three decimals, none that say nothing; the C locale's point.
std::string processorsText(double value)
{
    char buffer[32];
    // The value is written with three fixed decimals, and trailing zeros and a bare point are then
    // dropped: 1.250 becomes "1.25", and 2.000 becomes "2". Only exactly "1" takes the singular.
    const auto end =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 3).ptr;
    std::string text(buffer, end);
    while (text.back() == '0')
        text.pop_back();
    if (text.back() == '.')
        text.pop_back();
    return text + (text == "1" ? " processor" : " processors");
}

std::string listText(const std::vector<int> &cpus)
{
    std::string text;
    // The last item is joined with "and", the others with commas: {1, 2, 3} gives "1, 2 and 3",
    // and {1, 2} gives "1 and 2".
    for (std::size_t i = 0; i < cpus.size(); ++i)
        text += (i == 0 ? "" : i + 1 == cpus.size() ? " and " : ", ") + std::to_string(cpus[i]);
    return text;
}

std::string countWord(std::size_t count)
{
    static const char *const kWords[] = {"",     "one", "two",   "three", "four",
                                         "five", "six", "seven", "eight"};
    // Counts up to eight become words; larger counts stay as digits.
    return count < std::size(kWords) ? kWords[count] : std::to_string(count);
}

// Another program's share of a worker's processor in one part, unless a quota smaller than the
// part's processors explains the wait.
std::optional<double> othersShare(const Conditions &conditions, std::size_t processors,
                                  const std::optional<double> &quota)
{
    // When the quota is below the part's processor count, the wait is put down to the quota, so no
    // share is given. Parts shorter than kNoteMinElapsedMs also give none. Otherwise the share is
    // 100 minus the own share: an own share of 85 gives 15.
    if (quota && *quota < static_cast<double>(processors))
        return std::nullopt;
    if (conditions.elapsedMs < kNoteMinElapsedMs)
        return std::nullopt;
    const auto own = conditions.OwnShare();
    return own ? std::optional<double>(100 - *own) : std::nullopt;
}

// Above 1.00 the processors did more at once than each alone: figures alone were held back. Each
// processor whose figure alone fell below its figure together, with why where its samples tell.
std::optional<std::string> heldBackAlone(const CoresResult &result)
{
    // This only applies at or above kHeldBackFromEfficiency, and only to rows whose alone median
    // fell below their together median.
    if (!result.efficiency || *result.efficiency < kHeldBackFromEfficiency)
        return std::nullopt;
    std::string text;
    for (const CoreRow &row : result.rows) {
        if (!row.Measured() || row.alone.median >= row.together.median)
            continue;
        std::string why;
        for (const std::string &doubt : row.aloneConditions.Notes())
            why += (why.empty() ? "" : ", ") + doubt;
        // With no notes, the gap is given relative to the together figure: 80 alone and 100
        // together gives "20 %".
        if (why.empty())
            why = percent((row.together.median - row.alone.median) / row.together.median * 100) +
                  " below its figure together, no reason seen";
        text += (text.empty() ? "" : ", ") + ("processor " + std::to_string(row.cpu)) + "'s (" +
                why + ")";
    }
    return "above 1.00, figures alone were held back: " + text;
}

// "reading 3 alone", "reading 2 together".
AnswerName readingNames(std::size_t alone)
{
    // i indexes the alone answers followed by the together answers. With 3 alone answers, i = 1
    // gives "reading 2 alone", and i = 4 gives 4 − 3 + 1, "reading 2 together".
    return [alone](std::size_t i) {
        return "reading " + std::to_string(i < alone ? i + 1 : i - alone + 1) +
               (i < alone ? " alone" : " together");
    };
}

// Each processor's samples must agree; then the processors whose samples do must agree with one
// another.
void judgeAnswers(std::vector<CoreRow> &rows, const std::string &software)
{
    std::vector<CoreRow *> agreeing;
    for (CoreRow &row : rows) {
        // The answer is reset first, so a repeated Conclude starts fresh. A row with no samples
        // keeps no answer.
        row.answer.reset();
        std::vector<std::uint64_t> answers = row.aloneAnswers;
        answers.insert(answers.end(), row.togetherAnswers.begin(), row.togetherAnswers.end());
        if (answers.empty())
            continue;
        row.answer =
            AnswerOfSamples(std::move(answers), software, readingNames(row.aloneAnswers.size()));
        // Only rows whose own samples agree are compared across processors; a row already wrong
        // takes no part in the vote.
        if (!row.answer->wrong)
            agreeing.push_back(&row);
    }
    std::vector<std::uint64_t> digests;
    for (const CoreRow *row : agreeing)
        digests.push_back(row->answer->digest);
    const std::string disagreement = DisagreementText(
        digests, [&](std::size_t i) { return "processor " + std::to_string(agreeing[i]->cpu); });
    // Every processor that AgreementOf names as a dissenter is marked wrong, with one shared text
    // describing the disagreement.
    for (const std::size_t i : AgreementOf(digests).dissenters)
        agreeing[i]->answer->MarkWrong(disagreement);
}

} // namespace

// Reasons come in a fixed order: held-back figures, steal, quota, shared cores and efficiency
// cores. After those come the notes for each row, in row order.
std::vector<std::string> ReasonsFor(const CoresResult &result)
{
    std::vector<std::string> reasons;
    if (const auto heldBack = heldBackAlone(result))
        reasons.push_back(*heldBack);
    std::vector<int> measured;
    for (const CoreRow &row : result.rows)
        if (row.Measured())
            measured.push_back(row.cpu);
    const auto isMeasured = [&measured](int cpu) {
        return std::find(measured.begin(), measured.end(), cpu) != measured.end();
    };

    if (result.stealPercent && *result.stealPercent >= kNoteStealFromPercent)
        reasons.push_back("the hypervisor took " + percent(*result.stealPercent) +
                          " of the time (steal): the host is overcommitted");
    const auto &quota = result.offer.quotaProcessors;
    // The quota is compared with the measured processor count: a quota of 1.5 with 4 measured
    // processors gives "a CPU quota of 1.5 processors".
    if (quota && *quota < static_cast<double>(measured.size()))
        reasons.push_back("a CPU quota of " + processorsText(*quota));

    // Each core is stored as a sorted list of its measured threads, so a core is reported once
    // even when each of its threads lists the others. For example, processor 0 with sibling 4 and
    // processor 4 with sibling 0 both give {0, 4}. A core with only one measured thread is
    // skipped.
    std::set<std::vector<int>> cores;
    for (const int cpu : measured) {
        const ProcessorTopology *processor = result.offer.Processor(cpu);
        if (!processor || !processor->smtSiblings)
            continue;
        std::vector<int> threads{cpu};
        for (const int sibling : *processor->smtSiblings)
            if (isMeasured(sibling))
                threads.push_back(sibling);
        std::sort(threads.begin(), threads.end());
        if (threads.size() > 1)
            cores.insert(threads);
    }
    for (const auto &threads : cores)
        reasons.push_back("processors " + listText(threads) + " are " + countWord(threads.size()) +
                          " threads of one core");

    for (const int cpu : measured) {
        const ProcessorTopology *processor = result.offer.Processor(cpu);
        if (processor && processor->coreType == CoreType::Efficiency)
            reasons.push_back("processor " + std::to_string(cpu) + " is an efficiency core");
    }

    for (const CoreRow &row : result.rows) {
        const std::string name = "processor " + std::to_string(row.cpu);
        // A failed row or a wrong answer is the row's only note; the other checks are skipped for
        // it.
        if (!row.failure.empty()) {
            reasons.push_back(name + " could not be measured: " + row.failure);
            continue;
        }
        if (row.WrongAnswer()) {
            reasons.push_back(name + " computed a wrong answer");
            continue;
        }
        // The alone part is judged against one processor and the together part against the
        // measured count. The larger share counts, and a missing share counts as 0.
        const auto alone = othersShare(row.aloneConditions, 1, quota);
        const auto together = othersShare(row.togetherConditions, measured.size(), quota);
        const double others = std::max(alone.value_or(0), together.value_or(0));
        if (others >= kOtherProgramsFromPercent)
            reasons.push_back("other programs used " + name + " for " + percent(others) +
                              " of the run");
        const auto throttled = [](const Conditions &c) {
            // An unknown event count counts as not throttled.
            return c.throttleEvents && *c.throttleEvents > 0;
        };
        if (throttled(row.aloneConditions) || throttled(row.togetherConditions))
            reasons.push_back(name + " was throttled");
    }
    return reasons;
}

Exception WrongAnswerError(const CoresResult &result)
{
    std::vector<int> cpus;
    const Answer *first = nullptr;
    std::string details;
    // Every wrong row is listed. The headline comes from the first wrong row's answer, and the
    // details give one sentence per processor followed by the software.
    for (const CoreRow &row : result.rows)
        if (row.WrongAnswer()) {
            cpus.push_back(row.cpu);
            first = first ? first : &*row.answer;
            details += "Processor " + std::to_string(row.cpu) + ": " + row.answer->detail + ". ";
        }
    const std::string where = (cpus.size() == 1 ? "processor " : "processors ") + listText(cpus);
    return Exception(first ? WrongAnswerText(where, *first) : "No wrong answer",
                     details + "Computed by " + result.software + ".");
}

bool CoresResult::WrongAnswer() const
{
    return std::any_of(rows.begin(), rows.end(),
                       [](const CoreRow &row) { return row.WrongAnswer(); });
}

void CoresResult::Conclude()
{
    // Everything is recomputed from the samples, including answers, sums, efficiency and reasons,
    // so calling Conclude again gives the same result.
    judgeAnswers(rows, software);
    sumAlone = 0;
    totalTogether = 0;
    bool any = false;
    for (CoreRow &row : rows) {
        row.alone = Summarise(row.aloneSamples);
        row.together = Summarise(row.togetherSamples);
        if (!row.Measured())
            continue;
        any = true;
        sumAlone += row.alone.median;
        totalTogether += row.together.median;
    }
    // Only measured rows enter either sum. For example, alone medians of 100 and 100 with together
    // medians of 90 and 95 give 185 / 200 = 0.925.
    efficiency =
        any && sumAlone > 0 ? std::optional<double>(totalTogether / sumAlone) : std::nullopt;
    reasons = ReasonsFor(*this);
    // "no reason found" is added only when no reason was found and efficiency is missing or below
    // kEfficiencyThreshold; with a good efficiency and no reasons, the list stays empty.
    if (reasons.empty() && (!efficiency || *efficiency < kEfficiencyThreshold))
        reasons.push_back("no reason found");
}

} // namespace cpugauge
