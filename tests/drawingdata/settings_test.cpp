// Settings records: the eight records of a new drawing item by item, the
// field access, the search's repair of duplicates and misnamed records,
// upgrades of older versions and the layout repair of damaged records.
#include "drawingdata/prefrecord.h"
#include "drawingdata/rendereroptions.h"
#include "drawingfixture.h"
#include "output/output.h"
#include "pipeline/prefaccess.h"
#include "selectionsets.h"
#include "shell/memory.h"
#include "shell/msgcatalog.h"

namespace {

class Settings : public DrawingFixture {};

TEST_F(Settings, NewDrawingGetsEightRecordsWithTheirDefaults)
{
    // The records' point is the world origin given in the current UCS.
    const double ucsOrigin[3] = {2, 3, 4};
    ASSERT_EQ(tvedCommand(TVT_STR, "_.UCS", TVT_STR, "_ORIGIN", TVT_POINT3D, ucsOrigin, 0), TV_NORMAL);
    ASSERT_EQ(prepare(), TV_NONE) << transcript;
    EXPECT_TRUE(inOrder({"no render settings yet", "render settings of the drawing are made"})) << transcript;
    expectRecord(kindPref, prefDefaultsExpected());
    expectRecord(kindFullOpt, fullOptExpected());
    expectRecord(kindQuickOpt, quickOptExpected());
    expectRecord(kindScanlOpt, scanOptExpected());
    expectRecord(kindRaytrOpt, rayOptExpected());
    expectRecord(kindFileOpt, fileOptExpected());
    expectRecord(kindFogOpt, fogExpected());
    expectRecord(kindBgOpt, bgExpected());
    for (int kind : {1, 3, 4, 5, 6, 7, 8, 9}) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(countInserts(kind), 1);
        tvResbuf* list = tvdbEntGet(settingsEntity(kind));
        int space = 0;
        for (const tvResbuf* item = list; item != nullptr; item = item->next) {
            if (item->code == TVG_TYPE)
                EXPECT_STREQ(item->value.text, "INSERT");
            else if (item->code == TVG_NAME)
                EXPECT_STREQ(item->value.text, "LMV_RENDER");
            else if (item->code == TVG_LAYER)
                EXPECT_STREQ(item->value.text, "UMBRIX");
            else if (item->code == TVG_COLOR)
                EXPECT_EQ(item->value.i16, kind);
            else if (item->code == TVG_SPACE)
                space = item->value.i16;
            else if (item->code == TVG_POINT) {
                EXPECT_DOUBLE_EQ(item->value.point[0], -2.0);
                EXPECT_DOUBLE_EQ(item->value.point[1], -3.0);
                EXPECT_DOUBLE_EQ(item->value.point[2], -4.0);
            }
        }
        EXPECT_EQ(space, 0);
        tvutRelRb(list);
    }
}

TEST_F(Settings, FieldAccessByGroupCode)
{
    const double corner[3] = {1, 2, 3};
    tvResbuf* list = tvutBuildList(TVG_XDATA,
                                   TVG_XD_APP,
                                   "LMV_RENDER",
                                   TVG_XD_CONTROL,
                                   "{",
                                   TVG_XD_INT16,
                                   -2,
                                   TVG_XD_STRING,
                                   "Pref",
                                   TVG_XD_REAL,
                                   2.5,
                                   TVG_XD_POINT,
                                   corner,
                                   TVG_XD_HANDLE,
                                   "1F",
                                   TVG_XD_INT32,
                                   7L,
                                   TVG_XD_CONTROL,
                                   "}",
                                   0);
    ASSERT_NE(list, nullptr);
    int i = 0;
    EXPECT_EQ(xdataFieldAccess(list, 3, &i, 0), TV_NORMAL);
    EXPECT_EQ(i, -2) << "1070 is sign-extended";
    char* t = nullptr;
    EXPECT_EQ(xdataFieldAccess(list, 4, &t, 0), TV_NORMAL);
    EXPECT_STREQ(t, "Pref");
    rendFreeNull(&t);
    EXPECT_EQ(xdataFieldAccess(list, 1, &t, 0), TV_NORMAL);
    EXPECT_STREQ(t, "LMV_RENDER");
    rendFreeNull(&t);
    EXPECT_EQ(xdataFieldAccess(list, 7, &t, 0), TV_NORMAL);
    EXPECT_STREQ(t, "1F");
    rendFreeNull(&t);
    double d = 0;
    EXPECT_EQ(xdataFieldAccess(list, 5, &d, 0), TV_NORMAL);
    EXPECT_EQ(d, 2.5);
    double p[3] = {};
    EXPECT_EQ(xdataFieldAccess(list, 6, p, 0), TV_NORMAL);
    EXPECT_EQ(p[2], 3.0);
    EXPECT_EQ(xdataFieldAccess(list, 8, &i, 0), TV_ERROR) << "1071 is no field kind of a record";
    EXPECT_EQ(xdataFieldAccess(list, 9, &i, 0), TV_ERROR) << "the closing brace ends the record";
    EXPECT_EQ(xdataFieldAccess(list, 10, &i, 0), TV_ERROR) << "past the end";
    EXPECT_EQ(xdataFieldAccess(list, 0, &i, 0), TV_ERROR);

    // Writes: the low 16 bits of an integer, a new text, a real, a point.
    int big = 70000;
    EXPECT_EQ(xdataFieldAccess(list, 3, &big, 1), TV_NORMAL);
    EXPECT_EQ(xdataFieldAccess(list, 3, &i, 0), TV_NORMAL);
    EXPECT_EQ(i, static_cast<std::int16_t>(70000 & 0xFFFF));
    const char* name = "Other";
    EXPECT_EQ(xdataFieldAccess(list, 4, &name, 1), TV_NORMAL);
    EXPECT_EQ(xdataFieldAccess(list, 4, &t, 0), TV_NORMAL);
    EXPECT_STREQ(t, "Other");
    rendFreeNull(&t);
    double q[3] = {4, 5, 6};
    EXPECT_EQ(xdataFieldAccess(list, 6, q, 1), TV_NORMAL);
    EXPECT_EQ(xdataFieldAccess(list, 6, p, 0), TV_NORMAL);
    EXPECT_EQ(p[0], 4.0);
    // The typed form refuses a field of another kind.
    EXPECT_EQ(xdataFieldAccessAs(list, 5, TVG_XD_INT16, &i, 0), TV_ERROR);
    tvutRelRb(list);

    // A short record without its closing brace: no field past its end.
    tvResbuf* shortList = tvutBuildList(TVG_XDATA, TVG_XD_APP, "LMV_RENDER", TVG_XD_CONTROL, "{", 0);
    EXPECT_EQ(xdataFieldAccess(shortList, 3, &i, 0), TV_ERROR);
    EXPECT_EQ(xdataFieldAccess(shortList, 40, &i, 0), TV_ERROR);
    tvutRelRb(shortList);
    EXPECT_EQ(xdataFieldAccess(nullptr, 3, &i, 0), TV_ERROR);
}

TEST_F(Settings, DuplicatesKeepTheNewestMatchingRecord)
{
    // Two good "Pref" records: the newer is kept.
    std::vector<Item> pref = prefDefaultsExpected();
    tvdsName older = makeStoredRecord(kindPref, 7, "Pref", pref);
    pref[0] = i16(50);
    tvdsName newer = makeStoredRecord(kindPref, 7, "Pref", pref);
    // A good Full Opt record, then a newer misnamed one of the same kind:
    // the good one survives (the misnamed last one no longer takes it along).
    std::vector<Item> full = fullOptExpected();
    full[5] = i16(7);
    tvdsName goodFull = makeStoredRecord(kindFullOpt, 0, "Full Opt", full);
    makeStoredRecord(kindFullOpt, 0, "Quick Opt", quickOptExpected());
    // Only misnamed records of a kind: all go, and a new one is made.
    makeStoredRecord(kindQuickOpt, 0, "Full Opt", fullOptExpected());
    // Eight characters decide "Full Opt"; more do not matter.
    (void)older;
    ASSERT_EQ(prepare(), TV_NONE) << transcript;
    EXPECT_FALSE(has("no render settings yet"));
    EXPECT_EQ(countInserts(kindPref), 1);
    ASSERT_NE(settingsEntity(kindPref), nullptr);
    EXPECT_EQ(settingsEntity(kindPref)->w[0], newer.w[0]);
    EXPECT_EQ(countInserts(kindFullOpt), 1);
    EXPECT_EQ(settingsEntity(kindFullOpt)->w[0], goodFull.w[0]);
    expectRecord(kindFullOpt, full);
    EXPECT_EQ(countInserts(kindQuickOpt), 1);
    expectRecord(kindQuickOpt, quickOptExpected());
    int type = 0;
    ASSERT_TRUE(runProtected([&] { EXPECT_EQ(prefReadField(prefFieldRenderer, &type), TV_NORMAL); }));
    EXPECT_EQ(type, 50);
}

// A duplicate on a locked layer cannot be deleted, and the text of the
// host's errno ends the call when the catalogue is gone: the search's set
// goes back to the host all the same.
TEST_F(Settings, ARefusedDeleteThatEndsTheCallLetsTheSetGo)
{
    makeStoredRecord(kindPref, 7, "Pref", prefDefaultsExpected());
    makeStoredRecord(kindPref, 7, "Pref", prefDefaultsExpected());
    ASSERT_EQ(tvedCommand(TVT_STR, "_.LAYER", TVT_STR, "_LOCK", TVT_STR, "UMBRIX", TVT_STR, "", 0), TV_NORMAL);
    const int before = freeSelectionSets();
    tvdsName set{};
    msgCatalogClose();
    const bool finished = runProtected([&] { settingsRecordFind(kindPref, &set); });
    ASSERT_EQ(xmfOpenCatalog(TAVREL_BIN_DIR "/render.xmx", catalogErrorAbort), 0);
    EXPECT_FALSE(finished);
    EXPECT_EQ(countInserts(kindPref), 2);
    EXPECT_EQ(freeSelectionSets(), before);
}

TEST_F(Settings, NameComparedOnItsLeadingCharacters)
{
    makeStoredRecord(kindFullOpt, 0, "Full Options", fullOptExpected());
    ASSERT_EQ(prepare(), TV_NONE) << transcript;
    EXPECT_EQ(countInserts(kindFullOpt), 1);
    char* name = nullptr;
    tvResbuf* list = settingsRecordRead(settingsEntity(kindFullOpt));
    EXPECT_EQ(xdataFieldAccess(list, fieldName, &name, 0), TV_NORMAL);
    EXPECT_STREQ(name, "Full Options");
    rendFreeNull(&name);
    tvutRelRb(list);
}

// A Pref record of each older version keeps the fields its version had
// and gets the defaults of the later ones; an unknown version keeps 5 to
// 13 and switches the render cache on.
TEST_F(Settings, PrefUpgradesByVersion)
{
    struct Case {
        int version;
        int kept;  // fields from 5 on
    };
    const Case cases[] = {{0, 9}, {1, 15}, {2, 17}, {3, 19}, {4, 22}, {5, 23}, {6, 25}, {9, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE("version " + std::to_string(c.version));
        DrawingFixture::TearDown();
        DrawingFixture::SetUp();
        // The stored fields: the defaults with every integer field but the
        // renderer type (30, 40, 50, 60) made odd so that a kept value
        // shows, cut after the version's last field.
        std::vector<Item> stored = prefDefaultsExpected();
        stored[1] = i16(30);    // destination: window
        stored[8] = real(3.5);  // field 13, icon scale
        for (std::size_t i = 9; i < stored.size(); ++i)
            if (stored[i].code == TVG_XD_REAL)
                stored[i].v[0] += 0.25;
        stored.resize(static_cast<std::size_t>(c.kept));
        makeStoredRecord(kindPref, c.version, "Pref", stored);
        ASSERT_EQ(prepare(), TV_NONE) << transcript;
        std::vector<Item> want = prefDefaultsExpected();
        for (int i = 0; i < c.kept; ++i)
            want[static_cast<std::size_t>(i)] = stored[static_cast<std::size_t>(i)];
        if (c.version == 9)
            want[25] = i16(1);  // field 30, CACHE
        expectRecord(kindPref, want);
        EXPECT_EQ(drawingData.prefs.iconScale, 3.5);
    }
}

// From the first missing or wrong-coded field the defaults are taken,
// what read before it is kept, and the record is written back whole.
TEST_F(Settings, DamagedPrefRecordIsReadUpToItsFirstBadField)
{
    std::vector<Item> stored = prefDefaultsExpected();
    stored[0] = i16(60);
    stored[8] = real(2.0);   // 13
    stored[10] = text("x");  // 15 should be a real
    makeStoredRecord(kindPref, 7, "Pref", stored);
    ASSERT_EQ(prepare(), TV_NONE) << transcript;
    std::vector<Item> want = prefDefaultsExpected();
    want[0] = i16(60);
    want[8] = real(2.0);
    expectRecord(kindPref, want);
    EXPECT_EQ(drawingData.prefs.ka, 0.7);

    // A north system name that does not fit its buffer: neither cut nor
    // taken, the defaults from there on.
    DrawingFixture::TearDown();
    DrawingFixture::SetUp();
    stored = prefDefaultsExpected();
    stored[0] = i16(50);
    stored[23] = text("A_NAME_OF_FORTY_CHARACTERS_LONG_ABCDEFGH");
    makeStoredRecord(kindPref, 7, "Pref", stored);
    ASSERT_EQ(prepare(), TV_NONE) << transcript;
    want = prefDefaultsExpected();
    want[0] = i16(50);
    expectRecord(kindPref, want);
    EXPECT_STREQ(drawingData.prefs.northSystem, "WCS");

    // A record that ends after field 12.
    DrawingFixture::TearDown();
    DrawingFixture::SetUp();
    stored = prefDefaultsExpected();
    stored[5] = i16(20);  // field 10: ASK
    stored.resize(8);
    makeStoredRecord(kindPref, 7, "Pref", stored);
    ASSERT_EQ(prepare(), TV_NONE) << transcript;
    want = prefDefaultsExpected();
    want[5] = i16(20);
    expectRecord(kindPref, want);
}

TEST_F(Settings, SubSamplingOutsideItsRangeReadsAsOne)
{
    for (int factor : {0, 9}) {
        SCOPED_TRACE(factor);
        DrawingFixture::TearDown();
        DrawingFixture::SetUp();
        std::vector<Item> stored = prefDefaultsExpected();
        stored[21] = i16(factor);  // field 26
        makeStoredRecord(kindPref, 7, "Pref", stored);
        ASSERT_EQ(prepare(), TV_NONE) << transcript;
        EXPECT_EQ(drawingData.prefs.subSampling, 1);
    }
}

TEST_F(Settings, OptionRecordUpgrades)
{
    // Scanl Opt version 0 gains the adaptive mode and the contrast.
    std::vector<Item> scan = scanOptExpected();
    scan[0] = i16(4);
    scan.resize(7);
    makeStoredRecord(kindScanlOpt, 0, "Scanl Opt", scan);
    // Raytr Opt version 1: its ray depth 5 in field 12 moves to 14, and
    // anti-aliasing 1 becomes 2.
    std::vector<Item> ray = rayOptExpected();
    ray[0] = i16(1);
    ray[7] = i16(5);
    ray.resize(8);
    makeStoredRecord(kindRaytrOpt, 1, "Raytr Opt", ray);
    ASSERT_EQ(prepare(), TV_NONE) << transcript;
    std::vector<Item> wantScan = scanOptExpected();
    wantScan[0] = i16(4);
    expectRecord(kindScanlOpt, wantScan);
    std::vector<Item> wantRay = rayOptExpected();
    wantRay[0] = i16(2);
    wantRay[7] = i16(1);
    wantRay[9] = i16(5);
    expectRecord(kindRaytrOpt, wantRay);

    // Raytr Opt version 0: ray depth 3.
    DrawingFixture::TearDown();
    DrawingFixture::SetUp();
    ray = rayOptExpected();
    ray[0] = i16(3);
    ray.resize(7);
    makeStoredRecord(kindRaytrOpt, 0, "Raytr Opt", ray);
    ASSERT_EQ(prepare(), TV_NONE) << transcript;
    wantRay = rayOptExpected();
    wantRay[0] = i16(3);
    expectRecord(kindRaytrOpt, wantRay);
}

// The preferences' renderer decides which option record is applied; a
// stored 40 applies Quick Opt, and reads as 30 through the Pref reader.
TEST_F(Settings, PreferredRendererOptionsAreApplied)
{
    std::vector<Item> pref = prefDefaultsExpected();
    pref[0] = i16(60);
    makeStoredRecord(kindPref, 7, "Pref", pref);
    std::vector<Item> ray = rayOptExpected();
    ray[0] = i16(4);
    ray[9] = i16(7);
    ray[3] = real(1.5);
    makeStoredRecord(kindRaytrOpt, 2, "Raytr Opt", ray);
    ASSERT_EQ(prepare(), TV_NONE) << transcript;
    EXPECT_EQ(drawingData.options.antiAliasing, 4);
    EXPECT_EQ(drawingData.options.rayDepth, 7);
    EXPECT_EQ(drawingData.options.minBias, 1.5f);

    DrawingFixture::TearDown();
    DrawingFixture::SetUp();
    pref[0] = i16(40);
    makeStoredRecord(kindPref, 7, "Pref", pref);
    std::vector<Item> quick = quickOptExpected();
    quick[5] = i16(1);  // discard_bf
    makeStoredRecord(kindQuickOpt, 0, "Quick Opt", quick);
    ASSERT_EQ(prepare(), TV_NONE) << transcript;
    EXPECT_EQ(drawingData.options.discardBackFaces, 1);
    int type = 0;
    ASSERT_TRUE(runProtected([&] { EXPECT_EQ(prefReadField(prefFieldRenderer, &type), TV_NORMAL); }));
    EXPECT_EQ(type, 30);
    // Any other record keeps a stored 40.
    tvResbuf* list = settingsRecordRead(settingsEntity(kindQuickOpt));
    int forty = 40;
    EXPECT_EQ(xdataFieldAccess(list, 5, &forty, 1), TV_NORMAL);
    EXPECT_EQ(xdataFieldAccess(list, 5, &type, 0), TV_NORMAL);
    EXPECT_EQ(type, 40);
    tvutRelRb(list);
}

TEST_F(Settings, ErasedPrefRecordComesBackAtTheNextWrite)
{
    ASSERT_EQ(prepare(), TV_NONE) << transcript;
    tvdsName pref = *settingsEntity(kindPref);
    ASSERT_EQ(tvdbEntDel(&pref), TV_NORMAL);
    double scale = 4.0;
    ASSERT_TRUE(runProtected([&] { EXPECT_EQ(prefSetValue(prefFieldIconScale, &scale), TV_NORMAL); }));
    EXPECT_EQ(countInserts(kindPref), 1);
    EXPECT_EQ(settingsEntity(kindPref)->w[0], pref.w[0]) << "the same record, not a new one";
    double read = 0;
    ASSERT_TRUE(runProtected([&] { EXPECT_EQ(prefReadField(prefFieldIconScale, &read), TV_NORMAL); }));
    EXPECT_EQ(read, 4.0);
    // A field that the user changed into another kind of item is refused,
    // not read into the caller's double.
    tvResbuf* list = settingsRecordRead(&pref);
    tvResbuf* field = recordField(list, prefFieldIconScale);
    ASSERT_NE(field, nullptr);
    field->code = TVG_XD_INT16;
    field->value.i16 = 3;
    ASSERT_EQ(tvdbEntMod(list), TV_NORMAL);
    tvutRelRb(list);
    ASSERT_TRUE(runProtected([&] { EXPECT_EQ(prefReadField(prefFieldIconScale, &read), TV_ERROR); }));
    ASSERT_TRUE(runProtected([&] { EXPECT_EQ(prefSetValue(prefFieldIconScale, &scale), TV_ERROR); }));
}

TEST_F(Settings, PrefFieldCodesMatchTheDefaults)
{
    FieldDefault fields[prefFieldCount];
    prefDefaults(fields);
    for (int i = 0; i < prefFieldCount; ++i)
        EXPECT_EQ(prefFieldCode(firstValueField + i), fields[i].code) << "field " << firstValueField + i;
    EXPECT_EQ(prefFieldCode(32), 0);
}

TEST_F(Settings, FalloffFlags)
{
    PrefSettings& p = drawingData.prefs;
    p.falloffLinear = p.falloffSquare = 0.0;
    EXPECT_EQ(prefLightIconMode(-1, 0), '0');
    EXPECT_EQ(prefLightIconMode('2', 0), '2');
    EXPECT_EQ(p.falloffSquare, 1.0);
    EXPECT_EQ(p.falloffLinear, 0.0);
    EXPECT_EQ(prefLightIconMode(-1, 0), '2');
    EXPECT_EQ(prefLightIconMode('1', 0), '1');
    EXPECT_EQ(prefLightIconMode(-1, 0), '1');
    for (int bad : {-2, 51, 47, 0})
        EXPECT_EQ(prefLightIconMode(bad, 0), -1) << bad;
    EXPECT_EQ(p.falloffLinear, 1.0);
}

// The record header of each kind as a new drawing gets it: the colour
// number names the kind, field 3 the version and field 4 the name.
TEST_F(Settings, NewRecordsCarryTheirKindsNamesAndVersions)
{
    ASSERT_EQ(prepare(), TV_NONE) << transcript;
    struct Case {
        int kind;
        const char* name;
        int version;
    } cases[] = {
        {1, "Pref", 7},
        {3, "Full Opt", 0},
        {4, "Quick Opt", 0},
        {5, "Scanl Opt", 1},
        {6, "Raytr Opt", 2},
        {7, "RFile Opt", 0},
        {8, "Fog Opt", 0},
        {9, "BG Opt", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const tvdsName* entity = settingsEntity(c.kind);
        ASSERT_NE(entity, nullptr);
        tvResbuf* list = tvdbEntGet(entity);
        int colour = 0;
        for (const tvResbuf* item = list; item != nullptr; item = item->next)
            if (item->code == TVG_COLOR)
                colour = item->value.i16;
        tvutRelRb(list);
        EXPECT_EQ(colour, c.kind);
        std::vector<tvResbuf> items = recordItems(entity);
        ASSERT_GE(items.size(), 4u);
        EXPECT_EQ(items[2].code, TVG_XD_INT16);
        EXPECT_EQ(items[2].value.i16, c.version);
        EXPECT_EQ(items[3].code, TVG_XD_STRING);
        EXPECT_STREQ(items[3].value.text, c.name);
        freeItems(items);
    }
}

// A new Pref record starts with the destination current when it is made:
// 20 the viewport, 40 a file, 30 the render window.
TEST_F(Settings, NewPrefRecordTakesTheCurrentDestination)
{
    const OutputGlobals saved = outputData;
    struct Case {
        int toDevice, toFile;
        int destination;
    } cases[] = {{0, 0, 20}, {0, 1, 20}, {1, 1, 40}, {1, 0, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.toDevice) + std::to_string(c.toFile));
        DrawingFixture::TearDown();
        DrawingFixture::SetUp();
        outputData.outputToDevice = c.toDevice;
        outputData.outputToFile = c.toFile;
        ASSERT_EQ(prepare(), TV_NONE) << transcript;
        std::vector<Item> want = prefDefaultsExpected();
        want[1] = i16(c.destination);
        expectRecord(kindPref, want);
    }
    outputData = saved;
}

}  // namespace
