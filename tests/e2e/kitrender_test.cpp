// RENDER with the kit's scan-line renderer and ray tracer as a user meets
// it in tvrl: the sample drawing rendered into the viewport, its surfaces
// where the view puts them and the background exact elsewhere, sub-sampled
// rows in square blocks, STATS' counts from the drawing, and the user's
// break at a chosen row.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "install.h"
#include "pngread.h"

namespace {

const char* sampleView =
    "(set-view '((VIEWDIR 1.0 -1.2 0.9) (TARGET 5.0 4.0 1.0) (VIEWCTR 5.0 4.0 1.0) (VIEWSIZE . 14.0)))";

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

// Where a world point falls in the 640 x 480 viewport of the sample's
// view: a parallel view of VIEWDIR (1, -1.2, 0.9) centred on (5, 4, 1),
// VIEWSIZE 14 over the rows. Display axes: z along the direction,
// x = Z x z, y = z x x.
void project(double px, double py, double pz, double* col, double* row)
{
    const double dir[3] = {1.0, -1.2, 0.9}, target[3] = {5.0, 4.0, 1.0}, viewSize = 14.0;
    const double dn = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
    const double z[3] = {dir[0] / dn, dir[1] / dn, dir[2] / dn};
    const double xn = std::hypot(z[1], z[0]);
    const double x[3] = {-z[1] / xn, z[0] / xn, 0.0};
    const double y[3] = {z[1] * x[2] - z[2] * x[1], z[2] * x[0] - z[0] * x[2], z[0] * x[1] - z[1] * x[0]};
    const double d[3] = {px - target[0], py - target[1], pz - target[2]};
    const double scale = 480 / viewSize;
    *col = 640 / 2.0 + (d[0] * x[0] + d[1] * x[1] + d[2] * x[2]) * scale;
    *row = 480 / 2.0 - (d[0] * y[0] + d[1] * y[1] + d[2] * y[2]) * scale;
}

Rgb pixelAt(const Png& p, double wx, double wy, double wz)
{
    double c, r;
    project(wx, wy, wz, &c, &r);
    return p.at(static_cast<int>(c), static_cast<int>(r));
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
        Png p = readPng((install.work() / "kit.png").string());
        ASSERT_EQ(p.width, 640) << r.out;
        ASSERT_EQ(p.height, 480);
        // Nothing but background where the view shows no surface: the
        // picture's corners, and beyond the floor's far corner.
        const Rgb background = p.at(0, 0);
        EXPECT_EQ(p.at(639, 0), background);
        EXPECT_EQ(p.at(0, 479), background);
        EXPECT_EQ(p.at(639, 479), background);
        EXPECT_EQ(pixelAt(p, 12.0, 10.0, 0.0), background);
        // The surfaces where they must be: the two walls' middles and the
        // floor's open part.
        const Rgb red = pixelAt(p, 5.0, 0.0, 1.5);
        const Rgb blue = pixelAt(p, 0.0, 6.0, 1.5);
        const Rgb floor = pixelAt(p, 8.0, 7.0, 0.0);
        EXPECT_FALSE(red == background);
        EXPECT_FALSE(blue == background);
        EXPECT_FALSE(floor == background);
        // The wall of colour 1 is red, the other blue by its layer.
        EXPECT_GT(red.r, red.b);
        EXPECT_GT(blue.b, blue.r);
        // STATS: the facets and triangles of the seven quads.
        EXPECT_NE(r.out.find(" 7.0 14.0 640.0 480.0"), std::string::npos) << r.out;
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
    ASSERT_EQ(p.width, 640) << r.out;
    int differing = 0, surfaces = 0;
    const Rgb background = p.at(0, 0);
    for (int y = 0; y + 1 < p.height; y += 2)
        for (int x = 0; x + 1 < p.width; x += 2) {
            Rgb a = p.at(x, y);
            if (!(p.at(x + 1, y) == a) || !(p.at(x, y + 1) == a) || !(p.at(x + 1, y + 1) == a))
                ++differing;
            if (!(a == background))
                ++surfaces;
        }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(surfaces, 1000);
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
