// The palette quantiser: cache, candidate neighbourhoods and the error
// diffusion's shares.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "output/quantiser.h"

namespace {

struct Palette {
    std::vector<std::uint8_t> r, g, b;
    void add(int red, int green, int blue)
    {
        r.push_back(static_cast<std::uint8_t>(red));
        g.push_back(static_cast<std::uint8_t>(green));
        b.push_back(static_cast<std::uint8_t>(blue));
    }
    void grey(int v) { add(v, v, v); }
    int size() const { return static_cast<int>(r.size()); }
};

// Red, green, blue pixels of three bytes.
std::vector<std::uint8_t> greys(std::initializer_list<int> values)
{
    std::vector<std::uint8_t> out;
    for (int v : values)
        for (int k = 0; k < 3; ++k)
            out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

class Quantiser : public ::testing::Test {
protected:
    void TearDown() override { quantRelease(); }
    std::vector<std::uint8_t> map(const Palette& p, const std::vector<std::uint8_t>& pixels, int strength,
                                  int width = 0)
    {
        int count = static_cast<int>(pixels.size() / 3);
        if (width == 0) {
            EXPECT_NE(
                quantInit(
                    p.size(), p.r.data(), p.g.data(), p.b.data(), count, strength, 0, nullptr, nullptr, nullptr, 0),
                0);
        }
        std::vector<std::uint8_t> out(static_cast<std::size_t>(count));
        quantMapRow(pixels.data(), out.data(), count);
        return out;
    }
};

TEST_F(Quantiser, ExactColoursSpreadNoError)
{
    Palette p;
    p.grey(0), p.grey(100), p.grey(200);
    EXPECT_EQ(map(p, greys({100, 0, 200, 0}), 255), (std::vector<std::uint8_t>{1, 0, 2, 0}));
}

TEST_F(Quantiser, ACacheCellKeepsTheIndexOfItsFirstColour)
{
    Palette p;
    p.grey(0), p.grey(15);
    // 1 and 14 share the cell of 0..15: 14 gets what 1 got.
    EXPECT_EQ(map(p, greys({1, 14}), 0), (std::vector<std::uint8_t>{0, 0}));
    EXPECT_EQ(map(p, greys({14, 1}), 0), (std::vector<std::uint8_t>{1, 1}));
}

TEST_F(Quantiser, StrengthLimitsTheError)
{
    // 200 has no palette colour in its neighbourhood: index 0 (black) and an
    // error of 200, of which the right neighbour gets 68 when the error is
    // limited to 127 and 106 when it is not.
    Palette p;
    p.grey(0), p.grey(68), p.grey(106);
    EXPECT_EQ(map(p, greys({200, 0}), 127), (std::vector<std::uint8_t>{0, 1}));
    EXPECT_EQ(map(p, greys({200, 0}), 255), (std::vector<std::uint8_t>{0, 2}));
    EXPECT_EQ(map(p, greys({200, 0}), 0), (std::vector<std::uint8_t>{0, 0}));
}

TEST_F(Quantiser, SharesRoundTowardMinusInfinity)
{
    // 39 maps to 40 with an error of -1: -1 goes to the pixel below-left,
    // nothing to the others. 21 then reads 20 there, half way between the
    // palette's 0 and 40, and takes the first.
    Palette p;
    p.grey(0), p.grey(40);
    ASSERT_NE(quantInit(2, p.r.data(), p.g.data(), p.b.data(), 2, 255, 0, nullptr, nullptr, nullptr, 0), 0);
    std::vector<std::uint8_t> out(2);
    std::vector<std::uint8_t> first = greys({0, 39});
    quantMapRow(first.data(), out.data(), 2);
    EXPECT_EQ(out, (std::vector<std::uint8_t>{0, 1}));
    std::vector<std::uint8_t> second = greys({21, 50});
    quantMapRow(second.data(), out.data(), 2);
    EXPECT_EQ(out[0], 0);
    // Without the error 21 is nearer 40.
    EXPECT_EQ(map(p, greys({21}), 255), (std::vector<std::uint8_t>{1}));
    // The right neighbour of an error of -1 gets nothing: 21 stays 21.
    EXPECT_EQ(map(p, greys({39, 21}), 255), (std::vector<std::uint8_t>{1, 1}));
}

TEST_F(Quantiser, LayoutsAndNeighbourhoods)
{
    Palette p;
    p.add(0, 0, 0), p.add(255, 0, 0);
    const std::uint8_t bgrx[] = {0, 0, 255, 77};
    const std::uint8_t xrgb[] = {77, 255, 0, 0};
    std::uint8_t out = 9;
    ASSERT_NE(quantInit(2, p.r.data(), p.g.data(), p.b.data(), 1, 0, 1, nullptr, nullptr, nullptr, 1), 0);
    quantMapRow(bgrx, &out, 1);
    EXPECT_EQ(out, 1);
    ASSERT_NE(quantInit(2, p.r.data(), p.g.data(), p.b.data(), 1, 0, 0, nullptr, nullptr, nullptr, 1), 0);
    quantMapRow(xrgb, &out, 1);
    EXPECT_EQ(out, 1);

    Palette q;
    q.grey(255), q.grey(0);
    EXPECT_EQ(map(q, greys({10, 100, 130, 200}), 0), (std::vector<std::uint8_t>{1, 1, 0, 0}));
    Palette dark;
    dark.grey(0), dark.grey(10);
    EXPECT_EQ(map(dark, greys({250, 5}), 0)[0], 0) << "no palette colour near 250";
    // Look-up tables apply first.
    std::uint8_t invert[256];
    for (int i = 0; i < 256; ++i)
        invert[i] = static_cast<std::uint8_t>(255 - i);
    ASSERT_NE(quantInit(2, q.r.data(), q.g.data(), q.b.data(), 1, 0, 0, invert, invert, invert, 0), 0);
    std::vector<std::uint8_t> white = greys({255});
    quantMapRow(white.data(), &out, 1);
    EXPECT_EQ(out, 1);
    // Not started: nothing is written; a width below 1 does not start.
    quantRelease();
    out = 9;
    quantMapRow(white.data(), &out, 1);
    EXPECT_EQ(out, 9);
    EXPECT_EQ(quantInit(2, q.r.data(), q.g.data(), q.b.data(), 0, 0, 0, nullptr, nullptr, nullptr, 0), 0);
    EXPECT_FALSE(quantStarted());
}

TEST_F(Quantiser, GreyRampKeepsItsBandMeans)
{
    for (int levels : {2, 8}) {
        SCOPED_TRACE(levels);
        Palette p;
        for (int i = 0; i < levels; ++i)
            p.grey(i * 255 / (levels - 1));
        const int width = 256, height = 64;
        ASSERT_NE(quantInit(levels, p.r.data(), p.g.data(), p.b.data(), width, 255, 0, nullptr, nullptr, nullptr, 0),
                  0);
        std::vector<std::uint8_t> row(width * 3), out(width);
        std::vector<double> sum(width, 0.0);
        for (int x = 0; x < width; ++x)
            row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = static_cast<std::uint8_t>(x);
        for (int y = 0; y < height; ++y) {
            quantMapRow(row.data(), out.data(), width);
            for (int x = 0; x < width; ++x) {
                ASSERT_LT(out[x], levels);
                sum[x] += p.r[out[x]];
            }
        }
        for (int band = 0; band < width / 16; ++band) {
            double got = 0, want = 0;
            for (int x = band * 16; x < band * 16 + 16; ++x) {
                got += sum[x] / height;
                want += x;
            }
            EXPECT_NEAR(got / 16, want / 16, 3.0) << "band " << band;
        }
        quantRelease();
    }
}

}  // namespace
