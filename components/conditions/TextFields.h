#pragma once

#include <charconv>
#include <optional>
#include <string_view>
#include <vector>

// The small pieces of text the kernel's files are read by.
namespace cpugauge::text {

// Without the line end and blanks after it.
inline std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.remove_suffix(1);
    return text;
}

// The whole of text, trimmed, as a number; nullopt when it is not one.
template <class T> std::optional<T> NumberOf(std::string_view text)
{
    text = Trimmed(text);
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

inline std::vector<std::string_view> Split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    while (true) {
        const auto end = text.find(separator);
        parts.push_back(text.substr(0, end));
        if (end == std::string_view::npos)
            return parts;
        text.remove_prefix(end + 1);
    }
}

// Its lines, without an empty one after the last line end.
inline std::vector<std::string_view> Lines(std::string_view text)
{
    auto all = Split(text, '\n');
    if (!all.empty() && all.back().empty())
        all.pop_back();
    return all;
}

} // namespace cpugauge::text
