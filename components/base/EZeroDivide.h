#pragma once

#include "base/Exception.h"

namespace cpugauge {

// Floating-point division by zero, worded as users of this program have always seen it.
class EZeroDivide : public Exception {
public:
    explicit EZeroDivide(std::string details = {})
        : Exception("Flie\u00dfkommadivision durch Null", std::move(details))
    {}
};

} // namespace cpugauge
