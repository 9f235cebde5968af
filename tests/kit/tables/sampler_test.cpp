// Samplers against values worked out by hand from the coordinate rules:
// truncation, the negative-position rule, mirroring, clamping, the level
// choice and the alpha rule; vector and scalar samplers on the same points.
#include <cmath>
#include <cstring>

#include "kit/core/system/numeric.h"
#include "kit/tables/sampler.h"
#include "kit/tables/table_fixture.h"
#include "kit/tables/table_load.h"
#include "kit/tables/table_status.h"

namespace {

// Builds small tables whose texel values give away their position or level, samples them and
// compares the results with figures worked out by hand. A test creates the table, sets its flags
// and calls setSample, which chooses the sampler that is then called through the table. The mip
// fixture extends this one with a chain of evenly filled levels. The fixture owns the one table
// pointer and releases it after each test.
struct SamplerTest : ::testing::Test {
    RegistryContext reg;
    Table* t = nullptr;
    void TearDown() override { releaseTable(t); }

    // A 4 by 4 RGBA8 table whose texel (x, y) is (10x + 1, 10y + 1, x + 4y, 200).
    void make4x4()
    {
        // ASSERT macros return from the function they stand in, so a helper using them has to
        // return void.
        ASSERT_EQ(newTable(&t, &reg.ctx, kTblMemory), 0);
        const int32_t sizes[2] = {4, 4};
        ASSERT_EQ(createTable(t, kTblTypeRGBA8, sizes, kTblLayout2D, "t", 0, nullptr), 0);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                // Four bytes per texel, row after row: texel (2, 1) starts at byte 4 x (4 x 1 + 2)
                // = 24.
                uint8_t* p = t->texels + 4 * (4 * y + x);
                p[0] = static_cast<uint8_t>(10 * x + 1), p[1] = static_cast<uint8_t>(10 * y + 1);
                p[2] = static_cast<uint8_t>(x + 4 * y), p[3] = 200;
            }
    }
    float red(int x, int y) const { return static_cast<float>(10 * x + 1) + 0 * y; }
    float green(int y) const { return static_cast<float>(10 * y + 1); }
    // Calls whichever sampler setSample installed, so setSample has to come first. No footprint is
    // passed.
    void sample(float u, float v, float out[4])
    {
        const float uv[2] = {u, v};
        ASSERT_EQ(t->sampler(t, uv, nullptr, out), 0);
    }
};

TEST_F(SamplerTest, PointAndBilinearOnAFourByFourTable)
{
    // v counts from the bottom while rows count from the top: y = (1 - v) x 4, so v 0.875 gives
    // 0.5, in row 0.
    make4x4();
    float o[4];
    ASSERT_EQ(setSample(t, kSamplePoint, 0, nullptr), 0);
    sample(0.125f, 0.875f, o);  // x 0.5, y 0.5: texel (0, 0)
    EXPECT_FLOAT_EQ(o[0], red(0, 0));
    EXPECT_FLOAT_EQ(o[1], green(0));
    ASSERT_EQ(setSample(t, kSampleBilinear, 0, nullptr), 0);
    sample(0.125f, 0.875f, o);  // the mean of (0,0), (1,0), (0,1), (1,1): no half-texel offset
    EXPECT_FLOAT_EQ(o[0], (1 + 11 + 1 + 11) / 4.0f);
    EXPECT_FLOAT_EQ(o[1], (1 + 1 + 11 + 11) / 4.0f);
    EXPECT_FLOAT_EQ(o[3], 200.0f);
}

TEST_F(SamplerTest, EdgesWithAndWithoutClamp)
{
    make4x4();
    // -1 can stand for the zero sample because the smallest red in the table is 1. Without
    // clamping, u or v of 1.0 is already outside; with it, u 1.0 reads column 3, red 31. u 0.3
    // gives x 1.2, column 1, red 11.
    struct Case {
        int mode;
        uint32_t flags;
        float u, v;
        float red;  // -1: the zero sample
    } cases[] = {
        {kSamplePoint, 0, 1.0f, 0.5f, -1},
        {kSampleBilinear, 0, 1.0f, 0.5f, -1},
        {kSamplePoint, kTblClamp, 1.0f, 0.5f, 31},
        {kSampleBilinear, kTblClamp, 1.0f, 0.5f, 31},
        {kSamplePoint, kTblClamp, -3.0f, 0.5f, 1},
        {kSamplePoint, 0, 0.3f, 0.0f, 11},  // v exactly 0 reads as the bottom edge
        {kSamplePoint, 0, 0.3f, -0.0f, 11},
        {kSamplePoint, 0, 0.3f, 1.0f, -1},
        {kSamplePoint, kTblClamp, 0.3f, 2.0f, 11},
        {kSamplePoint, 0, NAN, 0.5f, -1},
    };
    for (const Case& c : cases) {
        // Assigned rather than or-ed, so that no flag is left over from the previous case.
        t->flags = c.flags;
        ASSERT_EQ(setSample(t, c.mode, 0, nullptr), 0);
        float o[4];
        sample(c.u, c.v, o);
        if (c.red < 0) {
            EXPECT_EQ(o[0], 0.0f) << c.u << "," << c.v;
            // The texels have alpha 200, so an alpha of 0 confirms that none of them was read.
            EXPECT_EQ(o[3], 0.0f);
        } else {
            EXPECT_FLOAT_EQ(o[0], c.red) << c.u << "," << c.v << " mode " << c.mode;
        }
    }
}

TEST_F(SamplerTest, TinyVReadsTheLastRowNotBeyondIt)
{
    make4x4();
    ASSERT_EQ(setSample(t, kSamplePoint, 0, nullptr), 0);
    float o[4];
    sample(0.3f, 1e-9f, o);  // 1 - v rounds to 1: row 4 does not exist
    EXPECT_FLOAT_EQ(o[1], green(3));
    // Bilinear sampling reaches for a neighbouring row as well; exactly 31 means that nothing but
    // row 3 entered the mix.
    ASSERT_EQ(setSample(t, kSampleBilinear, 0, nullptr), 0);
    sample(0.3f, 1e-9f, o);
    EXPECT_FLOAT_EQ(o[1], green(3));
}

TEST_F(SamplerTest, RepeatAndMirror)
{
    make4x4();
    float o[4];
    t->flags = kTblRepeat;
    ASSERT_EQ(setSample(t, kSampleBilinear, 0, nullptr), 0);
    sample(-0.25f, 0.875f, o);  // x -1: r 2, ix 2, fx 1, so column 3
    EXPECT_FLOAT_EQ(o[0], red(3, 0));
    // x is 4.5, which wraps to 0.5 and mixes columns 0 and 1 equally.
    sample(1.125f, 0.875f, o);  // the next repetition, as at 0.125
    EXPECT_FLOAT_EQ(o[0], (1 + 11) / 2.0f);
    t->flags = kTblMirrorU;
    ASSERT_EQ(setSample(t, kSamplePoint, 0, nullptr), 0);
    // x is 5. The second repetition runs backwards, so columns 4 to 7 read 3 to 0 and 5 reads 2.
    // The first repetition, sampled next, runs forwards.
    sample(1.25f, 0.875f, o);
    EXPECT_FLOAT_EQ(o[0], red(2, 0));
    sample(0.25f, 0.875f, o);
    EXPECT_FLOAT_EQ(o[0], red(1, 0));
    // Positions too large to truncate are reduced by the period first.
    t->flags = kTblRepeat;
    ASSERT_EQ(setSample(t, kSamplePoint, 0, nullptr), 0);
    // 4e10 does not fit a 32-bit integer; its remainder by 4 is 0, hence column 0.
    sample(1e10f, 0.875f, o);
    EXPECT_FLOAT_EQ(o[0], red(static_cast<int>(std::fmod(4e10, 4.0)), 0));
    // With repetition a NaN reads column 0, whereas the plain unclamped table returns the zero
    // sample for it.
    sample(NAN, 0.875f, o);
    EXPECT_FLOAT_EQ(o[0], red(0, 0));
    t->flags = kTblMirrorU;
    sample(-INFINITY, 0.875f, o);
    EXPECT_FLOAT_EQ(o[0], red(0, 0));
}

TEST_F(SamplerTest, AlphaRule)
{
    ASSERT_EQ(newTable(&t, &reg.ctx, kTblMemory), 0);
    const int32_t sizes[2] = {2, 1};
    ASSERT_EQ(createTable(t, kTblTypeRGBA8, sizes, kTblLayout2D, nullptr, 0, nullptr), 0);
    // Bytes 3 and 7 are the alphas of the two texels; no other channel is checked.
    t->texels[3] = 255, t->texels[7] = 254;
    ASSERT_EQ(setSample(t, kSampleBilinear, 0, nullptr), 0);
    float o[4];
    sample(0.3f, 0.5f, o);  // x 0.6: 255 x 0.4 + 254 x 0.6 = 254.4 stays
    EXPECT_NEAR(o[3], 254.4f, 1e-4);
    // x is 0.4: 255 x 0.6 + 254 x 0.4 = 254.6. Together with the sample before, this places the
    // switch to full alpha between 254.4 and 254.6.
    sample(0.2f, 0.5f, o);  // 254.6 becomes 255
    EXPECT_EQ(o[3], 255.0f);
}

TEST(FltLog2, TableValues)
{
    EXPECT_EQ(fltlog2(0.5f), 0.0f);
    EXPECT_EQ(fltlog2(1.0f), 0.0f);
    EXPECT_FLOAT_EQ(fltlog2(2.0f), 1.0f);
    EXPECT_NEAR(fltlog2(3.0f), std::log2(3.0), 1e-6);
    EXPECT_EQ(fltlog2(2000.0f), 10.0f);
    EXPECT_EQ(fltlog2(NAN), 0.0f);
    EXPECT_EQ(fltlog2(INFINITY), 10.0f);
}

// A 256 by 256 mip table whose level k is filled with the value 10 k.
struct MipTableTest : SamplerTest {
    void makeMip(uint32_t flags)
    {
        ASSERT_EQ(newTable(&t, &reg.ctx, kTblMemory), 0);
        const int32_t sizes[2] = {256, 256};
        ASSERT_EQ(createTable(t, kTblTypeRGBA8, sizes, kTblLayoutMip, "m", 0, nullptr), 0);
        MipDirectory* dir = t->mipInfo.mip;
        // Byte offset of the next level, as levels lie back to back: level 1 starts at 256 x 256 x
        // 4 = 262144 and level 2 at 327680.
        uint32_t offset = 0;
        int w = 256;
        // Halving 256 eight times reaches 1, which makes nine levels, 0 to 8.
        for (int k = 0; k < 9; ++k, w /= 2) {
            dir->levels[k] = MipLevel{static_cast<int16_t>(w), static_cast<int16_t>(w), offset};
            std::memset(t->texels + offset, 10 * k, static_cast<size_t>(w) * w * 4);
            offset += static_cast<uint32_t>(w) * w * 4;
        }
        dir->levelCount = 9;
        dir->baseSize = 256;
        dir->totalBytes = offset;
        // Or-ed in, so that flags already on the table survive.
        t->flags |= flags;
        // Automatic choice has to settle on mip mapping for this layout, as the next check
        // confirms.
        ASSERT_EQ(setSample(t, kSampleAuto, 0, nullptr), 0);
        ASSERT_EQ(t->sampleMode, kSampleMipMap);
    }
};

TEST_F(MipTableTest, FootprintChoosesLevels)
{
    makeMip(0);
    float o[4];
    const float uv[2] = {0.5f, 0.5f};
    // Footprints of one and three texels of level 0. log2(3) is about 1.585, so the second mixes
    // levels 1 and 2: 10 x 0.415 + 20 x 0.585 = 15.85.
    const float f1 = 1.0f / 256, f3 = 3.0f / 256;
    ASSERT_EQ(t->sampler(t, uv, &f1, o), 0);
    EXPECT_FLOAT_EQ(o[0], 0.0f);
    ASSERT_EQ(t->sampler(t, uv, &f3, o), 0);
    const float fraction = static_cast<float>(std::log2(3.0) - 1);
    EXPECT_NEAR(o[0], 10 * (1 - fraction) + 20 * fraction, 1e-4);
    // A bias of 1 does not lift a footprint of one texel off level 0.
    ASSERT_EQ(setTableBias(t, 1.0f), 0);
    ASSERT_EQ(t->sampler(t, uv, &f1, o), 0);
    EXPECT_FLOAT_EQ(o[0], 0.0f);
    const float huge = 1e30f;
    ASSERT_EQ(t->sampler(t, uv, &huge, o), 0);
    EXPECT_FLOAT_EQ(o[0], 80.0f);  // the last level alone
}

TEST_F(MipTableTest, VectorAndScalarSamplersAgreeOnRepeatingTables)
{
    makeMip(kTblRepeat);
    // Give level 0 a pattern so that the mixes differ from texel to texel.
    for (int i = 0; i < 256 * 256 * 4; ++i)
        t->texels[i] = static_cast<uint8_t>((i * 37) >> 3);
    ASSERT_NE(t->vectorSampler, nullptr);
    // A fixed seed keeps the sample points the same from run to run.
    uint16_t seed = 99;
    float uv[64], fp[32], vec[128];
    for (int i = 0; i < 32; ++i) {
        // Reading the 16 bits as signed gives coordinates from -4 to just under 4, so negative
        // positions and several repetitions are covered.
        uv[2 * i] = (static_cast<int16_t>(ourRand(&seed)) / 8192.0f);
        uv[2 * i + 1] = (static_cast<int16_t>(ourRand(&seed)) / 8192.0f);
        // Footprints reach 0.04995, about 12.8 texels of level 0, so more than one level comes
        // into play.
        fp[i] = (ourRand(&seed) % 1000) / 20000.0f;
    }
    ASSERT_EQ(t->vectorSampler(t, uv, fp, vec, 32), 0);
    for (int i = 0; i < 32; ++i) {
        float one[4];
        ASSERT_EQ(t->sampler(t, uv + 2 * i, fp + i, one), 0);
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(vec[4 * i + c], one[c], 0.01f) << i << " " << c << " u " << uv[2 * i] << " v " << uv[2 * i + 1];
    }
    // The vector sampler looks at the flag on each call. Without repetition it returns 1 and
    // leaves the output untouched, which callers must tell apart from 0.
    t->flags &= ~uint32_t(kTblRepeat);
    float untouched[4] = {-7, -7, -7, -7};
    EXPECT_EQ(t->vectorSampler(t, uv, fp, untouched, 1), 1);
    EXPECT_EQ(untouched[0], -7.0f);
}

TEST_F(SamplerTest, OneDimensionalTables)
{
    ASSERT_EQ(newTable(&t, &reg.ctx, kTblMemory), 0);
    const int32_t one[2] = {1, 0};
    ASSERT_EQ(createTable(t, kTblTypeByte, one, kTblLayout1D, nullptr, 0, nullptr), 0);
    t->texels[0] = 77;
    ASSERT_EQ(setSample(t, kSampleBilinear, 0, nullptr), 0);
    // The scalar sampler of a byte table writes one byte, while the vector sampler below writes
    // floats.
    uint8_t b = 0;
    const float u = 0.5f;
    ASSERT_EQ(t->sampler(t, &u, nullptr, &b), 0);  // a table of one texel reads that texel
    EXPECT_EQ(b, 77);
    // Released by hand because t is about to be reused; TearDown sees only the second table.
    releaseTable(t);
    const int32_t three[2] = {3, 0};
    ASSERT_EQ(newTable(&t, &reg.ctx, kTblMemory), 0);
    ASSERT_EQ(createTable(t, kTblTypeByte, three, kTblLayout1D, nullptr, 0, nullptr), 0);
    t->texels[0] = 10, t->texels[1] = 20, t->texels[2] = 40;
    ASSERT_EQ(setSample(t, kSampleBilinear, 0, nullptr), 0);
    // u spans the texel centres, x = u x (3 - 1): 0.25 gives 0.5, midway between 10 and 20.
    // Positions beyond either end read the end texel, although no clamp flag is set.
    const float us[5] = {-0.5f, 0.25f, 0.75f, 1.0f, 2.0f};
    const uint8_t want[5] = {10, 15, 30, 40, 40};
    float vec[5];
    ASSERT_EQ(t->vectorSampler(t, us, nullptr, vec, 5), 0);
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(t->sampler(t, us + i, nullptr, &b), 0);
        EXPECT_EQ(b, want[i]) << us[i];
        EXPECT_FLOAT_EQ(vec[i], want[i]) << us[i];
    }
}

TEST_F(SamplerTest, CubeFaces)
{
    ASSERT_EQ(newTable(&t, &reg.ctx, kTblMemory), 0);
    const int32_t sizes[2] = {12, 2};  // six faces of 2 by 2
    ASSERT_EQ(createTable(t, kTblTypeRGBA8, sizes, kTblLayout2D, nullptr, 0, nullptr), 0);
    // The faces lie side by side, two columns each. The value encodes face, column and row: face
    // 3, right column, lower row is 30 + 1 + 5 = 36.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 12; ++x)
            t->texels[4 * (12 * y + x)] = static_cast<uint8_t>(10 * (x / 2) + x % 2 + 5 * y);
    float o[4];
    for (int32_t face = 0; face < 6; ++face) {
        const float uv[2] = {0.25f, 0.75f};  // x 0.5, y 0.5 on the face: the mean of its four texels
        // The third argument points to the face number here, not to a footprint, and the sampler
        // is called directly instead of through setSample.
        ASSERT_EQ(s2DCubeEnv(t, uv, &face, o), 0);
        EXPECT_FLOAT_EQ(o[0], 10 * face + 0.5f + 2.5f) << face;
        // Clamping has to stop at the face, not at the table: face 0 must give 6, without any
        // share of face 1.
        const float edge[2] = {1.5f, -1.0f};  // clamped to the face's last column and bottom row
        ASSERT_EQ(s2DCubeEnv(t, edge, &face, o), 0);
        EXPECT_FLOAT_EQ(o[0], 10 * face + 1 + 5) << face;
    }
}

TEST_F(SamplerTest, SampleModeChoice)
{
    make4x4();
    // A plain 2D table has no levels to choose from, so mip mapping is refused.
    EXPECT_EQ(setSample(t, kSampleMipMap, 0, nullptr), kTblNotMipMapped);
    EXPECT_EQ(setSample(t, kSampleCaller, 0, nullptr), kTblOutOfRange);
    EXPECT_EQ(setSample(t, 7, 0, nullptr), kTblNoSampler);
    releaseTable(t);
    ASSERT_EQ(newTable(&t, &reg.ctx, kTblMemory), 0);
    const int32_t sizes[2] = {4, 0};
    ASSERT_EQ(createTable(t, kTblTypeByte, sizes, kTblLayout1D, nullptr, 0, nullptr), 0);
    // Byte tables in one dimension offer bilinear sampling, as tested above, but no point
    // sampling.
    EXPECT_EQ(setSample(t, kSamplePoint, 0, nullptr), kTblNoSampler);
    // Kept in a local pointer, which TearDown does not know, so the test releases it itself.
    Table* file = nullptr;
    ASSERT_EQ(newTable(&file, &reg.ctx, kTblFile), 0);
    EXPECT_EQ(setSample(file, kSampleBilinear, 0, nullptr), kTblNeedsMemory);
    releaseTable(file);
}

}  // namespace
