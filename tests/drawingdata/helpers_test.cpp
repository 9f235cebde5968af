// The render data's smaller services: the default colour map, indexed
// colours from doubles that do not fit, the Measure setting, the matrix
// helpers, the icon rescale and the parts of RPREF the dispatcher never
// reaches.
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>

#include "drawingdata/colormodels.h"
#include "drawingdata/measure.h"
#include "drawingfixture.h"
#include "pipeline/matrix4.h"
#include "selectionsets.h"
#include "shell/msgcatalog.h"

namespace {

// The tests call free functions directly and compare results with values worked out by hand or by
// a second route. Calls that may be ended from inside, such as the icon rescale, run in
// runProtected(), which returns false when the call did not finish. Some tests change host state
// that outlasts one call: the palette test puts the background colours back, and the refused
// transformation reopens the message catalogue before it checks anything. The Measure test stops
// the fixture's host and starts one of its own for each case.
class Helpers : public DrawingFixture {};

TEST_F(Helpers, DefaultPaletteOnTwoBackgrounds)
{
    unsigned char r[256] = {}, g[256] = {}, b[256] = {};
    tvhost::setBackgroundColors(0x000000, 0xFFFFFF);
    buildDefaultPalette(r, g, b);
    // Ramps: red 1-6, green 7-12, blue 13-18, yellow 19-23, grey 34-39.
    EXPECT_EQ(r[1], 26);
    EXPECT_EQ(r[6], 243);
    EXPECT_EQ(g[6], 0);
    EXPECT_EQ(g[9], 128);
    EXPECT_EQ(b[18], 243);
    EXPECT_EQ(r[23], 230);
    EXPECT_EQ(g[23], 230);
    EXPECT_EQ(b[23], 0);
    EXPECT_EQ(r[39], 243) << "black is in the cube (entry 40): 39 stays grey";
    EXPECT_EQ(b[39], 243);
    // The cube: red slowest, blue fastest, steps of 51.
    for (int i = 40; i < 256; ++i) {
        // Entries 40 to 255 are the 216 colours of a 6 by 6 by 6 cube. Entry 100 gives n = 60: red
        // 60 / 36 = 1, so 51; green 60 / 6 % 6 = 4, so 204; blue 60 % 6 = 0.
        int n = i - 40;
        EXPECT_EQ(r[i], 51 * (n / 36)) << i;
        EXPECT_EQ(g[i], 51 * (n / 6 % 6)) << i;
        EXPECT_EQ(b[i], 51 * (n % 6)) << i;
    }
    // Red is in the lowest byte, then green, then blue. None of 33, 40 and 48 is a multiple of 51,
    // so the cube lacks this colour and entry 39 gives up its grey for it.
    tvhost::setBackgroundColors(33 | (40 << 8) | (48 << 16), 0xFFFFFF);
    buildDefaultPalette(r, g, b);
    EXPECT_EQ(r[39], 33);
    EXPECT_EQ(g[39], 40);
    EXPECT_EQ(b[39], 48);
    tvhost::setBackgroundColors(0x000000, 0xFFFFFF);
}

TEST_F(Helpers, IndexedColoursFromDoublesThatDoNotFit)
{
    struct Case {
        double index;
        int expected;
    };
    // The index is limited to 0 to 255 and rounded to the nearest, with NaN taken as 0. The limits
    // matter before any conversion, because in C++ casting a double that does not fit an int is
    // undefined.
    const Case cases[] = {
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {1e300, 255},
        {-1e300, 0},
        {std::numeric_limits<double>::infinity(), 255},
        {254.6, 255},
        {1.4, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        // The array is both input and output: the index goes in as the first element and the
        // colour comes back in all three.
        double t[3] = {c.index, 0, 0};
        EXPECT_EQ(tciIndexToRgb(t), colorModelRgb);
        double red = 0, green = 0, blue = 0;
        tciToRgb(c.expected, &red, &green, &blue);
        EXPECT_EQ(t[0], red);
        EXPECT_EQ(t[1], green);
        EXPECT_EQ(t[2], blue);
        double h[3] = {c.index, 0, 0};
        EXPECT_EQ(tciToHls(h), colorModelHls);
        // The expected hue and lightness come by the longer route, from the index to RGB and from
        // there to HLS in place.
        double want[3] = {red, green, blue};
        rgbToHls(want);
        EXPECT_EQ(h[0], want[0]);
        EXPECT_EQ(h[1], want[1]);
    }
}

TEST_F(Helpers, MeasureSetting)
{
    struct Case {
        const char* file;  // null: no settings file
        double scale;
    };
    const Case cases[] = {
        {"[General]\nMeasure=1\n", 25.4},
        {"[General]\nMeasure=0\n", 1.0},
        {"[General]\nOther=1\n", 1.0},
        {"[Elsewhere]\nMeasure=1\n", 1.0},
        {nullptr, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file != nullptr ? c.file : "no file");
        // A program folder of its own, so that the shipped tvrl.ini is not
        // the one found.
        tvhost::stop();
        std::filesystem::path program = dir.path() / "program";
        // Emptied for each case; otherwise the case without a settings file would find the one
        // written by the case before it.
        std::filesystem::remove_all(program);
        std::filesystem::create_directories(program);
        if (c.file != nullptr)
            std::ofstream(program / "tvrl.ini") << c.file;
        tvhost::Options options;
        options.programFolder = program.string();
        options.profileFolder = dir.file("profile-measure");
        std::string error;
        ASSERT_TRUE(tvhost::start(options, &error)) << error;
        ASSERT_NE(tvhost::newDocument("", &error), 0) << error;
        EXPECT_EQ(measureScale(), c.scale);
    }
}

TEST_F(Helpers, MatrixHelpers)
{
    const double v[3] = {1, 2, 3};
    double t[4][4], u[4][4], m[4][4];
    makeTranslation(v, t);
    makeInverseTranslation(v, u);
    // The offset sits in the last column, so these matrices act on column vectors.
    EXPECT_EQ(t[0][3], 1);
    EXPECT_EQ(t[2][3], 3);
    EXPECT_EQ(u[1][3], -2);
    EXPECT_EQ(t[3][3], 1);
    // Moving by v and then by -v must cancel. The offsets are small whole numbers, exact in
    // double, so equality is tested without a tolerance.
    multiplyMatrix4(t, u, m);
    double id[4][4];
    setIdentity4(id);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(m[i][j], id[i][j]) << i << "," << j;
    // out = a b, with the product in place.
    double a[4][4] = {{1, 2, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    double b[4][4] = {{1, 0, 0, 0}, {3, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    // The 7 also fixes the order of the factors: b a would have 1 in that place.
    multiplyMatrix4(a, b, a);
    EXPECT_EQ(a[0][0], 7);  // 1*1 + 2*3
    EXPECT_EQ(a[0][1], 2);
    EXPECT_EQ(a[1][0], 3);
}

// The adjugate of a matrix times the matrix is its determinant times the
// identity; a vector at or below the shortest squared length has no
// direction.
TEST_F(Helpers, AdjugateAndNormalisedVectors)
{
    const double m[3][3] = {{2, -1, 0}, {1, 3, 4}, {0, 5, -2}};
    const double det = 2 * (3 * -2 - 4 * 5) - (-1) * (1 * -2 - 4 * 0);  // -54
    double adj[3][3];
    adjugate3(m, adj);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double sum = 0;
            for (int k = 0; k < 3; ++k)
                sum += adj[i][k] * m[k][j];
            // The entries of m are small whole numbers, so the sums off the diagonal come to
            // exactly 0 and not just near it.
            EXPECT_DOUBLE_EQ(sum, i == j ? det : 0.0) << i << "," << j;
        }

    double out[3] = {9, 9, 9};
    const double v[3] = {3, 0, 4};
    // The length is 5, so the result is 3/5 and 4/5.
    EXPECT_EQ(normalizeVector(out, v), 1);
    EXPECT_DOUBLE_EQ(out[0], 0.6);
    EXPECT_DOUBLE_EQ(out[2], 0.8);
    const double tiny[3] = {1e-6, 0, 0};  // squared length 1e-12
    double kept[3] = {7, 8, 9};
    // Being at the limit counts as too short: the function returns 0 and leaves the output as it
    // was, which the 7 shows.
    EXPECT_EQ(normalizeVector(kept, tiny), 0);
    EXPECT_EQ(kept[0], 7);
    // The squared length is 1.0201e-12, just over the limit, so the vector is accepted.
    const double justAbove[3] = {1.01e-6, 0, 0};
    EXPECT_EQ(normalizeVector(kept, justAbove), 1);
    // Every ordering comparison with NaN is false, so a check written as "too short, reject" would
    // let this vector through; it has to be refused as not longer than the limit.
    const double nan[3] = {std::numeric_limits<double>::quiet_NaN(), 0, 0};
    EXPECT_EQ(normalizeVector(kept, nan), 0);
}

// Random right-handed orthonormal frames: the transform takes frame a's
// origin and the ends of its three axes onto frame b's.
TEST_F(Helpers, FrameTransformCarriesOneFrameOntoAnother)
{
    // A fixed seed gives the same frames in every run, so a failing round can be repeated.
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        // The upper 24 bits make a fraction from 0 to just under 1, stretched here to the range
        // from -1 to just under 1.
        return double(seed >> 8) / double(1u << 24) * 2.0 - 1.0;
    };
    auto frame = [&](double o[3], double x[3], double y[3]) {
        double u[3] = {next(), next(), next()}, w[3] = {next(), next(), next()};
        for (int i = 0; i < 3; ++i)
            o[i] = next() * 100.0;
        normalizeVector(x, u);
        // The part of w along x is taken away before y is normalised, which leaves y square to x.
        double d = w[0] * x[0] + w[1] * x[1] + w[2] * x[2];
        for (int i = 0; i < 3; ++i)
            w[i] -= d * x[i];
        normalizeVector(y, w);
    };
    auto cross = [](const double a[3], const double b[3], double c[3]) {
        c[0] = a[1] * b[2] - a[2] * b[1];
        c[1] = a[2] * b[0] - a[0] * b[2];
        c[2] = a[0] * b[1] - a[1] * b[0];
    };
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(round);
        double a0[3], a1[3], a2[3], b0[3], b1[3], b2[3], a3[3], b3[3];
        frame(a0, a1, a2);
        frame(b0, b1, b2);
        // makeFrameTransform() is given two axes of each frame and must supply the third itself.
        // The cross product makes the expected one right-handed.
        cross(a1, a2, a3);
        cross(b1, b2, b3);
        double t[4][4];
        makeFrameTransform(a0, a1, a2, b0, b1, b2, t);
        // Entry 0 stands for the origin and has no axis; the k > 0 tests below keep the null
        // pointer from being read.
        const double* fromAxes[4] = {nullptr, a1, a2, a3};
        const double* toAxes[4] = {nullptr, b1, b2, b3};
        for (int k = 0; k < 4; ++k) {
            double p[3], want[3];
            for (int i = 0; i < 3; ++i) {
                // The axis ends are points, not directions, so the offset column is tested
                // together with the rotation.
                p[i] = a0[i] + (k > 0 ? fromAxes[k][i] : 0.0);
                want[i] = b0[i] + (k > 0 ? toAxes[k][i] : 0.0);
            }
            for (int i = 0; i < 3; ++i) {
                double got = t[i][0] * p[0] + t[i][1] * p[1] + t[i][2] * p[2] + t[i][3];
                EXPECT_NEAR(got, want[i], 1e-9) << "point " << k << " row " << i;
            }
        }
        EXPECT_EQ(t[3][0], 0);
        EXPECT_EQ(t[3][3], 1);
    }
}

// A light insert on a locked layer refuses its transformation, and the
// text of the host's errno ends the call when the catalogue is gone: the
// inserts' set and the insert's own go back to the host all the same.
TEST_F(Helpers, ARefusedTransformationThatEndsTheCallLetsTheSetsGo)
{
    ASSERT_TRUE(runProtected([] { ensureBlockDef("OVERHEAD"); }));
    const double at[3] = {2, 3, 0};
    tvResbuf* list = tvutBuildList(TVT_DXF0, "INSERT", TVG_NAME, "OVERHEAD", TVG_LAYER, "SHUT", TVG_POINT, at, 0);
    // The insert is made while its layer is still open; the lock comes afterwards, so that only
    // the rescale meets it.
    ASSERT_EQ(tvdbEntMake(list), TV_NORMAL);
    tvutRelRb(list);
    ASSERT_EQ(tvedCommand(TVT_STR, "_.LAYER", TVT_STR, "_LOCK", TVT_STR, "SHUT", TVT_STR, "", 0), TV_NORMAL);
    const int before = freeSelectionSets();
    msgCatalogClose();
    const bool finished = runProtected([] { rescaleRenderBlocks(2.0); });
    // Reopened before the expectations, so that a failure below does not leave later tests without
    // messages.
    ASSERT_EQ(xmfOpenCatalog(TAVREL_BIN_DIR "/render.xmx", catalogErrorAbort), 0);
    // This shows that the call really was cut short. Had it returned normally, the equal set
    // counts would say nothing about the clean-up on the way out.
    EXPECT_FALSE(finished);
    EXPECT_EQ(freeSelectionSets(), before);
}

// Light and shader inserts are scaled to the new icon scale about their
// insertion points; a shader block's extended data stay as stored; an
// insert of X scale 0 is left alone.
TEST_F(Helpers, RescaleRenderBlocks)
{
    EXPECT_EQ(rescaleRenderBlocks(2.0), TV_NONE) << "no light or shader inserts";
    ASSERT_TRUE(runProtected([] {
        ensureBlockDef("OVERHEAD");
        ensureBlockDef("RM_SDB");
    }));
    tvdbRegApp("LMV_RENDER");
    const double at[3] = {2, 3, 0}, far[3] = {5, 5, 5};
    auto insert = [&](const char* block, double xscale, bool xdata) {
        tvResbuf* list = tvutBuildList(TVT_DXF0,
                                       "INSERT",
                                       TVG_NAME,
                                       block,
                                       TVG_POINT,
                                       at,
                                       TVG_XSCALE,
                                       xscale,
                                       TVG_YSCALE,
                                       xscale,
                                       TVG_ZSCALE,
                                       xscale,
                                       0);
        if (xdata) {
            tvResbuf* tail = list;
            // The extended data are hung on the end of the entity list, so one release frees both.
            while (tail->next != nullptr)
                tail = tail->next;
            tail->next = tvutBuildList(TVG_XDATA, TVG_XD_APP, "LMV_RENDER", TVG_XD_WORLD_POS, far, TVG_XD_DIST, 2.0, 0);
        }
        EXPECT_EQ(tvdbEntMake(list), TV_NORMAL);
        tvutRelRb(list);
        tvdsName made{};
        tvdbEntLast(&made);
        return made;
    };
    // The light starts at scale 1 and the shader at 2, yet both must end at 25.4: the scale is
    // set, not multiplied, since 2 * 25.4 would be 50.8.
    tvdsName light = insert("OVERHEAD", 1.0, false);
    tvdsName shader = insert("RM_SDB", 2.0, true);
    // No factor can carry a scale of 0 to 25.4, as it would need a division by zero.
    tvdsName flat = insert("OVERHEAD", 0.0, false);
    int status = 0;
    ASSERT_TRUE(runProtected([&] { status = rescaleRenderBlocks(25.4); })) << transcript;
    EXPECT_EQ(status, TV_NORMAL);
    auto groups = [](const tvdsName& e) {
        tvResbuf* apps = tvutBuildList(TVT_STR, "LMV_RENDER", 0);
        // The application name in the request brings the extended data along with the ordinary
        // groups. The caller owns the returned list and releases it.
        tvResbuf* list = tvdbEntGetX(&e, apps);
        tvutRelRb(apps);
        return list;
    };
    auto find = [](const tvResbuf* list, int code) {
        for (; list != nullptr; list = list->next)
            if (list->code == code)
                return list;
        // The cast gives both returns the same type, which the lambda's deduced return type
        // requires; a bare nullptr would not compile.
        return static_cast<const tvResbuf*>(nullptr);
    };
    for (const tvdsName& e : {light, shader}) {
        tvResbuf* list = groups(e);
        ASSERT_NE(find(list, TVG_XSCALE), nullptr);
        EXPECT_NEAR(find(list, TVG_XSCALE)->value.real, 25.4, 1e-9);
        EXPECT_NEAR(find(list, TVG_POINT)->value.point[0], 2.0, 1e-9) << "scaled about its own point";
        EXPECT_NEAR(find(list, TVG_POINT)->value.point[1], 3.0, 1e-9);
        tvutRelRb(list);
    }
    tvResbuf* list = groups(shader);
    ASSERT_NE(find(list, TVG_XD_WORLD_POS), nullptr);
    // The shader grows by 25.4 / 2 = 12.7 about (2, 3, 0). Had its data been scaled too, this X
    // would be 2 + 3 * 12.7 = 40.1 and the distance below 25.4.
    EXPECT_EQ(find(list, TVG_XD_WORLD_POS)->value.point[0], 5.0) << "the shader's data stored unchanged";
    EXPECT_EQ(find(list, TVG_XD_DIST)->value.real, 2.0);
    tvutRelRb(list);
    list = groups(flat);
    const tvResbuf* sx = find(list, TVG_XSCALE);
    // An X scale of 0 may come back as a stored 0 or with no group at all; either shows that the
    // insert was not rescaled.
    EXPECT_TRUE(sx == nullptr || sx->value.real == 0.0);
    tvutRelRb(list);
}

TEST_F(Helpers, RprefFirstArgumentMustBeAWord)
{
    tvResbuf* args = tvutBuildList(TVT_SHORT, 5, 0);
    int status = 0;
    ASSERT_TRUE(runProtected([&] { status = rprefCommandLine(args); }));
    tvutRelRb(args);
    EXPECT_EQ(status, TV_NIL);
    EXPECT_TRUE(has("RPREF takes a word as its first argument.")) << transcript;
    // An empty argument list is refused with the same TV_NIL and must not end the call.
    ASSERT_TRUE(runProtected([&] { status = rprefCommandLine(nullptr); }));
    EXPECT_EQ(status, TV_NIL);
}

}  // namespace
