#pragma once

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
