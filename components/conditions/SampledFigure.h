#pragma once

#include "conditions/Conditions.h"

#include <cstddef>
#include <vector>

namespace cpugauge {

// What the samples that did not make a figure went through: shown, never a note on the figure.
struct OtherSamples {
    int count = 0;
    int disturbed = 0;     // those whose own conditions hold a doubt
    Conditions conditions; // over them all, each weighed by its length
};

// A figure made of some of its samples (the fastest, or the median): the conditions it is judged
// by, and what the others went through. Samples that did not make the figure cannot have moved
// it, so their troubles are information, not a doubt.
struct SampledFigure {
    Conditions conditions;
    OtherSamples others;

    // whole: the conditions over all the samples, which alone has what only a longer run tells
    // (the shares counted in the kernel's ticks, the hypervisor); samples: each sample's own;
    // making: the samples the figure is made of. Each reading comes from those samples where
    // they have it, from the whole otherwise. Without making samples, the whole is judged.
    static SampledFigure Of(const Conditions &whole, const std::vector<Conditions> &samples,
                            const std::vector<std::size_t> &making);
    // The median of values, value i read under samples[i] (MedianSamples).
    static SampledFigure OfMedian(const Conditions &whole, const std::vector<double> &values,
                                  const std::vector<Conditions> &samples);
};

// The samples a median is made of: the middle one of an odd count, the two middle ones of an even
// count. A disturbance slows a sample, so it sinks below the undisturbed ones: the median is an
// undisturbed sample's value while fewer than half were disturbed, and a disturbed one's once
// half or more were; the sample in the middle tells which, even when a disturbance did not slow
// its sample. Where another sample has the same value, an undisturbed one stands for it. Empty
// when samples does not hold one entry per value.
std::vector<std::size_t> MedianSamples(const std::vector<double> &values,
                                       const std::vector<Conditions> &samples);

} // namespace cpugauge
