/*
 * Turns a finished measurement into the record the history stores, stamping it with the current
 * wall-clock time in milliseconds since the epoch and with the key of the measurement's table row.
 */
#include "history/StoredRun.h"

#include "conditions/ConditionsJson.h"
#include "measure/MeasurementTable.h"
#include "whetstone/AnswerDigest.h"

#include <chrono>

namespace cpugauge {

StoredRun StoredRunOf(const MeasurementResult &result, const std::string &version)
{
    StoredRun run;
    run.timeMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::system_clock::now().time_since_epoch())
                     .count();
    run.measurement = RowOf(result.measurement).key;
    run.value = result.value;
    run.text = result.text;
    run.elapsedMs = result.elapsedMs;
    run.samples = result.samples;
    run.notes = result.conditions.Notes();
    run.conditionsJson = JsonOf(result.conditions).dump();
    run.version = version;
    run.fingerprint = ReadFingerprint(result.conditions);
    // Without an answer, answer, digest and software stay empty, so the stored run's WrongAnswer()
    // is false.
    if (result.answer) {
        run.answer = result.answer->Key();
        run.digest = DigestText(result.answer->digest);
        run.software = result.answer->software;
    }
    return run;
}

} // namespace cpugauge
