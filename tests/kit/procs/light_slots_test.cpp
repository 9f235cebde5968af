// The small slots of the lights: the occluder filter rule, flags, the state
// kept around nested evaluations, the shadow-view protocol; and the
// ambient light, which is whole.
#include <gtest/gtest.h>

#include "kit/procs/light_slots.h"
#include "proc_fixture.h"

namespace {

// The filtered colour a light hands out next, through its public slots:
// saving the state hands back what was given; the filtered colour is read
// from the block the light keeps it in.
const float* effective(ProcInstance* p) { return static_cast<const LightCommon*>(p->priv)->effectiveColor; }

TEST_F(ProcWorld, FilterRule)
{
    struct Case {
        const char* light;
        LightFilterRecord filter;
        float rgba[4];
    } cases[] = {
        {"spot color=0.8,0.6,0.4,1", {{0.5f, 1, 1, 0.5f}, 2}, {0.1f, 0.15f, 0.1f, 1}},
        {"spot color=0.8,0.6,0.4,1", {{0.5f, 0.5f, 0.5f, 0.5f}, -1}, {0.2f, 0.15f, 0.1f, 1}},
        {"spot color=0.8,0.6,0.4,1", {{0.5f, 1, 1, 0.9f}, 0}, {0.4f, 0.6f, 0.4f, 1}},
        {"spot color=0.8,0.6,0.4,1", {{0.5f, 1, 1, 1.0f}, 1}, {0, 0, 0, 0}},
        {"directed color=1,1,1,0.5", {{1, 1, 1, 1.0f}, 3}, {0, 0, 0, 0}},
        {"local color=0.8,0.6,0.4,0.5", {{1, 1, 1, 1.0f}, 1}, {0, 0, 0, 0.5f}},
        {"infinite color=0.8,0.6,0.4,0.5", {{0.5f, 1, 1, 0.5f}, 1}, {0.2f, 0.3f, 0.2f, 0.5f}},
    };
    for (const Case& c : cases) {
        ProcInstance* p = one(c.light);
        ASSERT_EQ(p->slots.resetFilter(p), 0);
        EXPECT_FLOAT_EQ(effective(p)[1], floats(p, "color")[1]) << c.light;
        ASSERT_EQ(p->slots.applyFilter(p, &c.filter), 0);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(effective(p)[i], c.rgba[i], 1e-6) << c.light << " " << i;
    }
}

TEST_F(ProcWorld, LightFlagsAndSavedState)
{
    for (const char* name :
         {"ambient flags=4", "directed flags=4", "spot flags=4", "infinite flags=4", "local flags=4"}) {
        ProcInstance* p = one(name);
        uint16_t flags = 0;
        ASSERT_EQ(p->slots.lightFlags(p, &flags), 0);
        EXPECT_EQ(flags, kLightGlobal) << name;
    }
    ProcInstance* spot = one("spot");
    const float kept[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    float back[4] = {};
    float dirs[6] = {1, 0, 0, 0, 1, 0};
    static_cast<LightCommon*>(spot->priv)->lightDirs = dirs;
    ASSERT_EQ(spot->slots.saveLightState(spot, nullptr, kept), 0);
    dirs[0] = 9;
    ASSERT_EQ(spot->slots.restoreLightState(spot, nullptr, back), 0);
    EXPECT_FLOAT_EQ(back[3], 0.4f);
    EXPECT_FLOAT_EQ(dirs[0], 1.0f);  // the first direction is put back
    EXPECT_FLOAT_EQ(dirs[4], 1.0f);
    static_cast<LightCommon*>(spot->priv)->lightDirs = nullptr;
}

TEST_F(ProcWorld, ShadowViewProtocolStarts)
{
    ProcInstance* spot = one("spot flags=2 sMapName=spot.map");
    static_cast<LightCommon*>(spot->priv)->viewDone = 1;
    ASSERT_EQ(spot->slots.beginShadowViews(spot), 0);
    EXPECT_EQ(static_cast<LightCommon*>(spot->priv)->viewDone, 0);
    EXPECT_EQ(spot->slots.endShadowViews(spot), 0);
    // A procedure without views answers "no more" from the shared stub.
    ProcInstance* flat = one("flat");
    char name[1025];
    EXPECT_EQ(flat->slots.nextShadowView(flat, name, nullptr, nullptr, nullptr, nullptr), 1);
}

TEST_F(ProcWorld, AmbientLight)
{
    ProcInstance* amb = one("ambient color=0.2,0.2,0.2 intensity=5");
    ASSERT_EQ(amb->slots.prepare(amb, 0), 0);
    float colours[3 * 4];
    ASSERT_EQ(amb->slots.execute(amb, nullptr, colours, 3), 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(colours[4 * i], 0.2f);  // the intensity does not scale the colour
        EXPECT_FLOAT_EQ(colours[4 * i + 3], 1.0f);
    }
    float dir[3];
    EXPECT_EQ(amb->slots.lightDirection(amb, nullptr, dir, 1), kVlNoDirection);
    EXPECT_EQ(amb->slots.transform(amb, nullptr, nullptr), 0);
}

TEST_F(ProcWorld, ErrorShaderAndFlatExecute)
{
    ProcInstance* err = one("errorShader");
    float out[2 * 8];
    ASSERT_EQ(err->slots.execute(err, nullptr, out, 2), 0);
    const float magenta[8] = {1, 0, 1, 1, 1, 0, 1, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(out[i], magenta[i % 8]) << i;

    ProcList* l = list({"flat userDef@1 color=0,0,0,1", "flat color=0,1,0,1"});
    ProcInstance* flat = proc(l, 0);
    ASSERT_EQ(flat->slots.prepare(flat, 0), 0);
    ASSERT_EQ(runProcLinks(flat->params, nullptr, kPkBefore, 2), 0);  // the linked flat writes the colour
    ASSERT_EQ(flat->slots.execute(flat, nullptr, out, 2), 0);
    EXPECT_FLOAT_EQ(out[1], 1.0f);
    EXPECT_FLOAT_EQ(out[8 + 1], 1.0f);
    EXPECT_FLOAT_EQ(floats(flat, "color")[1], 0.0f);  // the parsed colour is back for the next block
}

TEST_F(ProcWorld, FogBetweenItsPercentages)
{
    struct Case {
        const char* fog;
        float z;
        float red;  // of a red sample after fog toward blue
    } cases[] = {
        {"fog nearDist=10 farDist=20 nearPct=0 farPct=1 color=0,0,1", 15, 0.5f},
        {"fog nearDist=10 farDist=20 nearPct=0 farPct=1 color=0,0,1", 5, 1.0f},
        {"fog nearDist=10 farDist=20 nearPct=0 farPct=1 color=0,0,1", 30, 0.0f},
        {"fog nearDist=10 farDist=10.0001 nearPct=0.25 farPct=1 color=0,0,1", 500, 0.75f},
        // Fog that thins with depth.
        {"fog nearDist=0 farDist=10 nearPct=1 farPct=0 color=0,0,1", 2.5f, 0.25f},
        {"fog nearDist=0 farDist=10 nearPct=1 farPct=0 color=0,0,1", 50, 1.0f},
    };
    VlShdrContext* sc = newShdrContext(32);
    ASSERT_EQ(growShdrContext(sc, kMaskPositions | kMaskSampleColors, 3), 0);
    for (const Case& c : cases) {
        ProcInstance* fog = one(c.fog);
        ASSERT_EQ(fog->slots.prepare(fog, 0), 0);
        const float red[8] = {1, 0, 0, 0.5f, 1, 1, 1, 1};
        std::memcpy(sc->colors, red, sizeof red);
        sc->positions[2] = c.z;
        ASSERT_EQ(fog->slots.execute(fog, sc, nullptr, 1), 0);
        EXPECT_NEAR(sc->colors[0], c.red, 1e-5) << c.fog << " at " << c.z;
        EXPECT_NEAR(sc->colors[2], 1.0f - c.red, 1e-5) << c.fog;
        // The fog amount is f = 1 - red: the alpha 0.5 becomes
        // 1 - (1 - 0.5)(1 - f) = 1 - 0.5 red, opaque in full fog, and the
        // filter takes the fog's red (0) once there is any fog at all.
        EXPECT_NEAR(sc->colors[3], 1.0f - 0.5f * c.red, 1e-5) << c.fog << " at " << c.z;
        EXPECT_EQ(sc->colors[4], c.red < 1.0f ? 0.0f : 1.0f) << c.fog << " at " << c.z;
    }
    // A negative alpha marks a colour outside coverage: it becomes the amount.
    ProcInstance* fog = one("fog nearDist=0 farDist=10 nearPct=0 farPct=1");
    fog->slots.prepare(fog, 0);
    const float outside[8] = {1, 1, 1, -1, 1, 1, 1, 1};
    std::memcpy(sc->colors, outside, sizeof outside);
    sc->positions[2] = 4;
    fog->slots.execute(fog, sc, nullptr, 1);
    EXPECT_FLOAT_EQ(sc->colors[3], 0.4f);
    EXPECT_FLOAT_EQ(sc->colors[4], 0.7f);  // the filter times the default fog grey
    freeShdrContext(sc);
}

}  // namespace
