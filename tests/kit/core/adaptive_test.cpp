// Adaptive anti-aliasing (modes 6 to 8): where a piece's samples lie, the
// composite of a filtered row, the sample grid and its delivery, whole
// renders against a brute-force reference (mode 1 on the sample grid,
// filtered here with the mode's weights), sample reuse under the contrast
// tolerance and the sample-count colours.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "kit/core/prims/polygon.h"
#include "kit/core/prims/primitives.h"
#include "kit/core/render/combine.h"
#include "kit/core/render/renderers.h"
#include "kit/core/render/vertex.h"
#include "kit/core/scan/adaptive.h"
#include "kit/core/scan/output_desc.h"
#include "kit/core/scene_fixture.h"

namespace {

// ---- Piece layout ---------------------------------------------------------------

// The ends arrive in 16.16: positions are good to one step of it.
constexpr double kFixStep = 1.0 / 65536.0;

TEST(AdaptivePieces, SamplesLieAtColumnCentresOrTheNearestCoveredPoint)
{
    struct Case {
        double x0, x1;
        bool sub;
        int32_t left, right;
        bool any;
        int32_t firstColumn, count;
        int32_t hasFirst, interior, hasLast;
        float firstX, firstCover, interiorX, lastX, lastCover;
    } cases[] = {
        // Within one column: the centre when covered, else the nearer end.
        {3.2, 3.9, false, 0, 0, true, 3, 1, 1, 0, 0, 3.5f, 0.7f, 0, 0, 0},
        {3.6, 3.9, false, 0, 0, true, 3, 1, 1, 0, 0, 3.6f, 0.3f, 0, 0, 0},
        {3.1, 3.3, false, 0, 0, true, 3, 1, 1, 0, 0, 3.3f, 0.2f, 0, 0, 0},
        // Partial first column covering its centre, whole columns 3..5.
        {2.25, 6.0, false, 0, 0, true, 2, 4, 1, 3, 0, 2.5f, 0.75f, 3.5f, 0, 0},
        // Partial ends short of their centres: sampled at the ends.
        {2.75, 5.25, false, 0, 0, true, 2, 4, 1, 2, 1, 2.75f, 0.25f, 3.5f, 5.25f, 0.25f},
        {2.75, 5.75, false, 0, 0, true, 2, 4, 1, 2, 1, 2.75f, 0.25f, 3.5f, 5.5f, 0.75f},
        // A piece starting on a column boundary covers that column whole.
        {4.0, 5.0, false, 0, 0, true, 4, 1, 1, 0, 0, 4.5f, 1.0f, 0, 0, 0},
        // Within the sub-region [4, 9) only.
        {2.5, 6.25, true, 4, 9, true, 4, 3, 1, 1, 1, 4.5f, 1.0f, 5.5f, 6.25f, 0.25f},
        {7.5, 12.0, true, 4, 9, true, 7, 2, 1, 1, 0, 7.5f, 0.5f, 8.5f, 0, 0},
        {9.5, 12.0, true, 4, 9, false, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {1.0, 3.0, true, 4, 9, false, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        // Nothing right of the grid's last column.
        {19.5, 23.0, false, 0, 0, true, 19, 2, 1, 1, 0, 19.5f, 0.5f, 20.5f, 0, 0},
    };
    for (const Case& c : cases) {
        VlAdaptivePiece p{};
        const bool any = layoutAdaptivePiece(
            static_cast<int32_t>(c.x0 * 65536), static_cast<int32_t>(c.x1 * 65536), 21, c.sub, c.left, c.right, &p);
        ASSERT_EQ(any, c.any) << c.x0 << ".." << c.x1;
        if (!any)
            continue;
        EXPECT_EQ(p.firstColumn, c.firstColumn) << c.x0 << ".." << c.x1;
        EXPECT_EQ(p.count, c.count) << c.x0 << ".." << c.x1;
        EXPECT_EQ(p.hasFirst, c.hasFirst) << c.x0 << ".." << c.x1;
        EXPECT_EQ(p.interior, c.interior) << c.x0 << ".." << c.x1;
        EXPECT_EQ(p.hasLast, c.hasLast) << c.x0 << ".." << c.x1;
        if (c.hasFirst) {
            EXPECT_NEAR(p.x[0], c.firstX, kFixStep) << c.x0 << ".." << c.x1;
            EXPECT_NEAR(p.firstCover, c.firstCover, kFixStep) << c.x0 << ".." << c.x1;
        }
        if (c.interior > 0) {
            EXPECT_NEAR(p.x[1], c.interiorX, kFixStep) << c.x0 << ".." << c.x1;
        }
        if (c.hasLast) {
            EXPECT_NEAR(p.x[2], c.lastX, kFixStep) << c.x0 << ".." << c.x1;
            EXPECT_NEAR(p.lastCover, c.lastCover, kFixStep) << c.x0 << ".." << c.x1;
        }
    }
}

// ---- Writing a filtered row ---------------------------------------------------

TEST(AdaptiveRows, FilteredPixelsGoOverTheRowPremultiplied)
{
    struct Case {
        float colour[4], coverage;
        uint8_t dest[4];
        uint8_t want[4];
    } cases[] = {
        // Opaque and covered: the colour itself, whatever was there.
        {{0.5f, 1.2f, -0.1f, 1.0f}, 1.0f, {9, 9, 9, 9}, {127, 255, 0, 255}},
        // Half transparent (premultiplied red 0.25) over nothing: as it is,
        // not a quarter of it.
        {{0.25f, 0.0f, 0.0f, 0.5f}, 1.0f, {0, 0, 0, 0}, {63, 0, 0, 127}},
        // Over an opaque pixel: source + (1 - alpha) x destination.
        {{0.25f, 0.0f, 0.0f, 0.5f}, 1.0f, {200, 100, 0, 255}, {163, 50, 0, 255}},
        // Half covered and opaque: blended by the coverage.
        {{1.0f, 0.0f, 0.0f, 1.0f}, 0.5f, {100, 0, 0, 0}, {177, 0, 0, 127}},
        // Nothing covered: the destination stays.
        {{0.0f, 0.0f, 0.0f, 0.0f}, 0.0f, {10, 20, 30, 40}, {10, 20, 30, 40}},
    };
    for (const Case& c : cases) {
        uint8_t px[4];
        std::memcpy(px, c.dest, 4);
        writeAdaptiveRow(c.colour, &c.coverage, px, 1);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(px[k], c.want[k]) << "component " << k << " of " << c.colour[0] << "," << c.colour[3];
    }
}

// ---- Whole renders --------------------------------------------------------------

// The step and window of the modes.
int32_t stepOf(int16_t mode) { return mode - 4; }
// The filter weights of the modes, row by row.
const std::vector<float>& weightsOf(int16_t mode)
{
    static const std::vector<float> w6 = {1, 1, 1, 1, 2, 1, 1, 1, 1};
    static const std::vector<float> w7 = {1, 1, 1, 1, 1, 3, 3, 1, 1, 3, 3, 1, 1, 1, 1, 1};
    static const std::vector<float> w8 = {1, 1, 1, 1, 1, 1, 2, 2, 2, 1, 1, 2, 3, 2, 1, 1, 2, 2, 2, 1, 1, 1, 1, 1, 1};
    return mode == 6 ? w6 : mode == 7 ? w7 : w8;
}

// The sample-count colours, by count (6 or more: white).
constexpr uint8_t kCountBytes[7][3] = {
    {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};

struct Adaptive : SceneWorld {
    // An adaptive render of a w x h view, its grid (k w + 1) x (k h + 1).
    int32_t openAdaptive(int32_t w, int32_t h, int16_t mode, std::vector<const char*> surfaces,
                         const char* options = nullptr)
    {
        return open(w, h, mode, surfaces, options, stepOf(mode) * w + 1, stepOf(mode) * h + 1);
    }
    // A square whose colour runs from c0 at x0 to c1 at x1 (and down y by dy
    // per unit), for "cinterp".
    void gradient(float x0, float y0, float x1, float y1, float z, const float* c0, const float* c1, float dy,
                  int16_t attribute)
    {
        auto at = [&](float x, float y) {
            const float t = (x - x0) / (x1 - x0);
            std::vector<float> v = {x, y, z};
            for (int k = 0; k < 3; ++k)
                v.push_back(c0[k] + t * (c1[k] - c0[k]) + dy * (y - y0));
            v.push_back(1.0f);
            return v;
        };
        std::vector<float> v;
        for (const auto& corner : {at(x0, y0), at(x1, y0), at(x1, y1), at(x0, y1)})
            v.insert(v.end(), corner.begin(), corner.end());
        polygon(v, 7, kVtxColour, attribute);
    }
    const VlAdaptiveState* state() const { return adaptiveStateOf(renderer); }
};

// The reference of an adaptive render: the mode 1 image of its grid, each
// pixel's (k + 1) x (k + 1) window filtered with the mode's weights (samples
// that are all zero, where nothing was drawn, take no part), covered by the
// share of its samples that are drawn, and put over an empty row.
std::vector<uint8_t> filteredReference(const std::vector<uint8_t>& grid, int32_t gw, int16_t mode, int32_t w, int32_t h)
{
    const int32_t k = stepOf(mode), n = k + 1;
    const std::vector<float>& W = weightsOf(mode);
    std::vector<uint8_t> out(static_cast<size_t>(w) * h * 4, 0);
    for (int32_t py = 0; py < h; ++py)
        for (int32_t px = 0; px < w; ++px) {
            double sum[4] = {0, 0, 0, 0}, weight = 0;
            int32_t drawn = 0;
            for (int32_t i = 0; i < n; ++i)
                for (int32_t j = 0; j < n; ++j) {
                    const uint8_t* s = &grid[(static_cast<size_t>(py * k + i) * gw + px * k + j) * 4];
                    if ((s[0] | s[1] | s[2] | s[3]) == 0)
                        continue;
                    for (int c = 0; c < 4; ++c)
                        sum[c] += W[i * n + j] * s[c] / 255.0;
                    weight += W[i * n + j];
                    ++drawn;
                }
            const double cover = static_cast<double>(drawn) / (n * n);
            uint8_t* o = &out[(static_cast<size_t>(py) * w + px) * 4];
            for (int c = 0; c < 4 && weight > 0; ++c)
                o[c] = static_cast<uint8_t>(std::min(255.0, 255.0 * sum[c] / weight * cover));
        }
    return out;
}

TEST_F(Adaptive, ModeSixOnTenPixelsSamplesTwentyOneColumnsAndDeliversEveryOtherRow)
{
    ASSERT_EQ(openAdaptive(10, 4, 6, {"flat color=1,1,1,1"}), 0);
    const VlOutputDesc* od = renderer->skeleton->od;
    EXPECT_EQ(od->sampleWidth, 21);
    EXPECT_EQ(od->sampleHeight, 9);
    const VlAdaptiveState* st = state();
    ASSERT_NE(st, nullptr);
    EXPECT_EQ(st->sampleWidth, 21);
    EXPECT_EQ(st->n, 3);
    EXPECT_EQ(st->step, 2);
    EXPECT_EQ(st->overlap, 1);
    square(4, 2, 17, 7, 100, 0);
    ASSERT_EQ(render(), 0);
    // One output row every two sample rows, after the first three.
    ASSERT_EQ(deliveries.size(), 4u);
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(deliveries[i].done, i + 1);
        EXPECT_EQ(deliveries[i].total, 4);
        EXPECT_EQ(deliveries[i].sampleRow, 6 - 2 * i);
    }
    EXPECT_EQ(st->outputRows, 4);
    // Other modes have no adaptive state.
    ASSERT_EQ(open(10, 4, 5, {"flat color=1,1,1,1"}), 0);
    EXPECT_EQ(state(), nullptr);
}

// Two renders of one scene: the adaptive one, and the mode 1 render of its
// grid filtered here.
struct RenderPair {
    std::vector<uint8_t> adaptive, reference;
};
template <typename SceneFn>
void renderPair(Adaptive& t, int16_t mode, int32_t w, int32_t h, std::vector<const char*> surfaces, SceneFn scene,
                RenderPair* out)
{
    ASSERT_EQ(t.openAdaptive(w, h, mode, surfaces, "aaaContrastTolerance=0"), 0);
    scene();
    ASSERT_EQ(t.render(), 0);
    out->adaptive = t.image();
    const int32_t gw = t.gridW, gh = t.gridH;
    ASSERT_EQ(t.open(gw, gh, 1, surfaces), 0);
    scene();
    ASSERT_EQ(t.render(), 0);
    out->reference = filteredReference(t.image(), gw, mode, w, h);
}

int32_t largestDifference(const RenderPair& p)
{
    int32_t worst = 0;
    for (size_t i = 0; i < p.reference.size(); ++i)
        worst = std::max(worst, std::abs(static_cast<int32_t>(p.adaptive[i]) - p.reference[i]));
    return worst;
}

// Pixels whose windows lie on one surface agree within two levels: the
// reference is made of 8-bit samples (each up to a level below its value)
// and the two renders step their colours in another order. With every edge
// on a sample column or row boundary the samples' coverage is whole in both,
// so this holds for every pixel.
TEST_F(Adaptive, ModesSixToEightMatchTheFilteredReferenceOnAlignedEdges)
{
    // Colours stay within 0..1: the reference's samples are bytes, held to
    // that range before they are filtered.
    const float red[3] = {0.9f, 0.1f, 0.0f}, blue[3] = {0.0f, 0.3f, 0.9f};
    for (int16_t mode : {6, 7, 8}) {
        const int32_t k = stepOf(mode);
        auto scene = [&] {
            // Edges on sample boundaries, some inside pixels' windows.
            square(3, 2, 7.0f * k + 2, 5.0f * k + 1, 300, 0);
            gradient(2.0f * k + 1, 3.0f * k, 11.0f * k, 7.0f * k + 1, 200, red, blue, 0.002f, 1);
            square(5.0f * k - 1, 1, 9.0f * k + 3, 3.0f * k + 2, 100, 2);
        };
        RenderPair pair;
        renderPair(
            *this, mode, 12, 8, {"flat color=0.2,0.6,0.4,1", "cinterp", "flat color=0.9,0.8,0.1,0.5"}, scene, &pair);
        EXPECT_LE(largestDifference(pair), 2) << "mode " << mode;
    }
}

// Oblique edges: a window that no edge reaches agrees within two levels as
// above. Where one edge crosses a window, the reference takes each sample
// whole or not at all while the adaptive mode weights the one sample per
// sample row that the edge cuts by its covered share; that moves the colour
// by at most the largest weight of each row over the weight sum, and the
// coverage by at most one sample per row (1 / n of the pixel), times the
// contrast across the edge (here 255, the alpha against the empty
// background).
TEST_F(Adaptive, ModesSixToEightMatchTheFilteredReferenceAcrossObliqueEdges)
{
    for (int16_t mode : {6, 7, 8}) {
        const int32_t w = 40, h = 30, k = stepOf(mode), n = k + 1;
        const std::vector<std::vector<float>> tris = {
            {1.3f * k, 2.7f * k, 37.2f * k, 5.1f * k, 20.4f * k, 28.9f * k},
            {30.3f * k, 1.7f * k, 35.2f * k, 25.1f * k, 3.4f * k, 18.9f * k},
        };
        auto scene = [&] {
            for (size_t i = 0; i < tris.size(); ++i) {
                const auto& t = tris[i];
                const float z = i == 0 ? 300.0f : 200.0f;
                polygon({t[0], t[1], z, t[2], t[3], z, t[4], t[5], z}, 3, 0, static_cast<int16_t>(i));
            }
        };
        RenderPair pair;
        renderPair(*this, mode, w, h, {"flat color=0.2,0.6,0.4,1", "flat color=0.9,0.8,0.1,1"}, scene, &pair);
        // The edges that come near pixel (px, py) (py from the bottom): its
        // samples are rows k py .. k py + k and columns [k px, k px + k + 1).
        auto edgesNear = [&](int32_t px, int32_t py) {
            const float x0 = static_cast<float>(k * px - 1), x1 = static_cast<float>(k * px + k + 2);
            const float y0 = static_cast<float>(k * py) - 0.5f, y1 = static_cast<float>(k * py + k) + 0.5f;
            int32_t near = 0;
            for (const auto& t : tris)
                for (int e = 0; e < 3; ++e) {
                    const float ax = t[2 * e], ay = t[2 * e + 1];
                    const float bx = t[(2 * e + 2) % 6], by = t[(2 * e + 3) % 6];
                    for (int i = 0; i <= 4000; ++i) {
                        const float f = static_cast<float>(i) / 4000.0f;
                        const float x = ax + f * (bx - ax), y = ay + f * (by - ay);
                        if (x >= x0 && x <= x1 && y >= y0 && y <= y1) {
                            ++near;
                            break;
                        }
                    }
                }
            return near;
        };
        const std::vector<float>& W = weightsOf(mode);
        float rowMax = 0, sum = 0;
        for (int32_t i = 0; i < n; ++i)
            rowMax += *std::max_element(W.begin() + i * n, W.begin() + i * n + n);
        for (float v : W)
            sum += v;
        const double edgeBound = std::max(rowMax / sum, 1.0f / static_cast<float>(n)) * 255.0 + 2.0;
        int32_t clear = 0, oneEdge = 0;
        for (int32_t kk = 0; kk < h; ++kk)
            for (int32_t px = 0; px < w; ++px) {
                const int32_t near = edgesNear(px, h - 1 - kk);
                if (near > 1)
                    continue;  // a corner, or two edges in one window
                (near == 0 ? clear : oneEdge) += 1;
                for (int ch = 0; ch < 4; ++ch) {
                    const size_t i = (static_cast<size_t>(kk) * w + px) * 4 + ch;
                    const int32_t d = std::abs(static_cast<int32_t>(pair.adaptive[i]) - pair.reference[i]);
                    ASSERT_LE(d, near == 0 ? 2.0 : edgeBound)
                        << "mode " << mode << " pixel " << px << "," << kk << " component " << ch;
                }
            }
        EXPECT_GT(clear, w * h / 2) << "mode " << mode;
        EXPECT_GT(oneEdge, 100) << "mode " << mode;
    }
}

TEST_F(Adaptive, AHalfTransparentSquareOverNothingKeepsItsModeOneValue)
{
    const float c[3] = {0.2f, 0.4f, 1.0f}, a = 0.5f;
    uint8_t want[4];
    ASSERT_EQ(open(16, 12, 1, {"flat color=0.2,0.4,1,0.5"}), 0);
    square(2, 2, 14, 10, 100, 0);
    ASSERT_EQ(render(), 0);
    std::memcpy(want, at(image(), 8, 6), 4);
    // Premultiplied: the colour at half its value.
    EXPECT_EQ(want[0], static_cast<int>(static_cast<double>(c[0] * a) * 255.0));
    EXPECT_EQ(want[2], static_cast<int>(static_cast<double>(c[2] * a) * 255.0));
    EXPECT_EQ(want[3], 127);
    for (int16_t mode : {6, 7, 8}) {
        const int32_t k = stepOf(mode);
        ASSERT_EQ(openAdaptive(16, 12, mode, {"flat color=0.2,0.4,1,0.5"}), 0);
        square(2.0f * k, 2.0f * k, 14.0f * k, 10.0f * k, 100, 0);
        ASSERT_EQ(render(), 0);
        const std::vector<uint8_t> img = image();
        // Every pixel whose window the square covers whole: pixel x takes
        // sample columns k x to k x + k, and the square covers 2k to 14k - 1.
        for (int32_t y = 2; y < 9; ++y)
            for (int32_t x = 2; x < 13; ++x) {
                const uint8_t* p = at(img, x, 11 - y);
                for (int ch = 0; ch < 4; ++ch)
                    ASSERT_EQ(p[ch], want[ch]) << "mode " << mode << " at " << x << "," << y << " component " << ch;
            }
        EXPECT_EQ(at(img, 0, 0)[3], 0);
    }
}

// A sub-region or interlacing takes rows (and columns) out of the frame:
// what is delivered matches the whole frame there, and nothing else is
// written.
TEST_F(Adaptive, SubRegionsAndInterlacedRowsMatchTheWholeFrame)
{
    const float c0[3] = {0.9f, 0.2f, 0.1f}, c1[3] = {0.1f, 0.5f, 0.9f};
    auto scene = [&](int16_t mode) {
        const float k = static_cast<float>(stepOf(mode));
        gradient(1.3f * k, 0.6f * k, 10.2f * k, 7.4f * k, 200, c0, c1, 0.01f, 0);
        square(4.5f * k, 2.2f * k, 8.7f * k, 9.0f * k, 100, 1);
    };
    struct Case {
        uint16_t flags;
        int16_t x, y, w, h;
    } cases[] = {{kViewSubRegion, 3, 2, 5, 4},
                 {kViewSubRegion, 0, 0, 12, 1},
                 {kViewEvenRows, 0, 0, 0, 0},
                 {kViewOddRows, 0, 0, 0, 0}};
    for (int16_t mode : {6, 8}) {
        view.flags = 0;
        ASSERT_EQ(openAdaptive(12, 8, mode, {"cinterp", "flat color=0.3,0.9,0.2,0.7"}), 0);
        scene(mode);
        ASSERT_EQ(render(), 0);
        const std::vector<uint8_t> whole = image();
        for (const Case& c : cases) {
            view.flags = c.flags;
            view.subX = c.x, view.subY = c.y, view.subW = c.w, view.subH = c.h;
            ASSERT_EQ(openAdaptive(12, 8, mode, {"cinterp", "flat color=0.3,0.9,0.2,0.7"}), 0);
            scene(mode);
            ASSERT_EQ(render(), 0);
            const std::vector<uint8_t> part = image();
            std::vector<bool> delivered(8, false);
            for (const Delivery& d : deliveries)
                delivered[d.done - 1] = true;
            for (int32_t k = 0; k < 8; ++k) {
                const bool sub = (c.flags & kViewSubRegion) != 0;
                const bool wanted = sub ? (k >= c.y && k < c.y + c.h)
                                        : ((k & 1) ? (c.flags & kViewOddRows) : (c.flags & kViewEvenRows)) != 0;
                EXPECT_EQ(delivered[k], wanted) << "mode " << mode << " flags " << c.flags << " row " << k;
                for (int32_t x = 0; x < 12; ++x) {
                    const bool inside = wanted && (!sub || (x >= c.x && x < c.x + c.w));
                    for (int ch = 0; ch < 4; ++ch)
                        ASSERT_EQ(at(part, x, k)[ch], inside ? at(whole, x, k)[ch] : 0)
                            << "mode " << mode << " flags " << c.flags << " at " << x << "," << k;
                }
            }
        }
    }
    view.flags = 0;
}

// The counts of a uniform surface over the whole grid, by the reuse rules:
// a sample is shaded when it has no row above in the window, lies on the
// grid's first or last column, or its pixel window holds no colour of the
// surface yet; a shaded sample counts in its window, in the next window on
// a shared column and in the next row's cache on a shared row.
std::vector<int32_t> uniformCounts(int32_t w, int32_t h, int32_t k)
{
    const int32_t sw = k * w + 1, sh = k * h + 1, n = k + 1;
    std::vector<int32_t> out;
    std::vector<int32_t> cur(w + 1, 0), next(w + 1, 0);
    int32_t slot = 0;
    for (int32_t row = 0; row < sh; ++row) {
        for (int32_t x = 0; x < sw; ++x) {
            const int32_t from = std::max(0, x - 1);
            const int32_t p = from / k;
            const bool shared = from % k >= k - 1;
            if (slot >= 1 && x >= 1 && x < sw - 1 && cur[p] > 0)
                continue;
            for (auto* cache : {&cur, &next}) {
                if (cache == &next && slot < k)
                    break;
                ++(*cache)[p];
                if (shared)
                    ++(*cache)[p + 1];
            }
        }
        if (++slot < n)
            continue;
        out.insert(out.end(), cur.begin(), cur.begin() + w);
        cur = next;
        std::fill(next.begin(), next.end(), 0);
        slot = 1;
    }
    return out;
}

TEST_F(Adaptive, FlagHundredHexShowsEachPixelsShadedSamples)
{
    for (int16_t mode : {6, 8}) {
        const int32_t w = 9, h = 5, k = stepOf(mode);
        ASSERT_EQ(openAdaptive(w, h, mode, {"flat color=0.5,0.5,0.5,1"}, "flags=256"), 0);
        square(-1, -1, static_cast<float>(gridW + 1), static_cast<float>(gridH + 1), 100, 0);
        ASSERT_EQ(render(), 0);
        const std::vector<uint8_t> img = image();
        const std::vector<int32_t> counts = uniformCounts(w, h, k);
        ASSERT_EQ(counts.size(), static_cast<size_t>(w * h));
        std::vector<int32_t> seen(7, 0);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                const int32_t c = std::min(counts[y * w + x], 6);
                ++seen[c];
                const uint8_t* p = at(img, x, y);
                for (int ch = 0; ch < 3; ++ch)
                    ASSERT_EQ(p[ch], kCountBytes[c][ch]) << "mode " << mode << " at " << x << "," << y;
                EXPECT_EQ(p[3], 255);
            }
        // Reuse leaves most pixels with few samples of their own.
        EXPECT_GT(seen[0] + seen[1] + seen[2], w * h / 2) << "mode " << mode;
    }
}

TEST_F(Adaptive, ToleranceZeroReusesOnlyAmongEqualNeighbours)
{
    const float dark[3] = {0.1f, 0.2f, 0.3f}, light[3] = {0.9f, 0.7f, 0.5f};
    struct Case {
        bool varies;  // the colour changes from sample to sample
    } cases[] = {{true}, {false}};
    for (const Case& c : cases) {
        std::vector<uint8_t> images[2];
        int64_t reused[2], shaded[2];
        const char* options[2] = {"aaaContrastTolerance=0", "aaaContrastTolerance=-1"};
        for (int i = 0; i < 2; ++i) {
            ASSERT_EQ(openAdaptive(20, 10, 6, {"cinterp"}, options[i]), 0);
            gradient(-1, -1, 42, 22, 100, dark, c.varies ? light : dark, c.varies ? 0.013f : 0.0f, 0);
            ASSERT_EQ(render(), 0);
            images[i] = image();
            reused[i] = state()->reused;
            shaded[i] = state()->shaded;
        }
        // A negative tolerance never passes the contrast test.
        EXPECT_EQ(reused[1], 0);
        EXPECT_EQ(shaded[1], 41 * 21);
        if (c.varies)
            EXPECT_EQ(reused[0], 0);
        else
            EXPECT_GT(reused[0], shaded[0]);
        // What is reused is equal to what it stands for.
        EXPECT_EQ(images[0], images[1]) << (c.varies ? "varying" : "uniform");
    }
}

TEST_F(Adaptive, FlagTwoHundredHexReusesWithoutTheContrastTest)
{
    // A gradient whose neighbours all differ, at tolerance 0: only without
    // the contrast test (the surface has no ray records) is anything reused,
    // and then a sample stands for its pixel window's last one, at most a
    // window's width (k + 1 samples) along the gradient away.
    const float dark[3] = {0.1f, 0.2f, 0.3f}, light[3] = {0.9f, 0.7f, 0.5f};
    std::vector<uint8_t> images[2];
    int64_t reused[2], shaded[2];
    const char* options[2] = {"aaaContrastTolerance=0", "aaaContrastTolerance=0 flags=512"};
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(openAdaptive(20, 10, 6, {"cinterp"}, options[i]), 0);
        gradient(-1, -1, 42, 22, 100, dark, light, 0.013f, 0);
        ASSERT_EQ(render(), 0);
        images[i] = image();
        reused[i] = state()->reused;
        shaded[i] = state()->shaded;
    }
    EXPECT_EQ(reused[0], 0);
    EXPECT_GT(reused[1], shaded[1]);
    EXPECT_EQ(reused[1] + shaded[1], 41 * 21);
    // Red changes by 0.8 over 43 units and every channel by 0.013 a row:
    // over three samples both ways, under 0.1 (26 levels).
    for (size_t i = 0; i < images[0].size(); ++i)
        ASSERT_NEAR(images[0][i], images[1][i], 26) << "byte " << i;
    EXPECT_NE(images[0], images[1]);
}

TEST_F(Adaptive, ASmoothSceneShadesFewerSamplesAtTheDefaultTolerance)
{
    // Neighbouring samples differ by well under 1% in every channel.
    const float c0[3] = {0.30f, 0.40f, 0.50f}, c1[3] = {0.34f, 0.44f, 0.54f};
    for (int16_t mode : {6, 7, 8}) {
        int64_t shaded[2];
        std::vector<uint8_t> images[2];
        const char* options[2] = {"aaaContrastTolerance=0", nullptr};  // the default is 0.01
        for (int i = 0; i < 2; ++i) {
            ASSERT_EQ(openAdaptive(24, 16, mode, {"cinterp"}, options[i]), 0);
            gradient(-1, -1, static_cast<float>(gridW + 1), static_cast<float>(gridH + 1), 100, c0, c1, 0.0005f, 0);
            ASSERT_EQ(render(), 0);
            shaded[i] = state()->shaded;
            images[i] = image();
        }
        EXPECT_EQ(shaded[0], int64_t{stepOf(mode) * 24 + 1} * (stepOf(mode) * 16 + 1)) << "mode " << mode;
        EXPECT_LT(shaded[1], shaded[0] / 2) << "mode " << mode;
        // A reused colour is within the tolerance of its neighbours: a
        // level or two on this scale.
        for (size_t i = 0; i < images[0].size(); ++i)
            ASSERT_NEAR(images[0][i], images[1][i], 2) << "mode " << mode << " byte " << i;
    }
}

}  // namespace
