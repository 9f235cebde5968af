// Landscape plants in a kit render as a user meets them in tvrl: each
// LSPLANT of the drawing renders itself through the landscape module (its
// quad from the renderer's view, handed back through vxrAddPlant), stands
// where its position puts it, and inside a block insert where the insert
// puts it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "install.h"
#include "pngread.h"

namespace {

// A plant of the landscape module: (10 position) (11 12 13 its axes) (40
// height) (41 aspect) (70 alignment) (1 image) (2 name) (3 opacity).
std::string plant(const char* handle, const char* name, const std::string& image, const std::string& opacity, double x,
                  const double xAxis[3], double height, double aspect, int alignment)
{
    char text[1024];
    std::snprintf(text,
                  sizeof text,
                  "((0 . \"LSPLANT\") (5 . \"%s\") (8 . \"0\") (1 . \"%s\") (2 . \"%s\") (3 . \"%s\") (10 %g 0.0 0.0)"
                  " (11 %g %g %g) (12 0.0 1.0 0.0) (13 0.0 0.0 1.0) (40 . %g) (41 . %g) (70 . %d))",
                  handle,
                  image.c_str(),
                  name,
                  opacity.c_str(),
                  x,
                  xAxis[0],
                  xAxis[1],
                  xAxis[2],
                  height,
                  aspect,
                  alignment);
    return text;
}

const double alongX[3] = {1, 0, 0}, alongY[3] = {0, 1, 0};

// Three plants: one fixed along x at x = 2 (4 tall, 2 wide) with a green
// image cut by an opacity image that is white on its left half and black
// on its right; one in the block TREE at its origin, inserted at (8, 0, 0)
// at half size, with the green image alone; and one without images that
// turns to the eye although its own x axis points at it.
std::string plantsDrawing(const std::string& green, const std::string& mask)
{
    return "(tvdrawing 1\n (header\n  (CLAYER . \"0\"))\n (tables\n  (LAYER\n   ((5 . \"10\") (2 . \"0\") (62 . 7)"
           " (70 . 0)))\n  (STYLE\n   ((5 . \"13\") (2 . \"STANDARD\") (3 . \"txt\") (40 . 0.0) (41 . 1.0)"
           " (50 . 0.0) (70 . 0))))\n (blocks\n  (block ((5 . \"20\") (2 . \"TREE\") (10 0.0 0.0 0.0) (70 . 0))\n   " +
           plant("21", "Elm", green, "", 0, alongX, 4, 0.5, 1) + "))\n (entities\n  " +
           plant("40", "Oak", green, mask, 2, alongX, 4, 0.5, 1) +
           "\n  ((0 . \"INSERT\") (5 . \"41\") (2 . \"TREE\") (8 . \"0\") (10 8.0 0.0 0.0) (41 . 0.5) (42 . 0.5)"
           " (43 . 0.5))\n  " +
           plant("42", "Fir", "", "", 5, alongY, 1, 1, 0) +
           ")\n (objects\n  (named . \"1\")\n  (dictionary (5 . \"1\"))))\n";
}

// The front view: looking along +y at (5, 0, 2), 10 units over the 480
// rows: x to the right, z up, 48 pixels a unit.
struct Rect {
    double x1, z1, x2, z2;
    // Signed distance in pixels of the pixel centre inside the rectangle.
    double depth(int col, int row) const
    {
        double x = 5 + (col + 0.5 - 320) / 48, z = 2 - (row + 0.5 - 240) / 48;
        return std::min({(x - x1) * 48, (x2 - x) * 48, (z - z1) * 48, (z2 - z) * 48});
    }
};

// The images, made by Pillow: 8 x 8 of green, and the opacity mask.
void writeImages(const Install& install, std::string* green, std::string* mask)
{
    *green = (install.work() / "green.png").string();
    *mask = (install.work() / "mask.png").string();
    std::string command = "/usr/bin/python3 -c \"import sys; from PIL import Image; "
                          "Image.new('RGB', (8, 8), (0, 220, 0)).save(sys.argv[1]); "
                          "m = Image.new('RGB', (8, 8), (0, 0, 0)); m.paste((255, 255, 255), (0, 0, 4, 8)); "
                          "m.save(sys.argv[2])\" '" +
                          *green + "' '" + *mask + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << "Pillow must be installed";
}

bool isGreen(const Rgb& c) { return c.g > c.r + 40 && c.g > c.b + 40; }

TEST(LandscapePlants, EachPlantRendersItselfWhereItStands)
{
    Install install;
    std::string green, mask;
    writeImages(install, &green, &mask);
    std::string drawing = install.writeWork("plants.tvds", plantsDrawing(green, mask));
    RunResult r = install.run(
        {drawing},
        {"(c:rpref \"STYPE\" \"LSCAN\")",
         "(c:rpref \"TOGGLE\" \"SKIPRDLG\" \"ON\")",
         "(set-view '((VIEWDIR 0.0 -1.0 0.0) (TARGET 5.0 0.0 2.0) (VIEWCTR 5.0 0.0 2.0) (VIEWSIZE . 10.0)))",
         "(c:render)",
         "(viewport-save \"plants.png\")"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(r.has("Rendering: 100%")) << r.out;
    // The landscape module drew each plant itself.
    for (const char* name : {"Oak", "Elm", "Fir"})
        EXPECT_NE(r.landscape.find(std::string("renderPlant ") + name + "\n"), std::string::npos) << r.landscape;
    Png p = readPng((install.work() / "plants.png").string());
    ASSERT_EQ(p.width, 640) << r.out;
    ASSERT_EQ(p.height, 480);
    const Rgb background = p.at(0, 0);
    // Oak: x 1..3, z 0..4, its image shown on x 1..2 and cut away on
    // 2..3. Elm: the block's 2 x 4 quad at half size about (8, 0, 0): x
    // 7.5..8.5, z 0..2, green all over. Fir: turned to the eye, x
    // 4.5..5.5, z 0..1, in the material's own colour.
    const Rect shown[] = {{1, 0, 2, 4}, {7.5, 0, 8.5, 2}, {4.5, 0, 5.5, 1}};
    const Rect cut = {2, 0, 3, 4};
    int inside[3] = {0, 0, 0};
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            Rgb c = p.at(x, y);
            bool drawn = !(c == background);
            bool out = true;
            for (int i = 0; i < 3; ++i) {
                double d = shown[i].depth(x, y);
                if (d > 1.5) {
                    // Opaque where no opacity image cuts it.
                    EXPECT_TRUE(i == 2 ? drawn : isGreen(c)) << i << " at " << x << ", " << y << ": " << c;
                    ++inside[i];
                }
                if (d > -1.5)
                    out = false;
            }
            if (cut.depth(x, y) > -1.5)
                out = false;
            // Beyond a texel (12 pixels) of the mask's edges: the repeating
            // map wraps to its white first column at the quad's right edge.
            if (cut.depth(x, y) > 13) {
                EXPECT_EQ(c, background) << "cut away at " << x << ", " << y;
            }
            if (out) {
                EXPECT_FALSE(drawn) << x << ", " << y;
            }
        }
    EXPECT_GT(inside[0], 40 * 180);
    EXPECT_GT(inside[1], 40 * 90);
    EXPECT_GT(inside[2], 40 * 40);
}

TEST(LandscapePlants, TheBasicRendererTakesTheFacetedPlant)
{
    // Only the kit's renderers ask a plant to render itself.
    Install install;
    std::string green, mask;
    writeImages(install, &green, &mask);
    std::string drawing = install.writeWork("plants.tvds", plantsDrawing(green, mask));
    RunResult r = install.run(
        {drawing},
        {"(c:rpref \"STYPE\" \"LRENDER\")",
         "(c:rpref \"TOGGLE\" \"SKIPRDLG\" \"ON\")",
         "(set-view '((VIEWDIR 0.0 -1.0 0.0) (TARGET 5.0 0.0 2.0) (VIEWCTR 5.0 0.0 2.0) (VIEWSIZE . 10.0)))",
         "(c:render)",
         "(viewport-save \"basic.png\")"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.landscape.find("renderPlant"), std::string::npos) << r.landscape;
    Png p = readPng((install.work() / "basic.png").string());
    ASSERT_EQ(p.width, 640) << r.out;
    // The middle of the Oak (2, 0, 2) against a corner.
    EXPECT_FALSE(p.at(176, 240) == p.at(0, 0));
}

}  // namespace
