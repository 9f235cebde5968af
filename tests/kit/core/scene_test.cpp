// Whole renders through the kit's application interface (the scene fixture):
// every expected pixel is computed here from the geometry; and the same
// scene rendered twice giving the same bytes.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "kit/core/prims/instance.h"
#include "kit/core/prims/polygon.h"
#include "kit/core/prims/primitives.h"
#include "kit/core/render/combine.h"
#include "kit/core/render/vertex.h"
#include "kit/core/scan/edges.h"
#include "kit/core/scan/span.h"
#include "kit/core/scan/span_edges.h"
#include "kit/core/scan/span_shading.h"
#include "kit/core/scene_fixture.h"

namespace {

// A scene of scattered triangles, drawn to compare two roads.
struct ScatterCase {
    const char* name;
    uint32_t seed;
    int count;
    float sizeMin, sizeMax;  // of a triangle, in samples
    bool sameDepth;          // every triangle at one depth
    float margin;            // centres this far beyond the picture's edges
    bool covers;             // squares in front hide parts of the scene
};

// A short road under test: its switch, how often it was taken, the picture,
// the squares that cover parts of the scene, and each triangle's form.
struct Road {
    void (*set)(bool on);
    int64_t (*taken)();
    int16_t lastMode;
    int32_t width, height;
    std::array<float, 4> opaque, seeThrough;  // x0, y0, x1, y1
    bool (*coloured)(int i);
    int16_t (*surface)(int i);
};

// A road in every mode on a picture of 64 x 40 samples, with the squares
// in front at their places there.
Road smallRoad(void (*set)(bool), int64_t (*taken)(), bool (*coloured)(int), int16_t (*surface)(int))
{
    Road road{};
    road.set = set;
    road.taken = taken;
    road.lastMode = 8;
    road.width = 64;
    road.height = 40;
    road.opaque = {20.25f, 6.5f, 40.75f, 26.5f};
    road.seeThrough = {6.5f, 20.25f, 34.5f, 37.75f};
    road.coloured = coloured;
    road.surface = surface;
    return road;
}

class Scene : public SceneWorld {
protected:
    // Every case in modes 1 to the road's last, rendered with the road on and
    // off: the images are byte-equal and not empty, and the road is taken
    // when on and never when off.
    template <size_t N> void compareRoads(const Road& road, const ScatterCase (&cases)[N])
    {
        for (const ScatterCase& c : cases)
            compareRoadsOn(road, c.name, [&] { scatter(road, c); });
    }

    // The same for one scene that fill makes.
    void compareRoadsOn(const Road& road, const char* name, const std::function<void()>& fill)
    {
        struct Restore {
            void (*set)(bool);
            ~Restore() { set(true); }
        } restore{road.set};
        for (int16_t mode = 1; mode <= road.lastMode; ++mode) {
            SCOPED_TRACE(testing::Message() << name << ", mode " << mode);
            std::vector<uint8_t> images[2];
            int64_t taken[2] = {0, 0};
            for (int way = 0; way < 2; ++way) {
                road.set(way == 0);
                ASSERT_EQ(open(road.width,
                               road.height,
                               mode,
                               {"flat color=0.9,0.2,0.1,1", "cinterp", "flat color=0.1,0.8,0.3,0.6"}),
                          0);
                fill();
                ASSERT_EQ(render(), 0);
                images[way] = image();
                taken[way] = road.taken();
            }
            int64_t lit = 0;
            for (size_t i = 3; i < images[0].size(); i += 4)
                lit += images[0][i] != 0;
            EXPECT_GT(lit, 0);  // the scene is not empty
            EXPECT_GT(taken[0], 0);
            EXPECT_EQ(taken[1], 0);
            EXPECT_TRUE(images[0] == images[1]);
        }
    }

    // A closed-looking surface: a grid of cells of the given size in
    // samples, two triangles a cell, whose vertices the neighbouring
    // triangles share exactly, jittered and at depths that roll, so that
    // many edges start at one point and cross on their first rows.
    void mesh(const Road& road, float cell, uint32_t seed)
    {
        uint32_t s = seed;
        auto rnd = [&s] {
            s = s * 1664525u + 1013904223u;
            return static_cast<float>(s >> 8) / 16777216.0f;
        };
        const int nx = static_cast<int>(static_cast<float>(road.width) / cell) + 3;
        const int ny = static_cast<int>(static_cast<float>(road.height) / cell) + 3;
        std::vector<std::array<float, 3>> p(static_cast<size_t>(nx * ny));
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i)
                p[static_cast<size_t>(j * nx + i)] = {(static_cast<float>(i) - 1 + 0.6f * (rnd() - 0.5f)) * cell,
                                                      (static_cast<float>(j) - 1 + 0.6f * (rnd() - 0.5f)) * cell,
                                                      400 + 200 * std::sin(0.3f * static_cast<float>(i + 2 * j)) +
                                                          20 * rnd()};
        int k = 0;
        auto triangle = [&](size_t a, size_t b, size_t c) {
            std::vector<float> v;
            for (size_t q : {a, b, c}) {
                v.insert(v.end(), p[q].begin(), p[q].end());
                if (road.coloured(k))
                    v.insert(v.end(), {rnd(), rnd(), rnd(), 1});
            }
            polygon(v, road.coloured(k) ? 7 : 3, road.coloured(k) ? kVtxColour : 0, road.surface(k));
            ++k;
        };
        for (int j = 0; j + 1 < ny; ++j) {
            for (int i = 0; i + 1 < nx; ++i) {
                const size_t a = static_cast<size_t>(j * nx + i), b = a + 1, c = a + static_cast<size_t>(nx), d = c + 1;
                // The diagonal alternates, so that fans of several sizes meet.
                if ((i + j) % 2 == 0) {
                    triangle(a, b, d);
                    triangle(a, d, c);
                } else {
                    triangle(a, b, c);
                    triangle(b, d, c);
                }
            }
        }
    }

private:
    void scatter(const Road& road, const ScatterCase& c)
    {
        uint32_t s = c.seed;
        auto rnd = [&s] {
            s = s * 1664525u + 1013904223u;
            return static_cast<float>(s >> 8) / 16777216.0f;
        };
        if (c.covers) {
            square(road.opaque[0], road.opaque[1], road.opaque[2], road.opaque[3], 200, 0);
            square(road.seeThrough[0], road.seeThrough[1], road.seeThrough[2], road.seeThrough[3], 150, 2);
        }
        const float w = static_cast<float>(road.width), h = static_cast<float>(road.height);
        for (int i = 0; i < c.count; ++i) {
            const float cx = -c.margin + rnd() * (w + 2 * c.margin);
            const float cy = -c.margin + rnd() * (h + 2 * c.margin);
            const float z = c.sameDepth ? 500 : 10 + rnd() * 1000;
            const float sz = c.sizeMin + rnd() * (c.sizeMax - c.sizeMin);
            const bool coloured = road.coloured(i);
            std::vector<float> v;
            for (int j = 0; j < 3; ++j) {
                const float a = rnd() * 6.2832f;
                v.insert(v.end(), {cx + sz * std::cos(a), cy + sz * std::sin(a), z});
                if (coloured)
                    v.insert(v.end(), {rnd(), rnd(), rnd(), 1});
            }
            polygon(v, coloured ? 7 : 3, coloured ? kVtxColour : 0, road.surface(i));
        }
    }
};

// A colour component on the output scale: formed in single precision, as
// the renderer's colours are, then times 255 and truncated.
int byteOf(float v) { return static_cast<int>(static_cast<double>(v) * 255.0); }

// The sixteenths of pixel p that [a, b) covers under the run builders'
// rule: fractions are taken in sixteenths, rounded down.
int sixteenths(double a, double b, int p)
{
    const int ia = static_cast<int>(std::floor(a)), ib = static_cast<int>(std::floor(b));
    const int fa = static_cast<int>((a - ia) * 16), fb = static_cast<int>((b - ib) * 16);
    if (p < ia || p > ib)
        return 0;
    if (ia == ib)
        return fb - fa;
    if (p == ia)
        return 16 - fa;
    if (p == ib)
        return fb;
    return 16;
}

TEST_F(Scene, FlatSquareCoversThePixelsItsGeometrySays)
{
    const float c[3] = {0.2f, 0.4f, 0.6f};
    const double x0 = 5.25, x1 = 20.625, y0 = 3.5, y1 = 12.0;
    for (int16_t mode : {1, 2}) {
        ASSERT_EQ(open(32, 16, mode, {"flat color=0.2,0.4,0.6,1"}), 0);
        square(
            static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1), static_cast<float>(y1), 100.0f, 0);
        ASSERT_EQ(render(), 0);
        ASSERT_EQ(deliveries.size(), 16u);
        const std::vector<uint8_t> img = image();
        for (int32_t k = 0; k < 16; ++k) {
            // Sample row r is cut at y = r: the square covers the rows with y0 <= r < y1.
            const int32_t r = 15 - k;
            const bool rowIn = r >= y0 && r < y1;
            for (int32_t x = 0; x < 32; ++x) {
                const uint8_t* p = at(img, x, k);
                float cover;
                if (!rowIn)
                    cover = 0;
                else if (mode == 1)
                    cover = (x0 < x + 1 && x + 1 <= x1) ? 1.0f : 0.0f;  // the run holding the pixel's right edge
                else
                    cover = static_cast<float>(sixteenths(x0, x1, x)) / 16.0f;
                ASSERT_EQ(p[0], byteOf(c[0] * cover)) << "mode " << mode << " at " << x << "," << k;
                ASSERT_EQ(p[1], byteOf(c[1] * cover)) << "mode " << mode << " at " << x << "," << k;
                ASSERT_EQ(p[2], byteOf(c[2] * cover)) << "mode " << mode << " at " << x << "," << k;
                ASSERT_EQ(p[3], byteOf(cover)) << "mode " << mode << " at " << x << "," << k;
            }
        }
    }
}

// A polygon that rays pass through is drawn all the same, also in a render
// that traces rays.
TEST_F(Scene, PolygonWithoutRaysIsStillDrawn)
{
    const float c[3] = {0.2f, 0.4f, 0.6f};
    const double x0 = 5.25, x1 = 20.625, y0 = 3.5, y1 = 12.0;
    for (const char* options : {static_cast<const char*>(nullptr), "flags=16"}) {
        SCOPED_TRACE(options != nullptr ? options : "scan line only");
        ASSERT_EQ(open(32, 16, 2, {"flat color=0.2,0.4,0.6,1"}, options), 0);
        square(static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1), static_cast<float>(y1),
               100.0f, 0, kPolyNoRays);
        ASSERT_EQ(render(), 0);
        ASSERT_EQ(deliveries.size(), 16u);
        const std::vector<uint8_t> img = image();
        int covered = 0;
        for (int32_t k = 0; k < 16; ++k) {
            const int32_t r = 15 - k;
            const bool rowIn = r >= y0 && r < y1;
            for (int32_t x = 0; x < 32; ++x) {
                const uint8_t* p = at(img, x, k);
                const float cover = rowIn ? static_cast<float>(sixteenths(x0, x1, x)) / 16.0f : 0.0f;
                covered += cover > 0 ? 1 : 0;
                ASSERT_EQ(p[0], byteOf(c[0] * cover)) << x << "," << k;
                ASSERT_EQ(p[2], byteOf(c[2] * cover)) << x << "," << k;
                ASSERT_EQ(p[3], byteOf(cover)) << x << "," << k;
            }
        }
        EXPECT_EQ(covered, 16 * 8);  // columns 5 to 20 of rows 4 to 11
    }
}

TEST_F(Scene, GouraudTriangleMatchesBarycentricInterpolation)
{
    ASSERT_EQ(open(40, 32, 1, {"cinterp"}), 0);
    const float A[2] = {4.0f, 3.0f}, B[2] = {36.0f, 8.0f}, C[2] = {14.0f, 29.0f};
    const float ca[3] = {1, 0, 0}, cb[3] = {0, 1, 0}, cc[3] = {0, 0, 1};
    polygon({A[0],  A[1],  50, ca[0], ca[1], ca[2], 1,     B[0],  B[1],  50, cb[0],
             cb[1], cb[2], 1,  C[0],  C[1],  50,    cc[0], cc[1], cc[2], 1},
            7,
            kVtxColour,
            0);
    ASSERT_EQ(render(), 0);
    const std::vector<uint8_t> img = image();
    const double det = (B[1] - C[1]) * (A[0] - C[0]) + (C[0] - B[0]) * (A[1] - C[1]);
    int32_t checked = 0;
    for (int32_t k = 0; k < 32; ++k) {
        const double y = 31 - k;  // the row's y
        for (int32_t x = 0; x < 40; ++x) {
            const double px = x + 0.5;  // an interior pixel is sampled at its centre
            const double a = ((B[1] - C[1]) * (px - C[0]) + (C[0] - B[0]) * (y - C[1])) / det;
            const double b = ((C[1] - A[1]) * (px - C[0]) + (A[0] - C[0]) * (y - C[1])) / det;
            const double g = 1 - a - b;
            const uint8_t* p = at(img, x, k);
            // Pixels whose whole width lies well inside the triangle on this row.
            const double margin = 0.08;
            bool inside = a > margin && b > margin && g > margin;
            for (double dx : {-0.5, 0.5}) {
                const double qx = px + dx;
                const double qa = ((B[1] - C[1]) * (qx - C[0]) + (C[0] - B[0]) * (y - C[1])) / det;
                const double qb = ((C[1] - A[1]) * (qx - C[0]) + (A[0] - C[0]) * (y - C[1])) / det;
                inside = inside && qa > 0.01 && qb > 0.01 && 1 - qa - qb > 0.01;
            }
            if (inside) {
                ++checked;
                EXPECT_NEAR(p[0], 255.0 * a, 1.5) << x << "," << k;
                EXPECT_NEAR(p[1], 255.0 * b, 1.5) << x << "," << k;
                EXPECT_NEAR(p[2], 255.0 * g, 1.5) << x << "," << k;
                EXPECT_EQ(p[3], 255);
            }
            const bool outside = a < -0.05 || b < -0.05 || g < -0.05;
            if (outside) {
                EXPECT_EQ(p[3], 0) << x << "," << k;
            }
        }
    }
    EXPECT_GT(checked, 200);
}

TEST_F(Scene, HalfTransparentSquareOverAnotherIsPremultipliedOver)
{
    ASSERT_EQ(open(24, 12, 1, {"flat color=1,0.6,0,1", "flat color=0.2,0.4,1,0.5"}), 0);
    square(2, 2, 14, 10, 200, 0);  // opaque, behind
    square(8, 4, 20, 12, 100, 1);  // half transparent, in front
    ASSERT_EQ(render(), 0);
    const std::vector<uint8_t> img = image();
    auto expect = [&](int32_t x, int32_t y, int r, int g, int b, int a) {
        const uint8_t* p = at(img, x, 11 - y);
        EXPECT_EQ(p[0], r) << x << "," << y;
        EXPECT_EQ(p[1], g) << x << "," << y;
        EXPECT_EQ(p[2], b) << x << "," << y;
        EXPECT_EQ(p[3], a) << x << "," << y;
    };
    const float a = 0.5f, front[3] = {0.2f, 0.4f, 1.0f}, back[3] = {1.0f, 0.6f, 0.0f};
    expect(4, 5, 255, byteOf(back[1]), 0, 255);  // the back square alone
    // The front alone, over nothing: premultiplied.
    expect(16, 8, byteOf(front[0] * a), byteOf(front[1] * a), byteOf(front[2] * a), byteOf(a));
    // Both: back x (1 - alpha) + front x alpha.
    expect(10,
           6,
           byteOf(back[0] * (1 - a) + front[0] * a),
           byteOf(back[1] * (1 - a) + front[1] * a),
           byteOf(back[2] * (1 - a) + front[2] * a),
           255);
    expect(22, 1, 0, 0, 0, 0);
}

// FNV-1a of every delivered row in order.
uint64_t hashRows(const std::vector<ScanWorld::Delivery>& d)
{
    uint64_t h = 1469598103934665603ull;
    for (const auto& row : d)
        for (uint8_t b : row.pixels)
            h = (h ^ b) * 1099511628211ull;
    return h;
}

TEST_F(Scene, TheSameSceneGivesTheSameRows)
{
    // The adaptive modes too: their sample caches start empty every frame.
    for (int16_t mode : {2, 7}) {
        uint64_t hashes[2];
        for (uint64_t& h : hashes) {
            ASSERT_EQ(open(64, 48, mode, {"flat color=0.9,0.2,0.1,1", "cinterp", "flat color=0.1,0.8,0.3,0.6"}), 0);
            uint32_t s = 12345;
            auto rnd = [&s] {
                s = s * 1664525u + 1013904223u;
                return static_cast<float>(s >> 8) / 16777216.0f;
            };
            for (int i = 0; i < 60; ++i) {
                const float cx = rnd() * 64, cy = rnd() * 48, z = 10 + rnd() * 1000, sz = 3 + rnd() * 12;
                std::vector<float> v;
                for (int j = 0; j < 3; ++j) {
                    const float a = rnd() * 6.2832f;
                    v.insert(v.end(), {cx + sz * std::cos(a), cy + sz * std::sin(a), z, rnd(), rnd(), rnd(), 1});
                }
                polygon(v, 7, kVtxColour, static_cast<int16_t>(i % 3));
            }
            ASSERT_EQ(render(), 0);
            h = hashRows(deliveries);
            int64_t lit = 0;
            for (const auto& d : deliveries)
                for (size_t i = 3; i < d.pixels.size(); i += 4)
                    lit += d.pixels[i] != 0;
            EXPECT_GT(lit, 64 * 48 / 4);  // the scene is not empty
        }
        EXPECT_EQ(hashes[0], hashes[1]) << "mode " << mode;
    }
}

// A piece that the direct way writes gets the samples the general way
// writes, to the bit: every mode, flat, see-through and Gouraud surfaces,
// triangles from sub-pixel slivers to a third of the view.
TEST_F(Scene, DirectSpanPiecesGiveTheGeneralPiecesRows)
{
    struct DirectPieces {
        explicit DirectPieces(bool on) { setDirectSpanPieces(on); }
        ~DirectPieces() { setDirectSpanPieces(true); }
    };
    for (int16_t mode = 1; mode <= 5; ++mode) {
        SCOPED_TRACE(mode);
        std::vector<uint8_t> images[2];
        for (int way = 0; way < 2; ++way) {
            DirectPieces pieces(way == 0);
            ASSERT_EQ(open(96, 64, mode, {"flat color=0.9,0.2,0.1,1", "cinterp", "flat color=0.1,0.8,0.3,0.6"}), 0);
            uint32_t s = 777;
            auto rnd = [&s] {
                s = s * 1664525u + 1013904223u;
                return static_cast<float>(s >> 8) / 16777216.0f;
            };
            for (int i = 0; i < 150; ++i) {
                const float cx = rnd() * 96, cy = rnd() * 64, z = 10 + rnd() * 1000;
                const float sz = i % 4 == 0 ? 0.2f + rnd() : 2 + rnd() * 30;
                std::vector<float> v;
                for (int j = 0; j < 3; ++j) {
                    const float a = rnd() * 6.2832f;
                    v.insert(v.end(), {cx + sz * std::cos(a), cy + sz * std::sin(a), z, rnd(), rnd(), rnd(), 1});
                }
                polygon(v, 7, kVtxColour, static_cast<int16_t>(i % 3));
            }
            ASSERT_EQ(render(), 0);
            images[way] = image();
        }
        int64_t lit = 0;
        for (size_t i = 3; i < images[0].size(); i += 4)
            lit += images[0][i] != 0;
        EXPECT_GT(lit, 96 * 64 / 4);  // the scene is not empty
        EXPECT_TRUE(images[0] == images[1]);
    }
}

// Opaque flat pieces that join the batch without the interval's layout give
// the rows of the general way, to the byte: every mode, scenes of one- and
// two-sample spans, depth ties, triangles across the picture's edges and
// spans partly hidden behind opaque and see-through squares; the shortcut
// is taken in each of them, and never when switched off.
TEST_F(Scene, FlatPiecesWithoutTheLayoutGiveTheGeneralRows)
{
    const ScatterCase cases[] = {
        {"one and two samples", 11, 400, 0.4f, 2.5f, false, 0, false},
        {"depth ties", 23, 200, 1, 12, true, 0, false},
        {"across the edges", 37, 120, 2, 20, false, 8, false},
        {"partly hidden", 41, 250, 0.5f, 8, false, 0, true},
        {"slivers to large", 53, 150, 0.2f, 30, false, 2, true},
    };
    Road road{};
    road.set = setFlatPieceShortcut;
    road.taken = flatPieceShortcuts;
    road.lastMode = 5;
    road.width = 96;
    road.height = 64;
    road.opaque = {30.25f, 10.5f, 60.75f, 40.5f};      // in front of most
    road.seeThrough = {10.5f, 30.25f, 50.5f, 55.75f};  // in front of all
    // Coloured triangles of mostly opaque flat surfaces, the pieces the
    // shortcut takes.
    road.coloured = [](int) { return true; };
    road.surface = [](int i) { return static_cast<int16_t>(i % 5 == 3 ? 1 : i % 5 == 4 ? 2 : 0); };
    compareRoads(road, cases);
}

// Flat spans made on their own short road give the rows of the general
// road, to the byte, in every mode: triangles of positions only (mostly
// sub-pixel, at one depth, across the picture's edges, behind an opaque and
// a see-through square, slivers) mixed with coloured ones, which take the
// general road either way.
TEST_F(Scene, FlatSpansGiveTheGeneralRows)
{
    const ScatterCase cases[] = {
        {"one and two samples", 13, 400, 0.4f, 2.5f, false, 0, false},
        {"depth ties", 29, 200, 1, 12, true, 0, false},
        {"across the edges", 31, 120, 2, 20, false, 8, false},
        {"partly hidden", 43, 250, 0.5f, 8, false, 0, true},
        {"slivers to large", 59, 150, 0.2f, 30, false, 2, true},
    };
    const Road road = smallRoad(
        setFlatSpans,
        flatSpansMade,
        [](int i) { return i % 7 == 5; },
        [](int i) {
            return static_cast<int16_t>(i % 7 == 5 ? 1 : i % 5 == 4 ? 2 : 0);
        });
    compareRoads(road, cases);
}

// The row walks along the active list's array (the advance, the merge of
// the entered edges, the spans) give the rows of the walks along its links,
// to the byte, in every mode: scattered triangles, and meshes whose edges
// fan out from shared vertices, so that the entering order and the first
// advance's moves decide the ties.
TEST_F(Scene, RowEdgeArraysGiveTheRowsOfTheLinks)
{
    const ScatterCase cases[] = {
        {"one and two samples", 17, 400, 0.4f, 2.5f, false, 0, false},
        {"depth ties", 37, 200, 1, 12, true, 0, false},
        {"across the edges", 41, 120, 2, 20, false, 8, true},
    };
    const Road road = smallRoad(
        setRowEdgeArrays,
        rowEdgeArrayRows,
        [](int i) { return i % 11 == 7; },
        [](int i) {
            return static_cast<int16_t>(i % 11 == 7 ? 1 : i % 13 == 4 ? 2 : 0);
        });
    compareRoads(road, cases);
    for (float cell : {0.45f, 1.0f, 2.5f})
        compareRoadsOn(road, "mesh", [&] { mesh(road, cell, 101); });
}

// When the rooms of a row's arrays cannot be had (the allocator refusing
// them above a few items), the rows go along the links where they must and
// along the array again once it fits: the rows are those of a render that
// had every room.
TEST_F(Scene, RowsWithoutRoomForTheirArrays)
{
    struct Restore {
        ~Restore() { capRowRooms(0); }
    } restore;
    const Road road = smallRoad(
        setRowEdgeArrays, rowEdgeArrayRows, [](int) { return false; }, [](int) { return int16_t{0}; });
    for (int16_t mode : {1, 2, 5, 8}) {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        std::vector<uint8_t> images[2];
        for (int32_t cap : {0, 6}) {
            capRowRooms(cap);
            setRowEdgeArrays(true);
            ASSERT_EQ(open(road.width, road.height, mode, {"flat color=0.9,0.2,0.1,1"}), 0);
            // Fewer edges on the rows at the top and bottom of the picture
            // than in its middle.
            mesh(road, 0.8f, 7);
            square(-10, -10, 80, 1.5f, 900, 0);
            ASSERT_EQ(render(), 0);
            images[cap == 0 ? 0 : 1] = image();
            if (cap > 0) {
                EXPECT_GT(rowRoomRefusals(), 0);
                EXPECT_GT(rowEdgeArrayRows(), 0);
            }
        }
        EXPECT_TRUE(images[0] == images[1]);
    }
}

// Rows of an interlaced frame are the rows of the whole frame: in the
// filtered modes every sample row of a delivered row's window is drawn.
TEST_F(Scene, InterlacedRowsEqualTheRowsOfTheWholeFrame)
{
    auto scene = [this](int16_t mode, uint16_t flags) {
        view.flags = flags;
        EXPECT_EQ(open(24, 9, mode, {"flat color=0.9,0.5,0.1,1", "flat color=0.1,0.3,0.9,0.7"}), 0);
        square(2.3f, 1.4f, 21.6f, 3.7f, 100, 0);
        square(5.5f, 2.9f, 12.2f, 7.35f, 50, 1);
        polygon({1, 8.5f, 80, 23, 6.2f, 80, 4, 0.6f, 80}, 3, 0, 0);
        EXPECT_EQ(render(), 0);
        return deliveries;
    };
    for (int16_t mode : {1, 3, 4, 5}) {
        const std::vector<Delivery> whole = scene(mode, 0);
        ASSERT_EQ(whole.size(), 9u) << mode;
        for (uint16_t flags : {kViewOddRows, kViewEvenRows}) {
            const std::vector<Delivery> part = scene(mode, flags);
            ASSERT_EQ(part.size(), flags == kViewEvenRows ? 5u : 4u) << mode;
            for (const Delivery& d : part) {
                EXPECT_EQ((d.done - 1) % 2, flags == kViewOddRows ? 1 : 0);
                EXPECT_EQ(d.pixels, whole[static_cast<size_t>(d.done - 1)].pixels)
                    << "mode " << mode << " row " << d.done;
            }
        }
    }
    view.flags = 0;
}

// A sub-region renders only its own rows and columns: rows outside it are not
// delivered and pixels left or right of it stay as the buffer held them.
TEST_F(Scene, SubRegionRowsAndColumns)
{
    for (int16_t mode : {1, 2, 3, 5}) {
        view.flags = kViewSubRegion;
        view.subX = 4, view.subY = 2, view.subW = 8, view.subH = 3;
        ASSERT_EQ(open(20, 8, mode, {"flat color=1,1,1,1"}), 0);
        square(0, 0, 20, 8, 100, 0);  // the whole view
        ASSERT_EQ(render(), 0);
        std::vector<int32_t> rows;
        for (const Delivery& d : deliveries) {
            rows.push_back(d.done);
            for (int32_t x = 0; x < 20; ++x) {
                const bool in = x >= 4 && x < 12;
                EXPECT_EQ(d.pixels[4 * x + 3], in ? 255 : 0) << "mode " << mode << " row " << d.done << " x " << x;
            }
        }
        EXPECT_EQ(rows, (std::vector<int32_t>{3, 4, 5})) << "mode " << mode;
    }
    view.flags = 0;
}

// Each primitive added with a bound holds a bound node until the render
// turns it into a marker: the nodes go back to the heap block by block as
// that happens, so the markers take their room. Without that, the kit's
// peak while the markers are made would exceed the bytes of the nodes
// themselves.
int64_t gPeakAtBegin = 0;
int32_t peakAtBegin(VlRenderView* view)
{
    gPeakAtBegin = vlBytesPeak();
    return ScanWorld::onBegin(view);
}

TEST_F(Scene, MarkersTakeTheRoomOfTheBoundNodes)
{
    ASSERT_EQ(open(64, 64, 1, {"flat color=1,1,1,1"}), 0);
    setOutputCallbacks(renderer, peakAtBegin, onLines, onEnd);
    constexpr int32_t kTriangles = 2000;
    for (int32_t i = 0; i < kTriangles; ++i) {
        const float x = static_cast<float>(i % 60) + 1.0f, y = static_cast<float>(i / 60 % 60) + 1.0f;
        polygon({x, y, 10, x + 1.5f, y, 10, x, y + 1.5f, 10}, 3, 0, 0);
    }
    const int64_t nodes = static_cast<int64_t>(kTriangles * sizeof(VlPrimNode));
    const int64_t before = vlBytesInUse();
    vlResetBytesPeak();
    gPeakAtBegin = 0;
    ASSERT_EQ(render(), 0);
    EXPECT_EQ(begins, 1);
    EXPECT_GT(gPeakAtBegin, before);
    EXPECT_LT(gPeakAtBegin - before, nodes);
    // The triangles are drawn: pixel (10, 10) from the bottom left lies in
    // the one whose corner is there.
    const std::vector<uint8_t> img = image();
    EXPECT_EQ(at(img, 10, 63 - 10)[3], 255);
    EXPECT_EQ(at(img, 62, 63 - 10)[3], 0);
}

TEST_F(Scene, ARendererReleasedBeforeItRendersLeavesNothing)
{
    ASSERT_EQ(open(16, 16, 1, {"flat color=1,1,1,1"}), 0);
    square(1, 1, 5, 5, 10, 0);
    // The leak check of the fixture sees every byte back.
}

}  // namespace

// A square standing on the bottom row line keeps its side edges on the band
// list past the last row; the next frame of the same renderer lets them and
// their primitive go (the kit leak check sees every byte back at the end).
TEST_F(Scene, EdgesLeftByAFrameGoWithTheNextFrame)
{
    ASSERT_EQ(open(16, 8, 1, {"flat color=0.5,0.25,1,1"}), 0);
    square(4, 0, 12, 4, 100, 0);
    ASSERT_EQ(render(), 0);
    ASSERT_EQ(deliveries.size(), 8u);
    const std::vector<uint8_t> img = image();
    EXPECT_EQ(at(img, 4, 7)[3], 255);                      // bottom row, inside the square
    EXPECT_EQ(at(img, 3, 7)[3], 0);                        // left of it
    EXPECT_EQ(at(img, 4, 3)[3], 0);                        // above it
    EXPECT_NE(renderer->skeleton->active->head, nullptr);  // the side edges outlive the frame
    ASSERT_EQ(render(), 0);
    EXPECT_EQ(renderer->skeleton->active->head, nullptr);
}
