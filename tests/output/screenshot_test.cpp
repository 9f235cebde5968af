// The held screen shot and the frame's row record over it, against a
// viewport holding a picture of known pixels.
#include "output/screenshot.h"

#include <cstring>
#include <string>

#include "drawingdata/renderhelpers.h"
#include "output/output.h"
#include "pictures.h"
#include "shell/hostfixture.h"
#include "shell/msgcatalog.h"
#include "shell/msgformat.h"
#include "shell/msgprint.h"
#include "tv/tvgs.h"

namespace {

// Each test starts from a 6 by 4 viewport, loaded as number 2 with the known picture, at the
// default depth. TearDown puts back the host settings and the output globals, so a test may change
// both freely.
class ScreenShots : public HostFixture {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        std::string error;
        ASSERT_TRUE(tvhost::setViewportSize(6, 4));
        std::string path = dir.file("screen.png");
        ASSERT_TRUE(writeKnownPicture(path, 6, 4)) << "Pillow must be installed";
        ASSERT_TRUE(tvhost::loadViewportPicture(path, 2, &error)) << error;
        // The tests write outputToDevice and outputToFile directly, so the whole structure is
        // copied here and restored in TearDown.
        saved = outputData;
    }
    void TearDown() override
    {
        // A test that stops at a failed assertion may still hold a shot, so it is given back here
        // before the host is reset.
        screenShotRelease();
        tvhost::setScreenShotDepth(32);
        outputData = saved;
        std::string error;
        tvhost::loadViewportPicture("", 2, &error);
        HostFixture::TearDown();
    }
    OutputGlobals saved;
};

TEST_F(ScreenShots, TwoReleasesReleaseOnce)
{
    ASSERT_EQ(screenShotTake(2), 1);
    EXPECT_EQ(tvhost::screenShotsHeld(), 1);
    // Taking again gives the first back before holding the new one.
    ASSERT_EQ(screenShotTake(2), 1);
    EXPECT_EQ(tvhost::screenShotsHeld(), 1);
    screenShotRelease();
    EXPECT_EQ(tvhost::screenShotsHeld(), 0);
    // A release with nothing held must leave the count at 0 rather than take it below.
    screenShotRelease();
    EXPECT_EQ(tvhost::screenShotsHeld(), 0);
    // The queries stay callable after the release: the size reads 0 and any row is null.
    EXPECT_EQ(screenShotGetSize(), 0);
    EXPECT_EQ(screenShotGetRow(0, 0), nullptr);
}

TEST_F(ScreenShots, TheNumberOneIsThePaperSpaceViewportAndNoShotIsNone)
{
    ASSERT_EQ(screenShotTake(1), 1);
    EXPECT_EQ(screenShotGetSize(), 32);
    screenShotRelease();
    // Depth 0 makes the host refuse a shot. The take then returns 0 and must leave nothing held.
    ASSERT_TRUE(tvhost::setScreenShotDepth(0));
    EXPECT_EQ(screenShotTake(2), 0);
    EXPECT_EQ(tvhost::screenShotsHeld(), 0);
}

TEST_F(ScreenShots, ThePaletteGoesBlueGreenRedAndKeepsTheFourthByte)
{
    // The depth is set before the take, because the shot gets its depth when it is made.
    ASSERT_TRUE(tvhost::setScreenShotDepth(8));
    ASSERT_EQ(screenShotTake(2), 1);
    EXPECT_EQ(screenShotGetSize(), 8);
    unsigned char table[1024];
    // The filler marks the bytes the palette call leaves alone, which is how the last loop proves
    // that the fourth byte of all 256 entries is kept.
    for (int i = 0; i < 1024; ++i)
        table[i] = 0x5A;
    screenShotGetPalette(table);
    // The host's colour 1 is red, 3 green, 5 blue.
    const unsigned char redEntry[4] = {0, 0, 255, 0x5A}, greenEntry[4] = {0, 255, 0, 0x5A},
                        blueEntry[4] = {255, 0, 0, 0x5A};
    // Entry i starts at byte 4 * i, so colours 1, 3 and 5 are found at bytes 4, 12 and 20.
    EXPECT_EQ(std::memcmp(table + 4, redEntry, 4), 0);
    EXPECT_EQ(std::memcmp(table + 12, greenEntry, 4), 0);
    EXPECT_EQ(std::memcmp(table + 20, blueEntry, 4), 0);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(table[4 * i + 3], 0x5A) << i;
}

TEST_F(ScreenShots, ImageRowToRgbaSwapsRedAndBlueOfTrueColourRows)
{
    ASSERT_EQ(screenShotTake(2), 1);
    unsigned char out[4 * 6];
    // A true colour shot needs no colour tables, so all three are null.
    OutputRegion* region = newOutputRegion(6, out, nullptr, nullptr, nullptr);
    // With outputToDevice at 0 the row comes from the held shot; set to 1, the same call returns
    // 0, as the last test shows.
    outputData.outputToDevice = 0;
    for (int y = 0; y < 4; ++y) {
        ASSERT_EQ(imageRowToRgba(y, region, nullptr, 0), 1);
        // The shot's bytes are blue, green, red, 255: out is red, green,
        // blue and the fourth byte as it was.
        const unsigned char* shot = screenShotGetRow(0, y);
        for (int x = 0; x < 6; ++x) {
            std::array<int, 4> want = knownPixel(x, y);
            EXPECT_EQ(shot[4 * x], want[2]);
            EXPECT_EQ(out[4 * x], want[0]) << x << ", " << y;
            EXPECT_EQ(out[4 * x + 1], want[1]);
            EXPECT_EQ(out[4 * x + 2], want[2]);
            EXPECT_EQ(out[4 * x + 3], shot[4 * x + 3]);
        }
    }
    // The picture has rows 0 to 3, so row 4 is the first one past the end and is refused.
    EXPECT_EQ(imageRowToRgba(4, region, nullptr, 0), 0);
    freeBlock(region);
}

TEST_F(ScreenShots, ImageRowToRgbaOfAnEightBitShotThroughTheTables)
{
    ASSERT_TRUE(tvhost::setScreenShotDepth(8));
    ASSERT_EQ(screenShotTake(2), 1);
    unsigned char red[256], green[256], blue[256];
    // The three tables differ, so a swapped channel shows up: index 3 gives 3, 252 and 1.
    for (int i = 0; i < 256; ++i) {
        red[i] = static_cast<unsigned char>(i);
        green[i] = static_cast<unsigned char>(255 - i);
        blue[i] = static_cast<unsigned char>(i / 2);
    }
    unsigned char out[4 * 6];
    OutputRegion* region = newOutputRegion(6, out, red, green, blue);
    outputData.outputToDevice = 0;
    ASSERT_EQ(imageRowToRgba(2, region, nullptr, 0), 1);
    const unsigned char* shot = screenShotGetRow(0, 2);
    for (int x = 0; x < 6; ++x) {
        EXPECT_EQ(out[4 * x], red[shot[x]]);
        EXPECT_EQ(out[4 * x + 1], green[shot[x]]);
        EXPECT_EQ(out[4 * x + 2], blue[shot[x]]);
        // On the table path the fourth byte is written as 0, unlike the true colour path, which
        // carries over the shot's own.
        EXPECT_EQ(out[4 * x + 3], 0);
    }
    freeBlock(region);
}

TEST_F(ScreenShots, AMergeFramesRegionSplitsAnEightBitShotsColours)
{
    // The host's colour 1 is red, 3 green, 5 blue; the rows read through
    // the region show the shot's own colours.
    ASSERT_TRUE(tvhost::setScreenShotDepth(8));
    unsigned char colours[3][256] = {};
    unsigned char out[4 * 6];
    outputData.outputToDevice = 0;
    // This one call takes the shot, which the count of 1 below confirms, and fills the caller's
    // tables from its palette. The tables are indexed by channel first: colours[0] is red.
    OutputRegion* region = screenRegionBegin(2, 6, out, colours);
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(tvhost::screenShotsHeld(), 1);
    EXPECT_EQ((std::array<int, 3>{colours[0][1], colours[1][1], colours[2][1]}), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ((std::array<int, 3>{colours[0][3], colours[1][3], colours[2][3]}), (std::array<int, 3>{0, 255, 0}));
    EXPECT_EQ((std::array<int, 3>{colours[0][5], colours[1][5], colours[2][5]}), (std::array<int, 3>{0, 0, 255}));
    unsigned char table[1024];
    screenShotGetPalette(table);
    ASSERT_EQ(imageRowToRgba(1, region, nullptr, 0), 1);
    const unsigned char* shot = screenShotGetRow(0, 1);
    for (int x = 0; x < 6; ++x) {
        // Palette entries are stored blue, green, red, so the red of a pixel is at offset 2 of its
        // entry and the blue at offset 0.
        EXPECT_EQ(out[4 * x], table[4 * shot[x] + 2]) << x;
        EXPECT_EQ(out[4 * x + 1], table[4 * shot[x] + 1]) << x;
        EXPECT_EQ(out[4 * x + 2], table[4 * shot[x]]) << x;
    }
    // The region and the shot are given back in separate calls.
    freeBlock(region);
    screenShotRelease();
    // Without a shot there is no region and nothing is held.
    ASSERT_TRUE(tvhost::setScreenShotDepth(0));
    EXPECT_EQ(screenRegionBegin(2, 6, out, colours), nullptr);
    EXPECT_EQ(tvhost::screenShotsHeld(), 0);
}

TEST_F(ScreenShots, ImageRowToRgbaWithoutThePictureOfTheViewport)
{
    ASSERT_EQ(screenShotTake(2), 1);
    unsigned char out[4 * 6];
    OutputRegion* region = newOutputRegion(6, out, nullptr, nullptr, nullptr);
    // A message of 0 means that nothing may be printed.
    struct Case {
        int toFile, quiet;
        int message;
    } cases[] = {{1, 0, 18}, {0, 0, 17}, {1, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Cleared for each case, so the comparison sees only that case's output.
        transcript.clear();
        // A shot is held throughout, so the failure comes from this flag alone. outputToFile then
        // picks message 18 or 17, and quiet suppresses it while the result stays 0.
        outputData.outputToDevice = 1;
        outputData.outputToFile = c.toFile;
        EXPECT_EQ(imageRowToRgba(0, region, nullptr, c.quiet), 0);
        EXPECT_EQ(transcript, c.message != 0 ? msgFormat(72, c.message) : std::string());
    }
    freeBlock(region);
}

}  // namespace
