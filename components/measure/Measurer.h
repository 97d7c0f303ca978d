#pragma once

#include "base/FormatSettings.h"
#include "conditions/ConditionsProbe.h"
#include "measure/Measurement.h"

#include <cstdint>
#include <functional>

namespace cpugauge {

class TCPU32;
class TCPU_Speed;
class TWHETSTONE;

// The one place a measurement is run: it asks the component, repeats where asked, times the
// whole and reads the conditions right before and right after it and each sample, never during
// one. The figure is judged by the samples it was made of. After each Whetstone sample it takes
// the digest of what the sample computed, and the samples must agree. The console and the window
// only show what it returns.
class Measurer {
public:
    Measurer(const TCPU32 &cpu, const TCPU_Speed &speed, TWHETSTONE &whetstone,
             ConditionsProbe probe = ConditionsProbe());

    // Called after each sample with the number taken so far, between samples only.
    using AfterSample = std::function<void(int taken)>;

    // Throws whatever the component throws (Exception, EZeroDivide).
    MeasurementResult Run(Measurement measurement, const FormatSettings &settings, int repeat = 1,
                          const AfterSample &afterSample = {}) const;

private:
    double sample(Measurement measurement, std::vector<Conditions> &whereRun,
                  OtherSamples &withinRead, std::vector<std::uint64_t> &answers) const;

    const TCPU32 &cpu_;
    const TCPU_Speed &speed_;
    TWHETSTONE &whetstone_;
    ConditionsProbe probe_;
};

} // namespace cpugauge
