// Bound records: conversion, union, transformation, size, a ray's entry,
// containment, screen extents and the view tests.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "geometry_support.h"
#include "kit/core/prims/bound.h"
#include "kit/core/prims/prim_helpers.h"
#include "kit/core/prims/sphere.h"
#include "kit/core/render/clip.h"
#include "kit/core/system/vector.h"

namespace {

using namespace geomtest;

VlBound box(float x0, float y0, float z0, float x1, float y1, float z1)
{
    return {kBoundBox, {x0, y0, z0, x1, y1, z1}};
}
VlBound ball(float x, float y, float z, float r) { return {kBoundSphere, {x, y, z, r, r * r, 0}}; }
const VlBound kEverything = {kBoundEverything, {0, 0, 0, 0, 0, 0}};

void expectBox(const VlBound& b, std::initializer_list<float> v)
{
    EXPECT_EQ(b.kind, kBoundBox);
    int k = 0;
    for (float f : v)
        EXPECT_FLOAT_EQ(b.v[k++], f) << k;
}

TEST(KitBound, Convert)
{
    VlBound out = box(9, 9, 9, 9, 9, 9);
    ASSERT_EQ(boundConvert(&kEverything, &out, kBoundEverything), 0);
    EXPECT_EQ(out.kind, kBoundEverything);
    const VlBound b = box(0, 1, 2, 3, 4, 5);
    ASSERT_EQ(boundConvert(&b, &out, kBoundEverything), 0);
    EXPECT_EQ(out.kind, kBoundEverything);
    EXPECT_EQ(boundConvert(&kEverything, &out, kBoundBox), kBoundNeedsBounded);
    ASSERT_EQ(boundConvert(&b, &out, kBoundBox), 0);
    expectBox(out, {0, 1, 2, 3, 4, 5});
    const VlBound s = ball(1, 2, 3, 2);
    ASSERT_EQ(boundConvert(&s, &out, kBoundBox), 0);
    expectBox(out, {-1, 0, 1, 3, 4, 5});
    // A box does not become a sphere, though the destination takes the kind.
    out = box(7, 7, 7, 7, 7, 7);
    EXPECT_EQ(boundConvert(&b, &out, kBoundSphere), kBoundNotAvailable);
    EXPECT_EQ(out.kind, kBoundSphere);
    EXPECT_EQ(boundConvert(&b, &out, 7), kVlBadSelector);
}

TEST(KitBound, UnionTransformSize)
{
    const VlBound a = box(0, 0, 0, 1, 1, 1), b = box(-1, 0.5f, 0, 0.5f, 3, 0.5f);
    VlBound out;
    ASSERT_EQ(boundUnion(&a, &b, &out, kBoundBox), 0);
    expectBox(out, {-1, 0, 0, 1, 3, 1});
    ASSERT_EQ(boundUnion(&a, &kEverything, &out, kBoundBox), 0);
    EXPECT_EQ(out.kind, kBoundEverything);
    ASSERT_EQ(boundUnion(&a, &b, &out, kBoundEverything), 0);
    EXPECT_EQ(out.kind, kBoundEverything);
    const VlBound s = ball(0, 0, 0, 1);
    EXPECT_EQ(boundUnion(&s, &s, &out, kBoundBox), kBoundNotAvailable);
    EXPECT_EQ(boundUnion(&a, &b, &out, kBoundSphere), kBoundNotAvailable);

    // A rotation of 90 degrees about z and a move: the box of the corners.
    Matrix4f m = {{0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 10, 0, 0, 1}};
    VlBound t = box(1, 2, 3, 4, 6, 8);
    ASSERT_EQ(transformBound(&m, &t), 0);
    expectBox(t, {4, 1, 3, 8, 4, 8});
    VlBound e = kEverything;
    EXPECT_EQ(transformBound(&m, &e), 0);
    EXPECT_EQ(e.kind, kBoundEverything);
    VlBound sphere = s;
    EXPECT_EQ(transformBound(&m, &sphere), kBoundNotAvailable);

    float size = 0;
    ASSERT_EQ(boundSize(&t, &size), 0);
    EXPECT_EQ(size, 5.0f);
    ASSERT_EQ(boundSize(&kEverything, &size), 0);
    EXPECT_EQ(size, 1.0f);
    EXPECT_EQ(boundSize(&s, &size), kBoundNotAvailable);
}

TEST(KitBound, RayEntry)
{
    const VlBound b = box(0, 0, 0, 10, 10, 10);
    struct Case {
        float o[3], d[3];
        float entry;  // 0: a miss
    };
    const float s = 1 / std::sqrt(2.0f);
    const Case cases[] = {
        {{5, 5, 5}, {0, 0, 1}, 1.0f},     // starting inside
        {{10, 10, 10}, {1, 0, 0}, 1.0f},  // on the corner: inside, limits included
        {{-5, 5, 5}, {1, 0, 0}, 5.0f},
        {{5, 5, 20}, {0, 0, -1}, 10.0f},
        {{5, 20, 5}, {0, -1, 0}, 10.0f},
        {{-5, 5, 5}, {-1, 0, 0}, 0.0f},    // pointing away
        {{-5, 20, 5}, {1, 0, 0}, 0.0f},    // parallel to y's slabs, outside them
        {{-5, 10, 5}, {1, 0, 0}, 5.0f},    // parallel, on a slab's plane: inside it
        {{-5, -5, 5}, {s, s, 0}, 5 / s},   // through the edge
        {{-5, 6, 5}, {s, s, 0}, 0.0f},     // passing above the corner
        {{-1, -1, -30}, {0, 0, 1}, 0.0f},  // beside it along z
    };
    for (const Case& c : cases) {
        float entry = -1;
        ASSERT_EQ(boundRayEntry(&b, c.o, c.d, &entry), 0);
        EXPECT_NEAR(entry, c.entry, 1e-5) << c.o[0] << " " << c.o[1] << " " << c.o[2];
    }
    float entry = 0;
    ASSERT_EQ(boundRayEntry(&kEverything, cases[2].o, cases[2].d, &entry), 0);
    EXPECT_EQ(entry, 1.0f);
    const VlBound sp = ball(0, 0, 0, 1);
    EXPECT_EQ(boundRayEntry(&sp, cases[2].o, cases[2].d, &entry), kBoundNotAvailable);
}

TEST(KitBound, ContainsAndToBox)
{
    const VlBound outer = box(0, 0, 0, 10, 10, 10);
    struct Case {
        VlBound inner;
        int32_t status, inside;
    };
    const Case cases[] = {
        {box(0, 0, 0, 10, 10, 10), 0, 1},  // limits included
        {box(1, 1, 1, 11, 2, 2), 0, 0},
        {ball(5, 5, 5, 5), 0, 1},
        {ball(5, 5, 5, 6), 0, 0},
        {kEverything, kBoundNeedsBounded, -1},
    };
    for (const Case& c : cases) {
        int32_t inside = -1;
        EXPECT_EQ(boundContains(&outer, &c.inner, &inside), c.status);
        EXPECT_EQ(inside, c.inside);
    }
    int32_t inside = 0;
    EXPECT_EQ(boundContains(&kEverything, &outer, &inside), 0);
    EXPECT_EQ(inside, 1);
    const VlBound sp = ball(0, 0, 0, 1);
    EXPECT_EQ(boundContains(&sp, &outer, &inside), kBoundNotAvailable);
    float b[6];
    EXPECT_EQ(boundToBox(&kEverything, b), kBoundNeedsBounded);
}

// ---- View tests on the default camera at 640 x 480 --------------------------

class KitBoxView : public KitGeometry {
protected:
    void SetUp() override
    {
        KitGeometry::SetUp();
        start();
        vb = r->rc.viewBox;
    }
    // The sample-grid y of a camera-space point: 240 + 480 y / z (t = 2).
    static float gridY(float y, float z) { return 240 + 480.0015f * y / z; }
    const VlViewBox* vb = nullptr;
};

TEST_F(KitBoxView, Classes)
{
    struct Case {
        VlBound b;
        int32_t viewClass;
        float maxY, minY;
    };
    const Case cases[] = {
        {box(-10, -20, 1000, 10, 30, 2000), 1, gridY(30, 1000), gridY(-20, 1000)},
        {box(-10, -20, 100, 10, 30, 200), -1, gridY(30, 100), gridY(-20, 100)},          // nearer than near
        {box(-10, -20, 50000, 10, 30, 60000), -1, gridY(30, 50000), gridY(-20, 50000)},  // beyond far
        {box(5000, -20, 1000, 6000, 30, 2000), -1, gridY(30, 1000), gridY(-20, 1000)},   // right of the window
        {box(-1000, -20, 1000, 10, 30, 2000), 0, gridY(30, 1000), gridY(-20, 1000)},     // across its left edge
        {box(-10, -20, 40000, 10, 30, 50000), 0, gridY(30, 40000), gridY(-20, 40000)},   // across far
        // Across the near plane: its y from the faces clipped at z = 384.
        {box(-10, -20, 100, 10, 30, 2000), 0, gridY(30, 384), gridY(-20, 384)},
        // Across near, but wholly below the window once clipped.
        {box(-10, -3000, 100, 10, -2000, 2000), -1, gridY(-2000, 2000), gridY(-3000, 384)},
    };
    for (const Case& c : cases) {
        float maxY = 0, minY = 0, y = 0;
        int32_t cls = 9, cls2 = 9, cls3 = 9;
        ASSERT_EQ(boxViewTestRange(vb, nullptr, &c.b, &maxY, &minY, &cls), 0);
        EXPECT_EQ(cls, c.viewClass) << c.b.v[0] << " " << c.b.v[2];
        EXPECT_NEAR(maxY, c.maxY, 0.01) << c.b.v[0] << " " << c.b.v[2];
        EXPECT_NEAR(minY, c.minY, 0.01) << c.b.v[0] << " " << c.b.v[2];
        ASSERT_EQ(boxViewTest(vb, nullptr, &c.b, &y, &cls2), 0);
        EXPECT_EQ(cls2, c.viewClass);
        EXPECT_EQ(y, maxY);
        ASSERT_EQ(boxViewClass(vb, nullptr, &c.b, &cls3), 0);
        EXPECT_EQ(cls3, c.viewClass);
    }
}

TEST_F(KitBoxView, EverythingSpheresAndMatrices)
{
    float maxY = 0, minY = 0;
    int32_t cls = 9;
    ASSERT_EQ(boxViewTestRange(vb, nullptr, &kEverything, &maxY, &minY, &cls), 0);
    EXPECT_EQ(cls, 0);
    EXPECT_EQ(maxY, 480.0f);  // the sample height
    EXPECT_EQ(minY, -1.0f);
    const VlBound s = ball(0, 0, 1000, 1);
    cls = 9;
    EXPECT_EQ(boxViewTest(vb, nullptr, &s, &maxY, &cls), kBoundNotAvailable);
    EXPECT_EQ(cls, 9);
    EXPECT_EQ(boxMaxY(vb, nullptr, &s, &maxY), kBoundNotAvailable);
    EXPECT_EQ(boxMaxY(vb, nullptr, &kEverything, &maxY), kBoundNotAvailable);
    // A matrix carries the box in front of the camera first.
    Matrix4f m;
    identityMatrix(&m);
    translateMatrix(&m, 0, 0, 1000);
    const VlBound b = box(-10, -20, 0, 10, 30, 1000);
    ASSERT_EQ(boxViewClass(vb, &m, &b, &cls), 0);
    EXPECT_EQ(cls, 1);
    ASSERT_EQ(boxYRange(vb, &m, &b, &maxY, &minY), 0);
    EXPECT_NEAR(maxY, gridY(30, 1000), 0.01);
    EXPECT_NEAR(minY, gridY(-20, 1000), 0.01);
    float y = 0;
    ASSERT_EQ(boxMaxY(vb, &m, &b, &y), 0);
    EXPECT_EQ(y, maxY);
}

TEST_F(KitBoxView, ExtentsAreThoseOfTheCornersOneByOne)
{
    // Whatever the matrix, the y extent is that of the eight corners taken
    // one by one through xformPoint and projected, to the bit: a turned box
    // has a single highest and a single lowest corner.
    Matrix4f turned;
    identityMatrix(&turned);
    const float c = std::cos(0.5f), s = std::sin(0.5f), c2 = std::cos(0.3f), s2 = std::sin(0.3f);
    // About x, then about y, scaled by 1.5, then 1500 ahead.
    const float rows[3][3] = {{c2 * 1.5f, 0, -s2 * 1.5f},
                              {s * s2 * 1.5f, c * 1.5f, s * c2 * 1.5f},
                              {c * s2 * 1.5f, -s * 1.5f, c * c2 * 1.5f}};
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k)
            turned.m[4 * i + k] = rows[i][k];
    turned.m[12] = 3.0f, turned.m[13] = -7.0f, turned.m[14] = 1500.0f;
    Matrix4f scaledW = turned;  // a w column: each corner divided by its own w
    scaledW.m[11] = 0.0002f;
    scaledW.m[15] = 0.9f;
    const VlBound b = box(-40, -25, -30, 35, 45, 20);
    for (const Matrix4f* m : {&turned, &scaledW}) {
        float hi = 0, lo = 0;
        for (int32_t k = 0; k < 8; ++k) {
            float p[3];
            boxCorner(b.v, k, p);
            xformPoint(m, p, p);
            divideByWRun(p, 0, 0, vb);
            hi = k == 0 || p[1] > hi ? p[1] : hi;
            lo = k == 0 || p[1] < lo ? p[1] : lo;
        }
        float maxY = 0, minY = 0;
        int32_t cls = 9;
        ASSERT_EQ(boxViewTestRange(vb, m, &b, &maxY, &minY, &cls), 0);
        EXPECT_EQ(cls, 1) << (m == &turned ? "affine" : "with w");
        EXPECT_EQ(maxY, hi) << (m == &turned ? "affine" : "with w");
        EXPECT_EQ(minY, lo) << (m == &turned ? "affine" : "with w");
        ASSERT_EQ(boxYRange(vb, m, &b, &maxY, &minY), 0);
        EXPECT_EQ(maxY, hi);
        EXPECT_EQ(minY, lo);
    }
}

TEST_F(KitBoxView, ViewersAnswerAsTheTestsThemselves)
{
    // A viewer made ready for a view and a matrix gives the class, status
    // and y extent of boxViewTestRange and boxYRange to the bit: boxes
    // inside, across each window edge and the depth limits, on one side,
    // across near (clipped face by face), with corners in the eye plane,
    // signed zeros, infinities and NaNs; no matrix, a turned one and one
    // with a w column; perspective, parallel and a sub-region's window.
    Matrix4f turned;
    identityMatrix(&turned);
    const float c = std::cos(0.4f), s = std::sin(0.4f);
    turned.m[0] = c, turned.m[2] = -s, turned.m[8] = s, turned.m[10] = c;
    turned.m[4] = 0.25f;  // y takes some of x
    turned.m[12] = 2.0f, turned.m[13] = -3.0f, turned.m[14] = 1200.0f;
    Matrix4f withW = turned;
    withW.m[11] = 0.0001f;
    withW.m[15] = 0.95f;
    const float inf = INFINITY, nan = NAN;
    const VlBound boxes[] = {
        box(-10, -20, 1000, 10, 30, 2000),       // inside
        box(-1000, -20, 1000, 10, 30, 2000),     // across the left edge
        box(-10, -20, 1000, 1000, 30, 2000),     // across the right edge
        box(-10, -1000, 1000, 10, 30, 2000),     // across the bottom edge
        box(-10, -20, 1000, 10, 1000, 2000),     // across the top edge
        box(5000, -20, 1000, 6000, 30, 2000),    // right of the window
        box(-10, 3000, 1000, 10, 4000, 2000),    // above it
        box(-10, -20, 40000, 10, 30, 50000),     // across far
        box(-10, -20, 50000, 10, 30, 60000),     // beyond far
        box(-10, -20, 100, 10, 30, 200),         // nearer than near
        box(-10, -20, 100, 10, 30, 2000),        // across near
        box(-10, -3000, 100, 10, -2000, 2000),   // across near, below once clipped
        box(-10, -0.0f, 0, 10, 30, 1000),        // in the eye plane, a -0 y
        box(-10, -0.0f, 0, 10, 0.0f, 0),         // wholly in it: y of both zeros,
        box(-10, 0.0f, 0, 10, -0.0f, 0),         // the first of them kept
        box(-10, -20, -1000, 10, 30, -500),      // behind the eye
        box(0, 0, 0, 0, 0, 0),                   // a point at the eye
        box(-inf, -20, 1000, 10, 30, 2000),      // an infinite side
        box(-10, -20, 1000, 10, inf, 2000),      // an infinite top
        box(-inf, -inf, 1000, inf, inf, 2000),   // NaNs through the turned y
        box(-10, nan, 1000, 10, 30, 2000),       // a NaN among the corners
        box(nan, nan, nan, nan, nan, nan),       // nothing but NaNs
        {kBoundEverything, {0, 0, 0, 0, 0, 0}},  // the kinds the general test answers
        ball(0, 0, 1000, 10),
        {7, {0, 0, 0, 0, 0, 0}},
    };
    VlViewBox parallel = *vb;
    parallel.cameraKind = kCameraPerspective + 1;
    VlViewBox sub = *vb;
    sub.subRegion = 1;
    sub.subFirstCol = 300, sub.subEndCol = 340, sub.subFirstRow = 200, sub.subEndRow = 260;
    auto same = [](float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    const VlViewBox* views[] = {vb, &parallel, &sub};
    const Matrix4f* matrices[] = {nullptr, &turned, &withW};
    for (const VlViewBox* view : views)
        for (const Matrix4f* m : matrices) {
            VlBoxViewer viewer;
            prepareBoxViewer(view, m, &viewer);
            int32_t k = 0;
            for (const VlBound& b : boxes) {
                SCOPED_TRACE(::testing::Message() << "box " << k++
                                                  << (view == vb     ? ""
                                                      : view == &sub ? " sub"
                                                                     : " parallel")
                                                  << (m == nullptr   ? ""
                                                      : m == &turned ? " turned"
                                                                     : " w"));
                float hi = 7, lo = 7, hi2 = 7, lo2 = 7;
                int32_t cls = 9, cls2 = 9;
                const int32_t status = boxViewTestRange(view, m, &b, &hi, &lo, &cls);
                EXPECT_EQ(viewerTestRange(&viewer, &b, &hi2, &lo2, &cls2), status);
                EXPECT_EQ(cls2, cls);
                EXPECT_TRUE(same(hi2, hi)) << hi2 << " " << hi;
                EXPECT_TRUE(same(lo2, lo)) << lo2 << " " << lo;
                hi = lo = hi2 = lo2 = 7;
                EXPECT_EQ(viewerYRange(&viewer, &b, &hi2, &lo2), boxYRange(view, m, &b, &hi, &lo));
                EXPECT_TRUE(same(hi2, hi)) << hi2 << " " << hi;
                EXPECT_TRUE(same(lo2, lo)) << lo2 << " " << lo;
            }
        }
}

TEST_F(KitBoxView, CornersInTheEyePlaneKeepTheirCameraValues)
{
    // A corner at depth 0 is not divided: its own y stands in the range,
    // among the corners that are.
    const VlBound b = box(-10, -20, 0, 10, 30, 1000);
    float maxY = 0, minY = 0;
    ASSERT_EQ(boxYRange(vb, nullptr, &b, &maxY, &minY), 0);
    EXPECT_NEAR(maxY, gridY(30, 1000), 0.01);
    EXPECT_EQ(minY, -20.0f);
}

TEST_F(KitBoxView, SubRegionWindowAndScreenRect)
{
    // The sample-grid rectangle of a box.
    const VlBound b = box(-10, -20, 1000, 10, 30, 1000);
    float rect[4];
    VlXformPair id = identityPair();
    ASSERT_EQ(boxScreenRect(r, &id, &b, rect), 0);
    EXPECT_NEAR(rect[0], 320 - 640.002f * 10 / 1000, 0.01);
    EXPECT_NEAR(rect[1], gridY(-20, 1000), 0.01);
    EXPECT_NEAR(rect[2], 320 + 640.002f * 10 / 1000, 0.01);
    EXPECT_NEAR(rect[3], gridY(30, 1000), 0.01);
    const VlBound s = ball(0, 0, 1000, 1);
    EXPECT_EQ(boxScreenRect(r, &id, &s, rect), kBoundNotAvailable);
    // Only the sub-region counts when the view box has one.
    VlViewBox sub = *vb;
    sub.subRegion = 1;
    sub.subFirstCol = 0, sub.subEndCol = 100, sub.subFirstRow = 0, sub.subEndRow = 100;
    int32_t cls = 9;
    ASSERT_EQ(boxViewClass(&sub, nullptr, &b, &cls), 0);
    EXPECT_EQ(cls, -1);  // in the window's middle, outside its corner region
}

// ---- The default slots of classes known by their bound ----------------------

TEST_F(KitBoxView, DefaultViewTestAndMaxY)
{
    // A sphere has no view test of its own: its box bound is classified.
    void* data;
    ASSERT_EQ(primNewData(ctx, kClassSphere, nullptr, &data), 0);
    auto* sd = static_cast<VlSphereData*>(data);
    sd->centre[2] = 1000;
    sd->radius = 10;
    VlPrim* s;
    ASSERT_EQ(primCreate(ctx, &s, data, kClassSphere), 0);
    s->flags |= kPrimKitMade;
    prims.push_back(s);
    EXPECT_EQ(s->cls->viewTest, defaultViewTest);
    VlXformPair id = identityPair();
    float y = 0;
    int32_t cls = 9;
    ASSERT_EQ(defaultViewTest(r, s, vb, &id, &y, &cls), 0);
    EXPECT_EQ(cls, 1);
    EXPECT_NEAR(y, gridY(10, 990), 0.01);
    y = 0;
    ASSERT_EQ(defaultMaxY(s, vb, &id, &y), 0);
    EXPECT_NEAR(y, gridY(10, 990), 0.01);
    // Without a bound the primitive straddles the whole view.
    VlPrim* lone = polygon({1, 2, 3});
    cls = 9;
    ASSERT_EQ(defaultViewTest(r, lone, vb, &id, &y, &cls), 0);
    EXPECT_EQ(cls, 0);
    EXPECT_EQ(y, 480.0f);
    y = 7;
    ASSERT_EQ(defaultMaxY(lone, vb, &id, &y), 0);
    EXPECT_EQ(y, 7.0f);
    // A class whose geometry slot writes nothing (the old-interface object's)
    // straddles the whole view too.
    void* od;
    ASSERT_EQ(primNewData(ctx, kClassOldIntf, nullptr, &od), 0);
    VlPrim* old;
    ASSERT_EQ(primCreate(ctx, &old, od, kClassOldIntf), 0);
    old->flags |= kPrimKitMade;
    prims.push_back(old);
    cls = 9;
    y = 0;
    ASSERT_EQ(defaultViewTest(r, old, vb, &id, &y, &cls), 0);
    EXPECT_EQ(cls, 0);
    EXPECT_EQ(y, 480.0f);
    // Only the scan-line and depth renderers ask.
    r->kind = kRenderLineDraw;
    EXPECT_EQ(defaultViewTest(r, s, vb, &id, &y, &cls), 1);
    r->kind = kRenderDepth;
    EXPECT_EQ(defaultViewTest(r, s, vb, &id, &y, &cls), 0);
    r->kind = kRenderScanLine;
}

}  // namespace
