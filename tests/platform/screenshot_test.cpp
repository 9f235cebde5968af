// Screen shots of a viewport over a loaded picture: at 32 bits blue,
// green, red and 255; at 8 bits the nearest of the host's 256 colours
// with their table; the paper-space viewport named 0 as the renderer
// names it; no shot when the host gives none; images laid over the
// picture are in the shot, and taking them off leaves the loaded picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "hostfixture.h"
#include "tv/tvgs.h"

namespace {

// The host's colours 1 to 7, as platform/README.md lists them.
const uint32_t firstColours[8] = {0x000000, 0xFF0000, 0xFFFF00, 0x00FF00, 0x00FFFF, 0x0000FF, 0xFF00FF, 0xFFFFFF};

class ScreenShotTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        std::string error;
        ASSERT_NE(tvhost::newDocument("", &error), 0) << error;
        ASSERT_TRUE(tvhost::setViewportSize(5, 3));
        // A picture of known pixels, made by Pillow: red, green, blue
        // rows of its own, and one pixel near the host's yellow.
        picture = (root / "known.png").string();
        std::string command =
            "/usr/bin/python3 -c \"from PIL import Image; im = Image.new('RGB', (5, 3)); "
            "px = im.load(); "
            "[px.__setitem__((x, y), (x * 50, y * 100, 200 - x * 40)) for x in range(5) for y in range(3)]; "
            "px[4, 2] = (250, 251, 3); im.save('" +
            picture + "')\"";
        ASSERT_EQ(std::system(command.c_str()), 0) << "Pillow must be installed";
        ASSERT_TRUE(tvhost::loadViewportPicture(picture, 2, &error)) << error;
    }
    void TearDown() override
    {
        tvhost::setScreenShotDepth(32);
        HostTest::TearDown();
    }

    static void rgbOf(int x, int y, int rgb[3])
    {
        rgb[0] = x * 50;
        rgb[1] = y * 100;
        rgb[2] = 200 - x * 40;
        if (x == 4 && y == 2) {
            rgb[0] = 250;
            rgb[1] = 251;
            rgb[2] = 3;
        }
    }

    std::string picture;
};

TEST_F(ScreenShotTest, At32BitsThePixelsAreBlueGreenRedAnd255)
{
    TvGsScreenShot* shot = tvgsGetScreenShot(2);
    ASSERT_NE(shot, nullptr);
    int32_t w = 0, h = 0, depth = 0;
    ASSERT_EQ(shot->getSize(&w, &h, &depth), TV_NORMAL);
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 3);
    EXPECT_EQ(depth, 32);
    for (int y = 0; y < 3; ++y) {
        const uint8_t* row = shot->getRow(0, y);
        ASSERT_NE(row, nullptr);
        for (int x = 0; x < 5; ++x) {
            int rgb[3];
            rgbOf(x, y, rgb);
            EXPECT_EQ(row[4 * x], rgb[2]) << x << " " << y;
            EXPECT_EQ(row[4 * x + 1], rgb[1]);
            EXPECT_EQ(row[4 * x + 2], rgb[0]);
            EXPECT_EQ(row[4 * x + 3], 255);
        }
    }
    // A row asked from a column on starts there.
    EXPECT_EQ(shot->getRow(2, 1), shot->getRow(0, 1) + 8);
    EXPECT_EQ(shot->getRow(5, 0), nullptr);
    EXPECT_EQ(shot->getRow(0, 3), nullptr);
    EXPECT_EQ(tvhost::screenShotsHeld(), 1);
    shot->release();
    EXPECT_EQ(tvhost::screenShotsHeld(), 0);
}

TEST_F(ScreenShotTest, At8BitsThePixelsAreTheNearestOfTheHostsColours)
{
    ASSERT_TRUE(tvhost::setScreenShotDepth(8));
    TvGsScreenShot* shot = tvgsGetScreenShot(2);
    ASSERT_NE(shot, nullptr);
    int32_t w = 0, h = 0, depth = 0;
    shot->getSize(&w, &h, &depth);
    EXPECT_EQ(depth, 8);
    uint8_t table[256][3];
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(shot->getColour(i, &table[i][0], &table[i][1], &table[i][2]), TV_NORMAL);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(table[i][0], (firstColours[i] >> 16) & 0xFF) << i;
        EXPECT_EQ(table[i][1], (firstColours[i] >> 8) & 0xFF) << i;
        EXPECT_EQ(table[i][2], firstColours[i] & 0xFF) << i;
    }
    EXPECT_EQ(shot->getColour(256, &table[0][0], &table[0][1], &table[0][2]), TV_ERROR);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            int rgb[3];
            rgbOf(x, y, rgb);
            int best = 0;
            long bestD = -1;
            for (int i = 0; i < 256; ++i) {
                long d = 0;
                for (int c = 0; c < 3; ++c)
                    d += static_cast<long>(rgb[c] - table[i][c]) * (rgb[c] - table[i][c]);
                if (bestD < 0 || d < bestD) {
                    bestD = d;
                    best = i;
                }
            }
            EXPECT_EQ(shot->getRow(x, y)[0], best) << x << " " << y;
        }
    // Near yellow is yellow, 2.
    EXPECT_EQ(shot->getRow(4, 2)[0], 2);
    shot->release();
}

TEST_F(ScreenShotTest, ImagesLieOverTheLoadedPictureAndComeOffAgain)
{
    const uint8_t blue[4] = {255, 0, 0, 255};
    ASSERT_EQ(tvgsDisplayImage(2, 1, 2, 1, 1, blue, 1), TV_NORMAL);
    TvGsScreenShot* shot = tvgsGetScreenShot(2);
    ASSERT_NE(shot, nullptr);
    // "top" 2 is the viewport's top row: row 0 from the top.
    EXPECT_EQ(shot->getRow(1, 0)[0], 255);
    EXPECT_EQ(shot->getRow(1, 0)[2], 0);
    shot->release();
    ASSERT_EQ(tvgsRemoveAnonymousGraphics(2), TV_NORMAL);
    shot = tvgsGetScreenShot(2);
    EXPECT_EQ(shot->getRow(1, 0)[2], 50);
    shot->release();
    // The picture forgotten, the host's own drawing is back.
    std::string error;
    ASSERT_TRUE(tvhost::loadViewportPicture("", 2, &error));
    shot = tvgsGetScreenShot(2);
    EXPECT_NE(shot->getRow(1, 0)[2], 50);
    shot->release();
    EXPECT_FALSE(tvhost::loadViewportPicture((root / "none.png").string(), 2, &error));
    EXPECT_FALSE(error.empty());
}

TEST_F(ScreenShotTest, TheHostMayGiveNoShotOrAnotherDepth)
{
    // The renderer names viewport 1 as 0.
    TvGsScreenShot* paper = tvgsGetScreenShot(0);
    ASSERT_NE(paper, nullptr);
    paper->release();
    EXPECT_EQ(tvgsGetScreenShot(3), nullptr);
    ASSERT_TRUE(tvhost::setScreenShotDepth(0));
    EXPECT_EQ(tvgsGetScreenShot(2), nullptr);
    ASSERT_TRUE(tvhost::setScreenShotDepth(16));
    TvGsScreenShot* shot = tvgsGetScreenShot(2);
    ASSERT_NE(shot, nullptr);
    int32_t depth = 0;
    shot->getSize(nullptr, nullptr, &depth);
    EXPECT_EQ(depth, 16);
    shot->release();
    EXPECT_FALSE(tvhost::setScreenShotDepth(12));
}

}  // namespace
