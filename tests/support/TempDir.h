#pragma once

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace cpugauge::test {

// A fresh folder of its own for one test, removed with everything in it afterwards.
class TempDir {
public:
    explicit TempDir(std::string name)
    {
        // Parameterised tests are named "Test/Case".
        std::replace(name.begin(), name.end(), '/', '-');
        path_ = std::filesystem::temp_directory_path() /
                ("cpugauge-" + name + "-" + std::to_string(::getpid()));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempDir() { std::filesystem::remove_all(path_); }

    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::filesystem::path &path() const { return path_; }

private:
    std::filesystem::path path_;
};

} // namespace cpugauge::test
