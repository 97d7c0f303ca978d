#pragma once

#include "CliOptions.h"
#include "FormatSettings.h"

#include <filesystem>
#include <iosfwd>
#include <vector>

namespace cpugauge {

// The console companion: runs the measurements and reports them as text or JSON.
class Cli {
public:
    // textSettings: the user's separators for the text report (JSON always uses the C locale's).
    Cli(FormatSettings textSettings, std::vector<std::filesystem::path> pluginDirs);

    // Returns the exit status: 0, or 1 when a measurement failed.
    int Run(const CliOptions &options, std::ostream &out, std::ostream &err) const;

    struct Summary {
        double median;
        double spreadPercent; // (max - min) / median
    };
    static Summary Summarise(std::vector<double> samples);

private:
    FormatSettings textSettings_;
    std::vector<std::filesystem::path> pluginDirs_;
};

} // namespace cpugauge
