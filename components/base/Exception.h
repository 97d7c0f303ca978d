#pragma once

// How the measuring core reports what goes wrong, in three ways and no others:
// - A measurement that fails throws Exception (or a class derived from it, such as EZeroDivide):
//   its message for the user as it is, its details saying why. The views catch it in one place
//   each (the console's report, the window's error box) and go on.
// - A reading that may be absent (a kernel file this system lacks, a value the system does not
//   give) is a std::optional, empty rather than guessed; absence is no error.
// - A refusal with a reason (the trust check on a plug-in) is a value naming the reason, which
//   the caller weighs against the other candidates before anything is thrown.
// Anything else that escapes (std::invalid_argument from a format picture the code itself wrote,
// std::bad_alloc) is a programming error or the machine's end, not a measurement's.

#include <exception>
#include <string>

namespace cpugauge {

// The one error type the measuring core raises; its message is shown to the user as it is. The
// details, when there are any, say why (a loader's reason, a signal) for a second look.
class Exception : public std::exception {
public:
    explicit Exception(std::string message, std::string details = {})
        : message_(std::move(message)), details_(std::move(details))
    {}
    const char *what() const noexcept override { return message_.c_str(); }
    const std::string &Message() const noexcept { return message_; }
    const std::string &Details() const noexcept { return details_; }

private:
    std::string message_;
    std::string details_;
};

// The details of one of the core's own errors; nothing for any other exception.
inline std::string DetailsOf(const std::exception &error)
{
    const auto *own = dynamic_cast<const Exception *>(&error);
    return own ? own->Details() : std::string();
}

} // namespace cpugauge
