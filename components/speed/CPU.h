#pragma once

#include "base/Component.h"
#include "base/FormatSettings.h"
#include "conditions/Conditions.h"
#include "conditions/SampledFigure.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace cpugauge {

// Reports the relative speed index measured by the CPU.dll plug-in ("Speed", no arguments, the
// index in hundredths as a 16-bit unsigned value). Not a clock frequency.
class TCPU_Speed : public TComponent {
public:
    explicit TCPU_Speed(TComponent *owner = nullptr);

    // "Now = " and the index with two decimals. Runs the plug-in in the host program beside it
    // (see SpeedHost.h) on every read; throws Exception when no trusted plug-in loads, it has no
    // "Speed", or it crashes, exits or does not return in time.
    std::string GetSpeed() const;
    // Read-only property: accepts a value and keeps nothing.
    void SetSpeed(const std::string &) {}

    // The index in hundredths, and the conditions it is judged by where the host could read
    // them: of the sample it was made of, with what the others went through, where the plug-in
    // told its samples apart; of the whole call otherwise.
    struct Reading {
        std::uint16_t value = 0;
        std::optional<Conditions> conditions;
        std::optional<OtherSamples> others;
    };
    Reading Read() const;
    std::uint16_t CallSpeed() const { return Read().value; }

    void SetFormatSettings(FormatSettings settings) { settings_ = std::move(settings); }
    // Absolute folders searched for CPU.dll and its host program, in order; relative ones are
    // never searched, and files that others could have placed there are refused.
    void SetSearchDirs(std::vector<std::filesystem::path> dirs) { searchDirs_ = std::move(dirs); }

    // The program's own folder, then the installation's plug-in folder beside it.
    static std::vector<std::filesystem::path> DefaultSearchDirs();

private:
    FormatSettings settings_;
    std::vector<std::filesystem::path> searchDirs_;
};

} // namespace cpugauge
