// The solid textures and their value noise, against a noise and a seeded
// table worked out here from the written rules.
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "kit/procs/proc_fixture.h"
#include "kit/procs/solid_texture.h"

namespace {

// The kit's generator: ((~s & 0xffff) x 397) mod 65537, 65536 kept as 0.
uint16_t refRand(uint16_t* s)
{
    // ~ works on an int, so the mask cuts the result back to 16 bits. For s = 1: 65534 x 397 mod
    // 65537 = 64346.
    uint64_t x = (static_cast<uint64_t>(~*s) & 0xffffu) * 397u % 65537u;
    *s = static_cast<uint16_t>(x == 65536 ? 0 : x);
    return *s;
}

// The low 15 bits of each draw, 0 to 32767, are scaled to 0 to 1. The 727 entries match the
// highest index refNoise can form, 726.
std::vector<float> refTable(uint16_t seed)
{
    std::vector<float> t(727);
    uint16_t s = seed;
    for (float& v : t)
        v = static_cast<float>(refRand(&s) & 0x7fff) * (1.0f / 32767.0f);
    return t;
}

// Truncation keeps the sign: -1.25 gives -0.25, where a floor would give 0.75. Hashes of negative
// cells are therefore negative or zero.
double refFrac(double a) { return a - std::trunc(a); }

// Value noise: each axis hashes its cell and the next one, the three hashes add up to a table
// index for each of the eight corners, and the corner values are blended along z, then y, then x.
float refNoise(const std::vector<float>& T, float x, float y, float z)
{
    const float v[3] = {x, y, z};
    const int p[3] = {173, 263, 337};
    int h[3][2];
    float s[3];
    for (int k = 0; k < 3; ++k) {
        const int i = static_cast<int>(std::trunc(v[k]));
        // Hashes of cell i and cell i + 1. On the first axis cell 1 gives 0.618 x 173, cut to 106,
        // and cell 2 gives 0.236 x 173, cut to 40.
        h[k][0] = static_cast<int>(std::trunc(refFrac(0.6180339 * i) * p[k]));
        h[k][1] = static_cast<int>(std::trunc(refFrac(0.6180339 * i + 0.6180339) * p[k]));
        // i is cut toward zero, so f is negative for negative coordinates and the first branch
        // applies: f = -0.9 gives a weight of 1.62. Such weights above 1 let the noise leave the
        // range of the table.
        const float f = v[k] - static_cast<float>(i);
        s[k] = f <= 0.5f ? 2 * f * f : 1 - 2 * (1 - f) * (1 - f);
    }
    // 0x2d6 is 726 but not one less than a power of two, so the AND is no modulo: it keeps six
    // bits and reaches 64 even-numbered entries. It also turns a negative sum into a valid index.
    auto c = [&](int a, int b, int d) { return T[(h[0][a] + h[1][b] + h[2][d]) & 0x2d6]; };
    const float sx = s[0], sy = s[1], sz = s[2];
    return ((c(0, 1, 0) * (1 - sz) + c(0, 1, 1) * sz) * sy + (c(0, 0, 0) * (1 - sz) + c(0, 0, 1) * sz) * (1 - sy)) *
               (1 - sx) +
           ((c(1, 1, 0) * (1 - sz) + c(1, 1, 1) * sz) * sy + (c(1, 0, 0) * (1 - sz) + c(1, 0, 1) * sz) * (1 - sy)) * sx;
}

// Adds solid coordinates and positions to the context and shades a list of points in one call.
// Results land in out, eight floats per point, and stay until the next call.
struct SolidWorld : ContextWorld {
    void SetUp() override
    {
        ContextWorld::SetUp();
        ASSERT_EQ(growShdrContext(sc, kMaskSolid | kMaskPositions, 0), 0);
    }
    // Shades the points (as solid coordinates) with the procedure.
    void shade(ProcInstance* p, const std::vector<std::array<float, 3>>& points)
    {
        // There is no bounds check here, so a list must fit the context's arrays; the longest one
        // used has 32 points.
        for (size_t i = 0; i < points.size(); ++i)
            std::memcpy(sc->solid + 3 * i, points[i].data(), 3 * sizeof(float));
        ASSERT_EQ(initShadTree(p, sc, 0), 0);
        // Preparation reports failure in the state flag as well as in its return value, so both
        // are checked before execute. A failed ASSERT leaves this helper but not the test that
        // called it.
        ASSERT_FALSE(p->state & kProcFailed);
        ASSERT_EQ(p->slots.execute(p, sc, out, static_cast<int32_t>(points.size())), 0);
    }
};

// The negative coordinates exercise the truncation toward zero, and the final 0.0 lies exactly on
// a lattice plane.
const std::vector<std::array<float, 3>> kPoints = {
    {0.25f, 0.5f, 0.75f}, {1.3f, 2.7f, 0.1f}, {5.5f, 0.2f, 3.9f}, {-0.6f, 1.4f, -2.2f}, {12.25f, -7.5f, 0.0f}};

TEST(SolidNoise, TheSeededTableAndTheNoiseFollowTheRules)
{
    for (uint16_t seed : {1, 7, 2415}) {
        std::vector<float> expected = refTable(seed);
        float* table = nullptr;
        // A marker value: the table is filled from the seed, and the caller's state must come back
        // untouched.
        uint16_t state = 999;
        ASSERT_EQ(solidNoiseInit(&state, &table, 727, seed), 0);
        EXPECT_EQ(state, 999);  // the generator goes on as before
        for (int i = 0; i < 727; ++i)
            ASSERT_EQ(table[i], expected[i]) << seed << " " << i;
        // A lattice point is its corner value; (0, 0, 0) is entry 0.
        EXPECT_EQ(solidNoise(table, 0, 0, 0), table[0]);
        // At whole coordinates the weights are 0 and the blend returns one table entry unrounded,
        // so exact equality holds. Elsewhere rounding may differ and a tolerance is needed.
        EXPECT_EQ(solidNoise(table, 3, 5, 2), refNoise(expected, 3, 5, 2));
        for (const auto& p : kPoints)
            EXPECT_NEAR(solidNoise(table, p[0], p[1], p[2]), refNoise(expected, p[0], p[1], p[2]), 1e-6f);
        // Coordinates past the 32-bit range saturate instead of wrapping.
        EXPECT_TRUE(std::isfinite(solidNoise(table, 1e20f, -1e20f, 3e9f)));
        // solidNoiseInit hands over a new table on every round, so it is freed within the loop.
        solidNoiseFree(table);
    }
}

TEST_F(SolidWorld, WoodRingsAtChosenPoints)
{
    ProcInstance* p = one("wood seed=3 ringDensity=4 lightDarkRatio=0.4 ringShapeVariation=0.5 "
                          "ringWidthVariation=0.7 center=0.1,0.2,0.3 scale=2,1,1 offset=0.5,0,0 grain=2");
    // Filling the noise table must not advance the kit's own generator, or later random numbers
    // would depend on the textures in use.
    const uint16_t before = kit->randState;
    shade(p, kPoints);
    EXPECT_EQ(kit->randState, before);
    const std::vector<float> T = refTable(3);
    // The descriptor names no colours, so these are the expected defaults.
    const float light[4] = {0.8f, 0.6f, 0.2f, 1}, dark[4] = {0.3f, 0.2f, 0, 1};
    // The centre is scaled like the points but not offset: 0.1 x 2 = 0.2.
    const float rc[3] = {0.2f, 0.2f, 0.3f};
    // With lightDarkRatio 0.4 the exponent e is 0.6 x -3 + 3.1 = 1.3, and the dark part of a ring
    // starts to rise at t = 0.55 x 0.16 = 0.088.
    const float r = 0.4f, e = (1 - r) * -3.0f + 3.1f, t = 0.55f * r * r;
    for (size_t i = 0; i < kPoints.size(); ++i) {
        // The offset is added before the scale: x = 0.25 becomes (0.25 + 0.5) x 2 = 1.5.
        float P[3] = {(kPoints[i][0] + 0.5f) * 2, kPoints[i][1], kPoints[i][2]};
        // One noise value, weighted by ringShapeVariation, shifts all three coordinates alike.
        const float d = refNoise(T, P[0], P[1], P[2]) * 0.5f;
        for (float& c : P)
            c += d;
        // Grain 2 runs the trunk along z, so the distance is taken in x and y; ringDensity 4 makes
        // four rings per unit.
        const float q = std::sqrt((P[1] - rc[1]) * (P[1] - rc[1]) + (P[0] - rc[0]) * (P[0] - rc[0])) * 4;
        const double u = std::fabs(refNoise(T, q, 0, 0)) * 0.7f + static_cast<double>(q);
        // The place within the ring, from 0 up to 1, after noise along q has varied the ring
        // width.
        const double f = u - std::floor(u);
        // A smooth step up from t to 0.75; B is one from 0.85 to 0.95. Their product (1 - B) A is
        // fully dark between 0.75 and 0.85. At f = 0.9, A is 1 and B is 0.25 x 2 = 0.5.
        double A = f < t ? 0 : f > 0.75 ? 1 : std::pow((f - t) / (0.75 - t), 2) * (3 - 2 * (f - t) / (0.75 - t));
        double B = f < 0.85 ? 0 : f > 0.95 ? 1 : std::pow(10 * (f - 0.85), 2) * (3 - 20 * (f - 0.85));
        const double m = std::pow((1 - B) * A, e);
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(out[8 * i + c], light[c] + (dark[c] - light[c]) * m, 2e-5) << i << " " << c;
            EXPECT_EQ(out[8 * i + 4 + c], out[8 * i + c]);
        }
    }
}

TEST_F(SolidWorld, MarbleVeinsAndTheDescriptorsTrailingCommas)
{
    // The form the render pipeline writes: commas after two values and a
    // second sharpness, which wins.
    ProcInstance* p = one("marble scale=1.5,1,1 sharpness=0.9 stoneColor=1,1,1,1 veinColor=0.2,0.1,0,1  "
                          "turbulence=4, sharpness=0.25, seed=9");
    shade(p, kPoints);
    const std::vector<float> T = refTable(9);
    // 0.25 is the second sharpness in the descriptor; the first, 0.9, would give 0.4 instead of
    // 2.35.
    const float e = 0.25f * -3.0f + 3.1f;
    const float vein[4] = {0.2f, 0.1f, 0, 1};
    for (size_t i = 0; i < kPoints.size(); ++i) {
        const float P[3] = {kPoints[i][0] * 1.5f, kPoints[i][1], kPoints[i][2]};
        // Turbulence 4 adds four octaves with g = 1, 0.5, 0.25 and 0.125: each doubles the
        // frequency and halves the weight. The absolute value keeps every term from cancelling
        // another.
        float sum = 0, g = 1;
        for (int k = 0; k < 4; ++k, g *= 0.5f)
            sum += std::fabs(refNoise(T, P[0] / g, P[1] / g, P[2] / g) * g);
        const double v = std::pow(std::fabs(std::sin(P[0] + sum)), e);  // grain 1: x
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(out[8 * i + c], vein[c] + (1 - vein[c]) * v, 2e-5) << i << " " << c;
    }
    // More than ten octaves are ten; none leaves a pure sine.
    ProcInstance* many = one("marble turbulence=15 sharpness=0.7");
    ASSERT_EQ(initShadTree(many, sc, 0), 0);
    // Preparation writes the limited count back into the parameter itself, so it can be read
    // there.
    EXPECT_EQ(*reinterpret_cast<const int16_t*>(param(many, "turbulence")->holder->value), 10);
    ProcInstance* none = one("marble turbulence=0 sharpness=0.7 grain=0");
    shade(none, {{0.3f, 1.1f, 0.0f}});
    // Sharpness 0.7 makes the exponent 0.7 x -3 + 3.1 = 1, which leaves the bare sine, and grain 0
    // takes it along y, here 1.1.
    EXPECT_NEAR(out[0], std::pow(std::fabs(std::sin(1.1)), 0.7 * -3.0 + 3.1), 2e-5);
}

// Granite with the rules of the colour choice, its first pass starting from
// colour 4.
struct GraniteRef {
    // Up to two passes, the second four times finer, each choose one of four colours by the
    // largest weighted noise value. Sharpness from 0.5 up fades the second pass in; below that,
    // the first pass fades toward the mean colour.
    std::vector<float> T;
    float color[4][4];
    float amount[4];
    float sharpness;
    void colourAt(const float P[3], float o[4]) const
    {
        const float* G = color[3];
        float g = 10;
        const int passes = sharpness >= 0.5f ? 2 : 1;
        for (int pass = 0; pass < passes; ++pass, g *= 4) {
            const float Q[3] = {P[0] * g, P[1] * g, P[2] * g};
            const float a[4] = {refNoise(T, Q[0], Q[1], Q[2]),
                                refNoise(T, Q[2], Q[0], Q[1]),
                                refNoise(T, Q[1], Q[2], Q[0]),
                                refNoise(T, (Q[0] + Q[1]) / 2, (Q[0] + Q[2]) / 2, (Q[1] + Q[2]) / 2)};
            // The sum leaves out the fourth value. The limit is 6 in the first pass and 1.5 in the
            // second. Noise within 0 to 1 sums to at most 3, so the first pass can miss only where
            // the noise goes beyond 1; a miss keeps the colour held so far.
            if (60 / g > a[0] + a[1] + a[2]) {
                float w[4];
                for (int k = 0; k < 4; ++k)
                    w[k] = amount[k] * a[k];
                int pick = 3;
                // The comparisons are strict, so a tie for the largest leaves colour 4. With every
                // amount 0 the four weights are equal and colour 4 is the result.
                for (int k = 0; k < 3 && pick == 3; ++k)
                    if (w[k] > w[(k + 1) % 4] && w[k] > w[(k + 2) % 4] && w[k] > w[(k + 3) % 4])
                        pick = k;
                G = color[pick];
            }
            // Sharpness 0.75 mixes the second pass in by half. Sharpness 1 takes its colour
            // directly, without rounding from the mix.
            for (int c = 0; c < 4; ++c)
                o[c] = pass == 0 || sharpness == 1 ? G[c] : o[c] + (G[c] - o[c]) * (sharpness - 0.5f) * 2;
        }
        if (sharpness < 0.5f) {
            float total = amount[0] + amount[1] + amount[2] + amount[3];
            for (int c = 0; c < 4; ++c) {
                float mean = 0;
                for (int k = 0; k < 4; ++k)
                    mean += color[k][c] * amount[k];
                // With no amounts there is nothing to divide by, so colour 1 stands in for the
                // mean.
                mean = total != 0 ? mean / total : color[0][c];
                // Sharpness 0.3 keeps 0.6 of the distance from the mean, and 0 leaves the mean
                // alone.
                o[c] = mean + (o[c] - mean) * 2 * sharpness;
            }
        }
    }
};

TEST_F(SolidWorld, GraniteColoursAtChosenPoints)
{
    struct Case {
        const char* desc;
        uint16_t seed;
        // Preparation divides by the largest amount: 2, 1, 0.5, 1 become 1, 0.5, 0.25, 0.5. Four
        // zeros stay zeros.
        float amount[4];  // as rescaled by preparation
        float sharpness;
    } cases[] = {
        {"granite seed=4 amount1=2 amount2=1 amount3=0.5 amount4=1", 4, {1, 0.5f, 0.25f, 0.5f}, 1.0f},
        {"granite seed=4 sharpness=0.75 amount3=3", 4, {1 / 3.f, 1 / 3.f, 1, 1 / 3.f}, 0.75f},
        {"granite seed=5 sharpness=0.3", 5, {1, 1, 1, 1}, 0.3f},
        {"granite seed=5 sharpness=0", 5, {1, 1, 1, 1}, 0.0f},
        {"granite seed=5 sharpness=0.2 amount1=0 amount2=0 amount3=0 amount4=0", 5, {0, 0, 0, 0}, 0.2f},
    };
    for (const Case& k : cases) {
        GraniteRef ref{refTable(k.seed),
                       {{1, 1, 1, 1}, {0.5f, 0.5f, 0.5f, 1}, {0, 0, 0, 1}, {0.7f, 0.7f, 0.7f, 1}},
                       {k.amount[0], k.amount[1], k.amount[2], k.amount[3]},
                       k.sharpness};
        ProcInstance* p = one(k.desc);
        shade(p, kPoints);
        for (size_t i = 0; i < kPoints.size(); ++i) {
            float o[4];
            ref.colourAt(kPoints[i].data(), o);
            for (int c = 0; c < 4; ++c) {
                EXPECT_NEAR(out[8 * i + c], o[c], 2e-5) << k.desc << " " << i << " " << c;
                EXPECT_TRUE(std::isfinite(out[8 * i + c]));
            }
        }
    }
    // Sharpness 0 is the amount-weighted mean everywhere; with no amount at
    // all the mean is colour 1.
    ProcInstance* flat = one("granite sharpness=0 amount1=1 amount2=1 amount3=0 amount4=0");
    shade(flat, kPoints);
    EXPECT_NEAR(out[0], 0.75f, 1e-6f);
    // The green of the fourth point: with sharpness 0 it no longer depends on the position. The
    // mean of 1 and 0.5 is 0.75.
    EXPECT_NEAR(out[8 * 3 + 1], 0.75f, 1e-6f);
    ProcInstance* nothing = one("granite sharpness=0 amount1=0 amount2=0 amount3=0 amount4=0");
    shade(nothing, kPoints);
    EXPECT_EQ(out[0], 1.0f);
}

TEST_F(SolidWorld, GraniteWhoseFirstPassPicksNothingShowsColourFour)
{
    // At negative coordinates the noise leaves [0, 1]; find a point where the
    // first pass's three values reach 60 / 10 and no colour is chosen.
    const std::vector<float> T = refTable(1);
    std::array<float, 3> found{};
    bool any = false;
    for (int i = 0; i < 4000 && !any; ++i) {
        const float P[3] = {-0.0137f * i - 0.011f, -0.0291f * i - 0.023f, -0.0413f * i - 0.017f};
        const float Q[3] = {P[0] * 10, P[1] * 10, P[2] * 10};
        // The exact opposite of the first pass's test 60 / 10 > sum.
        if (refNoise(T, Q[0], Q[1], Q[2]) + refNoise(T, Q[2], Q[0], Q[1]) + refNoise(T, Q[1], Q[2], Q[0]) >= 6.0f) {
            found = {P[0], P[1], P[2]};
            any = true;
        }
    }
    ASSERT_TRUE(any);
    ProcInstance* p = one("granite sharpness=0.4 color4=0.1,0.2,0.3,1");
    shade(p, {found});
    // With equal amounts the mean red is (1 + 0.5 + 0 + 0.1) / 4 = 0.4, and sharpness 0.4 keeps
    // 0.8 of the distance: 0.4 - 0.3 x 0.8 = 0.16.
    GraniteRef ref{T, {{1, 1, 1, 1}, {0.5f, 0.5f, 0.5f, 1}, {0, 0, 0, 1}, {0.1f, 0.2f, 0.3f, 1}}, {1, 1, 1, 1}, 0.4f};
    float o[4];
    ref.colourAt(found.data(), o);
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(out[c], o[c], 2e-5f);
}

TEST_F(SolidWorld, SameSeedsAgreeOtherSeedsDiffer)
{
    for (const char* name : {"wood", "marble", "granite"}) {
        std::string base(name);
        ProcInstance* a = one((base + " seed=11").c_str());
        ProcInstance* b = one((base + " seed=11").c_str());
        ProcInstance* c = one((base + " seed=12").c_str());
        std::vector<std::array<float, 3>> points;
        for (int i = 0; i < 32; ++i)
            points.push_back({0.37f * i, 0.11f * i + 0.5f, 0.23f * i});
        shade(a, points);
        // A copy is needed because the next shade call overwrites out.
        std::vector<float> first(out, out + 32 * 8);
        shade(b, points);
        EXPECT_EQ(std::vector<float>(out, out + 32 * 8), first) << name;
        shade(c, points);
        EXPECT_NE(std::vector<float>(out, out + 32 * 8), first) << name;
    }
}

TEST_F(SolidWorld, PositionsAreTakenInWorldSpaceOverTheView)
{
    // useXYZ 1: the position through the inverse view, divided by the view's
    // width, height and far distance.
    VlViewBox box{};
    box.width = 4, box.height = 8, box.farDist = 10;
    rc->viewBox = &box;
    Matrix4f inverse;
    identityMatrix(&inverse);
    inverse.m[12] = 2;  // a translation by 2 along x
    rc->inverseView = &inverse;
    ProcInstance* p = one("marble useXYZ=1 turbulence=0 sharpness=0.7");
    sc->positions[0] = 2, sc->positions[1] = 4, sc->positions[2] = 5;
    // The shade helper fills the solid coordinates; here positions are the input, so the two steps
    // are called directly.
    ASSERT_EQ(initShadTree(p, sc, 0), 0);
    ASSERT_EQ(p->slots.execute(p, sc, out, 1), 0);
    EXPECT_NEAR(out[0], std::pow(std::fabs(std::sin(1.0)), 0.7 * -3.0 + 3.1), 2e-5);  // x = (2 + 2) / 4
    // The box and the matrix are locals of this test, so the render context must let go of them
    // before the test returns.
    rc->viewBox = nullptr;
    rc->inverseView = nullptr;
}

}  // namespace
