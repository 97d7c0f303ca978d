#pragma once

#include <streambuf>
#include <string>

namespace cpugauge {

// Standard output for std::cout, written straight to the descriptor so that a failed write (a full
// disk, a closed descriptor) is kept with its reason instead of lost, and reported at the end the
// way the standard tools do. Line by line on a terminal, in blocks otherwise.
class StdoutWriter : public std::streambuf {
public:
    StdoutWriter();
    ~StdoutWriter() override;
    StdoutWriter(const StdoutWriter &) = delete;
    StdoutWriter &operator=(const StdoutWriter &) = delete;

    // Writes what is left and closes the descriptor: "" when everything went out, otherwise
    // "write error" and the system's reason.
    std::string Close();

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char *text, std::streamsize count) override;
    int sync() override;

private:
    bool Flush();

    std::string pending_;
    bool lineByLine_;
    bool closed_ = false;
    int error_ = 0; // errno of the first failed write
};

} // namespace cpugauge
