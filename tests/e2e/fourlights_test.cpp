// The basic renderer (type 30) on examples/fourlights.tvds seen from above,
// through tvrl: the viewport picture checked against the lighting model at
// the centres of its pixels, in the three shading modes, with back faces
// discarded, with sub-sampling 2 and with a crop.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "fourlights.h"
#include "install.h"
#include "pngread.h"

namespace {

using namespace fourlights;

struct Options {
    int mode = 3;
    bool discard = false;
    int subSampling = 1;
    const char* crop = nullptr;  // the corners, as RENDER takes them
};

// The viewport picture of a render of the drawing as the options say;
// with a crop, whole gets the picture of the same render without it, which
// the viewport showed before.
Png render(const Options& o, Png* whole = nullptr)
{
    Install install;
    install.writeWork("fourlights.tvds", Install::read(std::string(TAVREL_SOURCE_DIR) + "/examples/fourlights.tvds"));
    // SMOOTH is taken once the viewport has been described for a render.
    std::vector<std::string> lines = {
        "(c:rpref \"STYPE\" \"LRENDER\")",
        "(c:rpref \"TOGGLE\" \"SKIPRDLG\" \"ON\")",
        topView,
        "(c:render)",
        std::string("(c:rpref \"TOGGLE\" \"SMOOTH\" \"") + (o.mode >= 2 ? "ON" : "OFF") + "\")",
        std::string("(c:rpref \"ROPT\" \"LRENDER\" ") + (o.mode == 3 ? "1" : "0") + (o.discard ? " 1" : " 0") + " 1)",
        "(c:rpref \"SUBSAMPLE\" " + std::to_string(o.subSampling) + ")"};
    if (o.crop != nullptr) {
        lines.push_back("(c:render)");
        lines.push_back("(viewport-save \"whole.png\")");
        lines.push_back("(c:rpref \"TOGGLE\" \"CROPWINDOW\" \"ON\")");
        lines.push_back(std::string("(c:render ") + o.crop + ")");
    } else {
        lines.push_back("(c:render)");
    }
    lines.push_back("(viewport-save \"v.png\")");
    RunResult r = install.run({(install.work() / "fourlights.tvds").string()}, lines);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_FALSE(r.has("failed")) << r.out;
    if (whole != nullptr)
        *whole = readPng((install.work() / "whole.png").string());
    Png p = readPng((install.work() / "v.png").string());
    EXPECT_EQ(p.width, 640) << r.out;
    EXPECT_EQ(p.height, 480) << r.out;
    return p;
}

// The surface under a point of the top view, or none when the point lies
// within margin of an edge of one.
struct Hit {
    bool clear;
    double z;
    const Surface* surface;
    const double (*quad)[3];  // the polygon that holds the point
};

bool inside(double v, double lo, double hi, double margin) { return v > lo + margin && v < hi - margin; }
bool near(double v, double lo, double hi, double margin) { return v > lo - margin && v < hi + margin; }

const double boxTop[4][3] = {{box[0][0], box[0][1], box[1][2]},
                             {box[1][0], box[0][1], box[1][2]},
                             {box[1][0], box[1][1], box[1][2]},
                             {box[0][0], box[1][1], box[1][2]}};

Hit surfaceAt(double x, double y, bool discard, double margin)
{
    if (inside(x, box[0][0], box[1][0], margin) && inside(y, box[0][1], box[1][1], margin))
        return {true, box[1][2], &clay, boxTop};
    if (near(x, box[0][0], box[1][0], margin) && near(y, box[0][1], box[1][1], margin))
        return {false, 0, nullptr, nullptr};
    if (!discard) {
        if (inside(x, 2, 4, margin) && inside(y, 2, 4, margin))
            return {true, backFace[0][2], &clay, backFace};
        if (near(x, 2, 4, margin) && near(y, 2, 4, margin))
            return {false, 0, nullptr, nullptr};
    }
    return {true, 0, &white, floorFace};
}

// The colour the shading mode gives a point of a quad: per pixel, once at
// the vertex average, or the vertex colours interpolated over the halves
// the renderer cuts the quad into (along its second and fourth vertex: the
// reversed order that neg_normal takes cuts there).
std::array<double, 3> expected(int mode, double x, double y, const Hit& h)
{
    const double(*q)[3] = h.quad;
    if (mode == 3)
        return shade(x, y, h.z, *h.surface);
    if (mode == 1) {
        double cx = (q[0][0] + q[1][0] + q[2][0] + q[3][0]) / 4, cy = (q[0][1] + q[1][1] + q[2][1] + q[3][1]) / 4;
        return shade(cx, cy, h.z, *h.surface);
    }
    const int halves[2][3] = {{1, 2, 3}, {1, 3, 0}};
    for (const auto& t : halves) {
        const double* a = q[t[0]];
        const double* b = q[t[1]];
        const double* c = q[t[2]];
        double det = (b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1]);
        double wb = ((x - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (y - a[1])) / det;
        double wc = ((b[0] - a[0]) * (y - a[1]) - (x - a[0]) * (b[1] - a[1])) / det;
        double wa = 1 - wb - wc;
        if (wa < -1e-9 || wb < -1e-9 || wc < -1e-9)
            continue;
        std::array<double, 3> ca = shade(a[0], a[1], h.z, *h.surface), cb = shade(b[0], b[1], h.z, *h.surface),
                              cc = shade(c[0], c[1], h.z, *h.surface), out{};
        for (int k = 0; k < 3; ++k)
            out[k] = wa * ca[k] + wb * cb[k] + wc * cc[k];
        return out;
    }
    ADD_FAILURE() << "no half holds " << x << ", " << y;
    return {};
}

int difference(const Rgb& seen, const std::array<int, 3>& want)
{
    return std::max({std::abs(seen.r - want[0]), std::abs(seen.g - want[1]), std::abs(seen.b - want[2])});
}

// Every step-th pixel of the picture against the mode's colour, within
// tolerance levels; the pixels checked.
int checkPicture(const Png& p, int mode, bool discard, int tolerance, int step = 7)
{
    int checked = 0;
    for (int row = 3; row < p.height; row += step)
        for (int column = 3; column < p.width; column += step) {
            double x, y;
            pixelCentre(column, row, p.width, p.height, &x, &y);
            Hit h = surfaceAt(x, y, discard, 2.0 / 32);
            if (!h.clear)
                continue;
            std::array<int, 3> want = bytes(expected(mode, x, y, h));
            Rgb seen = p.at(column, row);
            ++checked;
            if (difference(seen, want) > tolerance) {
                ADD_FAILURE() << "pixel " << column << ", " << row << " (" << x << ", " << y << ", " << h.z
                              << "): " << int(seen.r) << " " << int(seen.g) << " " << int(seen.b) << ", the model "
                              << want[0] << " " << want[1] << " " << want[2];
                return checked;
            }
        }
    return checked;
}

TEST(FourLights, EachShadingModeFollowsTheModel)
{
    // Flat within a level of the model at the vertex average, per-vertex
    // within a level of the interpolated vertex colours, per-pixel within
    // two levels of the model at the pixel.
    const int tolerance[4] = {0, 1, 1, 2};
    for (int mode = 1; mode <= 3; ++mode) {
        SCOPED_TRACE(mode);
        Options o;
        o.mode = mode;
        Png p = render(o);
        ASSERT_EQ(p.width, 640);
        EXPECT_GT(checkPicture(p, mode, false, tolerance[mode]), 5000);
    }
}

TEST(FourLights, TheSpotsConeAndThePointLightShowPerPixel)
{
    // The model's own features, seen in the per-pixel picture: full light
    // in the hotspot, less on the ramp, none beyond the falloff cone; the
    // point light strongest below it.
    Png p = render(Options{});
    ASSERT_EQ(p.width, 640);
    auto at = [&](double x, double y) {
        int column = static_cast<int>(std::lround((x - viewCentre[0]) * 32 + 319.5));
        int row = static_cast<int>(std::lround(239.5 - (y - viewCentre[1]) * 32));
        return p.at(column, row);
    };
    // The spot stands 6 above the floor: hotspot radius 6 tan 20 = 2.18,
    // falloff radius 6 tan 30 = 3.46.
    Rgb centre = at(15, 7.5), ramp = at(15 + 2.8, 7.5), beyond = at(15 + 3.8, 7.5);
    EXPECT_GT(centre.b, ramp.b);
    EXPECT_GT(ramp.b, beyond.b);
    EXPECT_EQ(beyond.b, bytes(shade(15 + 3.8, 7.5, 0, white))[2]);
    EXPECT_GT(at(5, 7.5).g, at(5, 12).g);
}

TEST(FourLights, DiscardedBackFacesShowTheFloorBehind)
{
    Options o;
    o.discard = true;
    Png p = render(o);
    ASSERT_EQ(p.width, 640);
    EXPECT_GT(checkPicture(p, 3, true, 2), 5000);
    // The turned-away face's centre: the floor's colour, not the face's.
    double x = 3, y = 3;
    int column = static_cast<int>((x - viewCentre[0]) * 32 + 320),
        row = static_cast<int>(240 - (y - viewCentre[1]) * 32);
    double cx, cy;
    pixelCentre(column, row, 640, 480, &cx, &cy);
    EXPECT_LE(difference(p.at(column, row), bytes(shade(cx, cy, 0, white))), 2);
    EXPECT_GT(difference(p.at(column, row), bytes(shade(cx, cy, backFace[0][2], clay))), 10);
}

TEST(FourLights, SubSamplingTwoShadesEachBlockAtItsCentre)
{
    Options o;
    o.subSampling = 2;
    Png p = render(o);
    ASSERT_EQ(p.width, 640);
    int checked = 0;
    for (int row = 1; row < 240; row += 5)
        for (int column = 1; column < 320; column += 5) {
            double x, y;
            pixelCentre(column, row, 320, 240, &x, &y);
            Hit h = surfaceAt(x, y, false, 2.0 / 16);
            if (!h.clear)
                continue;
            Rgb block = p.at(2 * column, 2 * row);
            ASSERT_EQ(p.at(2 * column + 1, 2 * row), block) << column << ", " << row;
            ASSERT_EQ(p.at(2 * column, 2 * row + 1), block) << column << ", " << row;
            ASSERT_EQ(p.at(2 * column + 1, 2 * row + 1), block) << column << ", " << row;
            ASSERT_LE(difference(block, bytes(expected(3, x, y, h))), 2) << column << ", " << row;
            ++checked;
        }
    EXPECT_GT(checked, 2000);
}

TEST(FourLights, ACropRendersItsRectangleAsTheWholeRenderDoes)
{
    // World (4, 3) to (9, 8): columns 128 to 288, rows 224 to 384. Flat
    // colours are the whole render's exactly; per-pixel lighting starts
    // its interpolants at the crop's edge, within a level of the whole
    // render's and two of the model. The rest of the viewport keeps the
    // picture it had.
    for (int mode : {1, 3}) {
        SCOPED_TRACE(mode);
        Options o;
        o.mode = mode;
        o.crop = "'(4.0 3.0 0.0) '(9.0 8.0 0.0)";
        Png whole;
        Png cropped = render(o, &whole);
        ASSERT_EQ(whole.width, 640);
        ASSERT_EQ(cropped.width, 640);
        int checked = 0, differing = 0;
        for (int row = 0; row < 480; ++row)
            for (int column = 0; column < 640; ++column) {
                Rgb c = cropped.at(column, row), w = whole.at(column, row);
                bool inCrop = column >= 128 && column <= 288 && row >= 224 && row <= 384;
                if (!inCrop) {
                    differing += !(c == w);
                    continue;
                }
                ASSERT_LE(difference(c, {w.r, w.g, w.b}), mode == 1 ? 0 : 1) << column << ", " << row;
                double x, y;
                pixelCentre(column, row, 640, 480, &x, &y);
                ASSERT_LE(difference(c, bytes(expected(mode, x, y, surfaceAt(x, y, false, 0)))), mode == 1 ? 1 : 2)
                    << column << ", " << row;
                ++checked;
            }
        EXPECT_EQ(checked, 161 * 161);
        EXPECT_EQ(differing, 0);
    }
}

}  // namespace
