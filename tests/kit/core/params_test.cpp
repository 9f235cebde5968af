// Parameter value readers and their defaults.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "kit/core/system/memory.h"
#include "kit/core/system/params.h"

namespace {

// Feeds text to the parameter readers and checks the stored values bit for bit, bad text included.
// Numeric readers return nothing to test here: unreadable or missing values show up only as the
// reader's default, which is 0, 1 or the identity's element depending on the reader. String
// readers do return a status, and the tests also check their bounds, quote handling and memory
// use.
TEST(KitParams, IntegerReaders)
{
    struct Case {
        const char* text;
        int32_t asInt;
        int16_t asShort;
        uint8_t asByte;
    };
    // The narrow readers keep the low bits of the 32-bit result: 70000 - 65536 = 4464, and 4464 -
    // 17 x 256 = 112. The last text saturates to 0x7FFFFFFF first, so its low 16 bits read as -1
    // and its low byte as 255.
    const Case cases[] = {
        {"12", 12, 12, 12},
        {" -3", -3, -3, 253},
        {"70000", 70000, 4464, 112},  // low bits stored, no clamping
        {"", 0, 0, 0},
        {"x", 0, 0, 0},
        {"7.9", 7, 7, 7},
        {"99999999999", 2147483647, -1, 255},
    };
    for (const Case& c : cases) {
        // Starting values other than 0 make a reader that leaves its output untouched on empty
        // text fail.
        int32_t i = -1;
        int16_t s = -1;
        uint8_t b = 1;
        getParamInt(c.text, &i);
        getParamShort(c.text, &s);
        getParamByte(c.text, &b);
        EXPECT_EQ(i, c.asInt) << c.text;
        EXPECT_EQ(s, c.asShort) << c.text;
        EXPECT_EQ(b, c.asByte) << c.text;
    }
}

TEST(KitParams, FloatAndFixedReaders)
{
    struct Case {
        const char* text;
        float asFloat;
        int32_t asFixed;
    };
    const Case cases[] = {
        {"1.5", 1.5f, 98304},
        {"-100.5", -100.5f, static_cast<int32_t>(0xff9b8000u)},
        {"", 0.0f, 0},
        {"abc", 0.0f, 0},
        {"1e30", 1e30f, 2147483647},  // saturated, never undefined
        {"nan", NAN, 0},              // NaN converts to 0
        {"-1e30", -1e30f, INT32_MIN},
    };
    for (const Case& c : cases) {
        float f = -1;
        int32_t x = -1;
        getParamFloat(c.text, &f);
        getParamFixed(c.text, &x);
        // NaN never equals itself, so EXPECT_EQ could not check it.
        if (std::isnan(c.asFloat))
            EXPECT_TRUE(std::isnan(f)) << c.text;
        else
            EXPECT_EQ(f, c.asFloat) << c.text;
        EXPECT_EQ(x, c.asFixed) << c.text;
    }
}

TEST(KitParams, ListReadersFillMissingValuesWithTheirDefaults)
{
    // Left uninitialised, so the missing third value must be written by the reader.
    int32_t fixed3[3];
    getParamFixedList("1,0.5", fixed3);
    EXPECT_EQ(fixed3[0], 65536);
    EXPECT_EQ(fixed3[1], 32768);
    EXPECT_EQ(fixed3[2], 0);

    float f3[3];
    getParamFloats("1,,3", f3);  // an empty value is unreadable: default
    EXPECT_EQ(f3[0], 1.0f);
    EXPECT_EQ(f3[1], 0.0f);
    EXPECT_EQ(f3[2], 3.0f);

    float f2[2];
    getParamFloatsB("0.25", f2);
    EXPECT_EQ(f2[0], 0.25f);
    EXPECT_EQ(f2[1], 0.0f);

    int32_t i2[2];
    getParamInts("4,x", i2);
    EXPECT_EQ(i2[0], 4);
    EXPECT_EQ(i2[1], 0);

    float d1[4];
    getParamFloatsDef1("1,1,1", d1);  // "ambient color=1,1,1"
    EXPECT_EQ(d1[3], 1.0f);
    // Unreadable text takes the default 1, while a written 0 stays 0.
    getParamFloatsDef1("0.5,junk,0", d1);
    EXPECT_EQ(d1[0], 0.5f);
    EXPECT_EQ(d1[1], 1.0f);
    EXPECT_EQ(d1[2], 0.0f);
    EXPECT_EQ(d1[3], 1.0f);
}

TEST(KitParams, ScaledReaders)
{
    // The 9s show that missing components are stored as 0, not left alone. 0.5 x 255 = 127.5 is
    // truncated to 127.
    uint8_t rgba[4] = {9, 9, 9, 9};
    getParamRGBA8("1,0.5", rgba);
    EXPECT_EQ(rgba[0], 255);
    EXPECT_EQ(rgba[1], 127);
    EXPECT_EQ(rgba[2], 0);
    EXPECT_EQ(rgba[3], 0);
    getParamRGBA8("2", rgba);  // 510: the low eight bits
    EXPECT_EQ(rgba[0], 254);

    uint16_t u[4];
    getParamU16x1024("0.5", u);
    // 0.5 x 1024 = 512; the missing values default to 1.0, hence 1024.
    EXPECT_EQ(u[0], 512);
    EXPECT_EQ(u[1], 1024);
    EXPECT_EQ(u[2], 1024);
    EXPECT_EQ(u[3], 1024);
}

TEST(KitParams, ColourWithFilter)
{
    struct Case {
        const char* text;
        float expected[8];
    };
    // The first four floats are the colour, the last four the filter. With no filter in the text,
    // the filter repeats the colour after its gaps are filled with 1, as "0.5" shows.
    const Case cases[] = {
        {"0.2,0.4,0.6,1", {0.2f, 0.4f, 0.6f, 1, 0.2f, 0.4f, 0.6f, 1}},
        {"1,1,1,1,0.5", {1, 1, 1, 1, 0.5f, 1, 1, 1}},
        {"0.5", {0.5f, 1, 1, 1, 0.5f, 1, 1, 1}},
        {"", {1, 1, 1, 1, 1, 1, 1, 1}},
        {"0,0,0,0,0,0,0,0", {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        float out[8];
        getParamColor8(c.text, out);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(out[i], c.expected[i]) << c.text << " at " << i;
    }
}

TEST(KitParams, MatrixIsReadColumnByColumnOverTheIdentity)
{
    float m[9];
    getParamMatrix("1,2,3", m, 3, 3);
    // The array is stored row by row, so the three values of the first column land at indices 0, 3
    // and 6.
    const float rows[9] = {1, 0, 0, 2, 1, 0, 3, 0, 1};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(m[i], rows[i]) << i;

    // The skipped value still takes its place, so 8 opens the second column at index 1. Index 3
    // goes back to 0 from the earlier 2: each call starts from a fresh identity.
    getParamMatrix("5,x,7,8", m, 3, 3);  // an unreadable value keeps the identity's
    const float rows2[9] = {5, 8, 0, 0, 1, 0, 7, 0, 1};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(m[i], rows2[i]) << i;

    float wide[6];  // two rows of three
    // The width comes before the height. The fourth value, 4, goes to column 1, row 1, which is
    // index 1 x 3 + 1 = 4.
    getParamMatrix("1,2,3,4,5,6", wide, 3, 2);
    const float rows3[6] = {1, 3, 5, 2, 4, 6};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(wide[i], rows3[i]) << i;
}

TEST(KitParams, StringQuotesAndBounds)
{
    struct Case {
        std::string text;
        std::string copied;
        int32_t status;
    };
    const std::string long63(63, 'a');
    const std::string long64(64, 'b');
    // 64 characters with the quotes but 62 without, so it fits: the length that counts is the one
    // after the quotes are removed.
    const std::string quoted64 = "\"" + std::string(62, 'c') + "\"";
    const Case cases[] = {
        {"plain", "plain", 0},
        {"\"a b\"", "a b", 0},
        {"\"", "\"", 0},  // too short to hold a pair of quotes
        {"\"\"", "", 0},
        {"\"abc", "\"abc", 0},  // no closing quote: copied whole
        {"abc\"", "abc\"", 0},
        {long63, long63, 0},
        {quoted64, quoted64.substr(1, 62), 0},
        {long64, long64.substr(0, 63), kParamStringTooLong},
    };
    for (const Case& c : cases) {
        // The spare bytes past the capacity keep their 'Z' unless the reader writes too far.
        char buffer[kParamStringCapacity + 8];
        std::memset(buffer, 'Z', sizeof buffer);
        EXPECT_EQ(getParamString(c.text.c_str(), buffer), c.status) << c.text;
        EXPECT_EQ(std::string(buffer), c.copied) << c.text;
        EXPECT_EQ(buffer[kParamStringCapacity], 'Z') << "wrote past the holder for " << c.text;
    }
    char small[4];
    // The capacity includes the terminator, so 4 bytes hold "abc".
    EXPECT_EQ(getParamString("abcd", small, sizeof small), kParamStringTooLong);
    EXPECT_STREQ(small, "abc");
}

TEST(KitParams, StringNewReplacesTheOldString)
{
    // Usage is compared with this starting count, so allocations made earlier do not matter.
    int64_t before = vlBytesInUse();
    char* s = nullptr;
    ASSERT_EQ(getParamStringNew("\"my map.tga\"", &s), 0);
    EXPECT_STREQ(s, "my map.tga");
    EXPECT_EQ(vlBytesInUse(), before + 11);
    std::string longer(300, 'q');
    ASSERT_EQ(getParamStringNew(longer.c_str(), &s), 0);
    EXPECT_EQ(std::string(s), longer);
    // 300 characters and the terminator. The total would be 312 if the first string's 11 bytes
    // were still held.
    EXPECT_EQ(vlBytesInUse(), before + 301);
    // The string belongs to the caller, who frees it.
    freeBytes(s);
}

}  // namespace
