// Environment and bump maps on tables put in the renderer's cache by hand,
// the grooves pattern, the opacity of a texture and the ramp of an extra
// value.
#include <cmath>
#include <cstring>

#include "kit/procs/proc_fixture.h"
#include "kit/tables/sampler.h"
#include "kit/tables/table.h"
#include "kit/tables/table_cache.h"
#include "kit/tables/table_load.h"

namespace {

// Each test places its samples in the shading context by hand, caches a small table whose texels
// it knows, runs one procedure and compares what it wrote. Environment and ramp write eight floats
// per sample to out, opacity writes one, and bumpmap and grooves change the normals in the context
// instead.
struct MapsWorld : ContextWorld {
    void SetUp() override
    {
        ContextWorld::SetUp();
        // The tests write straight into these arrays, so they have to be allocated before the
        // first sample is set.
        ASSERT_EQ(growShdrContext(sc,
                                  kMaskPositions | kMaskNormals | kMaskReflections | kMaskFacing | kMaskTexture |
                                      kMaskBumpBasis | kMaskMipMapped,
                                  0),
                  0);
    }
    // A memory table of the type and sizes with the texel bytes, cached as name.
    Table* cache(const char* name, int type, int32_t w, int32_t h, const void* texels, size_t bytes)
    {
        // A height of 0 selects the one-dimensional layout. The byte count must match the type and
        // sizes, since the copy into the texels checks nothing. The pointer returned is borrowed:
        // the reference taken here is released once the table is cached, and callers may read
        // through it only while the cache holds the table.
        Table* t = nullptr;
        EXPECT_EQ(newTable(&t, kit, kTblMemory), 0);
        const int32_t sizes[2] = {w, h};
        EXPECT_EQ(createTable(t, type, sizes, h > 0 ? kTblLayout2D : kTblLayout1D, name, 0, nullptr), 0);
        std::memcpy(t->texels, texels, bytes);
        EXPECT_EQ(insertTableCache(rc->tableCache, name, nullptr, t), 0);
        releaseTable(t);
        return t;
    }
    void run(ProcInstance* p, int32_t n)
    {
        // The tree is initialised before execute, and the failed bit is checked as well as the
        // status. A failed ASSERT leaves only this helper, so the calling test still carries on to
        // its next line.
        ASSERT_EQ(initShadTree(p, sc, 0), 0);
        ASSERT_FALSE(p->state & kProcFailed);
        ASSERT_EQ(p->slots.execute(p, sc, out, n), 0);
    }
    void reflect(int32_t i, float x, float y, float z)
    {
        sc->reflections[3 * i] = x, sc->reflections[3 * i + 1] = y, sc->reflections[3 * i + 2] = z;
    }
};

// The largest component of the direction picks the face, and the other two, divided by its size,
// give u and v around 0.5. For (0.5, 0, 1) that is +z, face 2, with u = 0.5 + 0.5 x 0.5 = 0.75.
TEST_F(MapsWorld, CubeEnvironmentFacesAndTheZeroDirection)
{
    // Six faces of 2 x 2 texels side by side, each texel its own red level.
    uint8_t texels[12 * 2 * 4] = {};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 12; ++x) {
            uint8_t* p = texels + 4 * (12 * y + x);
            // Red is 20 per face plus 5 for the right column and 2 for the lower row, so no two
            // texels match and a wrong face, column or row shows up in the result.
            p[0] = static_cast<uint8_t>(20 * (x / 2) + 5 * (x % 2) + 2 * y);
            p[3] = 255;
        }
    Table* t = cache("cube.tga", kTblTypeRGBA8, 12, 2, texels, sizeof texels);
    ProcInstance* p = one("environment name=cube.tga localMap=1");
    struct Case {
        float R[3];
        int32_t face;
        float u, v;
    } cases[] = {
        {{0, 0, -2}, 4, 0.5f, 0.5f},
        {{0, 0, 0}, 2, 0.5f, 0.5f},  // no direction: the centre of face 2
        {{0.5f, 0, 1}, 2, 0.75f, 0.5f},
        {{-3, 1, 0}, 1, 0.5f, 0.5f + 0.5f / 3},
        {{3, 0, -1.5f}, 3, 0.75f, 0.5f},
        {{0.2f, -4, 0.4f}, 5, 0.525f, 0.55f},
        {{0.2f, 4, 0.4f}, 0, 0.525f, 0.45f},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        reflect(static_cast<int32_t>(i), cases[i].R[0], cases[i].R[1], cases[i].R[2]);
    run(p, static_cast<int32_t>(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const float uv[2] = {cases[i].u, cases[i].v};
        float expected[4];
        // The expected colour comes from the sampler itself, given the face and uv worked out by
        // hand. This checks the choice of face and coordinates, not the filtering. The sampler
        // answers on a 0 to 255 scale, hence the division below.
        ASSERT_EQ(s2DCubeEnv(t, uv, &cases[i].face, expected), 0);
        EXPECT_FLOAT_EQ(out[8 * i], expected[0] / 255.0f) << i;
        EXPECT_FLOAT_EQ(out[8 * i + 4], expected[0] / 255.0f) << i;
        EXPECT_FLOAT_EQ(out[8 * i + 3], 1.0f);
    }
    // Face 4 is the fifth pair of columns: red 80 to 87.
    EXPECT_GE(out[0] * 255.0f, 80.0f);
    EXPECT_LE(out[0] * 255.0f, 87.0f);
}

TEST_F(MapsWorld, SphericalAndOneDimensionalEnvironments)
{
    // Eight rows: the top four (v near 1) red, the bottom four blue.
    uint8_t rows[2 * 8 * 4] = {};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 2; ++x) {
            uint8_t* p = rows + 4 * (2 * y + x);
            p[y < 4 ? 0 : 2] = 255;
            p[3] = 255;
        }
    cache("sky.tga", kTblTypeRGBA8, 2, 8, rows, sizeof rows);
    ProcInstance* p = one("environment name=sky.tga type=1 localMap=1 shininess=1");
    reflect(0, 0, 1, 0);
    reflect(1, 0, -1, 0);
    // The y component lies just outside [-1, 1], where an inverse sine or cosine gives NaN. The
    // checks below want finite values and the same colour as the exact pole of sample 0.
    reflect(2, 0, 1.0000001f, 0);  // just past the pole from rounding
    reflect(3, 0, 0, 0);
    run(p, 4);
    EXPECT_GT(out[0], 0.7f);
    EXPECT_LT(out[2], 0.3f);
    EXPECT_GT(out[8 + 2], 0.7f);
    for (int i = 0; i < 4; ++i)
        for (int c = 0; c < 8; ++c)
            EXPECT_TRUE(std::isfinite(out[8 * i + c])) << i;
    EXPECT_NEAR(out[16], out[0], 0.01f);

    // A one-dimensional table is read by the height of the direction.
    const uint8_t ramp[2 * 4] = {0, 0, 0, 255, 200, 100, 50, 255};
    cache("ramp.tga", kTblTypeRGBA8, 2, 0, ramp, sizeof ramp);
    ProcInstance* q = one("environment name=ramp.tga localMap=1");
    // Height -1 reads the first texel and height 1 the last, (200, 100, 50). Index 8 + 5 is the
    // green of the second sample's second colour.
    reflect(0, 0, -1, 0);
    reflect(1, 0, 1, 0);
    run(q, 2);
    EXPECT_FLOAT_EQ(out[0], 0.0f);
    EXPECT_FLOAT_EQ(out[8], 200.0f / 255.0f);
    EXPECT_FLOAT_EQ(out[8 + 5], 100.0f / 255.0f);

    // No table: the colour; a type other than 1 or 2: 127.
    ProcInstance* none = one("environment color=0.1,0.2,0.3,0.4");
    run(none, 1);
    const float c[8] = {0.1f, 0.2f, 0.3f, 0.4f, 0.1f, 0.2f, 0.3f, 0.4f};
    for (int k = 0; k < 8; ++k)
        EXPECT_FLOAT_EQ(out[k], c[k]);
    ProcInstance* bad = one("environment name=sky.tga type=7");
    // The bad type passes initialisation and is refused only by execute, so run(), which demands a
    // status of 0, cannot be used here.
    ASSERT_EQ(initShadTree(bad, sc, 0), 0);
    EXPECT_EQ(bad->slots.execute(bad, sc, out, 1), 127);
}

TEST_F(MapsWorld, TheEnvironmentMatrixTurnsTheDirectionUnlessTheMapIsLocal)
{
    uint8_t texels[12 * 2 * 4] = {};
    // Both columns and rows of a face share one red level, 40 times the face number, so the result
    // names the face whatever the filtering.
    for (int x = 0; x < 12; ++x)
        for (int y = 0; y < 2; ++y)
            texels[4 * (12 * y + x)] = static_cast<uint8_t>(40 * (x / 2)), texels[4 * (12 * y + x) + 3] = 255;
    cache("cube.tga", kTblTypeRGBA8, 12, 2, texels, sizeof texels);
    Matrix4f turn{};  // x to z: (x, y, z) becomes (z, y, x)
    turn.m[2] = turn.m[5] = turn.m[8] = turn.m[15] = 1;
    // The render context keeps a pointer to this local matrix, so it has to be cleared before the
    // test returns.
    rc->environment = &turn;
    reflect(0, 0, 0, -1);
    run(one("environment name=cube.tga"), 1);
    EXPECT_FLOAT_EQ(out[0], 40.0f / 255.0f);  // turned to -x: face 1
    run(one("environment name=cube.tga localMap=1"), 1);
    EXPECT_FLOAT_EQ(out[0], 160.0f / 255.0f);  // face 4
    rc->environment = nullptr;
}

TEST_F(MapsWorld, BumpedNormalsFollowTheGradients)
{
    // A bump table of one gradient everywhere: (du, dv) = (0.5, -0.25).
    const float g[2 * 2 * 2] = {0.5f, -0.25f, 0.5f, -0.25f, 0.5f, -0.25f, 0.5f, -0.25f};
    Table* t = cache("bumps", kTblTypeBump, 2, 2, g, sizeof g);
    const float N[3] = {0.2f, -0.1f, -1.0f}, B1[3] = {1, 0, 0.1f}, B2[3] = {0, 1, 0.2f};
    for (int i = 0; i < 3; ++i) {
        std::memcpy(sc->normals + 3 * i, N, sizeof N);
        std::memcpy(sc->bumpU + 3 * i, B1, sizeof B1);
        std::memcpy(sc->bumpV + 3 * i, B2, sizeof B2);
        sc->uv[2 * i] = 0.3f * i, sc->uv[2 * i + 1] = 0.4f;
        sc->positions[3 * i] = 0, sc->positions[3 * i + 1] = 0, sc->positions[3 * i + 2] = 5;
    }
    ProcInstance* p = one("bumpmap name=bumps amp=2 sampletype=1 repeat=1 scale=0,0");
    // The table in the cache is shared, so mode bits left behind by one procedure would change how
    // the next one samples it.
    const uint32_t flags = t->flags;
    run(p, 3);
    EXPECT_EQ(t->flags, flags);  // the mapping mode's bits are put back
    float n[3];
    // The rule is N + du amp B2 - dv amp B1, then normalised. Here du amp = 1 and dv amp = -0.5,
    // which gives (0.7, 0.9, -0.75) before the division by its length, about 1.365. The gradient
    // is the same in every texel, so the three different uv must agree.
    for (int c = 0; c < 3; ++c)
        n[c] = N[c] + 0.5f * 2 * B2[c] - (-0.25f) * 2 * B1[c];
    const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (int i = 0; i < 3; ++i) {
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(sc->normals[3 * i + c], n[c] / len, 1e-6f) << i;
        const float* Nb = sc->normals + 3 * i;
        EXPECT_NEAR(sc->facing[i], -Nb[2], 1e-6f);  // orthographic: E = (0, 0, 1)
        ASSERT_LT(Nb[2], 0.0f);
        // This is the z of E - 2(E.N)N with E = (0, 0, 1). It shows that the reflection is
        // recomputed from the bumped normal, not left from the old one.
        EXPECT_NEAR(sc->reflections[3 * i + 2], 1.0f - 2.0f * Nb[2] * Nb[2], 1e-6f);
    }
    EXPECT_EQ(out[0], -7.0f);  // a bump writes no colour

    // Without a table the normals stay as they are.
    std::memcpy(sc->normals, N, sizeof N);
    ProcInstance* none = one("bumpmap");
    run(none, 1);
    EXPECT_EQ(sc->normals[0], N[0]);
    EXPECT_EQ(sc->normals[2], N[2]);
}

// Only the fractional part of u and v counts, so 1.1 and -0.9 both act as 0.1. A sample near two
// edges takes one gradient, not the sum: the ties in the table go to the v edge at 0.1 and to the
// u edge at 0.95.
TEST_F(MapsWorld, GroovesTiltTheSamplesNearEachTileEdge)
{
    struct Case {
        float u, v;
        float du, dv;  // the gradient applied, 0 for none
    } cases[] = {
        {0.1f, 0.5f, 1, 0},
        {0.5f, 0.1f, 0, 1},
        {0.9f, 0.5f, -1, 0},
        {0.5f, 0.9f, 0, -1},
        {0.5f, 0.5f, 0, 0},
        {1.1f, 0.5f, 1, 0},
        {-0.9f, 0.5f, 1, 0},
        {0.1f, 0.1f, 0, 1},     // fu = fv: v = 0
        {0.95f, 0.95f, -1, 0},  // fu = fv: u = 1
    };
    const float N[3] = {0, 0, -1}, B1[3] = {1, 0, 0}, B2[3] = {0, 1, 0};
    for (size_t i = 0; i < std::size(cases); ++i) {
        std::memcpy(sc->normals + 3 * i, N, sizeof N);
        std::memcpy(sc->bumpU + 3 * i, B1, sizeof B1);
        std::memcpy(sc->bumpV + 3 * i, B2, sizeof B2);
        sc->uv[2 * i] = cases[i].u, sc->uv[2 * i + 1] = cases[i].v;
        sc->positions[3 * i + 2] = 5;
        sc->facing[i] = -3.0f;  // untouched unless bumped
    }
    for (const char* desc : {"grooves", "grooves scale=0,0"}) {
        ProcInstance* p = one(desc);
        // The first pass tilted these normals in place, so without the reset the second descriptor
        // would tilt them again. The facing values need no reset: bumped samples are overwritten,
        // and the others must still hold -3.
        for (size_t i = 0; i < std::size(cases); ++i)
            std::memcpy(sc->normals + 3 * i, N, sizeof N);
        run(p, static_cast<int32_t>(std::size(cases)));
        for (size_t i = 0; i < std::size(cases); ++i) {
            const Case& k = cases[i];
            float n[3] = {N[0] + k.du * B2[0] - k.dv * B1[0],
                          N[1] + k.du * B2[1] - k.dv * B1[1],
                          N[2] + k.du * B2[2] - k.dv * B1[2]};
            const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(sc->normals[3 * i + c], n[c] / len, 1e-6f) << desc << " " << i;
            if (k.du == 0 && k.dv == 0)
                EXPECT_EQ(sc->facing[i], -3.0f) << i;
            else
                EXPECT_NEAR(sc->facing[i], -n[2] / len, 1e-6f) << i;
        }
    }
}

TEST_F(MapsWorld, OpacityIsTheGreyOfTheTexture)
{
    const uint8_t texel[4] = {51, 102, 153, 20};
    cache("grey.tga", kTblTypeRGBA8, 1, 1, texel, sizeof texel);
    ProcInstance* p = one("opacity name=grey.tga sampletype=1");
    EXPECT_EQ(p->outputType, 26);
    EXPECT_NE(p->mask & kMaskTransparent, 0u);
    sc->uv[0] = sc->uv[1] = 0.5f;
    run(p, 1);
    // The mean of red, green and blue is 102, so the opacity is 102 / 255 = 0.4. The alpha of 20
    // plays no part.
    EXPECT_NEAR(out[0], (51 + 102 + 153) / 255.0f / 3.0f, 1e-6f);
    EXPECT_EQ(out[1], -7.0f);  // one value per sample
    // Without a table nothing lets light through.
    ProcInstance* none = one("opacity");
    run(none, 2);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[1], 1.0f);
}

TEST_F(MapsWorld, RampTablesAndTheirSlot)
{
    // Extra values are stored slot by slot, 32 samples each, so slot k of sample i is at 32 k + i.
    // Every slot is cleared first, and the listed values then fill slot 0 from sample 0 on.
    auto extras = [&](int32_t n, std::initializer_list<float> firstValues) {
        ASSERT_EQ(growShdrContext(sc, kMaskPositions, 3 + n), 0);
        for (int32_t k = 0; k < n; ++k)
            for (int32_t i = 0; i < 32; ++i)
                sc->extra[32 * k + i] = 0.0f;
        int32_t i = 0;
        for (float v : firstValues)
            sc->extra[i++] = v;
    };
    extras(2, {0.5f, 0.0f, 1.0f / 255.0f + 1e-6f, 254.5f / 255.0f, 1.0f, -3.0f, 7.0f, std::nanf("")});
    ProcInstance* p = one("ramp");
    run(p, 8);
    // The value is clamped to 0..1 and truncated to one of 256 entries: 0.5 x 255 = 127.5 reads
    // entry 127. The small 1e-6 on the third input keeps rounding from dropping it to entry 0. NaN
    // reads entry 0.
    const float expected[8] = {127 / 255.0f, 0, 1 / 255.0f, 254 / 255.0f, 1, 0, 1, 0};
    for (int i = 0; i < 8; ++i) {
        EXPECT_NEAR(out[8 * i], expected[i], 1e-6f) << i;
        EXPECT_EQ(out[8 * i + 7], out[8 * i]);
    }
    // Equal ends make a step: entry 99 is 0 and entry 100 is 1. Ends outside the table are
    // clamped, so 300,400 steps at entry 255 and -50,-10 is already 1 at entry 0. Reversed ends
    // 200,100 step at 100. The halves keep each input clear of a truncation boundary.
    struct Case {
        const char* desc;
        float x;
        float value;
    } cases[] = {
        {"ramp ramp=100,100", 99.5f / 255.0f, 0.0f},
        {"ramp ramp=100,100", 100.5f / 255.0f, 1.0f},
        {"ramp ramp=300,400", 254.5f / 255.0f, 0.0f},
        {"ramp ramp=300,400", 1.0f, 1.0f},
        {"ramp ramp=-50,-10", 0.0f, 1.0f},
        {"ramp ramp=200,100", 150.5f / 255.0f, 1.0f},
        {"ramp ramp=200,100", 99.5f / 255.0f, 0.0f},
    };
    for (const Case& k : cases) {
        extras(1, {k.x});
        ProcInstance* q = one(k.desc);
        run(q, 1);
        EXPECT_EQ(out[0], k.value) << k.desc << " " << k.x;
    }
    // A slot past the extra values, or below 0, names nothing: 128.
    extras(2, {0.5f});
    for (const char* desc : {"ramp slot=2", "ramp slot=-1"}) {
        ProcInstance* q = one(desc);
        ASSERT_EQ(initShadTree(q, sc, 0), 0);
        // Earlier runs have written to out, so the marker is set again to show that a refused slot
        // leaves the output alone.
        out[0] = -7.0f;
        EXPECT_EQ(q->slots.execute(q, sc, out, 1), 128) << desc;
        EXPECT_EQ(out[0], -7.0f);
    }
    ProcInstance* second = one("ramp slot=1");
    // Sample 0 of slot 1 follows the 32 values of slot 0. Slot 0 still holds 0.5 there, so reading
    // the wrong slot would not give 1.
    sc->extra[32] = 1.0f;
    run(second, 1);
    EXPECT_EQ(out[0], 1.0f);
}

}  // namespace
