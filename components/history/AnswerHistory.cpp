/*
 * Compares a run's answer digest with the earlier runs of the same measurement and software on the
 * same processor, and marks the answer wrong when it differs from the earliest of them.
 * AnswerDisagreement does the comparison on stored runs and words it; CheckAnswerAgainst turns a
 * fresh result into a stored run first.
 */
#include "history/AnswerHistory.h"

#include <algorithm>

namespace cpugauge {

namespace {

// Only vendor, family, model and stepping are compared; microcode and kernel may differ.
bool sameProcessor(const Fingerprint &a, const Fingerprint &b)
{
    return a.cpuVendor == b.cpuVendor && a.cpuFamily == b.cpuFamily && a.cpuModel == b.cpuModel &&
           a.cpuStepping == b.cpuStepping;
}

} // namespace

std::string AnswerDisagreement(const std::vector<StoredRun> &earlier, const StoredRun &run)
{
    // A run that has no digest, or is already wrong, is never compared.
    if (run.digest.empty() || run.WrongAnswer())
        return {};
    std::vector<const StoredRun *> alike;
    for (const StoredRun &other : earlier)
        if (other.measurement == run.measurement && !other.digest.empty() && !other.WrongAnswer() &&
            other.software == run.software && sameProcessor(other.fingerprint, run.fingerprint))
            alike.push_back(&other);
    if (alike.empty())
        return {};
    // The earliest run by time, ties going to the lower id, is the reference.
    const StoredRun &reference =
        **std::min_element(alike.begin(), alike.end(), [](const StoredRun *a, const StoredRun *b) {
            return a->timeMs != b->timeMs ? a->timeMs < b->timeMs : a->id < b->id;
        });
    if (run.digest == reference.digest)
        return {};
    // Three alike runs, two of them with the reference's digest, give "the 2 earlier runs".
    const auto agreeing = std::count_if(alike.begin(), alike.end(), [&](const StoredRun *other) {
        return other->digest == reference.digest;
    });
    return "this run computed " + run.digest + ", " +
           (agreeing == 1 ? std::string("the earlier run")
                          : "the " + std::to_string(agreeing) + " earlier runs") +
           " of the same software on this processor computed " + reference.digest;
}

void CheckAnswerAgainst(const std::vector<StoredRun> &earlier, MeasurementResult &result)
{
    // An answer already marked wrong keeps its first reason.
    if (!result.answer || result.answer->wrong)
        return;
    const std::string disagreement = AnswerDisagreement(earlier, StoredRunOf(result, {}));
    if (!disagreement.empty())
        result.answer->MarkWrong(disagreement);
}

} // namespace cpugauge
