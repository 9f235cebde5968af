// Formatting of texts whose format comes from the message catalogue. The
// catalogue is outside input, so its conversions are matched against the
// arguments the module passes before anything is formatted: a conversion
// that does not fit its argument, a missing argument, "%n" or a "*" width
// refuses the format instead of reading or writing stray memory. The result
// is a string of any length, so no fixed buffer can overflow.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <type_traits>

struct MsgArg {
    enum Kind { Int, Real, Text } kind;
    long long i = 0;
    double r = 0;
    const char* s = nullptr;

    template <class T, std::enable_if_t<std::is_integral_v<T>, int> = 0>
    MsgArg(T v) : kind(Int), i(static_cast<long long>(v))
    {}
    MsgArg(double v) : kind(Real), r(v) {}
    MsgArg(const char* v) : kind(Text), s(v) {}
    MsgArg(const std::string& v) : kind(Text), s(v.c_str()) {}
};

// The formatted text, or nothing when the format does not fit the arguments.
std::optional<std::string> formatChecked(const char* format, std::span<const MsgArg> args);

// Formats a format the module itself wrote; a mismatch there is a slip of
// ours, so it yields the format's own text rather than nothing.
std::string formatText(const char* format, std::span<const MsgArg> args);

template <class... A> std::string formatText(const char* format, const A&... args)
{
    const MsgArg list[] = {MsgArg(args)..., MsgArg(0)};
    return formatText(format, std::span<const MsgArg>(list, sizeof...(A)));
}
