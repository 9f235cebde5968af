// The lit shaders on hand-made shading blocks: one sample, a normal and a
// reflection vector, an ambient light and one directed light entry; the
// expected colours follow from the shaders' formulas.
#include <cmath>

#include "kit/procs/light_list.h"
#include "kit/procs/shade_helpers.h"
#include "proc_fixture.h"

namespace {

struct ShaderTest : ProcWorld {
    VlShdrContext* sc = nullptr;
    LightEntry lights[2]{};

    void SetUp() override
    {
        ProcWorld::SetUp();
        sc = newShdrContext(32);
        ASSERT_NE(sc, nullptr);
        ASSERT_EQ(growShdrContext(sc, kMaskNormals | kMaskReflections | kMaskFacing | kMaskPositions, 0), 0);
        sc->renderContext = rc;
    }
    void TearDown() override
    {
        freeShdrContext(sc);
        ProcWorld::TearDown();
    }
    // Sample 0: normal (0, 0, -1) toward the eye, the light at cosine c off
    // the normal, its highlight at cosine r, ambient light a.
    void scene(float c, float r, float a, float facing = -1.0f)
    {
        sc->normals[0] = 0, sc->normals[1] = 0, sc->normals[2] = -1;
        sc->facing[0] = facing;
        const float s = std::sqrt(1 - c * c);
        lights[0].flags = kLightEntryAmbient;
        for (int c4 = 0; c4 < 3; ++c4)
            lights[0].colors[0][c4] = a;
        lights[0].colors[0][3] = 1;
        lights[1].flags = 0;
        lights[1].directions[0][0] = s, lights[1].directions[0][1] = 0, lights[1].directions[0][2] = -c;
        for (int k = 0; k < 4; ++k)
            lights[1].colors[0][k] = 1;
        // The reflection vector at cosine r with the light direction.
        const float rs = std::sqrt(1 - r * r);
        const float* L = lights[1].directions[0];
        float perp[3] = {-L[2], 0, L[0]};
        for (int k = 0; k < 3; ++k)
            sc->reflections[k] = r * L[k] + rs * perp[k];
        sc->lights = lights;
        sc->lightCount = 2;
    }
    void shade(ProcInstance* p, float out[8])
    {
        ASSERT_EQ(initShadTree(p, sc, 0), 0);
        ASSERT_FALSE(p->state & kProcFailed);
        ASSERT_EQ(p->slots.execute(p, sc, out, 1), 0);
    }
};

double adsHighlight(double r, double shininess)
{
    const int n = static_cast<int>(shininess * 10 + 0.005);
    if (n == 0)
        return 0;
    const double cutoff = std::pow(0.001, 1.0 / std::ldexp(1.0, n));
    return r > cutoff ? std::pow(r, std::ldexp(1.0, n)) * std::sin(shininess * M_PI / 2) : 0;
}

double tableHighlight(double r, double sp)
{
    const double scale = 8 * sp + 0.5, cutoff = 1 - (1515.0 / 2048) / scale;
    if (r < cutoff)
        return 0;
    return kHiLiteTable[static_cast<int>((1 - r) * scale * 2048)] / 256.0;
}

TEST_F(ShaderTest, LitColoursFollowTheFormulas)
{
    struct Case {
        const char* desc;
        float c, r, a;
        double red, green;  // expected
    } cases[] = {
        // ADS, default red diffuse and ambient, white specular.
        {"ADS", 1.0f, 1.0f, 0.2f, 1 + 0.2 + adsHighlight(1, 0.32), adsHighlight(1, 0.32)},
        {"ADS", 0.6f, 0.5f, 0.1f, 0.6 + 0.1 + adsHighlight(0.5, 0.32), adsHighlight(0.5, 0.32)},
        {"ADS shininess=0.05", 0.8f, 1.0f, 0.0f, 0.8, 0.0},
        {"ADS shininess=0.32", 0.5f, 0.3f, 0.0f, 0.5, 0.0},  // below the cut-off 0.001^(1/8)
        {"ADS shininess=0", 0.5f, 1.0f, 0.25f, 0.75, 0.0},
        // phong: (kd N.L + ka A) B + ks h.
        {"phong", 1.0f, 1.0f, 0.2f, 0.4 + 0.3 * 0.2 + 0.3 * tableHighlight(1, 0.2), 0.3 * tableHighlight(1, 0.2)},
        {"phong", 0.7f, 0.95f, 0.0f, 0.4 * 0.7 + 0.3 * tableHighlight(0.95, 0.2), 0.3 * tableHighlight(0.95, 0.2)},
        // metal seen head-on: the highlight takes its own colour; B Amb with Amb = ka A.
        {"metal", 1.0f, 0.99f, 0.5f, 0.4 * 0.5 + 0.6 * tableHighlight(0.99, 0.2), 0.0},
        // diffuse: (kd N.L + ka A) B.
        {"diffuse", 0.5f, 1.0f, 0.5f, 0.4 * 0.5 + 0.3 * 0.5, 0.0},
        {"diffuse ka=0", 0.5f, 1.0f, 0.5f, 0.4 * 0.5, 0.0},
    };
    for (const Case& c : cases) {
        scene(c.c, c.r, c.a);
        float out[8];
        shade(one(c.desc), out);
        EXPECT_NEAR(out[0], c.red, 1e-5) << c.desc << " c " << c.c;
        EXPECT_NEAR(out[1], c.green, 1e-5) << c.desc << " c " << c.c;
        EXPECT_EQ(out[3], 1.0f) << c.desc;
    }
}

TEST_F(ShaderTest, AdsPreparationConstants)
{
    // 0.32 gives the exponent 8: a cosine just above the cut-off is lit, just below is not.
    const double cutoff = std::pow(0.001, 1.0 / 8);
    float out[8];
    scene(0.0001f, static_cast<float>(cutoff + 1e-4), 0.0f);
    shade(one("ADS"), out);
    EXPECT_GT(out[1], 0.0f);
    scene(0.0001f, static_cast<float>(cutoff - 1e-4), 0.0f);
    shade(one("ADS"), out);
    EXPECT_EQ(out[1], 0.0f);
    // A negative transparency gives a negative opacity of the same size; the
    // colour query reports the opacity before and after preparation.
    ProcInstance* p = one("ADS transparency=-0.25");
    float v[8];
    ASSERT_EQ(p->slots.colorQuery(p, v, 3), 0);
    EXPECT_FLOAT_EQ(v[3], -0.75f);
    scene(1, 1, 0);
    shade(p, out);
    EXPECT_FLOAT_EQ(out[3], -0.75f);
    ASSERT_EQ(p->slots.colorQuery(p, v, 3), 0);
    EXPECT_FLOAT_EQ(v[3], -0.75f);
    ProcInstance* q = one("ADS transparency=0.25");
    ASSERT_EQ(q->slots.colorQuery(q, v, 3), 0);
    EXPECT_FLOAT_EQ(v[3], 0.75f);
    shade(q, out);
    EXPECT_FLOAT_EQ(out[3], 0.75f);
    EXPECT_FLOAT_EQ(out[4], 1.0f * 0.75f + 0.25f);  // the filter fades to white
    ASSERT_EQ(q->slots.colorQuery(q, v, 1), 0);
    EXPECT_FLOAT_EQ(v[3], 0.75f);
    // type 0: the unlit constant colour.
    shade(one("ADS type=0 diffColor=0.5,0.25,0 transparency=0.5"), out);
    EXPECT_FLOAT_EQ(out[0], 0.5f);
    EXPECT_FLOAT_EQ(out[3], 0.5f);
}

TEST_F(ShaderTest, MetalAtGrazingIncidenceIsWhiteAndOpaque)
{
    scene(1.0f, 1.0f, 0.0f, 0.0f);  // incidence scalar 0
    float out[8];
    shade(one("metal color=1,0,0,0.5 ka=0"), out);
    const double h = tableHighlight(1, 0.2);
    EXPECT_NEAR(out[0], 0.6 * h, 1e-5);
    EXPECT_NEAR(out[1], 0.6 * h, 1e-5);  // F is white
    EXPECT_EQ(out[3], 1.0f);             // k^2 (1 - a) + Op ks + a, clamped
    scene(1.0f, 1.0f, 0.0f, -1.0f);
    shade(one("metal ks=0"), out);
    EXPECT_EQ(out[0], 0.0f);  // no highlight, B x Amb only
}

TEST(HiLiteTable, ListedRows)
{
    const int rows[][2] = {{0, 255},   {1, 254},   {2, 253},  {10, 247}, {20, 240}, {50, 220}, {100, 189},
                           {200, 139}, {300, 102}, {400, 74}, {500, 53}, {600, 38}, {700, 26}, {800, 18},
                           {900, 12},  {1000, 8},  {1200, 3}, {1400, 1}, {1514, 1}, {1515, 0}, {2047, 0}};
    for (const auto& r : rows)
        EXPECT_EQ(kHiLiteTable[r[0]], r[1]) << r[0];
    for (int i = 1; i < kHiLiteEntries; ++i)
        EXPECT_LE(kHiLiteTable[i], kHiLiteTable[i - 1]) << i;
    float sp = 0.2f, scale, cutoff;
    hiLiteConstants(&sp, &scale, &cutoff);
    EXPECT_FLOAT_EQ(sp, 29.6f);
    EXPECT_FLOAT_EQ(scale, 2.1f);
    EXPECT_FLOAT_EQ(cutoff, static_cast<float>(1 - 0.73974609375 / 2.1));
    EXPECT_FLOAT_EQ(hiLiteLookup(1.0f, scale, cutoff), 255.0f / 256);
}

TEST(FastLightLoop, CutOffIsStrict)
{
    const float N[3] = {0, 0, 1}, R[3] = {0, 0, 1}, L[3] = {0, 0.6f, 0.8f}, Lc[4] = {1, 1, 1, 1};
    float D[3] = {0, 0, 0}, S[3] = {0, 0, 0}, T[1] = {0};
    fastLightLoop(N, R, L, Lc, D, S, 1.0f, 0.8f, 2, 1, T);
    EXPECT_FLOAT_EQ(D[0], 0.8f);
    EXPECT_EQ(S[0], 0.0f);  // r equal to the cut-off adds nothing
    fastLightLoop(N, R, L, Lc, D, S, 0.5f, 0.7f, 2, 1, T);
    EXPECT_FLOAT_EQ(S[0], std::pow(0.8f, 4) * 0.5f);
    const float h[1] = {1}, F[3] = {0.5f, 0.5f, 0.5f}, L2[4] = {2, 0.5f, 0, 1};
    float H[3] = {0, 0, 0};
    metalHighlight(h, L2, F, H, 1.0f, 1);
    EXPECT_FLOAT_EQ(H[0], 0.5f);
    EXPECT_FLOAT_EQ(H[1], 0.25f);
    EXPECT_EQ(H[2], 0.0f);
}

}  // namespace
