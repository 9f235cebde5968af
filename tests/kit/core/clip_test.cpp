// Vector helpers, the perspective divide, polygon and segment clipping, the
// clip interpolation and the clip information's undo operations.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "kit/core/render/camera.h"
#include "kit/core/render/clip.h"
#include "kit/core/render/clip_interp.h"
#include "kit/core/render/vertex.h"
#include "kit/core/system/memory.h"
#include "kit/core/system/status.h"
#include "kit/core/system/vector.h"
#include "kit/procs/proc.h"

namespace {

// ---- Vectors ---------------------------------------------------------------

TEST(KitVector, NormalizeVec)
{
    struct Case {
        float in[3];
        int32_t status;
        float out[3];
    };
    const Case cases[] = {
        {{3, 4, 0}, 0, {0.6f, 0.8f, 0}},
        {{0, 0, -2}, 0, {0, 0, -1}},
        {{1e-20f, 0, 0}, kVlZeroVector, {0, 0, 0}},  // too small to count
        {{0, 0, 0}, kVlZeroVector, {0, 0, 0}},
        {{1e-20f, 3, 4}, 0, {2e-21f, 0.6f, 0.8f}},  // left out of the length, still scaled
    };
    for (const Case& c : cases) {
        float out[3] = {9, 9, 9};
        EXPECT_EQ(normalizeVec(c.in, out), c.status);
        for (int k = 0; k < 3; ++k)
            EXPECT_FLOAT_EQ(out[k], c.out[k]) << c.in[0] << " " << k;
    }
}

TEST(KitVector, XformPointDividesOnlyByAnActualW)
{
    Matrix4f m;
    identityMatrix(&m);
    translateMatrix(&m, 1, 2, 3);
    float p[3] = {1, 1, 1};
    xformPoint(&m, p, p);  // in place
    EXPECT_EQ(p[0], 2.0f);
    EXPECT_EQ(p[1], 3.0f);
    EXPECT_EQ(p[2], 4.0f);
    // w = z / 4: the result is divided by it.
    identityMatrix(&m);
    m.m[11] = 0.25f;
    m.m[15] = 0.0f;
    const float q[3] = {2, 4, 8};
    float out[3];
    xformPoint(&m, q, out);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[1], 2.0f);
    EXPECT_EQ(out[2], 4.0f);
    // w = 0 leaves the point undivided.
    const float flat[3] = {2, 4, 0};
    xformPoint(&m, flat, out);
    EXPECT_EQ(out[0], 2.0f);
    EXPECT_EQ(out[1], 4.0f);
}

TEST(KitVector, XformNormal)
{
    Matrix4f m;
    identityMatrix(&m);
    scaleMatrix(&m, 3, 1, 1);
    const float n[3] = {1, 1, 0};
    float out[3];
    ASSERT_EQ(xformNormal(&m, n, out), 0);
    EXPECT_FLOAT_EQ(out[0], 3 / std::sqrt(10.0f));
    EXPECT_FLOAT_EQ(out[1], 1 / std::sqrt(10.0f));
    // Already unit length within 1e-5 in the square: kept as it comes.
    const float nearly[3] = {1.000004f, 0, 0};
    identityMatrix(&m);
    ASSERT_EQ(xformNormal(&m, nearly, out), 0);
    EXPECT_EQ(out[0], 1.000004f);
    // A normal the matrix maps to nothing.
    scaleMatrix(&m, 0, 0, 0);
    EXPECT_EQ(xformNormal(&m, n, out), kVlZeroVector);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[1], 0.0f);
    EXPECT_EQ(out[2], 0.0f);
}

TEST(KitVector, FixedPointAndPlaneAxes)
{
    const float v[4] = {1.5f, -1.5f, 0.00001f, -3.99999f};
    int32_t f[4];
    toFixed16(v, f, 4);
    EXPECT_EQ(f[0], 98304);
    EXPECT_EQ(f[1], -98304);
    EXPECT_EQ(f[2], 0);
    EXPECT_EQ(f[3], static_cast<int32_t>(-3.99999f * 65536.0));

    struct Case {
        float n[3];
        int32_t a, b;
    };
    const Case cases[] = {
        {{1, 0.5f, 0.2f}, 1, 2},
        {{1, 0, 2}, 0, 1},
        {{0.1f, 1, 0.5f}, 0, 2},
        {{0.1f, 1, 3}, 0, 1},
        {{1, 1, 1}, 1, 2},
    };
    for (const Case& c : cases) {
        int32_t a = -1, b = -1;
        dominantPlaneAxes(c.n[0], c.n[1], c.n[2], &a, &b);
        EXPECT_EQ(a, c.a) << c.n[0] << c.n[1] << c.n[2];
        EXPECT_EQ(b, c.b);
    }
}

TEST(KitVector, PolygonAreaAndConeFootprint)
{
    // A 2 x 3 rectangle in the plane y = 5, two floats of other values per vertex.
    const float v[] = {0, 5, 0, 9, 9, 2, 5, 0, 9, 9, 2, 5, 3, 9, 9, 0, 5, 3, 9, 9};
    EXPECT_FLOAT_EQ(polygonArea(v, 4, 5, 0, 1, 0), 6.0f);
    EXPECT_FLOAT_EQ(polygonArea(v, 4, 5, 0, -1, 0), 6.0f);
    EXPECT_EQ(polygonArea(v, 4, 5, 0, 0, 1), 0.0f);  // seen edge-on
    EXPECT_EQ(polygonArea(v, 0, 5, 0, 1, 0), 0.0f);

    const float n[3] = {0, 0, 1};
    const float straight[3] = {0, 0, -1};
    const float pi = std::numbers::pi_v<float>;
    const float r = std::tan(0.01f) * 200;
    EXPECT_FLOAT_EQ(coneFootprintArea(1, 200, 0.01f, n, straight), r * r * pi);
    EXPECT_FLOAT_EQ(coneFootprintArea(0, 200, 3, n, straight), 9 * pi);
    // An edge-on surface takes 0.001 for the cosine.
    const float grazing[3] = {1, 0, 0};
    EXPECT_FLOAT_EQ(coneFootprintArea(0, 200, 3, n, grazing), 3000.0f * 3000.0f * pi);
}

// ---- Perspective divide ----------------------------------------------------

VlViewBox perspectiveBox()
{
    VlViewBox b{};
    b.cameraKind = kCameraPerspective;
    b.nearDist = 10;
    b.farDist = 1000;
    b.width = 200;
    b.height = 100;
    b.scaleX = 100;
    b.scaleY = 50;
    b.centreX = 100;
    b.centreY = 50;
    b.depthScale = -20;
    b.depthOffset = 3;
    return b;
}

VlViewBox parallelBox()
{
    VlViewBox b = perspectiveBox();
    b.cameraKind = 1;
    b.scaleX = 2;
    b.scaleY = 2;
    b.depthScale = 1;
    b.centreX = 10;
    b.centreY = 10;
    b.depthOffset = 0;
    return b;
}

TEST(KitDivide, ParallelAndPerspective)
{
    struct Case {
        uint32_t mask;
        int32_t texFirst, texCount;  // the texture run in a vertex of 3 + normal (3) + ...
    };
    const Case cases[] = {
        {kMaskNormals, 0, 0},
        {kMaskNormals | kMaskTexture, 6, 2},
        {kMaskNormals | kMaskSolid, 6, 3},
        {kMaskNormals | kMaskTexture | kMaskSolid, 6, 5},
    };
    for (const Case& c : cases) {
        const float in[11] = {4, -2, 20, 1, 2, 3, 0.5f, 0.25f, 2, 3, 4};
        // Parallel: scale and offset, texture values times 256.
        const VlViewBox pb = parallelBox();
        float v[11];
        std::memcpy(v, in, sizeof v);
        divideByW(v, c.mask, &pb);
        EXPECT_EQ(v[0], 4 * 2 + 10.0f);
        EXPECT_EQ(v[1], -2 * 2 + 10.0f);
        EXPECT_EQ(v[2], 20.0f);
        for (int k = 3; k < 11; ++k) {
            const bool tex = k >= c.texFirst && k < c.texFirst + c.texCount;
            EXPECT_EQ(v[k], tex ? in[k] * 256 : in[k]) << c.mask << " " << k;
        }
        // Perspective: x y over z, depth 1 / z x scale + offset, texture times near x 32768 / z.
        const VlViewBox qb = perspectiveBox();
        std::memcpy(v, in, sizeof v);
        divideByW(v, c.mask, &qb);
        EXPECT_FLOAT_EQ(v[0], 4.0f / 20 * 100 + 100);
        EXPECT_FLOAT_EQ(v[1], -2.0f / 20 * 50 + 50);
        EXPECT_FLOAT_EQ(v[2], -20.0f / 20 + 3);
        for (int k = 3; k < 11; ++k) {
            const bool tex = k >= c.texFirst && k < c.texFirst + c.texCount;
            EXPECT_FLOAT_EQ(v[k], tex ? in[k] * 10 * 32768 / 20 : in[k]) << c.mask << " " << k;
        }
    }
}

TEST(KitDivide, ZeroDepthIsLeftAlone)
{
    const VlViewBox qb = perspectiveBox();
    for (float z : {0.0f, -0.0f}) {
        float v[5] = {1, 2, z, 0.5f, 0.5f};
        divideByW(v, kMaskTexture, &qb);
        EXPECT_EQ(v[0], 1.0f);
        EXPECT_EQ(v[1], 2.0f);
        EXPECT_EQ(v[3], 0.5f);
    }
    // Any camera kind but 2 is parallel, the 0 of a new camera among them.
    VlViewBox zeroKind = parallelBox();
    zeroKind.cameraKind = 0;
    float v[3] = {1, 1, 0};
    divideByW(v, 0, &zeroKind);
    EXPECT_EQ(v[0], 12.0f);
}

// ---- Clip interpolation ----------------------------------------------------

TEST(KitClipInterp, ExactLimitAndHalfway)
{
    const VlViewBox pb = parallelBox();
    VlClipInterp ci;
    initClipInterp(&ci, 6, 0, -100, 5, kMaskNormals, 0);
    const float a[6] = {0, 2, 4, 1, 7, -3}, b[6] = {10, 4, 8, 3, 7, 5};
    float out[6];
    EXPECT_EQ(interpClipVertex(&pb, &ci, kClipWithin, kClipAbove, a, b, out), kClipAbove);
    EXPECT_EQ(out[0], 5.0f);
    EXPECT_EQ(out[1], 3.0f);
    EXPECT_EQ(out[2], 6.0f);
    EXPECT_EQ(out[3], 2.0f);
    EXPECT_EQ(out[4], 7.0f);
    EXPECT_EQ(out[5], 1.0f);
    // Which limit each pair of classes takes, and the class answered.
    struct Case {
        int32_t current, target, answer;
        float x;
    };
    initClipInterp(&ci, 6, 0, 2, 5, kMaskNormals, 0);
    for (Case c : {Case{kClipAbove, kClipWithin, kClipWithin, 5},
                   Case{kClipBelow, kClipAbove, kClipWithin, 2},
                   Case{kClipAbove, kClipBelow, kClipWithin, 5},
                   Case{kClipWithin, kClipBelow, kClipBelow, 2}}) {
        EXPECT_EQ(interpClipVertex(&pb, &ci, c.current, c.target, a, b, out), c.answer);
        EXPECT_EQ(out[0], c.x);
    }
}

TEST(KitClipInterp, PerspectiveCorrectValues)
{
    // Two eye-space points, mapped to the sample grid, clipped at screen x = 120.
    const VlViewBox qb = perspectiveBox();
    const uint32_t mask = kMaskNormals | kMaskTexture;
    const float ea[8] = {-2, 0, 10, 1, 0, 0, 0.0f, 1.0f};
    const float eb[8] = {9, 0, 30, 0, 1, 0, 1.0f, 1.0f};
    float a[8], b[8];
    std::memcpy(a, ea, sizeof a);
    std::memcpy(b, eb, sizeof b);
    divideByW(a, mask, &qb);
    divideByW(b, mask, &qb);
    VlClipInterp ci;
    initClipInterp(&ci, 8, 0, 0, 120, mask, 1);
    float out[8];
    ASSERT_EQ(interpClipVertex(&qb, &ci, kClipWithin, kClipAbove, a, b, out), kClipAbove);
    EXPECT_EQ(out[0], 120.0f);
    // The eye-space point where screen x is 120: x / z = 0.2 along the segment.
    const double s = (0.2 * 10 - (-2)) / ((9 - -2) - 0.2 * (30 - 10));
    const double zEye = 10 + s * 20;
    EXPECT_NEAR((out[2] - qb.depthOffset) / qb.depthScale, 1 / zEye, 1e-6);
    // Values that are not pre-divided follow the eye-space segment, the
    // normal's three components alike...
    EXPECT_NEAR(out[3], 1 - s, 1e-5);
    EXPECT_NEAR(out[4], s, 1e-5);
    // (corrected only from the sixth float on, the normal's x and y would go
    // linearly on the grid while its z went by depth: a normal that is not
    // the eye-space one, which is why the correction starts after the position)
    const float t = (120 - a[0]) / (b[0] - a[0]);
    EXPECT_GT(std::fabs(a[3] + (b[3] - a[3]) * t - (1 - s)), 0.05);
    // ...equal ones stay as they are...
    EXPECT_EQ(out[5], 0.0f);
    // ...and the pre-divided texture values go linearly on the grid: u / z there.
    EXPECT_NEAR(out[6] / (10 * 32768), s / zEye, 1e-6);
    EXPECT_NEAR(out[7] / (10 * 32768), 1 / zEye, 1e-6);
}

// Two polygons that share an edge walk it opposite ways: the cut must be the
// same point to the bit, or their spans part by a pixel along the edge.
TEST(KitClipInterp, TheCutDoesNotDependOnTheDirection)
{
    const VlViewBox qb = perspectiveBox();
    const uint32_t mask = kMaskNormals;
    uint32_t seed = 12345;
    auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 16777216.0f;
    };
    int differentLerps = 0;
    for (int i = 0; i < 500; ++i) {
        float a[6], b[6];
        for (int k = 0; k < 6; ++k) {
            a[k] = next() * 200 - 50;
            b[k] = next() * 200 - 50;
        }
        a[0] = next() * 100, b[0] = 120 + next() * 1000;  // a within, b above 120
        VlClipInterp ci;
        initClipInterp(&ci, 6, 0, 0, 120, mask, 1);
        float forward[6], backward[6];
        ASSERT_EQ(interpClipVertex(&qb, &ci, kClipWithin, kClipAbove, a, b, forward), kClipAbove);
        ASSERT_EQ(interpClipVertex(&qb, &ci, kClipAbove, kClipWithin, b, a, backward), kClipWithin);
        for (int k = 0; k < 6; ++k)
            ASSERT_EQ(forward[k], backward[k]) << i << " " << k;
        // The plain lerps of the two ways part often enough for the check
        // to mean something.
        const float t0 = (120 - a[0]) / (b[0] - a[0]), t1 = (120 - b[0]) / (a[0] - b[0]);
        differentLerps += a[1] + (b[1] - a[1]) * t0 != b[1] + (a[1] - b[1]) * t1;
    }
    EXPECT_GT(differentLerps, 50);
}

// ---- Polygon clipping ------------------------------------------------------

// A closed polygon of 3-float vertices in a kit allocation.
float* ring(const std::vector<float>& v)
{
    auto* p = static_cast<float*>(getBytes(v.size() * sizeof(float)));
    std::memcpy(p, v.data(), v.size() * sizeof(float));
    return p;
}

TEST(KitClipPolygon, WithinOutsideAndCrossings)
{
    const VlViewBox pb = parallelBox();
    // Wholly within (the limits included): left as it is.
    float* v = ring({0, 0, 0, 10, 0, 0, 10, 10, 0, 0, 0, 0});
    float* before = v;
    int32_t count = 4;
    ASSERT_EQ(clipSmpPlys(&pb, &v, &count, 3, 0, 0, 0, 10), 0);
    EXPECT_EQ(v, before);
    EXPECT_EQ(count, 4);
    freeBytes(v);
    // Wholly outside: freed and empty.
    for (float lo : {20.0f, -30.0f}) {
        v = ring({0, 0, 0, 10, 0, 0, 10, 10, 0, 0, 0, 0});
        count = 4;
        ASSERT_EQ(clipSmpPlys(&pb, &v, &count, 3, 0, 0, lo, lo + 5), 0);
        EXPECT_EQ(v, nullptr);
        EXPECT_EQ(count, 0);
    }
    // An edge that runs from below the low limit to above the high limit
    // gains both crossings.
    v = ring({-10, 0, 0, 20, 0, 0, 5, 30, 0, -10, 0, 0});
    count = 4;
    ASSERT_EQ(clipSmpPlys(&pb, &v, &count, 3, 0, 0, 0, 10), 0);
    const float expect[][2] = {{0, 0}, {10, 0}, {10, 20}, {5, 30}, {0, 20}, {0, 0}};
    ASSERT_EQ(count, 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(v[3 * i], expect[i][0]) << i;
        EXPECT_FLOAT_EQ(v[3 * i + 1], expect[i][1]) << i;
    }
    freeBytes(v);
    // A two-point run keeps fewer than 3 vertices: empty.
    v = ring({5, 0, 0, -5, 0, 0});
    count = 2;
    ASSERT_EQ(clipSmpPlys(&pb, &v, &count, 3, 0, 0, 0, 10), 0);
    EXPECT_EQ(v, nullptr);
    EXPECT_EQ(count, 0);
}

TEST(KitClipPolygon, ManyVerticesAndGrowth)
{
    // More vertices than the class buffer, and outputs past several growth steps.
    const VlViewBox pb = parallelBox();
    const int n = 601;  // no vertex falls on a limit
    std::vector<float> pts;
    for (int i = 0; i <= n; ++i) {
        const double a = 2 * std::numbers::pi * (i % n) / n;
        pts.insert(pts.end(), {static_cast<float>(10 * std::cos(a)), static_cast<float>(10 * std::sin(a)), 0});
    }
    float* v = ring(pts);
    int32_t count = n + 1;
    ASSERT_EQ(clipSmpPlys(&pb, &v, &count, 3, 0, 1, -5, 5), 0);
    ASSERT_GT(count, 3);
    int32_t atLimit = 0;
    for (int i = 0; i < count; ++i) {
        EXPECT_GE(v[3 * i + 1], -5.0f);
        EXPECT_LE(v[3 * i + 1], 5.0f);
        atLimit += std::fabs(v[3 * i + 1]) == 5.0f;
    }
    EXPECT_EQ(atLimit, 4);
    EXPECT_EQ(v[0], v[3 * (count - 1)]);  // closed again
    freeBytes(v);
}

TEST(KitClipPolygon, ClipProjectPolygon)
{
    VlViewBox qb = perspectiveBox();
    // Across the near plane (z = 10) and past the right edge of the window.
    float* v = ring({0, 0, 5, 0, 0, 40, 80, 0, 40, 0, 0, 5});
    int32_t count = 4;
    ASSERT_EQ(clipProjectPolygon(&qb, &v, &count, 3, 0), 0);
    ASSERT_GE(count, 4);
    for (int i = 0; i < count; ++i) {
        EXPECT_GE(v[3 * i], 0.0f);
        EXPECT_LE(v[3 * i], 200.0f);
        EXPECT_GE(v[3 * i + 2], qb.depthScale / 10 + qb.depthOffset - 1e-5f);  // not nearer than near
    }
    freeBytes(v);
    // Wholly nearer than the near plane.
    v = ring({0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 0, 1});
    count = 4;
    ASSERT_EQ(clipProjectPolygon(&qb, &v, &count, 3, 0), 0);
    EXPECT_EQ(v, nullptr);
    EXPECT_EQ(count, 0);
}

TEST(KitClipLines, DepthThenWindow)
{
    VlViewBox qb = perspectiveBox();
    int32_t visible = -1;
    // In front of the near plane: dropped.
    float a[3] = {0, 0, 1}, b[3] = {1, 1, 5};
    ASSERT_EQ(clipLines(&qb, a, b, 3, 0, &visible), 0);
    EXPECT_EQ(visible, 0);
    // Crossing it: shortened to the plane, then projected.
    float c[4] = {0, 1, 5, 7}, d[4] = {0, 1, 15, 7};
    ASSERT_EQ(clipLines(&qb, c, d, 4, 0, &visible), 0);
    EXPECT_EQ(visible, 2);
    EXPECT_FLOAT_EQ(c[2], qb.depthScale / 10 + qb.depthOffset);
    EXPECT_FLOAT_EQ(c[1], 1.0f / 10 * 50 + 50);
    EXPECT_EQ(c[3], 7.0f);
    EXPECT_FLOAT_EQ(d[1], 1.0f / 15 * 50 + 50);
    // Values along the segment follow it in camera space: halfway to the near
    // plane's crossing they are halfway.
    float g[4] = {0, 0, 5, 0}, h[4] = {0, 0, 15, 10};
    ASSERT_EQ(clipLines(&qb, g, h, 4, 0, &visible), 0);
    EXPECT_EQ(visible, 2);
    EXPECT_FLOAT_EQ(g[3], 5.0f);
    EXPECT_EQ(h[3], 10.0f);
    // Wholly right of the window once projected.
    float e[3] = {100, 0, 20}, f[3] = {200, 0, 30};
    ASSERT_EQ(clipLines(&qb, e, f, 3, 0, &visible), 0);
    EXPECT_EQ(visible, 0);
}

// ---- Clip information ------------------------------------------------------

TEST(KitClipInfo, UndoParallelAndPerspective)
{
    VlCamera* camera = newDefaultCamera();
    camera->nearDist = 10;  // the view box's near distance
    VlViewBox pb = parallelBox();
    pb.scaleX = pb.scaleY = 2;
    pb.depthScale = 1;
    pb.centreX = pb.centreY = 10;
    pb.depthOffset = 0;
    VlClipInfo* ci = newClipInfo(&pb, camera);
    ASSERT_NE(ci, nullptr);
    EXPECT_EQ(ci->perspective, 0u);
    float p[3] = {12, 14, 3};
    unDoPoint(ci, p);
    EXPECT_EQ(p[0], 1.0f);
    EXPECT_EQ(p[1], 2.0f);
    EXPECT_EQ(p[2], 3.0f);
    vlRef(ci);
    vlRelease(ci);

    VlViewBox qb = perspectiveBox();
    qb.depthScale = 4;
    qb.depthOffset = 0;
    ci = newClipInfo(&qb, camera);
    ASSERT_NE(ci, nullptr);
    EXPECT_EQ(ci->perspective, 1u);
    EXPECT_FLOAT_EQ(ci->factorScale, 1.0f / (10 * 128));
    float z[3] = {0, 0, 2};
    unDoZ(ci, z);
    EXPECT_EQ(z[2], 2.0f);
    EXPECT_FLOAT_EQ(ci->lastFactor, 2.0f / (128 * 10));
    // Divide and undo are inverses; the factor takes pre-divided texture
    // values to 256 times their value.
    const uint32_t mask = kMaskTexture;
    float pts[2][5] = {{3, -4, 20, 0.5f, 0.25f}, {-1, 2, 50, 1, 2}};
    float uv[4];
    for (int i = 0; i < 2; ++i) {
        divideByW(pts[i], mask, &qb);
        uv[2 * i] = pts[i][3], uv[2 * i + 1] = pts[i][4];
    }
    float xyz[6] = {pts[0][0], pts[0][1], pts[0][2], pts[1][0], pts[1][1], pts[1][2]};
    unDoPoints(ci, xyz, 2);
    const float eye[6] = {3, -4, 20, -1, 2, 50};
    for (int k = 0; k < 6; ++k)
        EXPECT_NEAR(xyz[k], eye[k], 1e-4) << k;
    unDoScaleUV(ci, uv, 2);
    const float tex[4] = {0.5f * 256, 0.25f * 256, 256, 512};
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(uv[k], tex[k], 1e-3) << k;
    float vecs[6] = {1, 1, 1, 2, 2, 2};
    unDoScaleVec3(ci, vecs, 2);
    EXPECT_FLOAT_EQ(vecs[0], ci->factors[0]);
    EXPECT_FLOAT_EQ(vecs[3], 2 * ci->factors[1]);
    float zs[6] = {0, 0, pts[0][2], 0, 0, pts[1][2]};
    unDoZRun(ci, zs, 2);
    EXPECT_NEAR(zs[2], 20, 1e-4);
    EXPECT_NEAR(zs[5], 50, 1e-4);
    // The view matrix transposed: the default camera's translation (0, 0,
    // 16384) moves to the w column, the last row is (0, 0, 0, 1).
    EXPECT_EQ(ci->viewT.m[11], 16384.0f);
    EXPECT_EQ(ci->viewT.m[14], 0.0f);
    EXPECT_EQ(ci->viewT.m[15], 1.0f);
    EXPECT_FLOAT_EQ(ci->inverseView.m[14], -16384.0f);
    vlRef(ci);
    vlRelease(ci);

    // A camera without a view matrix makes no clip information.
    camera->second[2] = 0;
    EXPECT_EQ(newClipInfo(&qb, camera), nullptr);
    destroyCamera(camera);
}

}  // namespace
