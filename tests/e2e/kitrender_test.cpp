// RENDER with the kit's scan-line renderer and ray tracer as a user meets
// it in tvrl: the sample drawing rendered into the viewport, its surfaces
// where the view puts them and the background exact elsewhere, sub-sampled
// rows in square blocks, STATS' counts from the drawing, and the user's
// break at a chosen row.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "boxesview.h"
#include "install.h"
#include "pngread.h"
#include "sampleview.h"

namespace {

std::vector<std::string> kitLines(const char* type, std::vector<std::string> then)
{
    std::vector<std::string> lines = {
        std::string("(c:rpref \"STYPE\" \"") + type + "\")",
        "(c:rpref \"TOGGLE\" \"SKIPRDLG\" \"ON\")",
        sampleView,
    };
    lines.insert(lines.end(), then.begin(), then.end());
    return lines;
}

TEST(KitRender, TheSampleInTheViewport)
{
    for (const char* type : {"LSCAN", "LRAY"}) {
        SCOPED_TRACE(type);
        Install install;
        install.writeWork("sample.tvds", Install::read(std::string(TAVREL_SOURCE_DIR) + "/examples/sample.tvds"));
        RunResult r = install.run({(install.work() / "sample.tvds").string()},
                                  kitLines(type, {"(c:render)", "(viewport-save \"kit.png\")", "(c:stats nil \"L\")"}));
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_TRUE(r.has("Rendering: 100%")) << r.out;
        expectSampleSurfaces(readPng((install.work() / "kit.png").string()), r.out);
    }
}

TEST(KitRender, SubSamplingGivesSquareBlocks)
{
    Install install;
    install.writeWork("sample.tvds", Install::read(std::string(TAVREL_SOURCE_DIR) + "/examples/sample.tvds"));
    RunResult r =
        install.run({(install.work() / "sample.tvds").string()},
                    kitLines("LSCAN", {"(c:rpref \"SUBSAMPLE\" 2)", "(c:render)", "(viewport-save \"s.png\")"}));
    ASSERT_EQ(r.status, 0) << r.out;
    Png p = readPng((install.work() / "s.png").string());
    expectSubSampledBlocks(p, r.out);
}

// Sub-sampling by 3 in a 640 x 480 viewport: the kit renders 213 x 160
// pixels (its progress counts 160 rows), each shown as a block of 3 x 3.
TEST(KitRender, SubSamplingByThreeRendersAThirdEachWay)
{
    Install install;
    install.writeWork("sample.tvds", Install::read(std::string(TAVREL_SOURCE_DIR) + "/examples/sample.tvds"));
    RunResult r =
        install.run({(install.work() / "sample.tvds").string()},
                    kitLines("LSCAN", {"(c:rpref \"SUBSAMPLE\" 3)", "(c:render)", "(viewport-save \"s.png\")"}));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(r.has("(row 160 of 160)")) << r.out;
    Png p = readPng((install.work() / "s.png").string());
    ASSERT_EQ(p.width, 640) << r.out;
    ASSERT_EQ(p.height, 480) << r.out;
    int differing = 0, surfaces = 0;
    const Rgb background = p.at(0, 0);
    for (int y = 0; y < 160 * 3; y += 3)
        for (int x = 0; x < 213 * 3; x += 3) {
            const Rgb a = p.at(x, y);
            for (int dy = 0; dy < 3; ++dy)
                for (int dx = 0; dx < 3; ++dx)
                    differing += !(p.at(x + dx, y + dy) == a);
            surfaces += !(a == background);
        }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(surfaces, 500);
}

TEST(KitRender, TheUserBreakStopsTheRender)
{
    Install install;
    install.writeWork("sample.tvds", Install::read(std::string(TAVREL_SOURCE_DIR) + "/examples/sample.tvds"));
    RunResult r = install.run({(install.work() / "sample.tvds").string()},
                              kitLines("LSCAN", {"(break-at-poll 40)", "(c:render)"}));
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(r.has("The render was stopped by the user.")) << r.out;
    EXPECT_FALSE(r.has("the rendering kit reports")) << r.out;
    EXPECT_FALSE(r.has("Rendering: 100%")) << r.out;
}

}  // namespace

namespace {

TEST(KitRender, TheBoxesInTheirSilhouettes)
{
    for (const char* type : {"LSCAN", "LRAY"}) {
        SCOPED_TRACE(type);
        Install install;
        install.writeWork("boxes.tvds", Install::read(std::string(TAVREL_SOURCE_DIR) + "/examples/boxes.tvds"));
        RunResult r = install.run({(install.work() / "boxes.tvds").string()},
                                  {std::string("(c:rpref \"STYPE\" \"") + type + "\")",
                                   "(c:rpref \"TOGGLE\" \"SKIPRDLG\" \"ON\")",
                                   "(c:rpref \"TOGGLE\" \"SHADOW\" \"OFF\")",
                                   "(c:render)",
                                   "(viewport-save \"boxes.png\")"});
        ASSERT_EQ(r.status, 0) << r.out;
        ASSERT_TRUE(r.has("Rendering scene BOXES.")) << r.out;
        Png p = readPng((install.work() / "boxes.png").string());
        ASSERT_EQ(p.width, 640) << r.out;
        const Rgb background = p.at(0, 0);
        EXPECT_EQ(p.at(639, 0), background);
        EXPECT_EQ(p.at(0, 479), background);
        // Each box: its own colour 1.5 pixels inside its hull, never its
        // colour 1.5 pixels outside.
        for (const BoxesSolid& b : boxesSolids()) {
            if (b.channel < 0)
                continue;
            Hull hull = boxHull(b.c);
            int inside = 0, insideOwn = 0, outsideOwn = 0;
            for (int y = 0; y < p.height; ++y)
                for (int x = 0; x < p.width; ++x) {
                    double depth = hull.depth(x + 0.5, y + 0.5);
                    Rgb c = p.at(x, y);
                    int v[3] = {c.r, c.g, c.b};
                    // The box's colour, lit or in shade: its channel above
                    // the other two, which stay level (the floor is grey,
                    // the gold sphere's green and blue far apart).
                    int a = v[(b.channel + 1) % 3], o = v[(b.channel + 2) % 3];
                    bool own = v[b.channel] >= std::max(a, o) + 12 && std::abs(a - o) < 12;
                    if (depth > 1.5) {
                        ++inside;
                        insideOwn += own ? 1 : 0;
                    } else if (depth < -1.5 && own) {
                        ++outsideOwn;
                    }
                }
            SCOPED_TRACE(b.channel);
            EXPECT_GT(inside, 200);
            // The sphere may stand in front of part of a box; these boxes
            // stand free, so all of each is seen.
            EXPECT_EQ(insideOwn, inside);
            EXPECT_EQ(outsideOwn, 0);
        }
        // The sphere with the material GOLD of its layer: more red than
        // blue at its middle, where the layer's yellow would give equal red
        // and green.
        double sc, sr;
        const double centre[3] = {14, 14, 3};
        projectBoxView(centre, &sc, &sr);
        Rgb s = p.at(static_cast<int>(sc), static_cast<int>(sr));
        EXPECT_GT(s.r, s.b + 40) << s;
        EXPECT_GT(s.r, s.g + 10) << s;
    }
}

}  // namespace

namespace {

// The facet count of STATS' list after the render of a run: its twelfth
// item.
std::string facetsOf(const RunResult& r, int line)
{
    std::string v = r.value(line);
    std::size_t at = 0;
    for (int item = 0; item < 11 && at != std::string::npos; ++item)
        at = v.find(' ', at + 1);
    return at == std::string::npos ? "" : v.substr(at + 1, v.find(' ', at + 1) - at - 1);
}

TEST(KitRender, AnImpliedSelectionLeavesTheModulesInsertsOut)
{
    Install install;
    install.writeWork("boxes.tvds", Install::read(std::string(TAVREL_SOURCE_DIR) + "/examples/boxes.tvds"));
    RunResult r = install.run({(install.work() / "boxes.tvds").string()},
                              {"(c:rpref \"STYPE\" \"LSCAN\")",
                               "(c:rpref \"TOGGLE\" \"SKIPRDLG\" \"ON\")",
                               "(c:rpref \"TOGGLE\" \"SHADOW\" \"OFF\")",
                               "(c:render)",
                               "(c:stats nil \"L\")",
                               "(c:rpref \"SELECT\" \"ASK\")",
                               "(setvar \"PICKFIRST\" 1)",
                               "(sssetfirst (ssget \"_X\"))",
                               "(c:render)",
                               "(c:stats nil \"L\")"});
    ASSERT_EQ(r.status, 0) << r.out;
    // The floor, a box of six faces, two inserts of six and the sphere's
    // 12 x 24 faces: no face of the light's icon or the material's insert.
    EXPECT_EQ(facetsOf(r, 4), "307.0") << r.line(4);
    EXPECT_EQ(facetsOf(r, 9), "307.0") << r.line(9);
}

// The boxes' spot light has a shadow map: with SHADOW on the depth pass's
// maps reach the main pass, and shadows only take light away, so no pixel
// is brighter than without them and the floor behind each box is darker.
TEST(KitRender, MappedShadowsOnlyDarken)
{
    Install install;
    install.writeWork("boxes.tvds", Install::read(std::string(TAVREL_SOURCE_DIR) + "/examples/boxes.tvds"));
    RunResult r = install.run({(install.work() / "boxes.tvds").string()},
                              {"(c:rpref \"STYPE\" \"LSCAN\")",
                               "(c:rpref \"TOGGLE\" \"SKIPRDLG\" \"ON\")",
                               "(c:rpref \"TOGGLE\" \"SHADOW\" \"OFF\")",
                               "(c:render)",
                               "(viewport-save \"plain.png\")",
                               "(c:rpref \"TOGGLE\" \"SHADOW\" \"ON\")",
                               "(c:render)",
                               "(viewport-save \"shadowed.png\")"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(r.has("The shadow maps are made.")) << r.out;
    EXPECT_FALSE(r.has("the rendering kit reports")) << r.out;
    Png plain = readPng((install.work() / "plain.png").string());
    Png shadowed = readPng((install.work() / "shadowed.png").string());
    ASSERT_EQ(plain.width, shadowed.width);
    ASSERT_EQ(plain.height, shadowed.height);
    int brighter = 0, darker = 0;
    for (int y = 0; y < plain.height; ++y)
        for (int x = 0; x < plain.width; ++x) {
            Rgb a = plain.at(x, y), b = shadowed.at(x, y);
            int d = (b.r + b.g + b.b) - (a.r + a.g + a.b);
            brighter += d > 3;
            darker += d < -60;
        }
    EXPECT_EQ(brighter, 0);
    EXPECT_GT(darker, 1000);
}

}  // namespace
