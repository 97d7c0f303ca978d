#include "measure/Measurer.h"

#include "cpu/CPU32.h"
#include "speed/CPU.h"
#include "speed/SpeedText.h"
#include "whetstone/AnswerDigest.h"
#include "whetstone/AnswerSoftware.h"
#include "whetstone/Whetston.h"

namespace cpugauge {

Measurer::Measurer(const TCPU32 &cpu, const TCPU_Speed &speed, TWHETSTONE &whetstone,
                   ConditionsProbe probe)
    : cpu_(cpu), speed_(speed), whetstone_(whetstone), probe_(std::move(probe))
{}

// A sample that ran in another process brings the conditions it was read under there.
double Measurer::sample(Measurement measurement, std::vector<Conditions> &whereRun,
                        std::vector<std::uint64_t> &answers) const
{
    switch (measurement) {
    case Measurement::Cpu:
        return cpu_.Generation();
    case Measurement::Speed: {
        auto reading = speed_.Read();
        if (reading.conditions)
            whereRun.push_back(std::move(*reading.conditions));
        return reading.value;
    }
    case Measurement::Whetstone:
        break;
    }
    const double kwips = whetstone_.Whetstones();
    answers.push_back(AnswerDigest());
    return kwips;
}

MeasurementResult Measurer::Run(Measurement measurement, const FormatSettings &settings, int repeat,
                                const AfterSample &afterSample) const
{
    MeasurementResult result;
    result.measurement = measurement;
    std::vector<Conditions> whereRun;
    std::vector<std::uint64_t> answers;
    const ConditionsSnapshot before = probe_.Before();
    for (int i = 0; i < repeat; ++i) {
        result.samples.push_back(sample(measurement, whereRun, answers));
        if (afterSample)
            afterSample(i + 1);
    }
    const ConditionsSnapshot after = probe_.After();

    result.elapsedMs = after.wallMs - before.wallMs;
    if (!whereRun.empty() && whereRun.size() == result.samples.size()) {
        result.conditions = Conditions::Combined(whereRun);
        result.conditions.hypervisor = probe_.Hypervisor();
    } else {
        result.conditions = probe_.Between(before, after);
    }
    result.summary = Summarise(result.samples);
    result.value = result.summary.median;
    switch (measurement) {
    case Measurement::Cpu:
        result.text = TCPU32::Text(static_cast<int>(result.value));
        break;
    case Measurement::Speed:
        result.text = SpeedText(result.value, settings);
        break;
    case Measurement::Whetstone:
        result.text = WhetstoneText(result.value, settings);
        result.answer = AnswerOfSamples(std::move(answers), AnswerSoftware(), SampleNames(repeat));
        break;
    }
    return result;
}

} // namespace cpugauge
