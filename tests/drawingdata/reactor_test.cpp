// Block tracking: what the user does to the module's inserts with the
// host's own commands reaches the light and scene lists; what the module
// does itself is not heard.
#include <regex>

#include "drawingdata/lights.h"
#include "drawingdata/scenes.h"
#include "drawingfixture.h"
#include "platform/entitylists.h"
#include "shell/namelist.h"
#include "tv/tvhost.h"

namespace {

using testlists::List;

class Reactor : public DrawingFixture {
protected:
    void SetUp() override
    {
        DrawingFixture::SetUp();
        ASSERT_EQ(prepare(), TV_NONE) << transcript;
    }

    // What the user does, one input line of it: the reactor hears it.
    template <class F> void asUser(F&& work)
    {
        setReactorFlag(1);
        work();
        tvhost::endLine();
        setReactorFlag(0);
    }

    tvdsName newLight(const char* name)
    {
        const double position[3] = {0, 0, 5}, target[3] = {0, 0, 0};
        LightPlacement& at = drawingData.lightPlacement;
        std::memcpy(at.position, position, sizeof at.position);
        std::memcpy(at.target, target, sizeof at.target);
        LightData light;
        light.name = name;
        tvResbuf* xdata = lightXdataMake(light);
        EXPECT_TRUE(runProtected([&] { lightInsertBlock("DIRECT", xdata); }));
        tvutRelRb(xdata);
        tvhost::endLine();
        tvdsName made{};
        EXPECT_EQ(tvdbEntLast(&made), TV_NORMAL);
        return made;
    }

    static std::vector<std::string> lights()
    {
        std::vector<std::string> pairs;
        for (const tvResbuf* p = drawingData.lightList; p != nullptr; p = nameListNext(p))
            pairs.push_back(std::string(p->value.text) + "=" + nameListValue(p));
        return pairs;
    }

    static std::string handleOf(const tvdsName& entity) { return testlists::handleOf(entity); }
};

TEST_F(Reactor, CopiesErasuresAndUndoOfALightReachTheList)
{
    tvdsName sun = newLight("SUN");
    const std::string original = "SUN=" + handleOf(sun);
    // The module's own insert was not heard: one pair.
    EXPECT_EQ(lights(), (std::vector<std::string>{original}));
    const double from[3] = {0, 0, 0}, to[3] = {5, 0, 0};
    asUser([&] {
        ASSERT_EQ(tvedCommand(TVT_STR, "_.COPY", TVT_ENAME, &sun, TVT_STR, "", TVT_POINT3D, from, TVT_POINT3D, to, 0),
                  TV_NORMAL);
    });
    tvdsName copy{};
    ASSERT_EQ(tvdbEntLast(&copy), TV_NORMAL);
    const std::string copied = "SUN=" + handleOf(copy);
    ASSERT_NE(copied, original);
    std::vector<std::string> both = lights();
    std::sort(both.begin(), both.end());
    std::vector<std::string> want = {original, copied};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(both, want);

    asUser([&] { ASSERT_EQ(tvedCommand(TVT_STR, "_.ERASE", TVT_ENAME, &sun, TVT_STR, "", 0), TV_NORMAL); });
    EXPECT_EQ(lights(), (std::vector<std::string>{copied}));
    asUser([] { ASSERT_EQ(tvedCommand(TVT_STR, "_.U", 0), TV_NORMAL); });
    both = lights();
    std::sort(both.begin(), both.end());
    EXPECT_EQ(both, want);
    // Undoing the copy takes its pair back out.
    asUser([] { ASSERT_EQ(tvedCommand(TVT_STR, "_.U", 0), TV_NORMAL); });
    EXPECT_EQ(lights(), (std::vector<std::string>{original}));
}

// A light without the module's data is named by its "SNAME" attribute, and
// one without either gets a numbered placeholder.
TEST_F(Reactor, LightsWithoutDataAreNamedByTheirAttributeOrNumbered)
{
    const double at[3] = {1, 1, 1};
    ensureBlockDef("DIRECT");
    asUser([&] {
        // A block drawing's insert with its name attribute answered.
        ASSERT_EQ(tvedCommand(TVT_STR,
                              "_.INSERT",
                              TVT_STR,
                              "OVERHEAD",
                              TVT_POINT3D,
                              at,
                              TVT_REAL,
                              1.0,
                              TVT_REAL,
                              1.0,
                              TVT_REAL,
                              0.0,
                              TVT_STR,
                              "BULB",
                              0),
                  TV_NORMAL)
            << transcript;
        // Two inserts of an empty light block, made by the user's script.
        for (int i = 0; i < 2; ++i)
            ASSERT_EQ(testlists::make(tvutBuildList(TVT_DXF0, "INSERT", TVG_NAME, "DIRECT", TVG_POINT, at, 0)),
                      TV_NORMAL);
    });
    std::vector<std::string> pairs = lights();
    ASSERT_EQ(pairs.size(), 3u);
    std::smatch first, second;
    const std::regex placeholder("- Redone light #([0-9]+)=.*");
    ASSERT_TRUE(std::regex_match(pairs[0], first, placeholder)) << pairs[0];
    ASSERT_TRUE(std::regex_match(pairs[1], second, placeholder)) << pairs[1];
    EXPECT_EQ(std::stoi(second[1]), std::stoi(first[1]) + 1);
    EXPECT_EQ(pairs[2].substr(0, 5), "BULB=");
}

TEST_F(Reactor, AnEditedSceneRecordRenamesItsPairAndOthersAreLeft)
{
    SceneValues v;
    v.name = "DUSK";
    tvResbuf* xdata = sceneXdataMake(v);
    ASSERT_TRUE(runProtected([&] { sceneRecordInsert(xdata); }));
    tvutRelRb(xdata);
    const std::string handle = nameListValue(drawingData.currentScene);
    tvdsName record{};
    ASSERT_EQ(tvdbHandEnt(handle.c_str(), &record), TV_NORMAL);
    v.name = "EVENING";
    tvResbuf* edit = tvutBuildList(TVG_ENAME, &record, 0);
    edit->next = sceneXdataMake(v);
    asUser([&] { ASSERT_EQ(tvdbEntMod(edit), TV_NORMAL); });
    tvutRelRb(edit);
    std::vector<std::string> names;
    for (const tvResbuf* p = drawingData.sceneList; p != nullptr; p = nameListNext(p))
        names.push_back(p->value.text);
    EXPECT_EQ(names, (std::vector<std::string>{"", "EVENING"}));
    EXPECT_STREQ(drawingData.currentScene->value.text, "EVENING");
    EXPECT_EQ(nameListValue(drawingData.currentScene), handle);
    // A settings record of another kind is not a scene.
    const tvdsName* pref = settingsEntity(kindPref);
    ASSERT_NE(pref, nullptr);
    tvResbuf* list = settingsRecordRead(pref);
    asUser([&] { ASSERT_EQ(tvdbEntMod(list), TV_NORMAL); });
    tvutRelRb(list);
    EXPECT_FALSE(has("No entry of the list belongs")) << transcript;
}

// While a module function runs the reactor changes nothing; a drawing
// prepared twice holds it once; once detached it hears nothing.
TEST_F(Reactor, ItHearsTheUserOnlyAndOnce)
{
    tvdsName sun = newLight("SUN");
    const double from[3] = {0, 0, 0}, to[3] = {5, 0, 0};
    auto copySun = [&] {
        ASSERT_EQ(tvedCommand(TVT_STR, "_.COPY", TVT_ENAME, &sun, TVT_STR, "", TVT_POINT3D, from, TVT_POINT3D, to, 0),
                  TV_NORMAL);
    };
    copySun();  // the flag is clear, as inside a module function
    EXPECT_EQ(lights().size(), 1u);
    drawingListsReset();
    ASSERT_EQ(prepare(), TV_NONE) << transcript;
    ASSERT_EQ(lights().size(), 2u);
    asUser(copySun);
    EXPECT_EQ(lights().size(), 3u) << "one pair for one copy";
    renderReactorDetach();
    asUser(copySun);
    EXPECT_EQ(lights().size(), 3u);
}

}  // namespace
