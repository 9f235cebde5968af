// Small numeric services of the kit: the one float-to-integer conversion that
// every float to 16.16 or integer conversion goes through, 16.16 products,
// the fast modulus, name comparison, byte swapping and the kit's 16-bit
// random generator.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// Truncates toward zero, saturating at the ends of the 32-bit range; NaN
// gives 0. Out-of-range floats never reach the undefined conversion.
inline int32_t saturateToInt32(double x)
{
    if (!(x == x))
        return 0;
    if (x >= 2147483647.0)
        return INT32_MAX;
    if (x <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(x);
}

// One in 16.16 fixed point: a sample column or row, a whole pixel's
// coverage.
constexpr int32_t kFixOne = 0x10000;
// A 16.16 value as a double (exact: the scale is a power of two).
inline double fixToDouble(double x) { return x / 65536.0; }
// A float as 16.16 fixed point, truncated toward zero and saturated.
inline int32_t floatToFix1616(double x) { return saturateToInt32(x * 65536.0); }

// The 16.16 product, formed in double and truncated toward zero.
inline int32_t mulFix1616(int32_t a, int32_t b)
{
    return saturateToInt32(static_cast<double>(a) * static_cast<double>(b) * (1.0 / 65536.0));
}

// x mod n for x >= 0, by subtraction while x is small against n; a negative x
// is answered unchanged (so is any x when n is not positive).
inline int32_t fastMod(int32_t x, int32_t n)
{
    if (x < 0 || n <= 0)
        return x;  // no modulus of a non-positive n
    while (x >= n) {
        if (x < 2 * static_cast<int64_t>(n))
            return x - n;
        if (x < 3 * static_cast<int64_t>(n))
            return x - 2 * n;
        if (x >= 9 * static_cast<int64_t>(n))
            return x % n;
        x -= 3 * n;
    }
    return x;
}

// 0 when the strings are equal ignoring the case of A to Z, else 1.
int32_t nameCmp(const char* a, const char* b);

void swapBytes2(void* value);
void swapBytes4(void* value);
void swapFloat4(void* value);

// Entry i holds the float i: the samplers turn texel bytes into floats on
// the 0..255 scale through it.
inline constexpr std::array<float, 256> byteToFloat = [] {
    std::array<float, 256> t{};
    for (size_t i = 0; i < t.size(); ++i)
        t[i] = static_cast<float>(i);
    return t;
}();

// The kit's 16-bit random generator: each user keeps its own state word.
inline void seedRand(uint16_t* state, uint16_t value) { *state = value; }
// The new state, ((~state & 0xFFFF) x 397) mod 65537 with 65536 kept as 0,
// is stored and answered.
inline uint16_t ourRand(uint16_t* state)
{
    uint32_t x = (~static_cast<uint32_t>(*state) & 0xFFFFu) * 397u;
    uint32_t lo = x & 0xFFFFu;
    uint32_t hi = x >> 16;
    // 2^16 = -1 (mod 65537), so x mod 65537 is lo - hi, folded into range.
    uint32_t r = hi <= lo ? lo - hi : lo - hi + 65537u;
    *state = static_cast<uint16_t>(r);
    return *state;
}
