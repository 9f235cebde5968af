// The merge background of a kit pass: the viewport's picture (a known
// picture laid over it) taken at the pass's begin and laid under every
// row, reduced by the sub-sampling, and given back at its end.
#include <cmath>
#include <string>
#include <vector>

#include "drawingdata/renderdata.h"
#include "output/backgrounds.h"
#include "output/output.h"
#include "output/outputstage.h"
#include "output/pictures.h"
#include "pipeline/kitoutput.h"
#include "pipeline/kitpass.h"
#include "shell/hostfixture.h"
#include "tv/tvhost.h"

namespace {

// Runs background passes against a 16 by 12 viewport holding a known picture, and compares the
// rows they give with that picture. SetUp loads the picture and selects the merge background; a
// test then sizes the pass, begins it, reads its rows and ends it. The pass, output and drawing
// data are globals, so TearDown puts them back for the next test.
class KitMerge : public HostFixture {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        drawingData = drawingDataDefaults();
        // Copied ahead of the first ASSERT: gtest calls TearDown even when SetUp stops early, and
        // TearDown writes these copies back.
        savedOutput = outputData;
        savedPass = passState();
        ASSERT_TRUE(tvhost::setViewportSize(16, 12));
        std::string error;
        std::string path = dir.file("screen.png");
        ASSERT_TRUE(writeKnownPicture(path, 16, 12)) << "Pillow must be installed";
        ASSERT_TRUE(tvhost::loadViewportPicture(path, 2, &error)) << error;
        outputViewportInfo();
        outputData.outputToDevice = 0;
        drawingData.background.kind = backgroundMerge;
    }
    void TearDown() override
    {
        ieReleaseCachedImages();
        passState() = savedPass;
        outputData = savedOutput;
        drawingDataRelease(&drawingData);
        drawingData = drawingDataDefaults();
        std::string error;
        tvhost::loadViewportPicture("", 2, &error);
        HostFixture::TearDown();
    }
    // The background rows of a pass of width x height at sub-sampling s,
    // from the top.
    std::vector<unsigned char> rows(int width, int height, int s)
    {
        PassState& p = passState();
        p = PassState{};
        p.width = width;
        p.height = height;
        p.subSampling = s;
        drawingData.prefs.subSampling = static_cast<std::int16_t>(s);
        row.assign(static_cast<size_t>(width) * 4, 0);
        // The pass keeps a bare pointer, so the buffer is a member that outlives this call, until
        // TearDown has restored the pass state.
        p.rowBuffer = row.data();
        std::vector<unsigned char> all;
        EXPECT_EQ(passOutputBegin(nullptr), 0);
        for (int y = 0; y < height; ++y) {
            // The last argument counts rows from the bottom: with height 12, y = 0 asks for row
            // 11, the top one.
            EXPECT_EQ(fillBackgroundRow(row.data(), width, height, 1, height - 1 - y), 1);
            all.insert(all.end(), row.begin(), row.end());
        }
        // One shot serves the whole pass; it is still held after the last row and goes only with
        // passOutputEnd.
        EXPECT_EQ(tvhost::screenShotsHeld(), 1);
        passOutputEnd(nullptr);
        EXPECT_EQ(tvhost::screenShotsHeld(), 0);
        return all;
    }
    std::vector<unsigned char> row;
    OutputGlobals savedOutput;
    PassState savedPass;
};

TEST_F(KitMerge, EveryRowIsTheScreensRow)
{
    std::vector<unsigned char> all = rows(16, 12, 1);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(all[4 * (y * 16 + x) + c], knownPixel(x, y)[c]) << x << ", " << y;
}

TEST_F(KitMerge, ReducedByTheSubSampling)
{
    std::vector<unsigned char> all = rows(8, 6, 2);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            for (int c = 0; c < 3; ++c) {
                // Pixel (3, 1) averages screen columns 6 and 7 of rows 2 and 3.
                int sum = 0;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx)
                        sum += knownPixel(2 * x + dx, 2 * y + dy)[c];
                // Halves round up: a sum of 10 gives 2.5 and so 3, a sum of 9 gives 2.
                ASSERT_EQ(all[4 * (y * 8 + x) + c], static_cast<int>(std::floor(sum / 4.0 + 0.5))) << x << ", " << y;
            }
}

TEST_F(KitMerge, WithoutAShotThePassEnds)
{
    ASSERT_TRUE(tvhost::setScreenShotDepth(0));
    PassState& p = passState();
    p = PassState{};
    p.width = 16;
    p.height = 12;
    p.subSampling = 1;
    row.assign(16 * 4, 0);
    p.rowBuffer = row.data();
    EXPECT_EQ(passOutputBegin(nullptr), -1);
    // TearDown here does not reset the depth, so the test does.
    tvhost::setScreenShotDepth(32);
    // Holds without a passOutputEnd: the failed begin leaves no shot behind.
    EXPECT_EQ(tvhost::screenShotsHeld(), 0);
}

}  // namespace
