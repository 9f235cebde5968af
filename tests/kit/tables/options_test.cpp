// Option texts read into typed targets: keywords, types, quoting, limits.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kit/tables/table_options.h"
#include "kit/tables/table_status.h"

namespace {

// Hands parseTableOptions a list of keyword, target address and type code, closed by an entry of
// nulls, then inspects the targets and the returned status. One parameterised body runs several
// texts against two integer targets. The single tests cover the other target types, quoting,
// string length and the number of words read.
struct LevelsRepeat {
    // Starts at -1 because "levels=" stores 0; with 0 as the start, an untouched target would look
    // the same as an empty value.
    int32_t levels = -1;
    int32_t repeat = 0;
};

struct LevelsCase {
    const char* text;
    int32_t levels;
    int32_t repeat;
};

class OptionsLevels : public ::testing::TestWithParam<LevelsCase> {};

TEST_P(OptionsLevels, ReadsKeywordsCaseSensitiveLastWins)
{
    LevelsRepeat v;
    TableOption t[] = {{"levels", &v.levels, kOptOneInt}, {"repeat", &v.repeat, kOptOneInt}, {nullptr, nullptr, 0}};
    EXPECT_EQ(parseTableOptions(t, GetParam().text), 0);
    EXPECT_EQ(v.levels, GetParam().levels);
    EXPECT_EQ(v.repeat, GetParam().repeat);
}

// An unknown keyword or a bare "levels" is skipped without an error. In "levels= repeat=7" the
// blank ends the empty value, so levels becomes 0 and repeat is still read.
INSTANTIATE_TEST_SUITE_P(Texts, OptionsLevels,
                         ::testing::Values(LevelsCase{"repeat=1 levels=3", 3, 1},
                                           LevelsCase{"levels=3\tlevels=5", 5, 0}, LevelsCase{"Levels=3", -1, 0},
                                           LevelsCase{"junk=4 levels=2", 2, 0}, LevelsCase{"levels", -1, 0},
                                           LevelsCase{"levels= repeat=7", 0, 7}, LevelsCase{"", -1, 0},
                                           LevelsCase{"   ", -1, 0}));

TEST(Options, NullTextChangesNothing)
{
    int32_t levels = 9;
    TableOption t[] = {{"levels", &levels, kOptOneInt}, {nullptr, nullptr, 0}};
    EXPECT_EQ(parseTableOptions(t, nullptr), 0);
    EXPECT_EQ(levels, 9);
}

TEST(Options, FourFloatsTakeOneForMissingValues)
{
    // With -1 everywhere, the 1 found in key[3] must have been written by the parser.
    float key[4] = {-1, -1, -1, -1};
    TableOption t[] = {{"keycolor", key, kOptFloat4}, {nullptr, nullptr, 0}};
    ASSERT_EQ(parseTableOptions(t, "keycolor=255,0,255"), 0);
    EXPECT_FLOAT_EQ(key[0], 255.0f);
    EXPECT_FLOAT_EQ(key[1], 0.0f);
    EXPECT_FLOAT_EQ(key[2], 255.0f);
    EXPECT_FLOAT_EQ(key[3], 1.0f);
}

TEST(Options, ScalarTypes)
{
    uint8_t depth = 0;
    int16_t s = 0;
    char c = 0;
    int32_t fixed = 0;
    float bias = 0;
    int32_t res[2] = {0, 0};
    // Each type code has to match the width of its target, since the list carries only an address.
    TableOption t[] = {{"pixeldepth", &depth, kOptByte},
                       {"short", &s, kOptShort},
                       {"char", &c, kOptChar},
                       {"fixed", &fixed, kOptFixed},
                       {"bias", &bias, kOptOneFloat},
                       {"resolution", res, kOptInt2},
                       {nullptr, nullptr, 0}};
    ASSERT_EQ(parseTableOptions(t, "pixeldepth=24 short=-3 char=xyz fixed=1.5 bias=0.25 resolution=640,480"), 0);
    EXPECT_EQ(depth, 24);
    EXPECT_EQ(s, -3);
    EXPECT_EQ(c, 'x');
    // Fixed values have 16 fraction bits: 1.5 x 65536 = 98304.
    EXPECT_EQ(fixed, 98304);
    EXPECT_FLOAT_EQ(bias, 0.25f);
    EXPECT_EQ(res[0], 640);
    EXPECT_EQ(res[1], 480);
}

TEST(Options, PerSampleTypeIsCopiedIntoAllThirtyTwoPlaces)
{
    // Each of the 32 places takes 8 floats, the colour in 0 to 3 and the filter from 4 on.
    float colours[32 * 8];
    for (float& f : colours)
        f = -7;
    TableOption t[] = {{"c", colours, 34}, {nullptr, nullptr, 0}};
    ASSERT_EQ(parseTableOptions(t, "c=0.5"), 0);
    for (int i = 0; i < 32; ++i) {
        EXPECT_FLOAT_EQ(colours[i * 8 + 0], 0.5f) << i;
        EXPECT_FLOAT_EQ(colours[i * 8 + 3], 1.0f) << i;
        EXPECT_FLOAT_EQ(colours[i * 8 + 4], 0.5f) << i;  // the filter repeats the colour
    }
}

TEST(Options, QuotedStringKeepsItsBlanks)
{
    char name[kOptStringBytes] = "";
    TableOption t[] = {{"name", name, kOptString}, {nullptr, nullptr, 0}};
    // The quotes enclose the whole word, keyword included, not just the value.
    ASSERT_EQ(parseTableOptions(t, "\"name=a b\" other=1"), 0);
    EXPECT_STREQ(name, "a b");
}

TEST(Options, OverlongStringFailsAndStaysTerminated)
{
    // The 8 spare bytes filled with 'z' reveal a write past the end of the string.
    char holder[kOptStringBytes + 8];
    std::memset(holder, 'z', sizeof holder);
    TableOption t[] = {{"name", holder, kOptString}, {nullptr, nullptr, 0}};
    std::string text = "name=" + std::string(100, 'a');
    EXPECT_EQ(parseTableOptions(t, text.c_str()), kTblBadValue);
    EXPECT_EQ(holder[kOptStringBytes - 1], '\0');
    EXPECT_EQ(holder[kOptStringBytes], 'z');  // nothing past the holder
}

TEST(Options, WordsBeyondThirtyTwoAreIgnored)
{
    int32_t v = 0;
    TableOption t[] = {{"v", &v, kOptOneInt}, {nullptr, nullptr, 0}};
    std::string text;
    // The last word read wins, so the final value tells how many words were read; the surplus is
    // no error.
    for (int i = 1; i <= 40; ++i)
        text += "v=" + std::to_string(i) + " ";
    ASSERT_EQ(parseTableOptions(t, text.c_str()), 0);
    EXPECT_EQ(v, 32);
}

}  // namespace
