#pragma once

#include "speed/TrustedFile.h"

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
    // Loads exactly the file the trust check passed: opened without following a link, compared
    // by device and inode, and loaded from that open file (on Windows, by its path while the
    // open file stays held, shared for reading alone, until Close), so that nothing put in its
    // place since is run. False with the reason in Error().
    bool OpenChecked(const TrustedFile &file);
    // The named entry point, or nullptr with the loader's reason in Error().
    void *Symbol(const char *name);
    void Close();

    bool IsOpen() const { return handle_ != nullptr; }
    const std::string &Error() const { return error_; }

private:
    void *handle_ = nullptr;
    std::string error_;
    std::string loadedAs_; // the name the loader knows the library by, where it differs
    std::filesystem::path path_;
#ifdef _WIN32
    void *heldFile_ = nullptr; // the checked file, which no one may swap while it is held
#endif
};

} // namespace cpugauge
