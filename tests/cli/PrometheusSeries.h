#pragma once

#include <charconv>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

// The samples of a Prometheus text file by series ("name{labels}"), its comments left out.
inline std::map<std::string, double> SeriesOf(const std::filesystem::path &file)
{
    std::map<std::string, double> series;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.starts_with("#"))
            continue;
        const auto blank = line.rfind(' ');
        double value = 0;
        std::from_chars(line.data() + blank + 1, line.data() + line.size(), value);
        series[line.substr(0, blank)] = value;
    }
    return series;
}
