// The combining shaders: select, lirp, inset and overlay, with linked flat
// shaders as their inputs.
#include <cmath>
#include <cstring>

#include "kit/procs/proc_fixture.h"

namespace {

struct CombineWorld : ContextWorld {
    void SetUp() override
    {
        ContextWorld::SetUp();
        ASSERT_EQ(growShdrContext(sc, kMaskTexture | kMaskNormals | kMaskReflections | kMaskFacing, 0), 0);
    }
    ProcInstance* prepared(ProcList* l)
    {
        ProcInstance* p = proc(l, 0);
        EXPECT_NE(p, nullptr);
        EXPECT_EQ(initShadTree(p, sc, 0), 0);
        return p;
    }
    // The value array of a parameter, to set by hand or to watch.
    static float* values(ProcInstance* p, const char* name) { return const_cast<float*>(floats(p, name)); }
};

TEST_F(CombineWorld, SelectRunsOnlyTheShadersItsSamplesNeed)
{
    ProcList* l = list({"select shader0@1 shader1@2", "flat color=1,0,0,1", "flat color=0,0,1,1"});
    ProcInstance* p = prepared(l);
    float* s0 = values(p, "shader0");
    float* s1 = values(p, "shader1");
    float* sel = values(p, "select");
    // Every selector at 1 (the default): shader1 alone.
    s0[0] = -5.0f;
    ASSERT_EQ(p->slots.execute(p, sc, out, 3), 0);
    EXPECT_EQ(s0[0], -5.0f);  // shader0 never ran
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(out[8 * i], 0.0f);
        EXPECT_EQ(out[8 * i + 2], 1.0f);
    }
    // 1 and 0 only: both shaders, each sample one of them unmixed; 0.25 mixes
    // all eight values.
    sel[3] = 1.0f, sel[8 + 3] = 0.0f, sel[16 + 3] = 0.25f;
    ASSERT_EQ(p->slots.execute(p, sc, out, 3), 0);
    EXPECT_EQ(out[2], 1.0f);
    EXPECT_EQ(out[8], 1.0f);
    EXPECT_EQ(out[8 + 2], 0.0f);
    for (int c = 0; c < 8; ++c)
        EXPECT_FLOAT_EQ(out[16 + c], s0[16 + c] * 0.75f + s1[16 + c] * 0.25f);
    EXPECT_FLOAT_EQ(out[16], 0.75f);
    // Every selector at 0: shader0 alone.
    for (int i = 0; i < 3; ++i)
        sel[8 * i + 3] = -1.0f;
    s1[0] = -5.0f;
    ASSERT_EQ(p->slots.execute(p, sc, out, 3), 0);
    EXPECT_EQ(s1[0], -5.0f);
    EXPECT_EQ(out[0], 1.0f);

    // Nothing linked at all: white everywhere; shader0 (never set) is zero.
    ProcInstance* bare = prepared(list({"select"}));
    ASSERT_EQ(bare->slots.execute(bare, sc, out, 2), 0);
    for (int c = 0; c < 16; ++c)
        EXPECT_EQ(out[c], 1.0f);
    EXPECT_EQ(values(bare, "shader0")[5], 0.0f);
    EXPECT_EQ(values(bare, "select")[0], 0.0f);
}

TEST_F(CombineWorld, LirpBlendsAndKeepsEachBranchsNormals)
{
    ProcInstance* bare = prepared(list({"lirp"}));
    ASSERT_EQ(bare->slots.execute(bare, sc, out, 4), 0);
    for (int c = 0; c < 32; ++c)
        EXPECT_EQ(out[c], 1.0f);  // blend 1 picks shader1's default

    ProcList* l = list({"lirp shader0@1 shader1@2", "flat color=1,0,0,1", "flat color=0,1,0,1"});
    ProcInstance* p = prepared(l);
    float* blend = values(p, "blend");
    blend[0] = 0.5f, blend[1] = 2.0f, blend[2] = -1.0f;
    ASSERT_EQ(p->slots.execute(p, sc, out, 3), 0);
    EXPECT_FLOAT_EQ(out[0], 0.5f);
    EXPECT_FLOAT_EQ(out[1], 0.5f);
    EXPECT_EQ(out[8 + 1], 1.0f);
    EXPECT_EQ(out[16], 1.0f);

    // A bump linked below the first branch: the second sees the normals as
    // they were.
    ProcList* bumped =
        list({"lirp shader0@1 shader1@2", "flat before@3 color=1,0,0,1", "flat color=0,1,0,1", "grooves"});
    ProcInstance* q = proc(bumped, 0);
    ASSERT_NE(q, nullptr);
    ASSERT_NE(q->mask & kMaskBumpBasis, 0u);
    ASSERT_EQ(growShdrContext(sc, q->mask, 0), 0);
    ASSERT_EQ(initShadTree(q, sc, 0), 0);
    for (int i = 0; i < 2; ++i) {
        float* N = sc->normals + 3 * i;
        N[0] = 0, N[1] = 0, N[2] = -1;
        sc->uv[2 * i] = 0.1f, sc->uv[2 * i + 1] = 0.5f;  // in a groove
        float* b1 = sc->bumpU + 3 * i;
        float* b2 = sc->bumpV + 3 * i;
        b1[0] = 1, b1[1] = 0, b1[2] = 0;
        b2[0] = 0, b2[1] = 1, b2[2] = 0;
        sc->positions[3 * i + 2] = 10;
    }
    // The first branch alone tilts them.
    ASSERT_EQ(execLink(q, sc, 1, 2), 0);
    EXPECT_GT(std::fabs(sc->normals[1]), 0.1f);
    for (int i = 0; i < 2; ++i)
        sc->normals[3 * i] = 0, sc->normals[3 * i + 1] = 0, sc->normals[3 * i + 2] = -1;
    float* qb = values(q, "blend");
    qb[0] = qb[1] = 0.5f;
    ASSERT_EQ(q->slots.execute(q, sc, out, 2), 0);
    EXPECT_EQ(sc->normals[0], 0.0f);
    EXPECT_EQ(sc->normals[1], 0.0f);
    EXPECT_EQ(sc->normals[2], -1.0f);
}

TEST_F(CombineWorld, InsetWeightsAcrossTheBorderAndTheTurnedRectangle)
{
    // Nothing linked: inside 0, outside 1, so the output is 1 - w.
    ProcInstance* p = prepared(list({"inset blendRegionSize=0.1"}));
    struct Case {
        float u, v, w;
    } cases[] = {
        {0.5f, 0.5f, 1.0f},
        {0.5f, 1.05f, 0.5f},
        {1.05f, 1.05f, 1.0f - std::sqrt(0.005f) * 10.0f},  // about 0.293
        {0.5f, 1.2f, 0.0f},
        {-0.05f, 0.5f, 0.5f},
        {1.0f, 0.5f, 1.0f},  // on the edge: (1.1 - 1) x 10, limited to 1
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        sc->uv[2 * i] = cases[i].u, sc->uv[2 * i + 1] = cases[i].v;
    ASSERT_EQ(p->slots.execute(p, sc, out, static_cast<int32_t>(std::size(cases))), 0);
    for (size_t i = 0; i < std::size(cases); ++i)
        for (int c = 0; c < 8; ++c)
            EXPECT_NEAR(out[8 * i + c], 1.0f - cases[i].w, 1e-5f) << i;
    EXPECT_NEAR(1.0f - out[16], 0.293f, 0.001f);

    // A zero border: the edge itself weighs 0, a corner 1.
    ProcInstance* sharp = prepared(list({"inset"}));
    sc->uv[0] = 0.0f, sc->uv[1] = 0.5f;
    sc->uv[2] = 0.0f, sc->uv[3] = 0.0f;
    ASSERT_EQ(sharp->slots.execute(sharp, sc, out, 2), 0);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[8], 0.0f);

    // Turned by 90 degrees about (0.5, 0.5): (0.7, 0.6) is inside the
    // rectangle (0, 0)-(1, 0.5) only when turned.
    ProcInstance* turned = prepared(list({"inset maxUV=1,0.5 degrees=90 origin=0.5,0.5"}));
    ProcInstance* plain = prepared(list({"inset maxUV=1,0.5"}));
    sc->uv[0] = 0.7f, sc->uv[1] = 0.6f;
    ASSERT_EQ(turned->slots.execute(turned, sc, out, 1), 0);
    EXPECT_NEAR(out[0], 0.0f, 1e-6f);
    ASSERT_EQ(plain->slots.execute(plain, sc, out, 1), 0);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(sc->uv[0], 0.7f);  // the context keeps its coordinates

    // Linked shaders: all inside runs only the inside one.
    ProcList* l = list({"inset inside@1 outside@2", "flat color=1,0,0,1", "flat color=0,0,1,1"});
    ProcInstance* q = prepared(l);
    values(q, "outside")[0] = -5.0f;
    sc->uv[0] = sc->uv[1] = 0.5f;
    ASSERT_EQ(q->slots.execute(q, sc, out, 1), 0);
    EXPECT_EQ(values(q, "outside")[0], -5.0f);
    EXPECT_EQ(out[0], 1.0f);
}

TEST_F(CombineWorld, OverlaySeesTheBackgroundThroughTheForegroundsFilter)
{
    ProcInstance* p = prepared(list({"overlay"}));
    float* f = values(p, "foreground");
    float* g = values(p, "background");
    const float fg[8] = {1, 0, 0, 0.5f, 0, 1, 0, 0.3f};
    const float bg[8] = {0, 0, 1, 1, 1, 1, 1, 0.6f};
    std::memcpy(f, fg, sizeof fg);
    std::memcpy(g, bg, sizeof bg);
    ASSERT_EQ(p->slots.execute(p, sc, out, 1), 0);
    const float expected[8] = {0.5f, 0, 0, 1, 0, 1, 0, 0};
    for (int c = 0; c < 8; ++c)
        EXPECT_FLOAT_EQ(out[c], expected[c]) << c;

    // An opaque foreground everywhere never runs the background.
    ProcList* l = list({"overlay background@1", "flat color=0,0,1,1"});
    ProcInstance* q = prepared(l);
    values(q, "background")[0] = -5.0f;
    ASSERT_EQ(q->slots.execute(q, sc, out, 2), 0);
    EXPECT_EQ(values(q, "background")[0], -5.0f);
    EXPECT_EQ(out[0], 1.0f);  // the default foreground, opaque red
    EXPECT_EQ(out[8 + 4], 1.0f);
    // A clear foreground sample shows the background itself.
    values(q, "foreground")[3] = 0.0f;
    ASSERT_EQ(q->slots.execute(q, sc, out, 1), 0);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[2], 1.0f);
}

}  // namespace
