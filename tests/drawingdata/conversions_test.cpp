// The older product's lights, shots and cameras converted when a drawing is
// prepared: light blocks read from their attributes, module lights of
// older format levels, SHOT inserts made into scenes, a refused shot
// that loses nothing, and a camera whose view is refused that stays.
#include <cmath>

#include "drawingdata/blocks.h"
#include "drawingdata/lights.h"
#include "drawingdata/scenes.h"
#include "drawingfixture.h"
#include "pipeline/prefaccess.h"
#include "platform/entitylists.h"
#include "shell/msgcatalog.h"
#include "shell/namelist.h"

namespace {

using testlists::group;
using testlists::List;

class Conversions : public DrawingFixture {
protected:
    // Defines an older block with n attributes A1 .. An.
    void defineBlock(const char* name, int n)
    {
        std::vector<std::string> tags;
        for (int i = 1; i <= n; ++i)
            tags.push_back("A" + std::to_string(i));
        std::vector<AttributeText> pairs;
        for (const std::string& t : tags)
            pairs.push_back({t.c_str(), "?"});
        pairs.push_back({nullptr, nullptr});
        ASSERT_TRUE(runProtected([&] { blockDefineWithAttributes(name, pairs.data()); }));
    }

    // An insert of the block at the point with the attribute values.
    tvdsName insertOlder(const char* block, const double at[3], const std::vector<std::string>& values,
                         double scale = 1.0)
    {
        std::vector<std::string> tags;
        for (std::size_t i = 1; i <= values.size(); ++i)
            tags.push_back("A" + std::to_string(i));
        std::vector<AttributeText> pairs;
        for (std::size_t i = 0; i < values.size(); ++i)
            pairs.push_back({tags[i].c_str(), values[i].c_str()});
        pairs.push_back({nullptr, nullptr});
        EXPECT_TRUE(runProtected([&] { insertWithAttributes(block, at, scale, scale, 0.0, pairs.data()); }));
        tvdsName made{};
        EXPECT_EQ(tvdbEntLast(&made), TV_NORMAL);
        return made;
    }

    // A light insert that carries the module's data with the flags.
    tvdsName moduleLight(const char* name, int flags)
    {
        ensureBlockDef("DIRECT");
        LightData light;
        light.name = name;
        light.flags = flags;
        const double at[3] = {0, 0, 5};
        tvdbRegApp("LMV_RENDER");
        tvResbuf* list = tvutBuildList(TVT_DXF0, "INSERT", TVG_NAME, "DIRECT", TVG_POINT, at, 0);
        tvResbuf* tail = list;
        while (tail->next != nullptr)
            tail = tail->next;
        tail->next = lightXdataMake(light);
        EXPECT_EQ(testlists::make(list), TV_NORMAL);
        tvdsName made{};
        EXPECT_EQ(tvdbEntLast(&made), TV_NORMAL);
        return made;
    }

    static LightData dataOf(const tvdsName& insert)
    {
        LightData d;
        tvResbuf* apps = tvutBuildList(TVT_STR, "LMV_RENDER", 0);
        tvResbuf* list = tvdbEntGetX(&insert, apps);
        tvutRelRb(apps);
        EXPECT_TRUE(lightDataRead(list, &d));
        tvutRelRb(list);
        return d;
    }

    static std::string firstAttribute(const tvdsName& insert)
    {
        tvdsName next{};
        if (tvdbEntNext(&insert, &next) != TV_NORMAL)
            return "<none>";
        List list(tvdbEntGet(&next));
        return testlists::text(list.rb, TVG_TEXT);
    }

    static bool exists(const tvdsName& entity)
    {
        List list(tvdbEntGet(&entity));
        return list.rb != nullptr;
    }

    static SceneValues sceneNamed(const char* name)
    {
        SceneValues v;
        tvResbuf* pair = sceneFind(name);
        EXPECT_NE(pair, nullptr) << name;
        if (pair == nullptr)
            return v;
        tvdsName entity{};
        EXPECT_EQ(tvdbHandEnt(nameListValue(pair), &entity), TV_NORMAL);
        tvResbuf* apps = tvutBuildList(TVT_STR, "LMV_RENDER", 0);
        tvResbuf* list = tvdbEntGetX(&entity, apps);
        tvutRelRb(apps);
        sceneValuesRead(list, &v);
        tvutRelRb(list);
        return v;
    }
};

// DIRECT with 5 attributes (its target on its position), OVERHEAD with 10,
// SH_SPOT with 14; values that are no finite number, and a map size
// outside 16 bits, keep the defaults.
TEST_F(Conversions, OlderLightBlocksAreReadFromTheirAttributes)
{
    defineBlock("DIRECT", 5);
    defineBlock("OVERHEAD", 10);
    defineBlock("SH_SPOT", 14);
    const double p1[3] = {1, 2, 3}, p2[3] = {0, 0, 10}, p3[3] = {9, 9, 9};
    tvdsName direct = insertOlder("DIRECT", p1, {"sunlight12", "x", "1", "2", "3"}, 12.0);
    tvdsName overhead = insertOlder("OVERHEAD", p2, {"bulb", "", "0", "0", "0", "0.75", "0.5,0.25,1", "70000", "", ""});
    tvdsName spot =
        insertOlder("SH_SPOT",
                    p3,
                    {"spot", "", "5", "0", "0", "nan", "1e999,0.5,0.5", "255.6", "", "", "30", "4", "inf", "5,0,10"});
    ASSERT_EQ(prepare(), TV_NONE) << transcript;
    EXPECT_TRUE(inOrder({"Converting the drawing's lights.", "SUNLIGH", "points at itself", "Done."})) << transcript;

    LightData d = dataOf(direct);
    EXPECT_EQ(d.name, "SUNLIGHT");
    EXPECT_EQ(firstAttribute(direct), "SUNLIGHT");
    const double below[3] = {1, 2, 2};
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(d.target[i], below[i], 1e-12);
    EXPECT_EQ(d.intensity, 1.0);
    EXPECT_EQ(d.flags, 672);
    EXPECT_EQ(d.shadowMapSize, 0);
    EXPECT_EQ(d.coneHalfAngle, 10.0);
    EXPECT_FALSE(d.hasSun);

    LightData o = dataOf(overhead);
    EXPECT_EQ(o.name, "BULB");
    EXPECT_EQ(o.intensity, 0.75);
    EXPECT_EQ(o.colour[0], 0.5);
    EXPECT_EQ(o.colour[1], 0.25);
    EXPECT_EQ(o.colour[2], 1.0);
    EXPECT_EQ(o.shadowMapSize, 0) << "a size outside 16 bits keeps the default";

    LightData s = dataOf(spot);
    EXPECT_EQ(s.intensity, 1.0) << "nan keeps the default";
    EXPECT_EQ(s.colour[0], 1.0) << "an infinite component keeps the default";
    EXPECT_EQ(s.colour[1], 0.5);
    EXPECT_EQ(s.shadowMapSize, 256);
    EXPECT_EQ(s.coneHalfAngle, 30.0);
    EXPECT_EQ(s.coneDelta, 4.0);
    EXPECT_EQ(s.shadowSoftness, 0.0);
    // Attribute 14 is the spot's position; it now points at (5, 0, 0).
    List list(tvdbEntGet(&spot));
    tvResbuf from{}, world{};
    from.code = TVT_ENAME;
    from.value.name = spot;
    world.code = TVT_SHORT;
    double at[3];
    ASSERT_EQ(tvedTrans(group(list.rb, TVG_POINT)->value.point, &from, &world, 0, at), TV_NORMAL);
    EXPECT_NEAR(at[0], 5, 1e-12);
    EXPECT_NEAR(at[1], 0, 1e-12);
    EXPECT_NEAR(at[2], 10, 1e-12);

    std::vector<std::string> names;
    for (const tvResbuf* p = drawingData.lightList; p != nullptr; p = nameListNext(p))
        names.push_back(p->value.text);
    EXPECT_EQ(names, (std::vector<std::string>{"BULB", "SPOT", "SUNLIGHT"}));
    // The first light of the list (BULB, scale 1) gives the icon scale.
    double scale = 0;
    ASSERT_EQ(prefReadField(13, &scale), TV_NORMAL);
    EXPECT_EQ(scale, 1.0);
}

TEST_F(Conversions, ANewDrawingTakesTheIconScaleOfItsFirstLight)
{
    defineBlock("DIRECT", 5);
    const double p[3] = {0, 0, 0};
    insertOlder("DIRECT", p, {"A", "", "0", "0", "-1"}, 12.0);
    ASSERT_EQ(prepare(), TV_NONE) << transcript;
    double scale = 0;
    ASSERT_EQ(prefReadField(13, &scale), TV_NORMAL);
    EXPECT_EQ(scale, 12.0);
    EXPECT_EQ(drawingData.prefs.iconScale, 12.0);
}

// Module lights: level 0 is brought up (bits 5 and 9, the preferences'
// falloff in bits 7 and 8, retired bits cleared), level 1 is left, another
// level is told and left.
TEST_F(Conversions, ModuleLightsOfOlderFormatLevels)
{
    ASSERT_EQ(prepare(), TV_NONE);
    ASSERT_EQ(prefLightIconMode('2', 1), '2');
    const int levelZero = 0x1 | 0x1C | 0x40 | 0x80;
    const int levelOne = 0x1 | 1 << 9 | 0x100;
    const int levelTwo = 2 << 9 | 0x4;
    tvdsName zero = moduleLight("ZERO", levelZero);
    tvdsName one = moduleLight("ONE", levelOne);
    tvdsName two = moduleLight("TWO", levelTwo);
    drawingListsReset();
    transcript.clear();
    ASSERT_EQ(prepare(), TV_NONE) << transcript;
    EXPECT_EQ(dataOf(zero).flags, 0x1 | 1 << 5 | 2 << 7 | 1 << 9);
    EXPECT_EQ(dataOf(one).flags, levelOne);
    EXPECT_EQ(dataOf(two).flags, levelTwo);
    EXPECT_TRUE(has("unknown format level 2")) << transcript;
    // A drawing that was prepared before is not told of the conversion.
    EXPECT_FALSE(has("Converting the drawing's lights.")) << transcript;
}

TEST_F(Conversions, ShotsBecomeScenes)
{
    moduleLight("SUN", lightFlagsNew);
    moduleLight("LAMP", lightFlagsNew);
    defineBlock("SHOT", 3);
    const double p[3] = {0, 0, 0};
    tvdsName shots[] = {
        insertOlder("SHOT", p, {"CAMERA", "front", "dusk"}),
        insertOlder("SHOT", p, {"LIGHT", "sun", "dusk"}),
        insertOlder("SHOT", p, {"L", "lamp", "noon"}),
        insertOlder("SHOT", p, {"L", "sun", "noon"}),
    };
    ASSERT_EQ(prepare(), TV_NONE) << transcript;
    EXPECT_TRUE(inOrder({"Converting the drawing's shots into scenes.", "Done."})) << transcript;
    for (const tvdsName& s : shots)
        EXPECT_FALSE(exists(s));
    const char* sun = nameListValue(nameListFind(drawingData.lightList, "SUN"));
    const char* lamp = nameListValue(nameListFind(drawingData.lightList, "LAMP"));
    SceneValues dusk = sceneNamed("DUSK");
    EXPECT_EQ(dusk.view, "FRONT");
    EXPECT_EQ(dusk.lightMode, lightsListed);
    EXPECT_EQ(dusk.handles, (std::vector<std::string>{sun}));
    SceneValues noon = sceneNamed("NOON");
    EXPECT_EQ(noon.view, "");
    // From the last insert to the first.
    EXPECT_EQ(noon.handles, (std::vector<std::string>{sun, lamp}));
}

TEST_F(Conversions, ALightShotWithoutLightsIsKept)
{
    defineBlock("SHOT", 3);
    const double p[3] = {0, 0, 0};
    tvdsName camera = insertOlder("SHOT", p, {"C", "top", "s1"});
    tvdsName light = insertOlder("SHOT", p, {"L", "sun", "s1"});
    ASSERT_EQ(prepare(), TV_NONE) << transcript;
    EXPECT_TRUE(has("A shot names a light that is not among the drawing's lights.")) << transcript;
    EXPECT_FALSE(exists(camera));
    EXPECT_TRUE(exists(light));
    SceneValues s1 = sceneNamed("S1");
    EXPECT_EQ(s1.view, "TOP");
    EXPECT_TRUE(s1.handles.empty());
}

// A shot of an unknown light or kind ends the preparation before anything
// is made or erased.
TEST_F(Conversions, ARefusedShotLosesNothing)
{
    struct Case {
        const char* kind;
        const char* name;
        const char* code;
    } cases[] = {{"L", "nosuch", "A shot names a light"}, {"X", "sun", "internal error: 1018"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        drawingListsReset();
        int document = tvhost::newDocument("", nullptr);
        ASSERT_NE(document, 0);
        internalErrorReset();
        transcript.clear();
        moduleLight("SUN", lightFlagsNew);
        defineBlock("SHOT", 3);
        const double p[3] = {0, 0, 0};
        // The refused shot is read last (the inserts are read newest first).
        tvdsName refused = insertOlder("SHOT", p, {c.kind, c.name, "s1"});
        tvdsName good = insertOlder("SHOT", p, {"L", "sun", "s2"});
        EXPECT_EQ(prepare(), -1);
        EXPECT_TRUE(has(c.code)) << transcript;
        EXPECT_TRUE(exists(refused));
        EXPECT_TRUE(exists(good));
        EXPECT_EQ(countInserts(kindScene), 0);
        tvhost::closeDocument(document);
    }
}

// Each camera's view is made before its insert goes: a view the host
// refuses (a name it does not take) ends the call with the camera kept,
// while the camera converted before it is a view and gone.
TEST_F(Conversions, ACameraWhoseViewIsRefusedIsKept)
{
    defineBlock("CAMERA", 6);
    const double p[3] = {1, 2, 3};
    // Read newest first: the good camera is converted before the refused one.
    tvdsName refused = insertOlder("CAMERA", p, {"bad*name", "x", "0", "0", "0", "35"});
    tvdsName good = insertOlder("CAMERA", p, {"front", "x", "0", "0", "0", "35"});
    EXPECT_EQ(prepare(), -1);
    EXPECT_TRUE(has(msgGet(89, 17))) << transcript;
    EXPECT_TRUE(exists(refused));
    EXPECT_FALSE(exists(good));
    EXPECT_TRUE(tableHasEntry("VIEW", "FRONT"));
}

}  // namespace
