/*
 * Formats a speed index held in hundredths with the given settings, scaled by 0.01, so 12345 reads
 * as 123.45.
 */
#include "speed/SpeedText.h"

#include "base/Format.h"

namespace cpugauge {

std::string SpeedIndexText(double hundredths, const FormatSettings &settings)
{
    return FormatFloat("#,###.#0", hundredths * 0.01, settings);
}

std::string SpeedText(double hundredths, const FormatSettings &settings)
{
    return "Now = " + SpeedIndexText(hundredths, settings);
}

} // namespace cpugauge
