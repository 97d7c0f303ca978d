#pragma once

#include <exception>
#include <string>

namespace cpugauge {

// The one error type the measuring core raises; its message is shown to the user as it is.
class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    const char *what() const noexcept override { return message_.c_str(); }
    const std::string &Message() const noexcept { return message_; }

private:
    std::string message_;
};

} // namespace cpugauge
