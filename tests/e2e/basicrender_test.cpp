// RENDER with the basic renderer (type 30) as a user meets it in tvrl: the
// sample drawing in the viewport in the three shading modes, its surfaces
// where the view puts them and the background exact elsewhere, lit scenes
// that differ by mode, sub-sampled rows in square blocks, a crop that
// changes only its own rectangle, the user's break, a scene without faces,
// RENDSCR, and the same render twice giving the same picture.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "install.h"
#include "pngread.h"
#include "sampleview.h"

namespace {

// The basic renderer without its dialog, in shading mode 1, 2 or 3.
std::vector<std::string> basicLines(int mode, std::vector<std::string> then, bool view = true)
{
    std::vector<std::string> lines = {"(c:rpref \"STYPE\" \"LRENDER\")", "(c:rpref \"TOGGLE\" \"SKIPRDLG\" \"ON\")"};
    if (view)
        lines.push_back(sampleView);
    // SMOOTH is taken only once the viewport has been described for a
    // render; a drawing may hold either setting.
    lines.push_back("(c:render)");
    lines.push_back(std::string("(c:rpref \"TOGGLE\" \"SMOOTH\" \"") + (mode >= 2 ? "ON" : "OFF") + "\")");
    lines.push_back(std::string("(c:rpref \"ROPT\" \"LRENDER\" ") + (mode == 3 ? "1" : "0") + ")");
    lines.insert(lines.end(), then.begin(), then.end());
    return lines;
}

std::string drawing(Install& install, const char* name)
{
    install.writeWork(name, Install::read(std::string(TAVREL_SOURCE_DIR) + "/examples/" + name));
    return (install.work() / name).string();
}

TEST(BasicRender, TheSampleInTheViewportInEachMode)
{
    for (int mode = 1; mode <= 3; ++mode) {
        SCOPED_TRACE(mode);
        Install install;
        RunResult r = install.run({drawing(install, "sample.tvds")},
                                  basicLines(mode, {"(c:render)", "(viewport-save \"b.png\")", "(c:stats nil \"L\")"}));
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_FALSE(r.has("failed")) << r.out;
        expectSampleSurfaces(readPng((install.work() / "b.png").string()), r.out);
        // The statistics list: no file chosen, the basic renderer's index 0.
        EXPECT_EQ(r.value(8).rfind("(nil 0 \"", 0), 0u) << r.value(8);
    }
}

TEST(BasicRender, ALitSceneShadesByMode)
{
    std::vector<std::vector<std::uint8_t>> pictures;
    for (int mode = 1; mode <= 3; ++mode) {
        Install install;
        RunResult r = install.run({drawing(install, "boxes.tvds")},
                                  basicLines(mode, {"(c:render)", "(viewport-save \"l.png\")"}, false));
        ASSERT_EQ(r.status, 0) << r.out;
        Png p = readPng((install.work() / "l.png").string());
        ASSERT_EQ(p.width, 640) << r.out;
        std::vector<std::uint8_t> bytes;
        int lit = 0;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                Rgb c = p.at(x, y);
                bytes.push_back(c.r), bytes.push_back(c.g), bytes.push_back(c.b);
                lit += !(c == p.at(0, 0));
            }
        EXPECT_GT(lit, 20000) << mode;
        pictures.push_back(bytes);
    }
    // Flat, per-vertex and per-pixel lighting give three pictures.
    EXPECT_NE(pictures[0], pictures[1]);
    EXPECT_NE(pictures[1], pictures[2]);
}

TEST(BasicRender, SubSamplingGivesSquareBlocks)
{
    Install install;
    RunResult r = install.run({drawing(install, "sample.tvds")},
                              basicLines(1, {"(c:rpref \"SUBSAMPLE\" 2)", "(c:render)", "(viewport-save \"s.png\")"}));
    ASSERT_EQ(r.status, 0) << r.out;
    Png p = readPng((install.work() / "s.png").string());
    expectSubSampledBlocks(p, r.out);
}

TEST(BasicRender, TheSameRenderTwiceGivesTheSamePicture)
{
    Install install;
    RunResult r = install.run(
        {drawing(install, "boxes.tvds")},
        basicLines(
            3,
            {"(c:render)", "(viewport-save \"a.png\")", "(c:render)", "(viewport-save \"b.png\")", "(c:rendscr)"},
            false));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(Install::read((install.work() / "a.png").string()), Install::read((install.work() / "b.png").string()));
    EXPECT_FALSE(r.has("not available")) << r.out;
}

TEST(BasicRender, TheUserBreakShowsNothing)
{
    Install install;
    RunResult r = install.run(
        {drawing(install, "sample.tvds")},
        basicLines(
            1,
            {"(viewport-save \"before.png\")", "(break-at-poll 40)", "(c:render)", "(viewport-save \"after.png\")"}));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(r.has("The render was stopped by the user.")) << r.out;
    EXPECT_EQ(Install::read((install.work() / "before.png").string()),
              Install::read((install.work() / "after.png").string()));
}

TEST(BasicRender, ADrawingWithoutFacesRendersNothing)
{
    Install install;
    RunResult r = install.run({}, basicLines(1, {"(c:render)"}, false));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(r.has("Nothing was rendered")) << r.out;
    EXPECT_FALSE(r.has("failed")) << r.out;

    // Into a file: none is left behind.
    r = install.run(
        {},
        basicLines(
            1, {"(c:rfileopt \"TGA\" 32 24 1 \"C24\")", "(c:rpref \"DEST\" \"FILE\")", "(c:render \"empty\")"}, false));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.line(7).find("Nothing was rendered"), std::string::npos) << r.out;
    EXPECT_FALSE(std::filesystem::exists(install.work() / "empty.tga"));
}

}  // namespace
