// The light table on a drawing whose light inserts and their data the test
// writes: all lights, listed lights (a missing one becomes a dark light),
// no lights (the default light at the eye), a scene that lists lights in a
// drawing without any, and the falloff mode from the flags.
#include <cstring>
#include <string>
#include <utility>

#include "drawingdata/scenes.h"
#include "output/outputfixture.h"
#include "shell/drawingtables.h"
#include "shell/namelist.h"
#include "shell/resbuf.h"
#include "tv/tvdb.h"

namespace {

// Carries one light's values in both directions: makeLight writes them into the drawing as an
// insert with extended data, and the tests compare the same values with the entries that
// buildLightTable makes. The build takes no arguments and reads the shared drawingData, so a test
// first fills the light list with makeLight and the scene's mode and handles with sceneWith. Where
// the scene lists lights, makeLight runs first, as its answer is the handle to list.
struct LightData {
    const char* block;
    const char* name;
    double position[3];
    double target[3];
    double intensity;
    double colour[3];
    int flags;
    int mapSize;
    double halfAngle, delta, softness;
};

class LightTable : public OutputFixture {
protected:
    void TearDown() override
    {
        // Both lists hang on the global drawingData and would outlive the test. The pointer is
        // cleared because makeLight adds to whatever list it finds there.
        sceneDataRelease();
        tvutRelRb(drawingData.lightList);
        drawingData.lightList = nullptr;
        OutputFixture::TearDown();
    }

    // Makes the light insert with its data and lists it; answers its handle.
    std::string makeLight(const LightData& l, bool withData = true, std::initializer_list<std::string> bounds = {})
    {
        // The block and the application name come before the entity, which refers to both.
        ensureBlockDef(l.block);
        tvdbRegApp("LMV_RENDER");
        tvResbuf* list = tvutBuildList(TVT_DXF0, "INSERT", TVG_NAME, l.block, TVG_LAYER, "0", TVG_POINT, l.position, 0);
        if (withData) {
            tvResbuf* tail = list;
            while (tail->next != nullptr)
                tail = tail->next;
            // The build reads its arguments as code and value pairs, so each value's C type has to
            // suit its code. The 0 after the first TVG_XD_INT16 is a value; the last 0 stands
            // where a code would and ends the list. The inner braces hold the flags, map size,
            // half angle, delta and softness, in that order.
            tail->next = tvutBuildList(TVG_XDATA,
                                       TVG_XD_APP,
                                       "LMV_RENDER",
                                       TVG_XD_CONTROL,
                                       "{",
                                       TVG_XD_INT16,
                                       0,
                                       TVG_XD_STRING,
                                       l.name,
                                       TVG_XD_WORLD_POS,
                                       l.target,
                                       TVG_XD_DIST,
                                       l.intensity,
                                       TVG_XD_POINT,
                                       l.colour,
                                       TVG_XD_CONTROL,
                                       "{",
                                       TVG_XD_INT16,
                                       l.flags,
                                       TVG_XD_INT16,
                                       l.mapSize,
                                       TVG_XD_REAL,
                                       l.halfAngle,
                                       TVG_XD_REAL,
                                       l.delta,
                                       TVG_XD_REAL,
                                       l.softness,
                                       TVG_XD_CONTROL,
                                       "}",
                                       TVG_XD_CONTROL,
                                       "}",
                                       0);
        }
        // The end is sought again because the extended data, when written, has moved it. Handles
        // added here follow the last closing brace.
        tvResbuf* tail = list;
        while (tail->next != nullptr)
            tail = tail->next;
        for (const std::string& h : bounds) {
            tail->next = tvutBuildList(TVG_XD_HANDLE, h.c_str(), 0);
            tail = tail->next;
        }
        EXPECT_EQ(tvdbEntMake(list), TV_NORMAL);
        tvutRelRb(list);
        // The database gives the handle, so the new entity is read back for it. The text is copied
        // into a std::string before the list that holds it is released.
        tvdsName made{};
        tvdbEntLast(&made);
        tvResbuf* got = tvdbEntGet(&made);
        std::string handle = rbFindCode(TVG_HANDLE, static_cast<const tvResbuf*>(got))->value.text;
        tvutRelRb(got);
        // nameListAdd takes the address of the list's head and may change it, so the head is
        // stored back afterwards.
        auto* lights = drawingData.lightList;
        nameListAdd(&lights, l.name, handle.c_str());
        drawingData.lightList = lights;
        return handle;
    }

    // The scene's data with its light mode and handles.
    static void sceneWith(int mode, std::initializer_list<std::string> handles)
    {
        // The list stops inside the inner brace, after the mode. The light handles go there,
        // before both closing braces, unlike a light's bounding handles, which follow them.
        tvResbuf* data = tvutBuildList(TVG_XDATA,
                                       TVG_XD_APP,
                                       "LMV_RENDER",
                                       TVG_XD_CONTROL,
                                       "{",
                                       TVG_XD_INT16,
                                       0,
                                       TVG_XD_STRING,
                                       "S",
                                       TVG_XD_STRING,
                                       "",
                                       TVG_XD_CONTROL,
                                       "{",
                                       TVG_XD_INT16,
                                       mode,
                                       0);
        tvResbuf* tail = data;
        while (tail->next != nullptr)
            tail = tail->next;
        for (const std::string& h : handles) {
            tail->next = tvutBuildList(TVG_XD_HANDLE, h.c_str(), 0);
            tail = tail->next;
        }
        tail->next = tvutBuildList(TVG_XD_CONTROL, "}", TVG_XD_CONTROL, "}", 0);
        // The old data goes before the new pointer is stored; the other way round, the release
        // would meet the new list.
        sceneDataRelease();
        drawingData.sceneData = data;
    }

    static void viewAt(const double eye[3], const double target[3])
    {
        // The view is built first, then its eye and target are overwritten in the record. A failed
        // assertion leaves only this function, not the test that called it.
        ASSERT_EQ(renderViewBuild("", 0), TV_NORMAL);
        std::memcpy(renderViewRecord()->eye, eye, 3 * sizeof(double));
        std::memcpy(renderViewRecord()->target, target, 3 * sizeof(double));
    }
};

// Bits 7 and 8 of the flags hold the falloff mode: 32 | 1 is 33 and gives 0 here, 2 << 7 gives the
// lamp 2, and 3 << 7 gives the spot 3.
const LightData sun = {"DIRECT", "SUN", {10, 0, 5}, {0, 0, 0}, 0.8, {1, 0.9, 0.7}, 32 | 1, 256, 22.5, 0.5, 3.0};
const LightData lamp = {"OVERHEAD", "LAMP", {1, 2, 3}, {1, 2, 0}, 2.0, {1, 1, 1}, 32 | 2 << 7, 128, 22.5, 0.5, 3.0};
const LightData spot = {"SH_SPOT", "SPOT1", {0, 5, 5}, {0, 0, 0}, 1.5, {0, 1, 0}, 32 | 3 << 7, 512, 30.0, 4.0, 2.0};

// Compares three doubles, so it serves colours as well as points.
void expectPoint(const double* got, const double* want)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_DOUBLE_EQ(got[i], want[i]);
}

TEST_F(LightTable, AllLightsInNameOrder)
{
    // Made as SUN, LAMP, SPOT1, so the order checked below can't be the order of making.
    makeLight(sun);
    makeLight(lamp);
    makeLight(spot);
    sceneWith(lightsAll, {});
    ASSERT_TRUE(runProtected([] { ASSERT_EQ(buildLightTable(), TV_NORMAL); }));
    ASSERT_EQ(lightTableCount(), 3);
    ASSERT_TRUE(sceneLightRecordExists());
    // LAMP, SPOT1, SUN.
    const LightTableEntry* l = lightTableEntry(0);
    EXPECT_STREQ(l->name, "LAMP");
    EXPECT_STREQ(l->type, "");
    expectPoint(l->position, lamp.position);
    expectPoint(l->target, lamp.target);
    EXPECT_DOUBLE_EQ(l->intensity, 2.0);
    EXPECT_EQ(l->falloffMode, 2);
    EXPECT_DOUBLE_EQ(l->shadowMapSize, 128);
    const LightTableEntry* s = lightTableEntry(1);
    EXPECT_STREQ(s->type, "SPOT");
    EXPECT_DOUBLE_EQ(s->falloffHalfAngle, 30.0);
    EXPECT_DOUBLE_EQ(s->coneDifference, 4.0);
    EXPECT_DOUBLE_EQ(s->shadowSoftness, 2.0);
    // Bits 7 and 8 both set: falloff mode 3.
    EXPECT_EQ(s->falloffMode, 3);
    const LightTableEntry* d = lightTableEntry(2);
    EXPECT_STREQ(d->type, "DIRECTED");
    expectPoint(d->colour, sun.colour);
    EXPECT_EQ(d->flags, 33);
    // The sun was made without bounding handles, so its set has no name.
    EXPECT_EQ(d->boundingObjects.w[0], 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(sceneLightIndex(i), i);
}

// The handles after the light's last brace become its shadow's bounding
// objects; a handle whose entity is gone is passed over.
TEST_F(LightTable, ShadowBoundingObjects)
{
    // Answers the entity name as well as the handle: the name serves to delete the line and to
    // compare it with the set's member, the handle goes into the light's data.
    auto lineHandle = [](double x) {
        const double a[3] = {x, 0, 0}, b[3] = {x, 1, 0};
        tvResbuf* list = tvutBuildList(TVT_DXF0, "LINE", TVG_LAYER, "0", TVG_POINT, a, TVG_POINT2, b, 0);
        EXPECT_EQ(tvdbEntMake(list), TV_NORMAL);
        tvutRelRb(list);
        tvdsName made{};
        tvdbEntLast(&made);
        tvResbuf* got = tvdbEntGet(&made);
        std::string handle = rbFindCode(TVG_HANDLE, static_cast<const tvResbuf*>(got))->value.text;
        tvutRelRb(got);
        return std::make_pair(made, handle);
    };
    auto kept = lineHandle(0);
    auto gone = lineHandle(1);
    makeLight(sun, true, {kept.second, gone.second});
    // Deleted only after the light is made, so the light's data still holds the handle of a line
    // that is gone.
    ASSERT_EQ(tvdbEntDel(&gone.first), TV_NORMAL);
    sceneWith(lightsAll, {});
    ASSERT_TRUE(runProtected([] { ASSERT_EQ(buildLightTable(), TV_NORMAL); }));
    const tvdsName& set = lightTableEntry(0)->boundingObjects;
    int32_t length = 0;
    ASSERT_EQ(tvedSSLength(&set, &length), TV_NORMAL);
    EXPECT_EQ(length, 1);
    tvdsName first{};
    ASSERT_EQ(tvedSSName(&set, 0, &first), TV_NORMAL);
    EXPECT_EQ(first.w[0], kept.first.w[0]);
}

TEST_F(LightTable, ListedLightsInTheScenesOrderAndAMissingOneDark)
{
    std::string sunHandle = makeLight(sun);
    makeLight(lamp);
    // LAMP is in the drawing but not listed, so it gets no entry. FFFF matches no light made here,
    // yet it keeps its place as the second entry, with intensity 0 and a message.
    sceneWith(lightsListed, {sunHandle, "FFFF"});
    ASSERT_TRUE(runProtected([] { ASSERT_EQ(buildLightTable(), TV_NORMAL); }));
    ASSERT_EQ(lightTableCount(), 2);
    EXPECT_STREQ(lightTableEntry(0)->name, "SUN");
    EXPECT_DOUBLE_EQ(lightTableEntry(1)->intensity, 0.0);
    EXPECT_TRUE(has(msgFormat(85, 6, "FFFF"))) << transcript;
}

TEST_F(LightTable, NoLightsGivesTheDefaultLightAtTheEye)
{
    const double eye[3] = {3, -4, 5}, target[3] = {1, 1, 0};
    // lightsAll in a drawing without lights has to end in the same default light as lightsNone.
    for (int mode : {lightsNone, lightsAll}) {
        SCOPED_TRACE(mode);
        // Drops the table of the previous mode, so each pass checks one it built itself.
        lightTableFree();
        // The view has to stand before the build, since the default light takes its position and
        // target from it.
        ASSERT_TRUE(runProtected([&] { viewAt(eye, target); }));
        sceneWith(mode, {});
        ASSERT_TRUE(runProtected([] { ASSERT_EQ(buildLightTable(), TV_NORMAL); }));
        ASSERT_EQ(lightTableCount(), 1);
        const LightTableEntry* l = lightTableEntry(0);
        EXPECT_STREQ(l->type, "DIRECTED");
        expectPoint(l->position, eye);
        expectPoint(l->target, target);
        EXPECT_DOUBLE_EQ(l->intensity, 1.0);
        // 672 is 512 + 128 + 32, so bits 7 and 8 hold 1 here and bit 0, which the sun sets, is
        // clear.
        EXPECT_EQ(l->flags, 672);
        EXPECT_EQ(sceneLightIndex(0), 0);
    }
}

TEST_F(LightTable, AListedLightInADrawingWithoutLightsFails)
{
    // The fixture's light list is still empty here, so the handle has nothing to match. Unlike the
    // missing light in a drawing that has others, this ends the build with an error and no scene
    // light record.
    sceneWith(lightsListed, {"2A"});
    int status = 0;
    ASSERT_TRUE(runProtected([&] { status = buildLightTable(); }));
    EXPECT_EQ(status, TV_ERROR);
    EXPECT_TRUE(has(msgGet(85, 5))) << transcript;
    EXPECT_FALSE(sceneLightRecordExists());
}

TEST_F(LightTable, ALightOfAnUnknownBlockOrWithoutDataIsReported)
{
    LightData odd = sun;
    odd.block = "XLIGHT";
    odd.name = "ODD";
    makeLight(odd);
    sceneWith(lightsAll, {});
    int status = 0;
    ASSERT_TRUE(runProtected([&] { status = buildLightTable(); }));
    EXPECT_EQ(status, TV_ERROR);
    EXPECT_TRUE(has(msgFormat(85, 7, "XLIGHT"))) << transcript;
    EXPECT_TRUE(has("put_light_in_lightab() failed")) << transcript;

    // Table and light list start afresh while the scene data stays, so the second build again asks
    // for all lights. The ODD insert is still in the drawing but no longer listed, hence the count
    // of 1 below.
    lightTableFree();
    tvutRelRb(drawingData.lightList);
    drawingData.lightList = nullptr;
    LightData bare = lamp;
    bare.name = "BARE";
    makeLight(bare, false);
    ASSERT_TRUE(runProtected([&] { status = buildLightTable(); }));
    EXPECT_EQ(status, TV_NORMAL);
    ASSERT_EQ(lightTableCount(), 1);
    EXPECT_DOUBLE_EQ(lightTableEntry(0)->intensity, 0.0);
    // The position comes from the insert itself, so it survives without the extended data; the
    // intensity of 2.0 was never written and reads as 0.
    expectPoint(lightTableEntry(0)->position, bare.position);
    EXPECT_TRUE(has(msgFormat(85, 8, "", 1.0, 2.0, 3.0))) << transcript;
}

}  // namespace
