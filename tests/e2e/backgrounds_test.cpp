// Render backgrounds as a user meets them in tvrl, with the basic renderer
// and with the kit's scan-line renderer: a drawing whose background record
// asks for a gradient, an image (fitted, placed, mirrored, tiled, clipped),
// a missing image or the merge with the viewport's picture is rendered,
// and every pixel that the drawing's one square leaves uncovered is
// checked against the background this test works out itself from the
// background's geometry and the image engine's documented scaling and
// blending. Each picture is kept under build/tests/backgrounds/ for a look.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "hostcolours.h"
#include "install.h"
#include "pngread.h"
#include "tests/output/pictures.h"

namespace {

struct Renderer {
    const char* name;   // in the kept pictures' names
    const char* stype;  // RPREF's word for it
};
const Renderer basic = {"basic", "LRENDER"}, scanLine = {"scan", "LSCAN"};

constexpr int W = 160, H = 120;  // the viewport
const std::array<int, 3> hostColour = {30, 60, 90};

// The background record's fields, as the drawing stores them.
struct Background {
    int kind = 0;  // 1 gradient, 2 image, 3 merge
    double horizon = 0.5, height = 0.33, rotation = 0;
    std::string image;
    int fit = 1, tiling = 1;
    double scaleX = 1, scaleY = 1, offsetX = 0, offsetY = 0;
    int aspect = 0;
    double fog = 0;  // the far percentage of a fog on the background; 0: none
};

// The gradient's three colours and their entries, trunc(255 x c).
const double colour1[3] = {0.9, 0.2, 0.1}, colour2[3] = {0.3, 0.8, 0.5}, colour3[3] = {0.1, 0.3, 0.95};
const double fogColour[3] = {0.2, 0.9, 0.4};

std::array<int, 3> entryOf(const double c[3])
{
    return {static_cast<int>(255 * c[0]), static_cast<int>(255 * c[1]), static_cast<int>(255 * c[2])};
}

std::string point(const double c[3])
{
    char text[96];
    std::snprintf(text, sizeof text, "(1010 %.17g %.17g %.17g)", c[0], c[1], c[2]);
    return text;
}

std::string real(double v)
{
    char text[48];
    std::snprintf(text, sizeof text, "(1040 . %.17g)", v);
    return text;
}

std::string word(int v) { return "(1070 . " + std::to_string(v) + ")"; }

// A settings record of the drawing: an insert of LMV_RENDER of the
// record's kind (its colour) holding the fields.
std::string settingsRecord(const char* handle, int kind, const std::string& fields)
{
    return std::string("\n  ((0 . \"INSERT\") (5 . \"") + handle +
           "\") (2 . \"LMV_RENDER\") (8 . \"UMBRIX\") (10 0.0 0.0 0.0) (62 . " + std::to_string(kind) +
           ") (-3 (\"LMV_RENDER\" (1002 . \"{\") " + fields + " (1002 . \"}\"))))";
}

// A drawing of one square, x 4..6 and z 1..3 in the plane y = 0, and the
// background record "BG Opt" with the case's fields (the host's colour
// off, the environment locked to the background); with a fog, the record
// "Fog Opt" of a fog that applies to the background.
std::string drawingOf(const Background& bg)
{
    const double black[3] = {0, 0, 0};
    std::string background = word(0) + " (1000 . \"BG Opt\") " + word(bg.kind) + " " + word(0) + " " + point(black) +
                             " " + point(colour1) + " " + point(colour2) + " " + point(colour3) + " " +
                             real(bg.horizon) + " " + real(bg.height) + " " + real(bg.rotation) + " (1000 . \"" +
                             bg.image + "\") " + word(1) + " (1000 . \"\") " + word(bg.fit) + " " + word(bg.tiling) +
                             " " + real(bg.scaleX) + " " + real(bg.scaleY) + " " + real(bg.offsetX) + " " +
                             real(bg.offsetY) + " " + word(bg.aspect);
    std::string records = settingsRecord("31", 9, background);
    if (bg.fog > 0)
        records += settingsRecord("32",
                                  8,
                                  word(0) + " (1000 . \"Fog Opt\") " + word(1) + " " + word(1) + " " + real(0) + " " +
                                      real(1) + " " + real(0) + " " + real(bg.fog) + " " + point(fogColour));
    return "(tvdrawing 1\n (header\n  (CLAYER . \"0\"))\n (tables\n"
           "  (APPID\n   ((5 . \"14\") (2 . \"LMV_RENDER\") (70 . 0)))\n"
           "  (LAYER\n   ((5 . \"10\") (2 . \"0\") (62 . 7) (70 . 0))\n"
           "   ((5 . \"11\") (2 . \"UMBRIX\") (62 . 7) (70 . 4)))\n"
           "  (STYLE\n   ((5 . \"13\") (2 . \"STANDARD\") (3 . \"txt\") (40 . 0.0) (41 . 1.0) (50 . 0.0) (70 . 0))))\n"
           " (blocks\n  (block ((5 . \"20\") (2 . \"LMV_RENDER\") (8 . \"UMBRIX\") (10 0.0 0.0 0.0) (70 . 0))))\n"
           " (entities\n  ((0 . \"3DFACE\") (5 . \"30\") (8 . \"0\") (62 . 1) (10 4.0 0.0 1.0) (11 6.0 0.0 1.0)"
           " (12 6.0 0.0 3.0) (13 4.0 0.0 3.0))" +
           records + ")\n (objects\n  (named . \"1\")\n  (dictionary (5 . \"1\"))))\n";
}

// The front view: looking along +y at (5, 0, 2), 10 units over the 120
// rows, 12 pixels a unit: the square covers columns 68..92 and rows
// 48..72. Pixels within 4 of it (a sub-sampled render's edge) are left out.
bool uncovered(int x, int y) { return x < 64 || x >= 96 || y < 44 || y >= 76; }

const char* frontView =
    "(set-view '((VIEWDIR 0.0 -1.0 0.0) (TARGET 5.0 0.0 2.0) (VIEWCTR 5.0 0.0 2.0) (VIEWSIZE . 10.0)))";

// What a background looks like: a W x H picture of red, green, blue.
struct Picture {
    int width = 0, height = 0;
    std::vector<std::array<int, 3>> pixels;
    std::array<int, 3>& at(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
    const std::array<int, 3>& at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

Picture blank(int w, int h, std::array<int, 3> c = {0, 0, 0})
{
    Picture p;
    p.width = w;
    p.height = h;
    p.pixels.assign(static_cast<size_t>(w) * h, c);
    return p;
}

Picture known(int w, int h)
{
    Picture p = blank(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::array<int, 4> k = knownPixel(x, y);
            p.at(x, y) = {k[0], k[1], k[2]};
        }
    return p;
}

// The picture area-averaged over 2 x 2 blocks (each channel rounded),
// each block's average shown on its four pixels.
Picture averaged(const Picture& p)
{
    Picture out = blank(p.width, p.height);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            for (int k = 0; k < 3; ++k) {
                int bx = x / 2 * 2, by = y / 2 * 2;
                int sum = p.at(bx, by)[k] + p.at(bx + 1, by)[k] + p.at(bx, by + 1)[k] + p.at(bx + 1, by + 1)[k];
                out.at(x, y)[k] = static_cast<int>(std::floor(sum / 4.0 + 0.5));
            }
    return out;
}

// The host colour picture as the viewport shows it.
Picture hostColourPixels()
{
    Picture p = blank(W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            p.at(x, y) = hostColourAt(x, y);
    return p;
}

// A pixel blended toward the fog colour by the far percentage P: each
// byte v + trunc((f x 255 - v) x P), modulo 256.
Picture fogged(Picture p, double P)
{
    for (auto& c : p.pixels)
        for (int k = 0; k < 3; ++k)
            c[k] = (c[k] + static_cast<int>(std::trunc((fogColour[k] * 255 - c[k]) * P))) & 0xFF;
    return p;
}

// The gradient: its points from the horizon, height and rotation, then
// the engine's blend along start -> end through the entries evenly
// (platform/README.md), constant across.
Picture gradient(const Background& bg, int w, int h)
{
    double f = bg.height;
    double length = f > 0 ? h * f : h;
    double d = (bg.horizon - 0.5) * w;
    double a = -bg.rotation * M_PI / 180;
    double s = std::sin(a), c = std::cos(a);
    int A = static_cast<int>(std::trunc(s * d)), B = static_cast<int>(std::trunc(c * d));
    int C = static_cast<int>(std::trunc(s * length)), D = static_cast<int>(std::trunc(c * length));
    int cx = A + w / 2, cy = h / 2 - B;
    double sx = cx + C, sy = cy - D, ex = cx - C, ey = cy + D;
    std::vector<std::array<int, 3>> entries = {entryOf(colour1)};
    if (f > 0)
        entries.push_back(entryOf(colour2));
    entries.push_back(entryOf(colour3));
    Picture p = blank(w, h);
    double dx = ex - sx, dy = ey - sy, l2 = dx * dx + dy * dy;
    int n = static_cast<int>(entries.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double t = l2 > 0 ? ((x - sx) * dx + (y - sy) * dy) / l2 : 0;
            t = std::clamp(t, 0.0, 1.0);
            double q = t * (n - 1);
            int i = std::min(static_cast<int>(std::floor(q)), n - 2);
            double u = q - i;
            for (int k = 0; k < 3; ++k)
                p.at(x, y)[k] = static_cast<int>(std::floor(entries[i][k] * (1 - u) + entries[i + 1][k] * u + 0.5));
        }
    return p;
}

// The engine's bilinear scaling (platform/README.md): W = max(1, floor(w f
// + 0.5)); output x samples the input at u = (x + 0.5) w / W - 0.5,
// clamped, between floor(u) and the next column; rows likewise; rounded.
Picture bilinear(const Picture& in, double fx, double fy)
{
    int ow = std::max(1, static_cast<int>(std::floor(in.width * fx + 0.5)));
    int oh = std::max(1, static_cast<int>(std::floor(in.height * fy + 0.5)));
    Picture out = blank(ow, oh);
    auto taps = [](int o, int inSize, int outSize, int* i, double* f) {
        double u = (o + 0.5) * (static_cast<double>(inSize) / outSize) - 0.5;
        u = std::clamp(u, 0.0, static_cast<double>(inSize - 1));
        *i = static_cast<int>(std::floor(u));
        *f = u - *i;
    };
    for (int y = 0; y < oh; ++y) {
        int j;
        double fyw;
        taps(y, in.height, oh, &j, &fyw);
        int j1 = std::min(j + 1, in.height - 1);
        for (int x = 0; x < ow; ++x) {
            int i;
            double fxw;
            taps(x, in.width, ow, &i, &fxw);
            int i1 = std::min(i + 1, in.width - 1);
            for (int k = 0; k < 3; ++k) {
                double top = in.at(i, j)[k] * (1 - fyw) + in.at(i, j1)[k] * fyw;
                double bottom = in.at(i1, j)[k] * (1 - fyw) + in.at(i1, j1)[k] * fyw;
                out.at(x, y)[k] = static_cast<int>(std::floor(top * (1 - fxw) + bottom * fxw + 0.5));
            }
        }
    }
    return out;
}

// The background image: fitted (both factors W / iw and H / ih, or with
// the image's aspect one factor and the long side cropped evenly), or
// placed: scaled by the magnitudes of the scales, mirrored by their signs,
// its centre moved from the render's by the offset, once or tiled from
// the tile left of (and above) the render's corner. Uncovered canvas
// pixels are the engine's blank, black.
Picture backgroundImage(const Background& bg, const Picture& source, int w, int h)
{
    int iw = source.width, ih = source.height;
    Picture out = blank(w, h);
    if (bg.fit != 0) {
        double fx = double(w) / iw, fy = double(h) / ih;
        int ox = 0, oy = 0;
        if (bg.aspect != 0) {
            if (double(w) / h < double(iw) / ih) {
                fx = fy = double(h) / ih;
                ox = (static_cast<int>(fx * iw) - w) / 2;
            } else {
                fx = fy = double(w) / iw;
                oy = (static_cast<int>(fy * ih) - h) / 2;
            }
        }
        Picture scaled = bilinear(source, fx, fy);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (x + ox < scaled.width && y + oy < scaled.height)
                    out.at(x, y) = scaled.at(x + ox, y + oy);
        return out;
    }
    Picture scaled = bilinear(source, std::fabs(bg.scaleX), std::fabs(bg.scaleY));
    int sw = std::max(1, static_cast<int>(std::fabs(iw * bg.scaleX)));
    int sh = std::max(1, static_cast<int>(std::fabs(ih * bg.scaleY)));
    int px = static_cast<int>(bg.offsetX) - sw / 2 + w / 2;
    int py = static_cast<int>(bg.offsetY) - sh / 2 + h / 2;
    auto paste = [&](int at_x, int at_y) {
        for (int y = 0; y < scaled.height; ++y)
            for (int x = 0; x < scaled.width; ++x) {
                int cx = at_x + x, cy = at_y + y;
                if (cx < 0 || cy < 0 || cx >= w || cy >= h)
                    continue;
                int from_x = bg.scaleX <= 0 ? scaled.width - 1 - x : x;
                int from_y = bg.scaleY <= 0 ? scaled.height - 1 - y : y;
                out.at(cx, cy) = scaled.at(from_x, from_y);
            }
    };
    if (bg.tiling == 0) {
        paste(px, py);
        return out;
    }
    while (px >= 0)
        px -= sw;
    while (px < -sw)
        px += sw;
    while (py >= 0)
        py -= sh;
    while (py < -sh)
        py += sh;
    for (int x = px; x < w; x += sw)
        for (int y = py; y < h; y += sh)
            paste(x, y);
    return out;
}

// Columns x0..x1 - 1 and rows y0..y1 - 1 of the viewport.
struct Area {
    int x0 = 0, y0 = 0, x1 = W, y1 = H;
};

class Backgrounds : public ::testing::Test {
protected:
    // A source picture of known pixels in the work folder; its full path.
    std::string source(const char* name, int w, int h)
    {
        std::string path = (install.work() / name).string();
        EXPECT_TRUE(writeKnownPicture(path, w, h)) << "Pillow must be installed";
        return path;
    }

    // Renders the drawing of the background in the viewport with one
    // renderer (each render its own run: a merge takes whatever the
    // viewport shows) and keeps the picture as NAME-RENDERER.png.
    RunResult render(const std::string& name, const Background& bg, const Renderer& renderer,
                     const std::vector<std::string>& before = {}, int renders = 1,
                     const std::string& renderLine = "(c:render)")
    {
        std::string file = name + "-" + renderer.name;
        std::string path = install.writeWork(file + ".tvds", drawingOf(bg));
        std::vector<std::string> lines = {"(viewport-size 160 120)",
                                          "(background-colors '(30 60 90) '(255 255 255))",
                                          std::string("(c:rpref \"STYPE\" \"") + renderer.stype + "\")",
                                          "(c:rpref \"TOGGLE\" \"SKIPRDLG\" \"ON\")",
                                          frontView};
        lines.insert(lines.end(), before.begin(), before.end());
        for (int i = 0; i < renders; ++i)
            lines.push_back(renderLine);
        lines.push_back("(viewport-save \"" + file + ".png\")");
        RunResult r = install.run({path}, lines);
        keepForALook((install.work() / (file + ".png")).string(), file + ".png");
        picture = readPng((install.work() / (file + ".png")).string());
        return r;
    }

    static void keepForALook(const std::string& from, const std::string& name)
    {
        namespace fs = std::filesystem;
        const fs::path kept = fs::path(TAVREL_TESTS_DIR) / "backgrounds";
        fs::create_directories(kept);
        std::error_code ignored;
        fs::copy_file(from, kept / name, fs::copy_options::overwrite_existing, ignored);
    }

    // Every uncovered pixel of the render (of the area, columns x0..x1 - 1
    // and rows y0..y1 - 1) is the expected background; the square is drawn
    // over it.
    void expectBackground(const RunResult& r, const Picture& want, Area area = {})
    {
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        ASSERT_EQ(picture.width, W) << r.out;
        ASSERT_EQ(picture.height, H);
        int bad = 0, checked = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                if (!uncovered(x, y) || x < area.x0 || x >= area.x1 || y < area.y0 || y >= area.y1)
                    continue;
                ++checked;
                Rgb c = picture.at(x, y);
                const std::array<int, 3>& e = want.at(x, y);
                if (!(c == Rgb{e[0], e[1], e[2]}) && ++bad <= 5)
                    ADD_FAILURE() << "at " << x << ", " << y << ": " << c << " for (" << e[0] << " " << e[1] << " "
                                  << e[2] << ")";
            }
        EXPECT_EQ(bad, 0) << "of " << checked;
        const std::array<int, 3>& under = want.at(80, 60);
        EXPECT_FALSE(picture.at(80, 60) == (Rgb{under[0], under[1], under[2]})) << "the square is not drawn";
    }

    Install install;
    Png picture;
};

struct GradientCase {
    const char* name;
    double horizon, height, rotation;
};

TEST_F(Backgrounds, GradientsInBothRenderers)
{
    const GradientCase cases[] = {
        // From the middle of the top row to the middle of the bottom row.
        {"gradient-rotation0", 0.5, 0.5, 0},
        // Across the middle row, H x 0.5 pixels either side of the centre.
        {"gradient-rotation90", 0.5, 0.5, 90},
        // Both points up by half the width.
        {"gradient-horizon1", 1.0, 0.5, 0},
        // Colours 1 and 3 only, half the height beyond the top and bottom.
        {"gradient-height0", 0.5, 0.0, 0},
        // Turned and moved: every truncation of the points counts.
        {"gradient-rotation30", 0.7, 0.33, 30},
    };
    for (const GradientCase& c : cases)
        for (const Renderer* renderer : {&basic, &scanLine}) {
            SCOPED_TRACE(std::string(c.name) + " " + renderer->name);
            Background bg;
            bg.kind = 1;
            bg.horizon = c.horizon;
            bg.height = c.height;
            bg.rotation = c.rotation;
            RunResult r = render(c.name, bg, *renderer);
            expectBackground(r, gradient(bg, W, H));
        }
}

// The background of a sub-sampled render is that of the smaller picture
// the renderer makes, each pixel shown s x s; a crop window's background
// is the whole render's there.
TEST_F(Backgrounds, AGradientSubSampledAndCropped)
{
    Background bg;
    bg.kind = 1;
    bg.horizon = 0.6;
    bg.height = 0.4;
    bg.rotation = 60;
    const Picture small = gradient(bg, W / 2, H / 2);
    Picture doubled = blank(W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            doubled.at(x, y) = small.at(x / 2, y / 2);
    // World x 1..9 and z -1..5: columns 32..128 and rows 24..96, each edge
    // to a pixel.
    Area crop;
    crop.x0 = 34;
    crop.x1 = 126;
    crop.y0 = 26;
    crop.y1 = 94;
    for (const Renderer* renderer : {&basic, &scanLine}) {
        {
            SCOPED_TRACE(std::string("sub-sampled ") + renderer->name);
            RunResult r = render("gradient-subsampled", bg, *renderer, {"(c:rpref \"SUBSAMPLE\" 2)"});
            expectBackground(r, doubled);
        }
        {
            SCOPED_TRACE(std::string("cropped ") + renderer->name);
            RunResult r = render("gradient-cropped",
                                 bg,
                                 *renderer,
                                 {"(c:rpref \"TOGGLE\" \"CROPWINDOW\" \"ON\")"},
                                 1,
                                 "(c:render '(1.0 0.0 -1.0) '(9.0 0.0 5.0))");
            expectBackground(r, gradient(bg, W, H), crop);
        }
    }
}

// A fog that applies to the background blends each background pixel
// toward its colour: the gradient. A merge shows the screen as it is in
// both renderers: the basic renderer's fogged host colour is a background
// pixel, which the display leaves out over the current picture.
TEST_F(Backgrounds, FogOnTheBackground)
{
    Background bg;
    bg.kind = 1;
    bg.fog = 0.35;
    for (const Renderer* renderer : {&basic, &scanLine}) {
        SCOPED_TRACE(std::string("gradient ") + renderer->name);
        RunResult r = render("gradient-fogged", bg, *renderer);
        expectBackground(r, fogged(gradient(bg, W, H), bg.fog));
    }
    std::string screen = source("screen.png", W, H);
    bg.kind = 3;
    const std::vector<std::string> load = {"(viewport-load \"" + screen + "\")"};
    {
        SCOPED_TRACE("merge basic");
        RunResult r = render("merge-fogged", bg, basic, load);
        expectBackground(r, known(W, H));
    }
    {
        SCOPED_TRACE("merge scan");
        RunResult r = render("merge-fogged", bg, scanLine, load);
        expectBackground(r, known(W, H));
    }
}

struct ImageCase {
    const char* name;
    const char* file;
    int iw, ih;
    Background bg;
};

TEST_F(Backgrounds, ImagesInBothRenderers)
{
    auto fitted = [](int aspect) {
        Background bg;
        bg.kind = 2;
        bg.fit = 1;
        bg.aspect = aspect;
        return bg;
    };
    auto placed = [](double sx, double sy, double ox, double oy, int tiling) {
        Background bg;
        bg.kind = 2;
        bg.fit = 0;
        bg.scaleX = sx;
        bg.scaleY = sy;
        bg.offsetX = ox;
        bg.offsetY = oy;
        bg.tiling = tiling;
        return bg;
    };
    const ImageCase cases[] = {
        // 8 x 4 stretched to 160 x 120: factors 20 and 30.
        {"fit-stretched", "wide.png", 8, 4, fitted(0)},
        // The same with its aspect: factor 30, 240 wide, 40 columns cut at
        // each side.
        {"fit-aspect-wide", "wide.png", 8, 4, fitted(1)},
        // 4 x 6 with its aspect: factor 40, 240 tall, 60 rows cut at the
        // top and at the bottom.
        {"fit-aspect-tall", "tall.png", 4, 6, fitted(1)},
        // Its centre 27 right of and 19 above the render's.
        {"placed-offset", "small.png", 8, 6, placed(1, 1, 27, -19, 0)},
        // Both scales negative: mirrored both ways, the same size.
        {"placed-mirrored", "small.png", 8, 6, placed(-1, -1, 30, -30, 0)},
        // Scaled by 2.5 to 20 x 15, its centre 40 left of the render's.
        {"placed-scaled", "small.png", 8, 6, placed(2.5, 2.5, -40, 0, 0)},
        // Tiles from more than five tile widths to the left, a TGA.
        {"tiled-far-left", "small.tga", 8, 6, placed(1, 1, -5 * 8 - 3, 7, 1)},
        // Mirrored left and right, tiled.
        {"tiled-mirrored", "small.png", 8, 6, placed(-1, 1, 3, -2, 1)},
        // 200 x 150 over 160 x 120: cut at all four edges.
        {"clipped-larger", "large.png", 200, 150, placed(1, 1, 3, -4, 0)},
    };
    for (const ImageCase& c : cases) {
        Background bg = c.bg;
        bg.image = source(c.file, c.iw, c.ih);
        Picture want = backgroundImage(bg, known(c.iw, c.ih), W, H);
        int shown = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                shown += uncovered(x, y) && want.at(x, y) != std::array<int, 3>{0, 0, 0} ? 1 : 0;
        EXPECT_GT(shown, c.iw * c.ih / 2) << c.name << ": the image is to be seen";
        for (const Renderer* renderer : {&basic, &scanLine}) {
            SCOPED_TRACE(std::string(c.name) + " " + renderer->name);
            RunResult r = render(c.name, bg, *renderer);
            EXPECT_FALSE(r.has("cannot be opened")) << r.out;
            expectBackground(r, want);
        }
    }
}

// A background image that cannot be had is told once a render, at its
// first row, and every row takes the host's colour.
TEST_F(Backgrounds, AMissingImageIsToldOnceARenderAndGivesTheHostColour)
{
    // A file no reader opens is as missing as one the search cannot find.
    const std::string damaged = install.writeWork("damaged.png", "\x89PNG\r\n\x1a\n not a picture after all");
    for (const std::string& image : {(install.work() / "nowhere.png").string(), damaged}) {
        Background bg;
        bg.kind = 2;
        bg.image = image;
        const std::string told = "The image " + bg.image + " cannot be opened by Tavrel.";
        for (const Renderer* renderer : {&basic, &scanLine}) {
            SCOPED_TRACE(image + " " + renderer->name);
            RunResult r = render(image == damaged ? "damaged-image" : "missing-image", bg, *renderer, {}, 2);
            // Lines 5 and 6 are the two renders.
            for (int line : {5, 6}) {
                std::string out = r.line(line);
                size_t first = out.find(told);
                EXPECT_NE(first, std::string::npos) << out;
                EXPECT_EQ(out.find(told, first + 1), std::string::npos) << out;
            }
            expectBackground(r, blank(W, H, hostColour));
        }
    }
}

// The merge with the viewport's picture (a known picture loaded over it):
// the kit's renderer shows it behind the square, area-averaged over 2 x 2
// when sub-sampling by 2; the basic renderer's background pixels are left
// out by the display, so the picture shows as it was at either sampling.
TEST_F(Backgrounds, MergeOverTheViewportsPicture)
{
    std::string screen = source("screen.png", W, H);
    std::string colours = writeHostColourPicture(install, "colours.png", W, H);
    Background bg;
    bg.kind = 3;
    const std::vector<std::string> load = {"(viewport-load \"" + screen + "\")"};
    struct Shot {
        const char* name;
        std::vector<std::string> lines;
        Picture shown;
    };
    // A true-colour shot of known pixels, and an 8-bit shot of the host's
    // own colours (each exact in its table): the kit takes each index
    // through the shot's colours, also when it averages them.
    const Shot shots[] = {
        {"merge", load, known(W, H)},
        {"merge-8bit", {"(viewport-load \"" + colours + "\")", "(screen-shot-depth 8)"}, hostColourPixels()},
    };
    for (const Shot& shot : shots) {
        {
            SCOPED_TRACE(std::string(shot.name) + " scan, sub-sampling 1");
            RunResult r = render(shot.name, bg, scanLine, shot.lines);
            expectBackground(r, shot.shown);
        }
        {
            SCOPED_TRACE(std::string(shot.name) + " scan, sub-sampling 2");
            std::vector<std::string> lines = shot.lines;
            lines.push_back("(c:rpref \"SUBSAMPLE\" 2)");
            RunResult r = render(std::string(shot.name) + "-subsampled", bg, scanLine, lines);
            expectBackground(r, averaged(shot.shown));
        }
        for (int sampling : {1, 2}) {
            SCOPED_TRACE(std::string(shot.name) + " basic, sub-sampling " + std::to_string(sampling));
            std::vector<std::string> lines = shot.lines;
            lines.push_back("(c:rpref \"SUBSAMPLE\" " + std::to_string(sampling) + ")");
            std::string name = std::string(shot.name) + (sampling == 1 ? "" : "-subsampled");
            RunResult r = render(name, bg, basic, lines);
            expectBackground(r, shot.shown);
        }
    }
    // A cropped merge shows the picture inside the crop as outside it.
    for (const Renderer* renderer : {&basic, &scanLine}) {
        SCOPED_TRACE(std::string("cropped ") + renderer->name);
        std::vector<std::string> lines = load;
        lines.push_back("(c:rpref \"TOGGLE\" \"CROPWINDOW\" \"ON\")");
        RunResult r = render("merge-cropped", bg, *renderer, lines, 1, "(c:render '(1.0 0.0 -1.0) '(9.0 0.0 5.0))");
        expectBackground(r, known(W, H));
    }
    // Rendered to a file, there is no screen to merge with: the host's
    // colour, whatever the viewport shows.
    for (const Renderer* renderer : {&basic, &scanLine}) {
        SCOPED_TRACE(std::string("to a file ") + renderer->name);
        std::vector<std::string> lines = load;
        lines.push_back("(c:rpref \"DEST\" \"FILE\")");
        lines.push_back("(c:rfileopt \"TGA\" 160 120 1 \"C24\" 1 \"UNCOMP\" \"DOWN\")");
        std::string file = std::string("merged-") + renderer->name;
        RunResult r = render("merge-file", bg, *renderer, lines, 1, "(c:render \"" + file + "\")");
        std::string tga = (install.work() / (file + ".tga")).string(), png = tga + ".png";
        std::string command = "/usr/bin/python3 -c \"import sys; from PIL import Image; "
                              "Image.open(sys.argv[1]).convert('RGB').save(sys.argv[2])\" '" +
                              tga + "' '" + png + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << r.out;
        keepForALook(png, "merge-file-" + std::string(renderer->name) + ".png");
        picture = readPng(png);
        expectBackground(r, blank(W, H, hostColour));
    }
}

}  // namespace
