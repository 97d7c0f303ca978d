#include "measure/Measurer.h"

#include "cpu/CPU32.h"
#include "measure/MeasurementTable.h"
#include "speed/CPU.h"
#include "whetstone/AnswerDigest.h"
#include "whetstone/AnswerSoftware.h"
#include "whetstone/Whetston.h"

namespace cpugauge {

Measurer::Measurer(const TCPU32 &cpu, const TCPU_Speed &speed, TWHETSTONE &whetstone,
                   ConditionsProbe probe)
    : cpu_(cpu), speed_(speed), whetstone_(whetstone), probe_(std::move(probe))
{}

// A sample's conditions go to whereRun: a speed read brings those of the sample it was made of,
// read in its host, and what its other samples went through. A Whetstone sample's answer goes to
// answers.
double Measurer::sample(Measurement measurement, std::vector<Conditions> &whereRun,
                        OtherSamples &withinRead, std::vector<std::uint64_t> &answers) const
{
    switch (measurement) {
    case Measurement::Cpu:
        return cpu_.Generation();
    case Measurement::Speed: {
        auto reading = speed_.Read();
        if (reading.conditions)
            whereRun.push_back(std::move(*reading.conditions));
        if (reading.others)
            withinRead = *reading.others;
        return reading.value;
    }
    case Measurement::Whetstone:
        break;
    }
    const ConditionsSnapshot before = probe_.Before();
    const double kwips = whetstone_.Whetstones();
    whereRun.push_back(probe_.Between(before, probe_.After()));
    whereRun.back().ownRunnableBeside = 0;
    answers.push_back(AnswerDigest());
    return kwips;
}

MeasurementResult Measurer::Run(Measurement measurement, const FormatSettings &settings, int repeat,
                                const AfterSample &afterSample) const
{
    MeasurementResult result;
    result.measurement = measurement;
    std::vector<Conditions> whereRun;
    OtherSamples withinRead;
    std::vector<std::uint64_t> answers;
    const ConditionsSnapshot before = probe_.Before();
    for (int i = 0; i < repeat; ++i) {
        result.samples.push_back(sample(measurement, whereRun, withinRead, answers));
        if (afterSample)
            afterSample(i + 1);
    }
    const ConditionsSnapshot after = probe_.After();

    result.elapsedMs = after.wallMs - before.wallMs;
    Conditions whole = probe_.Between(before, after);
    // Another program busy on another processor was seen to slow the Whetstone (a host core or
    // clock shared with it), not the speed index's chain of dependent integer steps: only the
    // Whetstone is judged by it.
    if (measurement == Measurement::Whetstone)
        whole.ownRunnableBeside = 0;
    if (!whereRun.empty() && whereRun.size() == result.samples.size()) {
        // The host's readings: here, its work on another processor would be another program's.
        if (measurement == Measurement::Speed) {
            whole = Conditions::Combined(whereRun);
            whole.hypervisor = probe_.Hypervisor();
        }
        const SampledFigure figure = SampledFigure::OfMedian(whole, result.samples, whereRun);
        result.conditions = figure.conditions;
        result.others = repeat == 1 ? withinRead : figure.others;
    } else {
        result.conditions = whole;
    }
    const MeasurementRow &row = RowOf(measurement);
    result.conditions.timed = row.timed;
    result.summary = Summarise(result.samples);
    result.value = result.summary.median;
    result.text = row.text(result.value, settings);
    // Only the Whetstone's samples give answers.
    if (!answers.empty())
        result.answer = AnswerOfSamples(std::move(answers), AnswerSoftware(), SampleNames(repeat));
    return result;
}

} // namespace cpugauge
