// Scenes: a record's items, the scene list built at preparation, the
// current scene chosen by the preferences, scenes whose records vanished,
// and scene data read as far as they go when damaged.
#include "drawingdata/scenes.h"
#include "drawingfixture.h"
#include "pipeline/prefaccess.h"
#include "platform/entitylists.h"
#include "shell/memory.h"
#include "shell/namelist.h"
#include "tv/tvhost.h"

namespace {

using testlists::group;
using testlists::List;

// Each test starts from a prepared drawing whose scene list holds just its head: the pair with the
// empty name, which stands for the default scene. The helpers go through the module's own calls,
// so they also depend on the list and the current scene being kept in step with the records.
class Scenes : public DrawingFixture {
protected:
    void SetUp() override
    {
        DrawingFixture::SetUp();
        ASSERT_EQ(prepare(), TV_NONE) << transcript;
        // Messages of the preparation go, so that a later search of the transcript can match only
        // what the test itself caused.
        transcript.clear();
    }

    // A scene record made as SCENE makes it; its handle.
    std::string makeScene(const SceneValues& v)
    {
        tvResbuf* xdata = sceneXdataMake(v);
        // The insert does not take over the list, which is released here. The handle is then read
        // from the current scene, because adding a scene makes its pair current; after a failed
        // insert it would be some other scene's handle.
        EXPECT_TRUE(runProtected([&] { sceneRecordInsert(xdata); }));
        tvutRelRb(xdata);
        return nameListValue(drawingData.currentScene);
    }

    // Names come in list order with the head included, so every expected vector starts with an
    // empty string.
    static std::vector<std::string> listNames()
    {
        std::vector<std::string> names;
        for (const tvResbuf* p = drawingData.sceneList; p != nullptr; p = nameListNext(p))
            names.push_back(p->value.text);
        return names;
    }

    static std::string prefScene()
    {
        char* name = nullptr;
        EXPECT_EQ(prefReadField(9, &name), TV_NORMAL);
        std::string s = name != nullptr ? name : "<none>";
        rendFree(name);
        return s;
    }
};

TEST_F(Scenes, ARecordHoldsItsViewLightModeAndHandlesInOrder)
{
    SceneValues v;
    v.name = "DUSK";
    v.view = "FRONT";
    v.lightMode = lightsListed;
    v.handles = {"2A", "2B"};
    std::string handle = makeScene(v);
    tvdsName entity{};
    ASSERT_EQ(tvdbHandEnt(handle.c_str(), &entity), TV_NORMAL);
    std::vector<tvResbuf> items = recordItems(&entity);
    const std::vector<Item> want = {text("LMV_RENDER"),
                                    text("{"),
                                    i16(0),
                                    text("DUSK"),
                                    text("FRONT"),
                                    text("{"),
                                    i16(0),
                                    text("2A"),
                                    text("2B"),
                                    text("}"),
                                    text("}")};
    // The expected items tell only integers from texts, so the group codes are checked on their
    // own. They separate a plain string (1000) from a brace (1002) and a handle (1005): "2A"
    // stored as 1000 would still match as text.
    const short codes[] = {1001, 1002, 1070, 1000, 1000, 1002, 1070, 1005, 1005, 1002, 1002};
    ASSERT_EQ(items.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(items[i].code, codes[i]);
        // The expected item's kind decides which member of the value union is read; an integer
        // item has no text to compare.
        if (want[i].code == TVG_XD_INT16)
            EXPECT_EQ(items[i].value.i16, want[i].v[0]);
        else
            EXPECT_STREQ(items[i].value.text, want[i].text);
    }
    freeItems(items);
    List list(tvdbEntGet(&entity));
    EXPECT_EQ(testlists::text(list.rb, TVG_NAME), "LMV_RENDER");
    EXPECT_EQ(testlists::text(list.rb, TVG_LAYER), "UMBRIX");
    EXPECT_EQ(group(list.rb, TVG_COLOR)->value.i16, 2);
    EXPECT_EQ(listNames(), (std::vector<std::string>{"", "DUSK"}));
    EXPECT_STREQ(drawingData.currentScene->value.text, "DUSK");
}

TEST_F(Scenes, PreparationListsTheRecordsAfterTheHeadAndDropsMisplacedOnes)
{
    // The names are given out of order, and three of the five do not belong among scenes. ZEBRA is
    // made first yet must come after ALPHA, and the three must leave the drawing as well as the
    // list, hence two inserts at the end.
    for (const char* name : {"ZEBRA", "Pref", "Full Opt 2", "ALPHA", "Quick Opt"})
        makeStoredRecord(kindScene, 0, name, {text(""), text("{"), i16(1), text("}")});
    // A drawing that counts as prepared refuses a second preparation, so the lists are reset
    // first; the records made above reach the list only through the new pass.
    drawingListsReset();
    ASSERT_EQ(prepare(), TV_NONE) << transcript;
    EXPECT_EQ(listNames(), (std::vector<std::string>{"", "ALPHA", "ZEBRA"}));
    EXPECT_EQ(countInserts(kindScene), 2);
    // Pref field 9 is empty: the default scene is current.
    EXPECT_EQ(drawingData.currentScene, drawingData.sceneList);
}

TEST_F(Scenes, APreferredSceneThatIsGoneFallsBackToTheDefault)
{
    const char* gone = "GONE";
    ASSERT_EQ(prefSetValue(9, &gone), TV_NORMAL);
    // With 0 the choice goes from the preferences to the current scene. A name that cannot be
    // found is also cleared from field 9, so the same alert is not raised again by the next call.
    EXPECT_EQ(sceneSelectCurrent(0), TV_ERROR);
    EXPECT_EQ(drawingData.currentScene, drawingData.sceneList);
    EXPECT_EQ(prefScene(), "");
    ASSERT_FALSE(tvhost::alerts().empty());
    EXPECT_NE(tvhost::alerts().back().find("GONE that the render preferences name"), std::string::npos);

    SceneValues v;
    v.name = "NOON";
    makeScene(v);
    // With 1 the choice goes the other way, and the current scene's name is stored in the
    // preferences. The head is then made current by hand, so the last call can reach NOON only
    // through field 9.
    EXPECT_EQ(sceneSelectCurrent(1), TV_NORMAL);
    EXPECT_EQ(prefScene(), "NOON");
    drawingData.currentScene = drawingData.sceneList;
    EXPECT_EQ(sceneSelectCurrent(0), TV_NORMAL);
    EXPECT_STREQ(drawingData.currentScene->value.text, "NOON");
}

// A name not in the list, a record erased behind the module's back and a
// pair whose handle names nothing: an alert each, and the last two leave
// the list.
TEST_F(Scenes, MakingCurrentAVanishedSceneDropsIt)
{
    SceneValues v;
    v.name = "ERASED";
    std::string erased = makeScene(v);
    v.name = "NOWHERE";
    makeScene(v);
    tvdsName entity{};
    ASSERT_EQ(tvdbHandEnt(erased.c_str(), &entity), TV_NORMAL);
    // The erasure bypasses the scene functions, so the pair stays in the list. That is why the
    // alert expected below says the scene is no longer in the drawing, not that there is no such
    // scene.
    ASSERT_EQ(tvdbEntDel(&entity), TV_NORMAL);
    // A handle that names nothing.
    nameListRemove(&drawingData.sceneList, "NOWHERE");
    nameListAdd(&drawingData.sceneList, "NOWHERE", "FFFF0");

    struct Case {
        const char* name;
        const char* alert;
    } cases[] = {
        {"MISSING", "There is no scene named MISSING."},
        {"ERASED", "The scene ERASED is no longer in the drawing."},
        {"NOWHERE", "The scene NOWHERE is no longer in the drawing."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts at 1 so that the 0 expected afterwards must come from the call.
        int made = 1;
        ASSERT_TRUE(runProtected([&] { made = sceneMakeCurrent(c.name); }));
        EXPECT_EQ(made, 0);
        EXPECT_EQ(tvhost::alerts().back(), c.alert);
        // After a failure there is no current scene data, even though the current pair ends up at
        // the head. Making the empty name current brings data back, which the checks after the
        // loop read.
        EXPECT_EQ(currentSceneData(), nullptr);
    }
    EXPECT_EQ(listNames(), (std::vector<std::string>{""}));
    EXPECT_EQ(drawingData.currentScene, drawingData.sceneList);
    EXPECT_EQ(sceneMakeCurrent(""), 1);
    SceneValues def;
    ASSERT_TRUE(sceneValuesRead(currentSceneData(), &def));
    EXPECT_EQ(def.lightMode, lightsAll);
    EXPECT_EQ(sceneDataViewName(currentSceneData()), "");
}

TEST_F(Scenes, DeletingErasesTheRecordAndRenamingFollowsTheHandle)
{
    SceneValues v;
    v.name = "B";
    std::string b = makeScene(v);
    v.name = "C";
    makeScene(v);
    // The pair is found by its handle, not its name. B becomes D and moves behind C, and it also
    // becomes current, although C was made last and was current until then.
    EXPECT_EQ(sceneListRename(b.c_str(), "D"), 1);
    EXPECT_STREQ(drawingData.currentScene->value.text, "D");
    EXPECT_EQ(listNames(), (std::vector<std::string>{"", "C", "D"}));
    // An unknown handle still answers 1, but leaves no current scene at all; callers cannot tell
    // this case from the result.
    EXPECT_EQ(sceneListRename("FFFF", "E"), 1);
    EXPECT_EQ(drawingData.currentScene, nullptr);
    EXPECT_TRUE(has("No entry of the list belongs to the record FFFF.")) << transcript;

    int status = 0;
    ASSERT_TRUE(runProtected([&] { status = sceneDelete("D"); }));
    EXPECT_EQ(status, TV_NORMAL);
    EXPECT_EQ(listNames(), (std::vector<std::string>{"", "C"}));
    EXPECT_EQ(countInserts(kindScene), 1);
    ASSERT_TRUE(runProtected([&] { status = sceneDelete("D"); }));
    EXPECT_EQ(status, TV_ERROR);
    EXPECT_TRUE(has("There is no scene named D.")) << transcript;
    // The head is no scene of its own.
    ASSERT_TRUE(runProtected([&] { status = sceneDelete(""); }));
    EXPECT_EQ(status, TV_ERROR);
    EXPECT_EQ(sceneNameUnique("C", nullptr), 0);
    // The second argument is a pair to leave out of the comparison, so a scene being edited may
    // keep its own name, while a new scene may not take it.
    EXPECT_EQ(sceneNameUnique("C", nameListFind(drawingData.sceneList, "C")), 1);
}

// Deleting the scene the preferences name leaves them naming none, so the
// next render takes the current view; deleting another keeps the choice.
TEST_F(Scenes, DeletingThePreferredSceneLeavesThePreferencesNamingNone)
{
    SceneValues v;
    v.name = "DUSK";
    makeScene(v);
    v.name = "NOON";
    // NOON, made last, is current while the preferences name DUSK. Deleting NOON therefore shows
    // that the preferences follow the deleted name, not the current scene.
    makeScene(v);
    const char* dusk = "DUSK";
    ASSERT_EQ(prefSetValue(9, &dusk), TV_NORMAL);
    int status = 0;
    ASSERT_TRUE(runProtected([&] { status = sceneDelete("NOON"); }));
    EXPECT_EQ(status, TV_NORMAL);
    EXPECT_EQ(prefScene(), "DUSK");
    ASSERT_TRUE(runProtected([&] { status = sceneDelete("DUSK"); }));
    EXPECT_EQ(status, TV_NORMAL);
    EXPECT_EQ(prefScene(), "");
    // An empty preferred name is an ordinary choice of the default scene. The count must not grow,
    // unlike the case of a name that is set but missing, which raises an alert.
    std::size_t alerts = tvhost::alerts().size();
    EXPECT_EQ(sceneSelectCurrent(0), TV_NORMAL);
    EXPECT_EQ(tvhost::alerts().size(), alerts);
    EXPECT_EQ(drawingData.currentScene, drawingData.sceneList);
}

// Scene data read item by item: each cut gives the values read so far and
// defaults for the rest.
TEST_F(Scenes, DamagedDataReadAsFarAsTheyGo)
{
    // One stored item: its group code and its text or integer.
    struct Raw {
        short code;
        const char* text;
        int value;
    };
    const Raw open{1002, "{", 0}, close{1002, "}", 0}, zero{1070, nullptr, 0};
    auto s = [](const char* t) { return Raw{1000, t, 0}; };
    auto mode = [](int m) { return Raw{1070, nullptr, m}; };
    // Reading stops at the first item that does not fit, and the light mode is 1 until one is
    // read. The third case ends after the inner brace: N and V are kept and the mode stays 1. The
    // fourth has an integer where the name belongs, so nothing is taken. In the sixth a string
    // stands between two handles: "1" is kept and "2" is never reached.
    struct Case {
        std::vector<Raw> items;  // after the application's name
        SceneValues want;
    } cases[] = {
        {{open, zero, s("N"), s("V"), open, mode(0), {1005, "1", 0}, {1005, "2", 0}, close, close},
         {"N", "V", 0, {"1", "2"}}},
        {{open, zero, s("N")}, {"N", "", 1, {}}},
        {{open, zero, s("N"), s("V"), open}, {"N", "V", 1, {}}},
        {{open, zero, mode(3)}, {"", "", 1, {}}},
        {{open, zero, s("N"), s("V"), open, mode(2), {1040, nullptr, 0}}, {"N", "V", 2, {}}},
        {{open, zero, s("N"), s("V"), open, mode(0), {1005, "1", 0}, s("X"), {1005, "2", 0}}, {"N", "V", 0, {"1"}}},
        {{}, {"", "", 1, {}}},
    };
    for (std::size_t n = 0; n < std::size(cases); ++n) {
        SCOPED_TRACE(n);
        const Case& c = cases[n];
        tvResbuf* list = tvutBuildList(TVG_XDATA, TVG_XD_APP, "LMV_RENDER", 0);
        // The tail starts at the application's name, so the case's items follow it in order, as in
        // a stored record.
        tvResbuf* tail = list->next;
        // The list builder takes variable arguments, so each value must be passed with the type
        // its code calls for: integer, double or text.
        for (const Raw& r : c.items) {
            if (r.code == TVG_XD_INT16)
                tail->next = tvutBuildList(r.code, r.value, 0);
            else if (r.code == TVG_XD_REAL)
                tail->next = tvutBuildList(r.code, 1.0, 0);
            else
                tail->next = tvutBuildList(r.code, r.text, 0);
            tail = tail->next;
        }
        SceneValues got;
        // True means only that the application's data were found, even with nothing after the
        // name. Another application's data or a null list give false, as checked at the end.
        EXPECT_TRUE(sceneValuesRead(list, &got));
        EXPECT_EQ(got.name, c.want.name);
        EXPECT_EQ(got.view, c.want.view);
        EXPECT_EQ(got.lightMode, c.want.lightMode);
        EXPECT_EQ(got.handles, c.want.handles);
        tvutRelRb(list);
    }
    SceneValues none;
    tvResbuf* other = tvutBuildList(TVG_XDATA, TVG_XD_APP, "OTHER", TVG_XD_STRING, "X", 0);
    EXPECT_FALSE(sceneValuesRead(other, &none));
    EXPECT_FALSE(sceneValuesRead(nullptr, &none));
    tvutRelRb(other);
}

TEST_F(Scenes, ListValueNamesTheLightsThatRemain)
{
    nameListAdd(&drawingData.lightList, "LAMP", "3A");
    nameListAdd(&drawingData.lightList, "SUN", "3B");
    // Handles without a pair in the light list, such as 99, are left out. The names follow the
    // scene's own order: 3B, 99, 3A gives SUN LAMP, although LAMP was added first. When no listed
    // light remains the value is nil, the same as for a scene with no lights. An empty view reads
    // as T.
    struct Case {
        SceneValues v;
        const char* want;
    } cases[] = {
        {{"A", "", lightsAll, {}}, "T T"},
        {{"B", "FRONT", lightsNone, {}}, "FRONT nil"},
        {{"C", "", lightsListed, {"3B", "99", "3A"}}, "T ( SUN LAMP )"},
        {{"D", "", lightsListed, {"99"}}, "T nil"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v.name);
        // Making the scene also makes it current, and the value asked for next describes the
        // current scene.
        makeScene(c.v);
        tvResbuf* value = sceneListValue();
        std::string got;
        for (const tvResbuf* item = value; item != nullptr; item = item->next) {
            if (!got.empty())
                got += " ";
            // Markers carry their meaning in the code alone; only the remaining items, view and
            // light names, have a text to append.
            switch (item->code) {
            case TVT_T: got += "T"; break;
            case TVT_NIL: got += "nil"; break;
            case TVT_LB: got += "("; break;
            case TVT_LE: got += ")"; break;
            default: got += item->value.text; break;
            }
        }
        EXPECT_EQ(got, c.want);
        tvutRelRb(value);
    }
}

}  // namespace
