// Lights: a new light's data item by item, inserted from its block
// drawing; the insert turned to its target; the write-back of a light
// that did not move; the intensity top; lights that vanished behind the
// module's back; the light data read as far as they go.
#include <cmath>

#include "drawingdata/lights.h"
#include "drawingfixture.h"
#include "platform/entitylists.h"
#include "selectionsets.h"
#include "shell/msgcatalog.h"
#include "shell/namelist.h"
#include "tv/tvhost.h"

namespace {

using testlists::group;
using testlists::List;

class Lights : public DrawingFixture {
protected:
    void SetUp() override
    {
        DrawingFixture::SetUp();
        ASSERT_EQ(prepare(), TV_NONE) << transcript;
        transcript.clear();
    }

    // A new light of the block at position aimed at target; its entity.
    tvdsName newLight(const char* block, const char* name, const double position[3], const double target[3])
    {
        LightPlacement& at = drawingData.lightPlacement;
        std::memcpy(at.position, position, sizeof at.position);
        std::memcpy(at.target, target, sizeof at.target);
        LightData light;
        light.name = name;
        std::memcpy(light.target, target, sizeof light.target);
        tvResbuf* xdata = lightXdataMake(light);
        int status = 0;
        EXPECT_TRUE(runProtected([&] { status = lightInsertBlock(block, xdata); })) << transcript;
        EXPECT_EQ(status, TV_NORMAL) << transcript;
        tvutRelRb(xdata);
        tvdsName made{};
        EXPECT_EQ(tvdbEntLast(&made), TV_NORMAL);
        return made;
    }

    // The insert's block axes and origin in the world, as the host places
    // the block.
    static void blockFrame(const tvdsName& insert, double origin[3], double x[3], double y[3])
    {
        List list(tvdbEntGet(&insert));
        const tvResbuf* a = group(list.rb, TVG_ANGLE);
        double r = a != nullptr ? a->value.real : 0.0;
        const double ox[3] = {std::cos(r), std::sin(r), 0}, oy[3] = {-std::sin(r), std::cos(r), 0};
        tvResbuf from{};
        from.code = TVT_ENAME;
        from.value.name = insert;
        tvResbuf world{};
        world.code = TVT_SHORT;
        ASSERT_EQ(tvedTrans(group(list.rb, TVG_POINT)->value.point, &from, &world, 0, origin), TV_NORMAL);
        ASSERT_EQ(tvedTrans(ox, &from, &world, 1, x), TV_NORMAL);
        ASSERT_EQ(tvedTrans(oy, &from, &world, 1, y), TV_NORMAL);
    }
};

TEST_F(Lights, ANewLightHoldsItsDataItemByItem)
{
    ASSERT_FALSE(tableHasEntry("BLOCK", "SH_SPOT"));
    const double position[3] = {1, 2, 3}, target[3] = {4, 6, 3};
    drawingData.prefs.iconScale = 2.0;
    tvdsName light = newLight("SH_SPOT", "LAMP", position, target);
    // The block came from its block drawing.
    EXPECT_TRUE(tableHasEntry("BLOCK", "SH_SPOT"));
    std::vector<tvResbuf> items = recordItems(&light);
    const std::vector<Item> want = {
        text("LMV_RENDER"), text("{"), i16(0),   text("LAMP"), point(4, 6, 3), real(1.0),   point(1, 1, 1),
        text("{"),          i16(672),  i16(128), real(22.5),   real(0.5),      real(3.0),   text("}"),
        text("{"),          i16(9),    i16(21),  i16(15),      i16(0),         real(37.62), real(122.37),
        text("}"),          text("}")};
    const short codes[] = {1001, 1002, 1070, 1000, 1011, 1041, 1010, 1002, 1070, 1070, 1040, 1040,
                           1040, 1002, 1002, 1070, 1070, 1070, 1070, 1040, 1040, 1002, 1002};
    ASSERT_EQ(items.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE("field " + std::to_string(i + 1));
        ASSERT_EQ(items[i].code, codes[i]);
        switch (codes[i]) {
        case 1070: EXPECT_EQ(items[i].value.i16, want[i].v[0]); break;
        case 1040:
        case 1041: EXPECT_DOUBLE_EQ(items[i].value.real, want[i].v[0]); break;
        case 1010:
        case 1011:
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(items[i].value.point[c], want[i].v[c], 1e-12);
            break;
        default: EXPECT_STREQ(items[i].value.text, want[i].text); break;
        }
    }
    freeItems(items);
    // 672: made by the module (bit 5), inverse linear falloff (bit 7),
    // format level 1 (bit 9).
    EXPECT_EQ(lightFlagsNew, (1 << 5) | (1 << 7) | (1 << 9));

    List list(tvdbEntGet(&light));
    EXPECT_DOUBLE_EQ(group(list.rb, TVG_XSCALE)->value.real, 2.0);
    EXPECT_DOUBLE_EQ(group(list.rb, TVG_YSCALE)->value.real, 2.0);
    // The first attribute shows the name.
    tvdsName attribute{};
    ASSERT_EQ(tvdbEntNext(&light, &attribute), TV_NORMAL);
    List attr(tvdbEntGet(&attribute));
    EXPECT_EQ(testlists::text(attr.rb, TVG_NAME), "SNAME");
    EXPECT_EQ(testlists::text(attr.rb, TVG_TEXT), "LAMP");
    // The light is listed and current.
    ASSERT_NE(drawingData.currentLight, nullptr);
    EXPECT_STREQ(drawingData.currentLight->value.text, "LAMP");
    EXPECT_EQ(nameListValue(drawingData.currentLight), testlists::text(list.rb, TVG_HANDLE));
    EXPECT_EQ(drawingData.lightTypeLetter, 'S');
}

// The insert's axes after it is turned: a point light keeps the world's,
// a light aimed straight down takes its X axis from the world's Y, another
// has its Y axis on the direction to the target.
TEST_F(Lights, TheInsertIsTurnedToItsTarget)
{
    struct Case {
        const char* block;
        double position[3], target[3];
        double x[3], y[3];  // expected block axes; y = 0: the direction
    } cases[] = {
        {"OVERHEAD", {5, 5, 5}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
        {"DIRECT", {1, 2, 10}, {1, 2, 0}, {1, 0, 0}, {0, 0, -1}},
        {"SH_SPOT", {1, -2, 3}, {7, 1, -4}, {0, 0, 0}, {0, 0, 0}},
        {"DIRECT", {0, 0, 0}, {0.01, 0.01, 1}, {0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.block) + " at " + std::to_string(c.position[0]));
        tvdsName light = newLight(c.block, "L", c.position, c.target);
        double origin[3], x[3], y[3];
        blockFrame(light, origin, x, y);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(origin[i], c.position[i], 1e-12);
        double d[3] = {c.target[0] - c.position[0], c.target[1] - c.position[1], c.target[2] - c.position[2]};
        double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        bool general = c.y[0] == 0 && c.y[1] == 0 && c.y[2] == 0;
        for (int i = 0; i < 3; ++i) {
            double wantY = general ? d[i] / len : c.y[i];
            EXPECT_NEAR(y[i], wantY, 1e-12) << "Y " << i;
            if (!general) {
                EXPECT_NEAR(x[i], c.x[i], 1e-12) << "X " << i;
            }
        }
        // The axes stay unit and square to each other.
        EXPECT_NEAR(x[0] * y[0] + x[1] * y[1] + x[2] * y[2], 0.0, 1e-12);
        EXPECT_NEAR(x[0] * x[0] + x[1] * x[1] + x[2] * x[2], 1.0, 1e-12);
        if (general && c.target[2] > 0.9) {
            // Near the vertical the X axis is square to the world's Y.
            EXPECT_NEAR(x[1], 0.0, 1e-12);
        }
    }
}

// A target on the light gives no direction: the insert keeps its axes and
// still moves to the light's position, with no NaN anywhere.
TEST_F(Lights, ATargetOnTheLightKeepsTheAxes)
{
    const double position[3] = {1, 1, 1}, target[3] = {2, 1, 1};
    tvdsName light = newLight("DIRECT", "D", position, target);
    double origin[3], x0[3], y0[3];
    blockFrame(light, origin, x0, y0);
    LightPlacement& at = drawingData.lightPlacement;
    const double moved[3] = {4, 4, 4};
    std::memcpy(at.position, moved, sizeof at.position);
    std::memcpy(at.target, moved, sizeof at.target);
    ASSERT_TRUE(runProtected([&] { lightOrientInsert(&light); }));
    double x[3], y[3];
    blockFrame(light, origin, x, y);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(origin[i], moved[i], 1e-12);
        EXPECT_NEAR(x[i], x0[i], 1e-12);
        EXPECT_NEAR(y[i], y0[i], 1e-12);
    }
}

// A light on a locked layer refuses to be turned, and the text of the
// host's errno ends the call when the catalogue is gone: the light's set
// goes back to the host all the same.
TEST_F(Lights, ARefusedTurnThatEndsTheCallLetsTheSetGo)
{
    const double position[3] = {1, 1, 1}, target[3] = {2, 1, 1};
    tvdsName light = newLight("DIRECT", "D", position, target);
    tvResbuf* list = tvdbEntGet(&light);
    std::string layer;
    for (const tvResbuf* item = list; item != nullptr; item = item->next)
        if (item->code == TVG_LAYER)
            layer = item->value.text;
    tvutRelRb(list);
    ASSERT_FALSE(layer.empty());
    ASSERT_EQ(tvedCommand(TVT_STR, "_.LAYER", TVT_STR, "_LOCK", TVT_STR, layer.c_str(), TVT_STR, "", 0), TV_NORMAL);
    LightPlacement& at = drawingData.lightPlacement;
    const double moved[3] = {4, 4, 4}, aim[3] = {4, 8, 4};
    std::memcpy(at.position, moved, sizeof at.position);
    std::memcpy(at.target, aim, sizeof at.target);
    const int before = freeSelectionSets();
    msgCatalogClose();
    const bool finished = runProtected([&] { lightOrientInsert(&light); });
    ASSERT_EQ(xmfOpenCatalog(TAVREL_BIN_DIR "/render.xmx", catalogErrorAbort), 0);
    EXPECT_FALSE(finished);
    EXPECT_EQ(freeSelectionSets(), before);
}

// Written back unmoved, a light keeps the turn it has, even one that no
// longer points at its target; moved, it is turned again.
// A light made at the view: aimed at the view centre, or at the target in
// a perspective view, from one view direction before it, with a new
// light's data and no name yet.
TEST_F(Lights, ALightAtTheViewTakesTheViewAndTheNewLightData)
{
    auto view = [](const char* name, int code, const double* p, int mode) {
        tvResbuf v{};
        v.code = static_cast<short>(code);
        if (p != nullptr)
            std::memcpy(v.value.point, p, sizeof v.value.point);
        else
            v.value.i16 = static_cast<std::int16_t>(mode);
        std::string error;
        EXPECT_TRUE(tvhost::setViewVariable(name, &v, &error)) << name << ": " << error;
    };
    const double centre[3] = {1, 2, 0}, target[3] = {5, 5, 5}, direction[3] = {0, -3, 4};
    view("VIEWCTR", TVT_POINT3D, centre, 0);
    view("TARGET", TVT_POINT3D, target, 0);
    view("VIEWDIR", TVT_POINT3D, direction, 0);
    struct Case {
        int viewMode;
        const double* aim;
    } cases[] = {{0, centre}, {1, target}};
    for (const Case& c : cases) {
        SCOPED_TRACE("VIEWMODE " + std::to_string(c.viewMode));
        view("VIEWMODE", TVT_SHORT, nullptr, c.viewMode);
        tvResbuf* xdata = nullptr;
        ASSERT_EQ(lightCurrentViewGeometry(&xdata, ""), xdata);
        ASSERT_NE(xdata, nullptr);
        const double* a = c.aim;
        const LightPlacement& at = drawingData.lightPlacement;
        for (int i = 0; i < 3; ++i) {
            EXPECT_DOUBLE_EQ(at.target[i], a[i]);
            EXPECT_DOUBLE_EQ(at.storedTarget[i], a[i]);
            EXPECT_DOUBLE_EQ(at.position[i], a[i] + direction[i]);
            EXPECT_DOUBLE_EQ(at.storedPosition[i], a[i] + direction[i]);
        }
        const std::vector<Item> want = {text("LMV_RENDER"),
                                        text("{"),
                                        i16(0),
                                        text(""),
                                        point(a[0], a[1], a[2]),
                                        real(1.0),
                                        point(1, 1, 1),
                                        text("{"),
                                        i16(672),
                                        i16(128),
                                        real(22.5),
                                        real(0.5),
                                        real(3.0),
                                        text("}"),
                                        text("{"),
                                        i16(9),
                                        i16(21),
                                        i16(15),
                                        i16(0),
                                        real(37.62),
                                        real(122.37),
                                        text("}"),
                                        text("}")};
        const short codes[] = {1001, 1002, 1070, 1000, 1011, 1041, 1010, 1002, 1070, 1070, 1040, 1040,
                               1040, 1002, 1002, 1070, 1070, 1070, 1070, 1040, 1040, 1002, 1002};
        ASSERT_EQ(xdata->code, TVG_XDATA);
        std::size_t n = 0;
        for (const tvResbuf* item = xdata->next; item != nullptr; item = item->next, ++n) {
            SCOPED_TRACE("field " + std::to_string(n + 1));
            ASSERT_LT(n, want.size());
            ASSERT_EQ(item->code, codes[n]);
            switch (codes[n]) {
            case 1070: EXPECT_EQ(item->value.i16, want[n].v[0]); break;
            case 1040:
            case 1041: EXPECT_DOUBLE_EQ(item->value.real, want[n].v[0]); break;
            case 1010:
            case 1011:
                for (int k = 0; k < 3; ++k)
                    EXPECT_DOUBLE_EQ(item->value.point[k], want[n].v[k]);
                break;
            default: EXPECT_STREQ(item->value.text, want[n].text); break;
            }
        }
        EXPECT_EQ(n, want.size());
        tvutRelRb(xdata);
    }
}

TEST_F(Lights, AnUnmovedLightIsNotTurnedOnWriteBack)
{
    const double position[3] = {0, 0, 5}, target[3] = {0, 5, 5};
    tvdsName light = newLight("DIRECT", "D", position, target);
    // The insert is turned a quarter by hand, behind the module's back.
    {
        List list(tvdbEntGet(&light));
        tvResbuf* angle = const_cast<tvResbuf*>(group(list.rb, TVG_ANGLE));
        ASSERT_NE(angle, nullptr);
        angle->value.real += 1.0;
        ASSERT_EQ(tvdbEntMod(list.rb), TV_NORMAL);
    }
    auto angleOf = [&light] {
        List list(tvdbEntGet(&light));
        return group(list.rb, TVG_ANGLE)->value.real;
    };
    const double turned = angleOf();
    ASSERT_EQ(lightSelectByName("D", 1), 1);
    lightFromEntity();
    ASSERT_TRUE(runProtected([] { lightUpdateGeometry(1); })) << transcript;
    EXPECT_DOUBLE_EQ(angleOf(), turned);

    ASSERT_EQ(lightSelectByName("D", 1), 1);
    lightFromEntity();
    drawingData.lightPlacement.target[0] = 5;  // now aimed along +X
    ASSERT_TRUE(runProtected([] { lightUpdateGeometry(1); })) << transcript;
    double origin[3], x[3], y[3];
    blockFrame(light, origin, x, y);
    double d[3] = {5, 5, 0};
    double len = std::sqrt(50.0);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(y[i], d[i] / len, 1e-12);
    // The stored target is the edited one.
    LightData data;
    ASSERT_TRUE(lightDataRead(drawingData.currentLightData, &data));
    EXPECT_NEAR(data.target[0], 5, 1e-12);
    EXPECT_NEAR(data.target[1], 5, 1e-12);
}

TEST_F(Lights, IntensityTopFromTheExtents)
{
    struct Case {
        int falloff;
        double empty, line;
    } cases[] = {{'0', 1.0, 1.0}, {'1', 2.0, 10.0}, {'2', 4.0, 100.0}, {'7', 1.0, 1.0}};
    // The prepared drawing's records have no extents: the extents are empty.
    for (const Case& c : cases) {
        lightIconScale(c.falloff);
        EXPECT_DOUBLE_EQ(drawingData.lightIntensityScale, c.empty) << char(c.falloff);
    }
    EXPECT_TRUE(has("The falloff 7 is none of 0, 1 and 2")) << transcript;
    const double a[3] = {0, 0, 0}, b[3] = {3, 4, 0};
    ASSERT_EQ(testlists::make(tvutBuildList(TVT_DXF0, "LINE", TVG_POINT, a, TVG_POINT2, b, 0)), TV_NORMAL);
    for (const Case& c : cases) {
        lightIconScale(c.falloff);
        EXPECT_DOUBLE_EQ(drawingData.lightIntensityScale, c.line) << char(c.falloff);
    }
    // Large extents with the inverse square: the top is cut to hundredths
    // in double, far beyond a 32-bit count of hundredths.
    const double far[3] = {3e6, 4e6, 0};
    ASSERT_EQ(testlists::make(tvutBuildList(TVT_DXF0, "LINE", TVG_POINT, a, TVG_POINT2, far, 0)), TV_NORMAL);
    lightIconScale('2');
    EXPECT_DOUBLE_EQ(drawingData.lightIntensityScale, 1e14);
    EXPECT_EQ(lightValueInRange(4096), 1);
    EXPECT_EQ(lightValueInRange(-4096), 1);
    EXPECT_EQ(lightValueInRange(4097), 0);
}

TEST_F(Lights, ALightErasedOutsideTheModuleLeavesTheListWhenSelected)
{
    const double position[3] = {0, 0, 1}, target[3] = {0, 0, 0};
    tvdsName gone = newLight("OVERHEAD", "GONE", position, target);
    newLight("OVERHEAD", "KEPT", position, target);
    ASSERT_EQ(tvdbEntDel(&gone), TV_NORMAL);
    EXPECT_EQ(lightSelectByName("GONE", 1), 0);
    EXPECT_EQ(tvhost::alerts().back(), "The light GONE is no longer in the drawing.");
    EXPECT_EQ(nameListFind(drawingData.lightList, "GONE"), nullptr);
    EXPECT_EQ(drawingData.currentLight, drawingData.lightList);
    EXPECT_EQ(drawingData.currentLightData, nullptr);
    EXPECT_EQ(lightSelectByName("NONE", 1), 0);
    EXPECT_EQ(tvhost::alerts().back(), "There is no light named NONE.");
    // In an argument form the message waits for the form to show it.
    callContext().argsGiven = true;
    std::size_t alerts = tvhost::alerts().size();
    EXPECT_EQ(lightSelectByName("NONE", 1), 0);
    EXPECT_EQ(tvhost::alerts().size(), alerts);
    EXPECT_STREQ(lightMessage(), "The light NONE is no longer in the drawing.");
    callContext().argsGiven = false;
    EXPECT_EQ(lightSelectByName("KEPT", 0), 1);
    ASSERT_NE(drawingData.currentLightData, nullptr);
    EXPECT_EQ(lightNameUnique(nameListValue(drawingData.currentLight), "KEPT"), 1);
    EXPECT_EQ(lightNameUnique("0", "KEPT"), 0);
    // Deleting the current light leaves an empty list.
    int status = 0;
    ASSERT_TRUE(runProtected([&] { status = lightDelete(); }));
    EXPECT_EQ(status, TV_NORMAL);
    EXPECT_EQ(drawingData.lightList, nullptr);
}

TEST_F(Lights, TheListFollowsTheBlockTracking)
{
    lightListAdd("B", "20");
    lightListAdd("A", "21");
    lightListAdd("B", "22");
    EXPECT_EQ(drawingData.currentLight, drawingData.lightList);
    lightListRename("22", "C");
    ASSERT_NE(drawingData.currentLight, nullptr);
    EXPECT_STREQ(drawingData.currentLight->value.text, "C");
    lightListRemove("20");
    std::vector<std::string> pairs;
    for (const tvResbuf* p = drawingData.lightList; p != nullptr; p = nameListNext(p))
        pairs.push_back(std::string(p->value.text) + "=" + nameListValue(p));
    EXPECT_EQ(pairs, (std::vector<std::string>{"A=21", "C=22"}));
    lightListRename("99", "D");
    EXPECT_EQ(drawingData.currentLight, nullptr);
    EXPECT_TRUE(has("No entry of the list belongs to the record 99.")) << transcript;
}

// Light data read item by item: a cut leaves the rest at a new light's
// values, and a sun group counts only whole.
TEST_F(Lights, DamagedLightDataReadAsFarAsTheyGo)
{
    LightData full;
    full.name = "X";
    full.intensity = 2.5;
    full.flags = 1;
    full.shadowMapSize = 256;
    full.coneHalfAngle = 30;
    full.month = 3;
    tvResbuf* list = lightXdataMake(full);
    int count = 0;
    for (const tvResbuf* i = list; i != nullptr; i = i->next)
        ++count;
    ASSERT_EQ(count, 24);  // -3 and the 23 fields
    for (int keep = 1; keep <= count; ++keep) {
        SCOPED_TRACE(keep);
        tvResbuf* copy = tvutCopyList(list);
        tvResbuf* cut = copy;
        for (int i = 1; i < keep; ++i)
            cut = cut->next;
        tvutRelRb(cut->next);
        cut->next = nullptr;
        LightData got;
        ASSERT_EQ(lightDataRead(copy, &got), keep >= 2);
        LightData fresh;
        // Fields 4 (name), 6 (intensity), 9 (flags), 10 (size), 11 (half
        // angle) are the -3 item's 5th, 7th, 10th, 11th and 12th successors.
        EXPECT_EQ(got.name, keep >= 5 ? "X" : fresh.name);
        EXPECT_EQ(got.intensity, keep >= 7 ? 2.5 : fresh.intensity);
        EXPECT_EQ(got.flags, keep >= 10 ? 1 : fresh.flags);
        EXPECT_EQ(got.shadowMapSize, keep >= 11 ? 256 : fresh.shadowMapSize);
        EXPECT_EQ(got.coneHalfAngle, keep >= 12 ? 30.0 : fresh.coneHalfAngle);
        EXPECT_EQ(got.hasSun, keep >= 23 || keep < 2);  // no data at all: a new light's
        EXPECT_EQ(got.month, keep >= 23 ? 3 : fresh.month);
        tvutRelRb(copy);
    }
    tvutRelRb(list);
}

}  // namespace
