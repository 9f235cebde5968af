// Fixed-point numbers of the basic renderer: 16.16 screen positions and
// depths, 1.31 colour channels scaled so that 1.0 stays below 2^31, 2.30
// lighting terms, and the colour bytes of flat spans. Every conversion
// truncates toward zero and saturates instead of overflowing.
#pragma once

#include <cmath>
#include <cstdint>

inline std::int32_t saturate32(double v)
{
    if (!(v > -2147483648.0))
        return v == v ? INT32_MIN : 0;
    if (v >= 2147483647.0)
        return INT32_MAX;
    return static_cast<std::int32_t>(v);
}

inline std::int32_t floatToFix16(float v) { return saturate32(static_cast<double>(v) * 65536.0); }

inline std::int32_t floatToFix30(float v) { return saturate32(static_cast<double>(v) * 1073741824.0); }

// v x 2^31 less its own 2^-15 part, so that 1.0 becomes 2^31 - 2^16 and a
// channel's byte is the value shifted right by 23. Wider than 32 bits: a
// slope across a sliver may exceed 1 per pixel.
inline std::int64_t floatToFix31(double v)
{
    double m = std::fabs(v) * 2147483648.0;
    if (!(m < 9.0e15))
        return 0;
    std::int64_t t = static_cast<std::int64_t>(m);
    t -= t >> 15;
    return v < 0 ? -t : t;
}

// The 16.16 product, the magnitudes multiplied and the sign applied.
inline std::int64_t fixMul(std::int64_t a, std::int64_t b)
{
    bool negative = (a < 0) != (b < 0);
    std::uint64_t m = (static_cast<std::uint64_t>(a < 0 ? -a : a) * static_cast<std::uint64_t>(b < 0 ? -b : b)) >> 16;
    return negative ? -static_cast<std::int64_t>(m) : static_cast<std::int64_t>(m);
}

inline std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// floor(a / b) in whole units, 0 when b < 1.
inline std::int64_t fixFloorDiv(std::int64_t a, std::int64_t b) { return b < 1 ? 0 : floorDiv(a, b); }

inline std::int32_t fixFloor(std::int32_t v) { return v >> 16; }
inline std::int32_t fixCeil(std::int32_t v)
{
    return static_cast<std::int32_t>((static_cast<std::int64_t>(v) + 0xFFFF) >> 16);
}

// floor(c x 255) with 1.0 giving 255; 0 for a value that is not a number.
inline std::uint8_t floatToByte(float c)
{
    if (!(c > 0))
        return 0;
    if (c >= 1)
        return 255;
    return static_cast<std::uint8_t>(c * 255.0f);
}
