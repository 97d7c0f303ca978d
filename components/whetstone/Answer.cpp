/*
 * Builds a run's Answer from its samples' digests: AgreementOf finds the majority,
 * DisagreementText names each dissenter through the caller's AnswerName, and MarkWrong keeps that
 * text.
 */
#include "whetstone/Answer.h"

#include "whetstone/AnswerDigest.h"

namespace cpugauge {

void Answer::MarkWrong(const std::string &why)
{
    wrong = true;
    // A later reason joins the earlier ones after "; ".
    detail += (detail.empty() ? "" : "; ") + why;
}

AnswerName SampleNames(std::size_t count)
{
    return [count](std::size_t i) {
        return "sample " + std::to_string(i + 1) + " of " + std::to_string(count);
    };
}

std::string DisagreementText(const std::vector<std::uint64_t> &answers, const AnswerName &name)
{
    const Agreement agreement = AgreementOf(answers);
    // No answers give empty text as well, though AgreementOf finds no majority for them.
    if (agreement.Unanimous() || answers.empty())
        return {};
    std::string text = agreement.majority ? "" : "no majority: ";
    for (std::size_t i = 0; i < agreement.dissenters.size(); ++i) {
        const std::size_t which = agreement.dissenters[i];
        text += (i ? ", " : "") + name(which) + " computed " + DigestText(answers[which]);
    }
    if (agreement.majority) {
        // With 5 samples and one dissenter, others is 4: "the other 4 computed".
        const std::size_t others = answers.size() - agreement.dissenters.size();
        text += ", the other " + (others == 1 ? std::string("one") : std::to_string(others)) +
                " computed " + DigestText(*agreement.majority);
    }
    return text;
}

Answer AnswerOfSamples(std::vector<std::uint64_t> samples, std::string software,
                       const AnswerName &name)
{
    Answer answer;
    const Agreement agreement = AgreementOf(samples);
    // Without a majority the first sample's digest stands; with no samples the digest stays 0 and
    // the answer is not marked wrong.
    if (!samples.empty())
        answer.digest = agreement.majority.value_or(samples.front());
    if (!agreement.Unanimous() && !samples.empty())
        answer.MarkWrong(DisagreementText(samples, name));
    answer.samples = std::move(samples);
    answer.software = std::move(software);
    return answer;
}

std::string WrongAnswerText(const std::string &where, const Answer &answer)
{
    return "Wrong answer from the Whetstone on " + where + ": " + answer.detail;
}

} // namespace cpugauge
