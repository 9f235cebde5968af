// Background and fog records: defaults, names kept whole, damaged
// records read as defaults and written back, and the writers read back
// as written.
#include <string>

#include "drawingfixture.h"
#include "ui/scene/scene.h"

namespace {

// Damaged records are planted with makeStoredRecord() before prepare() reads them, and the outcome
// is checked on two sides: in drawingData, and in the drawing through expectRecord(). The writers
// take their values from drawingData, so their tests edit that shared state, write, and then
// compare the stored record or read it back. The item vectors count from 0 while the record's
// fields are numbered five higher: fog[2] is field 7 and bg[1] is field 6.
class Environment : public DrawingFixture {};

TEST_F(Environment, NewDrawingDefaults)
{
    ASSERT_EQ(prepare(), TV_NONE) << transcript;
    const FogRecord& f = drawingData.fog;
    EXPECT_EQ(f.enable, 0);
    EXPECT_EQ(f.colour[0], 0.5);
    EXPECT_EQ(f.colour[2], 0.5);
    EXPECT_EQ(f.farDistance, 1.0);
    const BackgroundRecord& b = drawingData.background;
    EXPECT_EQ(b.kind, backgroundSolid);
    EXPECT_EQ(b.useHostColour, 1);
    EXPECT_EQ(b.gradientColour2[1], 1.0);
    EXPECT_EQ(b.height, 0.33);
    EXPECT_STREQ(b.imageName, "");
    EXPECT_EQ(b.lockEnvironment, 1);
}

TEST_F(Environment, ImageNamesKeptWholeOrNotAtAll)
{
    // 259 characters fit the 260 of the member; 260 do not, and are not
    // cut into another path: the defaults from that field on.
    std::string fits(259, 'a');
    std::string tooLong(260, 'b');
    std::vector<Item> bg = bgExpected();
    bg[0] = i16(backgroundImage);
    bg[9] = text(fits.c_str());
    bg[11] = text(tooLong.c_str());
    // Reading stops at index 11, so this 0 is not taken and tiling ends at its default of 1. A
    // reader that merely skipped the long name would give 0.
    bg[13] = i16(0);  // tiling, after the long name
    makeStoredRecord(kindBgOpt, 0, "BG Opt", bg);
    ASSERT_EQ(prepare(), TV_NONE) << transcript;
    EXPECT_EQ(drawingData.background.kind, backgroundImage);
    EXPECT_EQ(std::string(drawingData.background.imageName), fits);
    EXPECT_STREQ(drawingData.background.environmentName, "");
    EXPECT_EQ(drawingData.background.tiling, 1);
    // prepare() also rewrites the stored record: the kind and the name that fitted survive, while
    // the long name and the tiling of 0 give way to defaults.
    std::vector<Item> want = bgExpected();
    want[0] = i16(backgroundImage);
    want[9] = text(fits.c_str());
    expectRecord(kindBgOpt, want);
}

TEST_F(Environment, DamagedRecordsAreReadAsDefaultsAndWrittenBack)
{
    // Fog: a wrong code in field 7; background: the record ends after
    // field 6.
    std::vector<Item> fog = fogExpected();
    fog[0] = i16(1);
    // An integer stands where nearDistance has its real. The 3 must not be converted: the expected
    // distance is the default 0.0, while enable, read earlier, keeps its 1.
    fog[2] = i16(3);
    makeStoredRecord(kindFogOpt, 0, "Fog Opt", fog);
    std::vector<Item> bg = bgExpected();
    // The default is 1, so a 0 after reading shows that the fields before the cut were kept.
    bg[1] = i16(0);
    bg.resize(2);
    makeStoredRecord(kindBgOpt, 0, "BG Opt", bg);
    ASSERT_EQ(prepare(), TV_NONE) << transcript;
    EXPECT_EQ(drawingData.fog.enable, 1);
    EXPECT_EQ(drawingData.fog.nearDistance, 0.0);
    EXPECT_EQ(drawingData.background.useHostColour, 0);
    std::vector<Item> wantFog = fogExpected();
    wantFog[0] = i16(1);
    expectRecord(kindFogOpt, wantFog);
    std::vector<Item> wantBg = bgExpected();
    wantBg[1] = i16(0);
    expectRecord(kindBgOpt, wantBg);
}

TEST_F(Environment, WritersThenReadersGiveTheSameRecords)
{
    ASSERT_EQ(prepare(), TV_NONE) << transcript;
    BackgroundRecord b = drawingData.background;
    b.kind = backgroundGradient;
    b.useHostColour = 0;
    b.gradientColour3[0] = 0.25;
    b.rotation = 45.0;
    std::string name(259, 'n');
    // With its terminating zero the name takes exactly the 260 characters of the member.
    std::strcpy(b.imageName, name.c_str());
    std::strcpy(b.environmentName, "sky.tga");
    b.lockEnvironment = 0;
    b.scaleY = -2.0;
    b.useImageAspect = 1;
    drawingData.background = b;
    FogRecord f = drawingData.fog;
    f.enable = 1;
    f.fogBackground = 1;
    f.nearPercentage = 0.2;
    f.colour[1] = 0.75;
    drawingData.fog = f;
    EXPECT_EQ(bgRecordWrite(), TV_NORMAL);
    EXPECT_EQ(fogRecordWrite(), TV_T);
    // Without this reset the comparisons below would pass on values still in memory, even if the
    // readers did nothing.
    drawingData.background = backgroundDefaults();
    drawingData.fog = fogDefaults();
    tvResbuf* list = settingsRecordRead(settingsEntity(kindBgOpt));
    bgRecordRead(list);
    tvutRelRb(list);
    list = settingsRecordRead(settingsEntity(kindFogOpt));
    fogRecordRead(list);
    tvutRelRb(list);
    const BackgroundRecord& r = drawingData.background;
    EXPECT_EQ(r.kind, b.kind);
    EXPECT_EQ(r.useHostColour, 0);
    EXPECT_EQ(r.gradientColour3[0], 0.25);
    EXPECT_EQ(r.rotation, 45.0);
    EXPECT_EQ(std::string(r.imageName), name);
    EXPECT_STREQ(r.environmentName, "sky.tga");
    EXPECT_EQ(r.lockEnvironment, 0);
    EXPECT_EQ(r.scaleY, -2.0);
    EXPECT_EQ(r.useImageAspect, 1);
    EXPECT_EQ(drawingData.fog.enable, 1);
    EXPECT_EQ(drawingData.fog.fogBackground, 1);
    EXPECT_EQ(drawingData.fog.nearPercentage, 0.2);
    EXPECT_EQ(drawingData.fog.colour[1], 0.75);
    // Writing changes the record already in the drawing; a writer that added its own would leave
    // two.
    EXPECT_EQ(countInserts(kindBgOpt), 1);
}

// A record cut short after it was read (by another program, or damaged
// since) is written whole: no value lands on its closing brace.
TEST_F(Environment, WritersCompleteARecordCutShortSinceItWasRead)
{
    ASSERT_EQ(prepare(), TV_NONE) << transcript;
    for (int kind : {kindBgOpt, kindFogOpt}) {
        SCOPED_TRACE("kind " + std::to_string(kind));
        const tvdsName* entity = settingsEntity(kind);
        ASSERT_NE(entity, nullptr);
        tvResbuf* list = settingsRecordRead(entity);
        ASSERT_NE(list, nullptr);
        tvResbuf* sixth = recordField(list, 6);
        ASSERT_NE(sixth, nullptr);
        // The items after field 6 are released and the list is relinked at once, so no pointer to
        // freed items remains and the braces still balance.
        tvutRelRb(sixth->next);
        sixth->next = tvutBuildList(TVG_XD_CONTROL, "}", 0);
        EXPECT_EQ(tvdbEntMod(list), TV_NORMAL);
        tvutRelRb(list);
    }
    // The edited values all belong behind the cut: scaleX is index 14, so field 19, and
    // farPercentage is index 5, so field 10. A writer that only walked the stored items would find
    // no place for them.
    drawingData.background.scaleX = 3.0;
    drawingData.background.useImageAspect = 1;
    drawingData.fog.farPercentage = 0.25;
    drawingData.fog.colour[2] = 0.75;
    EXPECT_EQ(bgRecordWrite(), TV_NORMAL);
    EXPECT_EQ(fogRecordWrite(), TV_T);
    std::vector<Item> bg = bgExpected();
    bg[14] = real(3.0);
    bg[18] = i16(1);
    expectRecord(kindBgOpt, bg);
    std::vector<Item> fog = fogExpected();
    fog[5] = real(0.25);
    fog[6] = point(0.5, 0.5, 0.75);
    expectRecord(kindFogOpt, fog);
}

TEST_F(Environment, WritersWithoutTheirRecordAnswerNil)
{
    // prepare() has not run in this test, so there is no record for either writer to change.
    EXPECT_EQ(bgRecordWrite(), TV_NIL);
    EXPECT_EQ(fogRecordWrite(), TV_NIL);
}

}  // namespace
