// RENDER of examples/boxes.tvds with the kit's renderers as a user meets it
// in tvrl: the spot light's mapped shadows on the floor, a crop window, the
// ASK selection (a queued pick and the implied one), STATS' list and report
// file, and a break among the rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "boxesview.h"
#include "install.h"
#include "pngread.h"

namespace {

std::string boxesDrawing(const Install& install)
{
    return install.writeWork("boxes.tvds", Install::read(std::string(TAVREL_SOURCE_DIR) + "/examples/boxes.tvds"));
}

std::vector<std::string> boxesLines(const char* type, const char* shadow, std::vector<std::string> then)
{
    std::vector<std::string> lines = {std::string("(c:rpref \"STYPE\" \"") + type + "\")",
                                      "(c:rpref \"TOGGLE\" \"SKIPRDLG\" \"ON\")",
                                      std::string("(c:rpref \"TOGGLE\" \"SHADOW\" \"") + shadow + "\")"};
    lines.insert(lines.end(), then.begin(), then.end());
    return lines;
}

int brightness(const Rgb& c) { return c.r + c.g + c.b; }

// Whether any solid of the scene stands at the pixel (1.5 pixels around
// the hull of its corners counted as covered).
bool coveredBySolid(double col, double row)
{
    static const std::vector<Hull> hulls = [] {
        std::vector<Hull> h;
        for (const BoxesSolid& s : boxesSolids())
            h.push_back(boxHull(s.c));
        return h;
    }();
    for (const Hull& h : hulls)
        if (h.depth(col, row) > -1.5)
            return true;
    return false;
}

// A floor pixel 0.3 units inside a box's shadow (its corners projected
// from the spot onto the floor) is darker than every floor pixel near that
// shadow that no solid shades, both well inside the cone.
TEST(KitBoxes, AFloorPixelInABoxsShadowIsDarkerThanOneInTheLight)
{
    for (const char* type : {"LSCAN", "LRAY"}) {
        SCOPED_TRACE(type);
        Install install;
        RunResult r = install.run({boxesDrawing(install)},
                                  boxesLines(type, "ON", {"(c:render)", "(viewport-save \"shadow.png\")"}));
        ASSERT_EQ(r.status, 0) << r.out;
        ASSERT_TRUE(r.has("The shadow maps are made.")) << r.out;
        Png p = readPng((install.work() / "shadow.png").string());
        ASSERT_EQ(p.width, 640) << r.out;
        std::vector<BoxesSolid> solids = boxesSolids();
        std::vector<Hull> shadows;
        for (const BoxesSolid& s : solids)
            shadows.push_back(floorShadowHull(s.c));
        for (std::size_t box = 0; box < solids.size(); ++box) {
            if (solids[box].channel < 0)
                continue;
            SCOPED_TRACE(box);
            int inShadow = 0, inLight = 0, darkestLit = 1000, brightestShaded = -1;
            for (int y = 0; y < p.height; ++y)
                for (int x = 0; x < p.width; ++x) {
                    if (coveredBySolid(x + 0.5, y + 0.5))
                        continue;
                    double f[3];
                    floorPointAt(x + 0.5, y + 0.5, f);
                    if (f[0] < 0.5 || f[0] > 19.5 || f[1] < 0.5 || f[1] > 19.5 || angleFromSpotAxis(f) > 30.0)
                        continue;
                    double own = shadows[box].depth(f[0], f[1]);
                    double nearest = -1e300;
                    for (const Hull& h : shadows)
                        nearest = std::max(nearest, h.depth(f[0], f[1]));
                    int b = brightness(p.at(x, y));
                    if (own > 0.3) {
                        ++inShadow;
                        brightestShaded = std::max(brightestShaded, b);
                    } else if (nearest < -0.3 && own > -2.0) {
                        ++inLight;
                        darkestLit = std::min(darkestLit, b);
                    }
                }
            // The green box's shadow falls behind it, seen at a few pixels
            // only; the others show theirs in part.
            EXPECT_GT(inShadow, box == 0 ? 0 : 50);
            EXPECT_GT(inLight, 200);
            EXPECT_LT(brightestShaded, darkestLit);
        }
    }
}

// The crop corners in the picture's pixels, as the crop window's
// conversion rounds them in the kit's picture of 640 / s x 480 / s:
// columns [x1, x2), rows [y1, y2) from the top.
struct PixelRect {
    int x1, y1, x2, y2;
};

PixelRect cropOf(const double a[3], const double b[3], int s)
{
    double ca, ra, cb, rb;
    projectBoxView(a, &ca, &ra);
    projectBoxView(b, &cb, &rb);
    const int rows = 480 / s;
    auto px = [&](double c) { return static_cast<int>(std::trunc(c / s + 0.5)) * s; };
    auto py = [&](double r) { return (rows - static_cast<int>(std::trunc(rows - r / s + 0.5))) * s; };
    return {std::min(px(ca), px(cb)), std::min(py(ra), py(rb)), std::max(px(ca), px(cb)), std::max(py(ra), py(rb))};
}

// With the crop window on, RENDER's corners choose the pixels rendered:
// inside them the picture is the full render's, outside it stays what the
// viewport showed; sub-sampled, the crop is the kit picture's, enlarged.
TEST(KitBoxes, ACropChangesOnlyThePixelsInsideIt)
{
    const double a[3] = {6, 4, -3}, b[3] = {18, 6, 6};
    struct Case {
        const char* type;
        int subSampling;
    };
    for (const Case& c : {Case{"LSCAN", 1}, Case{"LRAY", 1}, Case{"LSCAN", 2}}) {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.subSampling));
        const PixelRect crop = cropOf(a, b, c.subSampling);
        ASSERT_GT(crop.x2 - crop.x1, 100);
        ASSERT_GT(crop.y2 - crop.y1, 100);
        Install install;
        RunResult r = install.run({boxesDrawing(install)},
                                  boxesLines(c.type,
                                             "OFF",
                                             {"(c:rpref \"SUBSAMPLE\" " + std::to_string(c.subSampling) + ")",
                                              "(viewport-save \"before.png\")",
                                              "(c:rpref \"TOGGLE\" \"CROPWINDOW\" \"ON\")",
                                              "(c:render '(6 4 -3) '(18 6 6))",
                                              "(viewport-save \"cropped.png\")",
                                              "(c:stats nil \"L\")",
                                              "(c:rpref \"TOGGLE\" \"CROPWINDOW\" \"OFF\")",
                                              "(c:render)",
                                              "(viewport-save \"full.png\")"}));
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.count("Rendering: 100%"), 2) << r.out;
        // The rows counted by the progress are the crop's.
        const std::string rows = std::to_string((crop.y2 - crop.y1) / c.subSampling);
        EXPECT_TRUE(r.has("(row " + rows + " of " + rows + ")")) << r.out;
        Png before = readPng((install.work() / "before.png").string());
        Png cropped = readPng((install.work() / "cropped.png").string());
        Png full = readPng((install.work() / "full.png").string());
        ASSERT_EQ(cropped.width, 640) << r.out;
        ASSERT_EQ(before.width, 640);
        ASSERT_EQ(full.width, 640);
        int insideSame = 0, insideClose = 0, insideChanged = 0, inside = 0, outsideChanged = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                bool in = x >= crop.x1 + 1 && x < crop.x2 - 1 && y >= crop.y1 + 1 && y < crop.y2 - 1;
                bool out = x < crop.x1 - 1 || x >= crop.x2 + 1 || y < crop.y1 - 1 || y >= crop.y2 + 1;
                if (in) {
                    ++inside;
                    insideSame += cropped.at(x, y) == full.at(x, y) ? 1 : 0;
                    const Rgb c = cropped.at(x, y), f = full.at(x, y);
                    insideClose += std::max({std::abs(c.r - f.r), std::abs(c.g - f.g), std::abs(c.b - f.b)}) <= 8;
                    insideChanged += cropped.at(x, y) == before.at(x, y) ? 0 : 1;
                } else if (out) {
                    outsideChanged += cropped.at(x, y) == before.at(x, y) ? 0 : 1;
                }
            }
        EXPECT_EQ(outsideChanged, 0);
        // Inside, the full render's pixels; the polygons cut at the crop's
        // edges may cover a pixel on a surface's edge a little otherwise.
        EXPECT_EQ(insideClose, inside);
        EXPECT_GE(insideSame, inside - inside / 1000);
        // The blue box and the floor fill much of the crop.
        EXPECT_GT(insideChanged, inside / 4);
    }
}

// The items of a printed list, strings kept whole with their quotes.
std::vector<std::string> listItems(const std::string& printed)
{
    std::vector<std::string> items;
    std::string item;
    bool quoted = false;
    for (std::size_t i = 1; i + 1 < printed.size(); ++i) {
        char c = printed[i];
        if (c == '"')
            quoted = !quoted;
        if (c == ' ' && !quoted) {
            items.push_back(item);
            item.clear();
        } else {
            item += c;
        }
    }
    if (!item.empty())
        items.push_back(item);
    return items;
}

bool isSeconds(const std::string& item) { return !item.empty() && item != "nil" && std::stod(item) >= 0.0; }

// The faces of the drawing: the floor's quad, three boxes of six quads and
// the sphere's mesh of 13 x 24 points closed around, whose first and last
// rows of faces meet at the poles as triangles.
struct Faces {
    int facets, triangles;
};
constexpr int sphereRows = 13, sphereColumns = 24;
constexpr Faces floorFaces{1, 2};
constexpr Faces boxFaces{6, 12};
constexpr Faces sphereFaces{(sphereRows - 1) * sphereColumns, (sphereRows - 3) * sphereColumns * 2 + 2 * sphereColumns};
constexpr Faces allFaces{floorFaces.facets + 3 * boxFaces.facets + sphereFaces.facets,
                         floorFaces.triangles + 3 * boxFaces.triangles + sphereFaces.triangles};

TEST(KitBoxes, TheStatisticsListAndTheReportFile)
{
    struct Case {
        const char* type;
        const char* shadow;
        const char* index;  // the list's renderer index
        const char* name;   // the report's renderer line
    };
    const Case cases[] = {{"LSCAN", "OFF", "1", "Scan-line renderer"},
                          {"LSCAN", "ON", "1", "Scan-line renderer"},
                          {"LRAY", "OFF", "2", "Ray tracer"},
                          {"LRAY", "ON", "2", "Ray tracer"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.shadow);
        const bool shadow = std::string(c.shadow) == "ON";
        Install install;
        RunResult r =
            install.run({boxesDrawing(install)},
                        boxesLines(c.type, c.shadow, {"(c:stats \"stats.txt\")", "(c:render)", "(c:stats nil \"L\")"}));
        ASSERT_EQ(r.status, 0) << r.out;
        std::vector<std::string> items = listItems(r.value(5));
        ASSERT_EQ(items.size(), 16u) << r.value(5);
        EXPECT_EQ(items[0], "\"stats.txt\"");
        EXPECT_EQ(items[1], c.index);
        EXPECT_EQ(items[2], "\"BOXES\"");
        EXPECT_EQ(items[3], "nil");  // no output file
        EXPECT_TRUE(isSeconds(items[4])) << items[4];
        // The shadow-map pass's seconds only when it ran.
        EXPECT_EQ(isSeconds(items[5]), shadow) << items[5];
        EXPECT_TRUE(isSeconds(items[6]));
        EXPECT_TRUE(isSeconds(items[7]));
        EXPECT_TRUE(isSeconds(items[8]));
        EXPECT_EQ(items[9], "nil");
        EXPECT_TRUE(isSeconds(items[10]));
        EXPECT_EQ(items[11], std::to_string(allFaces.facets) + ".0");
        EXPECT_EQ(items[12], std::to_string(allFaces.triangles) + ".0");
        EXPECT_EQ(items[13], "640.0");
        EXPECT_EQ(items[14], "480.0");
        EXPECT_EQ(items[15], "32.0");

        // The report appended after the render: labels padded to 25.
        std::string file = Install::read(install.work() / "stats.txt");
        auto has = [&](const std::string& label, const std::string& text) {
            std::string padded = label + std::string(25 - label.size(), ' ');
            return file.find("\n" + padded + text + "\n") != std::string::npos;
        };
        EXPECT_EQ(file.rfind("Render statistics of no render yet", 0), 0u) << file;
        EXPECT_NE(file.find("\nRender statistics of "), std::string::npos) << file;
        EXPECT_TRUE(has("Renderer", c.name)) << file;
        EXPECT_TRUE(has("Scene", "BOXES")) << file;
        EXPECT_TRUE(has("Facets", std::to_string(allFaces.facets))) << file;
        EXPECT_TRUE(has("Polygons", std::to_string(allFaces.triangles))) << file;
        EXPECT_TRUE(has("Width", "640")) << file;
        EXPECT_TRUE(has("Height", "480")) << file;
        EXPECT_TRUE(has("Shadows", shadow ? "on" : "off")) << file;
        EXPECT_EQ(file.find("\nShadow maps  ") != std::string::npos, shadow) << file;
        EXPECT_EQ(file.find("\nRay tree depth  ") != std::string::npos, std::string(c.type) == "LRAY") << file;
    }
}

// Every render counts its shadow maps from the first: the second of two
// renders reports the spot's map as map 1 again.
TEST(KitBoxes, EachRenderCountsItsShadowMapsFromOne)
{
    for (const char* type : {"LSCAN", "LRAY"}) {
        SCOPED_TRACE(type);
        Install install;
        RunResult r = install.run({boxesDrawing(install)}, boxesLines(type, "ON", {"(c:render)", "(c:render)"}));
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(r.count("The shadow maps are made."), 2) << r.out;
        EXPECT_EQ(r.count("Shadow map 1 done"), 2) << r.out;
        EXPECT_EQ(r.count("Shadow map 2"), 0) << r.out;
    }
}

// How far the pixel lies inside a solid's outline: a box's hull, the
// sphere's circle of radius 3 about its centre.
double solidDepth(const BoxesSolid& s, const Hull& hull, double col, double row)
{
    if (s.channel >= 0)
        return hull.depth(col, row);
    const double centre[3] = {14, 14, 3};
    double c, r;
    projectBoxView(centre, &c, &r);
    return 3 * 480 / 26.0 - std::hypot(col - c, row - r);
}

// ASK renders what the user picks when asked, or what was picked before
// the command (PICKFIRST): only those entities reach either kit renderer.
TEST(KitBoxes, AskRendersAQueuedPickOrTheImpliedSelection)
{
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        Faces faces;
        std::vector<int> shown;  // solids of boxesSolids() in the picture
    };
    const Case cases[] = {
        {"queued pick of the green box and the blue insert",
         {"(progn (input '(select \"31\" \"32\")) (c:render))"},
         {2 * boxFaces.facets, 2 * boxFaces.triangles},
         {0, 1}},
        {"implied selection of the sphere's layer",
         {"(setvar \"PICKFIRST\" 1)", "(sssetfirst (ssget \"_X\" '((8 . \"SPHERE\"))))", "(c:render)"},
         sphereFaces,
         {3}},
    };
    for (const char* type : {"LSCAN", "LRAY"})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(type) + " " + c.name);
            Install install;
            std::vector<std::string> then = {"(c:rpref \"SELECT\" \"ASK\")"};
            then.insert(then.end(), c.lines.begin(), c.lines.end());
            then.push_back("(c:stats nil \"L\")");
            then.push_back("(viewport-save \"ask.png\")");
            RunResult r = install.run({boxesDrawing(install)}, boxesLines(type, "OFF", then));
            ASSERT_EQ(r.status, 0) << r.out;
            std::vector<std::string> items = listItems(r.value(static_cast<int>(then.size()) + 1));
            ASSERT_EQ(items.size(), 16u) << r.out;
            EXPECT_EQ(items[11], std::to_string(c.faces.facets) + ".0");
            EXPECT_EQ(items[12], std::to_string(c.faces.triangles) + ".0");
            Png p = readPng((install.work() / "ask.png").string());
            ASSERT_EQ(p.width, 640) << r.out;
            const Rgb background = p.at(0, 0);
            std::vector<BoxesSolid> solids = boxesSolids();
            for (std::size_t i = 0; i < solids.size(); ++i) {
                bool shown = std::find(c.shown.begin(), c.shown.end(), static_cast<int>(i)) != c.shown.end();
                Hull h = boxHull(solids[i].c);
                int inside = 0, bare = 0;
                for (int y = 0; y < p.height; ++y)
                    for (int x = 0; x < p.width; ++x)
                        if (solidDepth(solids[i], h, x + 0.5, y + 0.5) > 1.5) {
                            ++inside;
                            bare += p.at(x, y) == background ? 1 : 0;
                        }
                SCOPED_TRACE(i);
                ASSERT_GT(inside, 100);
                // What was picked fills its outline; nothing else is drawn, not
                // even the floor.
                EXPECT_EQ(bare, shown ? 0 : inside);
            }
        }
}

// A render that stops in its shadow-map pass (here with nothing picked)
// counts no facets, not those of the render before it.
TEST(KitBoxes, ARenderThatStopsEarlyCountsNoFacetsOfTheLastOne)
{
    Install install;
    RunResult r = install.run({boxesDrawing(install)},
                              boxesLines("LSCAN",
                                         "ON",
                                         {"(c:render)",
                                          "(c:stats nil \"L\")",
                                          "(c:rpref \"SELECT\" \"ASK\")",
                                          "(progn (input 'cancel) (c:render))",
                                          "(c:stats nil \"L\")"}));
    ASSERT_EQ(r.status, 0) << r.out;
    std::vector<std::string> first = listItems(r.value(4)), second = listItems(r.value(7));
    ASSERT_EQ(first.size(), 16u) << r.out;
    ASSERT_EQ(second.size(), 16u) << r.out;
    EXPECT_EQ(first[11], std::to_string(allFaces.facets) + ".0");
    EXPECT_TRUE(r.line(6).find("There is nothing to render in the selection.") != std::string::npos) << r.line(6);
    EXPECT_EQ(second[11], "0.0");
    EXPECT_EQ(second[12], "0.0");
}

// The last progress line's row before a break at the given poll.
int lastProgressRow(const RunResult& r)
{
    std::size_t at = r.out.rfind("(row ");
    return at == std::string::npos ? -1 : std::stoi(r.out.substr(at + 5));
}

// A break among the rows stops the render there: a break 32 polls later
// comes 32 rows later (the rows poll once each), the user is told, and no
// kit error follows.
TEST(KitBoxes, ABreakStopsTheRenderAtItsRow)
{
    for (const char* type : {"LSCAN", "LRAY"}) {
        SCOPED_TRACE(type);
        int rows[2] = {0, 0};
        for (int i = 0; i < 2; ++i) {
            Install install;
            const int poll = 200 + 32 * i;
            RunResult r =
                install.run({boxesDrawing(install)},
                            boxesLines(type, "OFF", {"(break-at-poll " + std::to_string(poll) + ")", "(c:render)"}));
            ASSERT_EQ(r.status, 0) << r.out;
            EXPECT_TRUE(r.has("The render was stopped by the user.")) << r.out;
            EXPECT_FALSE(r.has("the rendering kit reports")) << r.out;
            EXPECT_FALSE(r.has("Rendering: 100%")) << r.out;
            rows[i] = lastProgressRow(r);
            ASSERT_GT(rows[i], 16) << r.out;
            ASSERT_LT(rows[i], 440) << r.out;
        }
        EXPECT_EQ(rows[1] - rows[0], 32);
    }
}

}  // namespace
