// Block tracking: what the user does to the module's inserts with the
// host's own commands reaches the light, scene and material lists; what
// the module does itself is not heard.
#include <cstdlib>
#include <cstring>
#include <regex>

#include "drawingdata/attachment.h"
#include "drawingdata/lights.h"
#include "drawingdata/materialentry.h"
#include "drawingdata/materialxdata.h"
#include "drawingdata/scenes.h"
#include "drawingdata/shaderinserts.h"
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

    // A material made by the module: its shader insert.
    tvdsName newMaterial(const char* name)
    {
        MaterialGlobals& g = materialGlobals();
        materialEntrySetName(g.working, name);
        int made = 0;
        EXPECT_TRUE(runProtected([&] { made = materialEntryAppend(); })) << transcript;
        EXPECT_EQ(made, 1) << transcript;
        tvhost::endLine();
        return g.last != nullptr ? g.last->object : tvdsName{};
    }

    // The named materials as name=handle, in list order.
    static std::vector<std::string> materials()
    {
        std::vector<std::string> entries;
        const MaterialGlobals& g = materialGlobals();
        for (const MaterialEntry* e = g.list; e != nullptr; e = e->next)
            if (e != g.global)
                entries.push_back(std::string(e->name) + "=" + (e->handle != nullptr ? e->handle : ""));
        return entries;
    }

    // The name item (the first text) of the insert's material record;
    // null when it has none.
    static tvResbuf* recordNameItem(tvResbuf* list)
    {
        bool material = false;
        for (tvResbuf* item = list; item != nullptr; item = item->next) {
            if (item->code == TVG_XD_APP)
                material = std::strcmp(item->value.text, materialApp) == 0;
            else if (material && item->code == TVG_XD_STRING)
                return item;
        }
        return nullptr;
    }
    static tvResbuf* withRecord(const tvdsName& insert)
    {
        tvResbuf* apps = tvutBuildList(TVT_STR, materialApp, 0);
        tvResbuf* list = tvdbEntGetX(&insert, apps);
        tvutRelRb(apps);
        return list;
    }
    static std::string recordName(const tvdsName& insert)
    {
        List list(withRecord(insert));
        const tvResbuf* name = recordNameItem(list.rb);
        return name != nullptr ? name->value.text : "";
    }
    // Gives the insert's record another name, as a user's script would.
    static int renameRecord(const tvdsName& insert, const char* name)
    {
        List list(withRecord(insert));
        tvResbuf* item = recordNameItem(list.rb);
        if (item == nullptr)
            return TV_ERROR;
        std::free(item->value.text);
        item->value.text = strdup(name);
        return tvdbEntMod(list.rb);
    }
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

// Copies, erasures and undos of a shader insert keep the material list;
// an insert edited to another material name renames its entry unless an
// entry bears that name.
TEST_F(Reactor, ShaderInsertsKeepTheMaterialList)
{
    tvdsName brass = newMaterial("BRASS");
    const std::string original = "BRASS=" + handleOf(brass);
    // The module's own insert was not heard: one entry.
    EXPECT_EQ(materials(), (std::vector<std::string>{original}));
    const double from[3] = {0, 0, 0}, to[3] = {5, 0, 0};
    asUser([&] {
        ASSERT_EQ(tvedCommand(TVT_STR, "_.COPY", TVT_ENAME, &brass, TVT_STR, "", TVT_POINT3D, from, TVT_POINT3D, to, 0),
                  TV_NORMAL);
    });
    tvdsName copy = testlists::last();
    // The copy's material takes the first free numbered name, in the
    // drawing too.
    const std::string copied = "BRASS*1*=" + handleOf(copy);
    ASSERT_NE(copied, original);
    const std::vector<std::string> both = {original, copied};
    EXPECT_EQ(materials(), both);
    EXPECT_EQ(recordName(copy), "BRASS*1*");

    asUser([&] { ASSERT_EQ(tvedCommand(TVT_STR, "_.ERASE", TVT_ENAME, &copy, TVT_STR, "", 0), TV_NORMAL); });
    EXPECT_EQ(materials(), (std::vector<std::string>{original}));
    asUser([] { ASSERT_EQ(tvedCommand(TVT_STR, "_.U", 0), TV_NORMAL); });
    EXPECT_EQ(materials(), both);

    // The user gives the original's record another name.
    asUser([&] { ASSERT_EQ(renameRecord(brass, "COPPER"), TV_NORMAL); });
    EXPECT_EQ(materials(), (std::vector<std::string>{"COPPER=" + handleOf(brass), copied}));
    ASSERT_NE(materialGlobals().list, nullptr);
    MaterialEntry* copper = materialByHandle(handleOf(brass).c_str());
    ASSERT_NE(copper, nullptr);
    ASSERT_NE(copper->record, nullptr);
    EXPECT_STREQ(copper->record->name, "COPPER");
    // A name another entry bears (in any case) is not taken.
    asUser([&] { ASSERT_EQ(renameRecord(brass, "brass*1*"), TV_NORMAL); });
    EXPECT_EQ(materials(), (std::vector<std::string>{"COPPER=" + handleOf(brass), copied}));

    // Undoing the rename, the refused one first, gives the entry its name
    // back; undoing the copy takes its entry out.
    for (int i = 0; i < 2; ++i)
        asUser([] { ASSERT_EQ(tvedCommand(TVT_STR, "_.U", 0), TV_NORMAL); });
    EXPECT_EQ(materials(), both);
    asUser([] { ASSERT_EQ(tvedCommand(TVT_STR, "_.U", 0), TV_NORMAL); });
    EXPECT_EQ(materials(), (std::vector<std::string>{original}));
}

// Shader inserts in block definitions reach the list when the drawing is
// prepared, once however often it is prepared.
TEST_F(Reactor, NestedShaderInsertsAreListedAtPreparation)
{
    tvdsName brass = newMaterial("BRASS");
    const double origin[3] = {0, 0, 0};
    auto attribute = [&](const char* tag, const char* value) {
        return testlists::make(tvutBuildList(
            TVT_DXF0, "ATTRIB", TVG_POINT, origin, TVG_HEIGHT, 0.2, TVG_TEXT, value, TVG_NAME, tag, TVG_FLAGS, 1, 0));
    };
    ASSERT_EQ(testlists::make(tvutBuildList(TVT_DXF0, "BLOCK", TVG_NAME, "HOLDER", TVG_POINT, origin, TVG_FLAGS, 0, 0)),
              TV_NORMAL);
    ASSERT_EQ(
        testlists::make(tvutBuildList(TVT_DXF0, "INSERT", TVG_FOLLOW, 1, TVG_NAME, "RM_SDB", TVG_POINT, origin, 0)),
        TV_NORMAL);
    // Older attributes: the tags are read by name, not by place.
    ASSERT_EQ(attribute("SURFACE", "(\"nullsurf\" \"\")"), TV_NORMAL);
    ASSERT_EQ(attribute("NAME", "GILT"), TV_NORMAL);
    ASSERT_EQ(attribute("SURF1", "(11 \"Ka\" \"0.5\")"), TV_NORMAL);
    ASSERT_EQ(attribute("TCI", "7"), TV_NORMAL);
    ASSERT_EQ(testlists::make(tvutBuildList(TVT_DXF0, "SEQEND", 0)), TV_NORMAL);
    ASSERT_EQ(testlists::make(tvutBuildList(TVT_DXF0, "ENDBLK", 0)), TV_KWORD);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        drawingListsReset();
        ASSERT_EQ(prepare(), TV_NONE) << transcript;
        std::vector<std::string> names;
        for (const std::string& m : materials())
            names.push_back(m.substr(0, m.find('=')));
        EXPECT_EQ(names, (std::vector<std::string>{"BRASS", "GILT"}));
        MaterialEntry* gilt = materialEntryFind("GILT");
        ASSERT_NE(gilt, nullptr);
        EXPECT_DOUBLE_EQ(gilt->ka, 0.5);
        EXPECT_EQ(materialBoundToColour(7), gilt);
    }
    (void)brass;
}

}  // namespace
