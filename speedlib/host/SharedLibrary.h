#pragma once

#include <filesystem>
#include <string>

namespace cpugauge {

// A shared library opened by absolute path and released when this goes. The platform's loader
// sits behind it (SharedLibraryPosix.cpp, and one file per other platform).
class SharedLibrary {
public:
    SharedLibrary() = default;
    ~SharedLibrary();
    SharedLibrary(const SharedLibrary &) = delete;
    SharedLibrary &operator=(const SharedLibrary &) = delete;

    // Loads the library at the absolute path; false with the loader's reason in Error().
    bool Open(const std::filesystem::path &path);
    // The named entry point, or nullptr with the loader's reason in Error().
    void *Symbol(const char *name);
    void Close();

    bool IsOpen() const { return handle_ != nullptr; }
    const std::string &Error() const { return error_; }

private:
    void *handle_ = nullptr;
    std::string error_;
};

} // namespace cpugauge
