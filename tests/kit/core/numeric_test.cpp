// Conversions, 16.16 products, the fast modulus, names, byte order and the
// kit's random generator.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "kit/core/system/numeric.h"

namespace {

// Pins the kit's number helpers with tables of inputs and exact results, running each table
// through one loop that names the failing input. Conversions and products must hold at the 32-bit
// limits instead of wrapping. The random generator is checked on two worked seeds, then against
// its formula for all 65536 states.
TEST(KitNumeric, SaturatingConversion)
{
    struct Case {
        double x;
        int32_t expected;
    };
    const Case cases[] = {
        {0.0, 0},
        {1.9, 1},
        {-1.9, -1},
        {2147483646.5, 2147483646},
        {3e9, INT32_MAX},
        {-3e9, INT32_MIN},
        {std::numeric_limits<double>::infinity(), INT32_MAX},
        {-std::numeric_limits<double>::infinity(), INT32_MIN},
        {std::nan(""), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(saturateToInt32(c.x), c.expected) << c.x;
    EXPECT_EQ(floatToFix1616(-100.5), static_cast<int32_t>(0xff9b8000u));
    EXPECT_EQ(floatToFix1616(1e10), INT32_MAX);
}

TEST(KitNumeric, FixedPointProduct)
{
    EXPECT_EQ(mulFix1616(3 << 16, 1 << 15), 3 << 15);  // 3 x 0.5
    EXPECT_EQ(mulFix1616(-(3 << 16), 1 << 15), -(3 << 15));
    EXPECT_EQ(mulFix1616(1, 1), 0);  // truncated toward zero
    // Shifting the product -1 right would give -1, so this case tells truncation from rounding
    // down.
    EXPECT_EQ(mulFix1616(-1, 1), 0);
    EXPECT_EQ(mulFix1616(INT32_MAX, INT32_MAX), INT32_MAX);  // saturated
}

TEST(KitNumeric, FastMod)
{
    struct Case {
        int32_t x, n, expected;
    };
    const Case cases[] = {
        {10, 3, 1},
        {-2, 3, -2},
        {100, 3, 1},
        {2, 3, 2},
        {3, 3, 0},
        {5, 3, 2},
        {8, 3, 2},
        {26, 3, 2},
        {27, 3, 0},
        {1000001, 7, 1000001 % 7},
        {7, 0, 7},  // no modulus of zero
    };
    for (const Case& c : cases)
        EXPECT_EQ(fastMod(c.x, c.n), c.expected) << c.x << " mod " << c.n;
}

TEST(KitNumeric, NameComparisonIgnoresCaseOfAsciiLetters)
{
    EXPECT_EQ(nameCmp("Phong", "pHONG"), 0);
    // The 1 means only "different": "abc" sorts before "abd" but after "ab", and both give 1.
    EXPECT_EQ(nameCmp("abc", "abd"), 1);
    EXPECT_EQ(nameCmp("abc", "ab"), 1);
    EXPECT_EQ(nameCmp("", ""), 0);
    EXPECT_EQ(nameCmp("\xC9", "\xE9"), 1);  // only A to Z fold
    // "[" and "{" differ by the same bit 0x20 as a letter's two cases, so folding by that bit
    // alone would match them.
    EXPECT_EQ(nameCmp("[", "{"), 1);
}

TEST(KitNumeric, ByteSwapping)
{
    uint16_t s = 0x1234;
    swapBytes2(&s);
    EXPECT_EQ(s, 0x3412);
    int32_t i = 0x11223344;
    swapBytes4(&i);
    EXPECT_EQ(i, 0x44332211);
    float f = 1.0f;  // 0x3f800000
    swapFloat4(&f);
    // The swapped value is a tiny denormal, so its bytes are compared as an integer.
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    EXPECT_EQ(bits, 0x0000803fu);
}

TEST(KitNumeric, ByteToFloatTable)
{
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(byteToFloat[static_cast<size_t>(i)], static_cast<float>(i));
}

TEST(KitNumeric, RandomGenerator)
{
    uint16_t state;
    seedRand(&state, 0);
    EXPECT_EQ(ourRand(&state), 64743);  // (65535 x 397) mod 65537
    EXPECT_EQ(state, 64743);
    // The complement 65534 is -3 modulo 65537, so the result is 65537 - 3 x 397 = 64346.
    seedRand(&state, 1);
    EXPECT_EQ(ourRand(&state), 64346);
    // Against the definition, for every state: ((~s & 0xFFFF) x 397) mod 65537, 65536 as 0.
    for (uint32_t s = 0; s < 65536; ++s) {
        uint16_t st = static_cast<uint16_t>(s);
        // The remainder can reach 65536, which does not fit the 16-bit state.
        uint32_t expected = ((~s & 0xFFFFu) * 397u) % 65537u;
        if (expected == 65536u)
            expected = 0;
        ASSERT_EQ(ourRand(&st), expected) << s;
    }
}

}  // namespace
