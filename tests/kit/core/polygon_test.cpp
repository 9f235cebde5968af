// The polygon primitive class: preparation, culling, layout, bounds, view
// tests, ray intersection and surface values at a hit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "geometry_support.h"
#include "kit/core/prims/ray.h"
#include "kit/core/render/clip.h"
#include "kit/core/render/clip_interp.h"
#include "kit/core/render/renderer.h"
#include "kit/core/render/vertex.h"
#include "kit/core/system/vector.h"
#include "kit/procs/proc.h"
#include "kit/procs/proc_list.h"
#include "kit/procs/shading_context.h"

namespace {

using namespace geomtest;

// A square of half-size h in the plane z, wound so that a camera at the
// origin looking along +z sees its front (normal (0, 0, -1)).
std::vector<float> frontSquare(float z, float h = 1.0f) { return {-h, -h, z, -h, h, z, h, h, z, h, -h, z}; }

class KitPolygon : public KitGeometry {
protected:
    int32_t prepare(VlPrim* p, const VlXformPair* t = nullptr)
    {
        VlXformPair id = identityPair();
        return primPrepare(r, p, t != nullptr ? t : &id);
    }
    VlRay ray(const float o[3], const float d[3])
    {
        VlRay ray{};
        for (int i = 0; i < 3; ++i)
            ray.origin[i] = o[i], ray.dir[i] = d[i];
        ray.serial = 77;
        return ray;
    }
    // Intersects and frees the hit; answers found, the hit copied out.
    int32_t hits(VlPrim* p, const VlRay& ray, float scale = 1.0f, float limit = 0.0f, VlHit* copy = nullptr,
                 int32_t* status = nullptr)
    {
        VlHit* hit = nullptr;
        int32_t found = -1;
        VlRay rr = ray;
        int32_t s = polyIntersect(&r->rc, p, 5, &rr, scale, limit, kRayReflect, &hit, &found);
        if (status != nullptr)
            *status = s;
        if (found == 1) {
            if (copy != nullptr)
                *copy = *hit;
            freeContextItem40(ctx, hit);
        }
        return found;
    }
};

TEST_F(KitPolygon, DuplicatesAreRemoved)
{
    start();
    // A repeated second vertex and a closing copy of the first.
    std::vector<float> v = {-1, -1, 5, -1, 1, 5, -1, 1, 5, 1, 1, 5, 1, -1, 5, -1, -1, 5};
    VlPrim* p = polygon(v);
    ASSERT_EQ(prepare(p), 0);
    VlPolyRender* rec = record(p);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->count, 4);
    EXPECT_EQ(rec->floatsPerVertex, 3);  // the error shader wants positions only
    const float expect[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(rec->vertices[3 * i], expect[i][0]) << i;
        EXPECT_EQ(rec->vertices[3 * i + 1], expect[i][1]) << i;
    }
    EXPECT_NE(p->flags & kPrimPrepared, 0u);
}

TEST_F(KitPolygon, FewerThanThreeDistinctVerticesAreRefused)
{
    start();
    const std::vector<std::vector<float>> cases = {
        {0, 0, 5, 1, 0, 5},                    // two vertices
        {0, 0, 5, 1, 0, 5, 1, 0, 5, 0, 0, 5},  // two, each repeated
        {0, 0, 5, 1, 1, 5, 2, 2, 5},           // collinear: no normal
    };
    for (const auto& v : cases) {
        VlPrim* p = polygon(v);
        EXPECT_EQ(prepare(p), kVlBadPolygon) << v.size();
        EXPECT_EQ(p->renderData, nullptr);
        EXPECT_EQ(p->flags & kPrimPrepared, 0u);
    }
    // A transform that takes every vertex to one point leaves one after duplicate removal.
    Matrix4f flat;
    identityMatrix(&flat);
    scaleMatrix(&flat, 0, 0, 0);
    VlXformPair t = pairOf(flat);
    VlPrim* p = polygon(frontSquare(5));
    EXPECT_EQ(prepare(p, &t), kVlBadPolygon);
    EXPECT_EQ(p->renderData, nullptr);
    // Every record went back to the renderer's pool.
    EXPECT_EQ(r->polyPool->freeCount, r->polyPool->totalItems - r->polyPool->uncarved);
}

TEST_F(KitPolygon, NewellNormalPlaneAndAxes)
{
    start();
    struct Case {
        std::vector<float> v;
        float n[3];
        int axisCode, a, b;
    };
    const float s = 1.0f / std::sqrt(2.0f);
    const Case cases[] = {
        // A triangle: Newell's normal is the cross product of its edges.
        {{0, 0, 10, 0, 1, 10, 1, 0, 11}, {s, 0, -s}, 3, 1, 2},
        // Edge-on to the eye (N . P = 0) counts as back-facing: the normal is reversed.
        {{0, 0, 10, 0, 0, 11, 1, 0, 10}, {0, -1, 0}, 4, 0, 2},
        {frontSquare(7), {0, 0, -1}, 5, 0, 1},
    };
    for (const Case& c : cases) {
        VlPrim* p = polygon(c.v);
        ASSERT_EQ(prepare(p), 0);
        VlPolyRender* rec = record(p);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(rec->normal[k], c.n[k], 1e-6) << k;
        const float d = c.n[0] * c.v[0] + c.n[1] * c.v[1] + c.n[2] * c.v[2];
        EXPECT_NEAR(rec->d, d, 1e-5);
        EXPECT_EQ(rec->axisCode, c.axisCode);
        EXPECT_EQ(rec->axisA, c.a);
        EXPECT_EQ(rec->axisB, c.b);
    }
}

TEST_F(KitPolygon, CullingFlags)
{
    struct Case {
        const char* options;
        bool backFacing;
        uint32_t primFlags;
        uint32_t mask;
        uint32_t state;
    };
    const Case cases[] = {
        {nullptr, false, 0, 0, 0},
        {nullptr, true, 0, 0, kPolyBackFacing},
        {nullptr, true, kPrimCullBack, 0, kPolyBackFacing | kPolyCulled},
        {nullptr, true, 0, kMaskOneSided, kPolyBackFacing | kPolyCulled},  // the procedure asks for culling
        {nullptr, false, kPrimCullBack, 0, 0},
        {nullptr, false, kPrimCullFront, 0, kPolyCulled},
        {"flags=16", true, kPrimCullBack, 0, kPolyBackFacing | kPolyCulledKept},  // rays still see it
        {"flags=2", false, kPrimCullFront, 0, kPolyCulledKept},                   // so do shadow volumes
        // Reversed orientation turns a back face into a front face.
        {nullptr, true, kPrimReversed | kPrimCullBack, 0, 0},
    };
    for (const Case& c : cases) {
        start(kRenderScanLine, c.options);
        std::vector<float> v = frontSquare(20);
        if (c.backFacing)
            std::swap_ranges(v.begin() + 3, v.begin() + 6, v.begin() + 9);
        VlPrim* p = polygon(v);
        p->flags |= c.primFlags;
        surface(p, c.mask);
        ASSERT_EQ(prepare(p), 0) << c.options;
        EXPECT_EQ(record(p)->state, c.state) << (c.options ? c.options : "") << " " << c.primFlags << " " << c.mask;
        EXPECT_EQ(record(p)->count, (c.state & kPolyCulled) ? 0 : 4);
        stop();
    }
}

TEST_F(KitPolygon, FaceNormalIsInsertedAndReversedWhenBackFacing)
{
    start();
    for (bool back : {false, true}) {
        std::vector<float> v = frontSquare(30);
        if (back)
            std::swap_ranges(v.begin() + 3, v.begin() + 6, v.begin() + 9);
        VlPrim* p = polygon(v);
        surface(p, kMaskNormals);
        ASSERT_EQ(prepare(p), 0);
        VlPolyRender* rec = record(p);
        ASSERT_EQ(rec->floatsPerVertex, 6);
        EXPECT_EQ(rec->mask, kMaskNormals);
        // Either way the normals face the camera: a back face has them reversed.
        for (int i = 0; i < rec->count; ++i) {
            EXPECT_EQ(rec->vertices[6 * i + 3], 0.0f);
            EXPECT_EQ(rec->vertices[6 * i + 4], 0.0f);
            EXPECT_EQ(rec->vertices[6 * i + 5], -1.0f) << back << " " << i;
        }
        EXPECT_EQ(rec->normal[2], -1.0f);
        EXPECT_EQ((rec->state & kPolyBackFacing) != 0, back);
    }
}

TEST_F(KitPolygon, WideVerticesGetTheirNormalInserted)
{
    // More floats than the stack holds for a work vertex: the heap one has
    // room for the inserted normal too.
    start();
    const int32_t floats = 70;
    std::vector<float> v(4 * floats, 0.0f);
    const std::vector<float> square = frontSquare(9);
    for (int i = 0; i < 4; ++i) {
        for (int k = 0; k < 3; ++k)
            v[i * floats + k] = square[3 * i + k];
        for (int k = 3; k < floats; ++k)
            v[i * floats + k] = static_cast<float>(100 * i + k);
    }
    VlPrim* p = polygon(v, floats);
    surface(p, kMaskNormals);
    ASSERT_EQ(prepare(p), 0);
    VlPolyRender* rec = record(p);
    ASSERT_EQ(rec->floatsPerVertex, floats + 3);
    for (int i = 0; i < 4; ++i) {
        const float* o = rec->vertices + i * (floats + 3);
        EXPECT_EQ(o[5], -1.0f);
        EXPECT_EQ(o[6], static_cast<float>(100 * i + 3));
        EXPECT_EQ(o[floats + 2], static_cast<float>(100 * i + floats - 1));
    }
}

TEST_F(KitPolygon, RenderingLayoutAndTransform)
{
    start();
    // Input: position, normal, uv, then one extra value; moved by (0, 0, 10).
    std::vector<float> v;
    const std::vector<float> sq = frontSquare(5);
    for (int i = 0; i < 4; ++i) {
        v.insert(v.end(), {sq[3 * i], sq[3 * i + 1], sq[3 * i + 2], 0, 0, -1, 0.25f * i, 0.5f, 9.0f + i});
    }
    VlPrim* p = polygon(v, 9, kVtxNormal | kVtxTexture);
    surface(p, kMaskNormals | kMaskTexture | kMaskSolid);
    Matrix4f m;
    identityMatrix(&m);
    translateMatrix(&m, 0, 0, 10);
    VlXformPair t = pairOf(m);
    ASSERT_EQ(prepare(p, &t), 0);
    VlPolyRender* rec = record(p);
    EXPECT_EQ(rec->mask, kMaskNormals | kMaskTexture);  // no solid coordinates in the input
    ASSERT_EQ(rec->floatsPerVertex, 9);
    for (int i = 0; i < 4; ++i) {
        const float* o = rec->vertices + 9 * i;
        EXPECT_EQ(o[2], 15.0f);
        EXPECT_EQ(o[5], -1.0f);
        EXPECT_EQ(o[6], 0.25f * i);
        EXPECT_EQ(o[7], 0.5f);
        EXPECT_EQ(o[8], 9.0f + i);
    }
    EXPECT_FLOAT_EQ(rec->d, -15.0f);
}

TEST_F(KitPolygon, LayoutsWithoutNormalsKeepTransformedPositionsAndValues)
{
    // A layout that reads no normal takes the position through the matrix
    // and then the input's values; the normal (given or inserted) is not
    // carried. Each vertex: position, [normal], uv, one extra value.
    start();
    Matrix4f affine;  // p x 2, then moved by (1, 2, 10)
    identityMatrix(&affine);
    for (int k : {0, 5, 10})
        affine.m[k] = 2.0f;
    affine.m[12] = 1.0f, affine.m[13] = 2.0f, affine.m[14] = 10.0f;
    Matrix4f divide;  // w = z: the position over its depth
    identityMatrix(&divide);
    divide.m[11] = 1.0f, divide.m[15] = 0.0f;
    struct Case {
        const char* name;
        bool normal;
        uint32_t mask;
        const Matrix4f* m;
        int32_t floats;  // of the prepared vertex
    } cases[] = {
        {"flat, affine", false, 0, &affine, 4},
        {"uv, affine", false, kMaskTexture, &affine, 6},
        {"uv and given normal, divided", true, kMaskTexture, &divide, 6},
        {"flat, identity", true, 0, nullptr, 4},
    };
    const float pos[3][3] = {{2, 4, 2}, {4, 4, 4}, {2, 8, 4}};
    for (const Case& c : cases) {
        std::vector<float> v;
        for (int i = 0; i < 3; ++i) {
            v.insert(v.end(), pos[i], pos[i] + 3);
            if (c.normal)
                v.insert(v.end(), {0, 0, -1});
            v.insert(v.end(), {0.5f * i, 0.25f, 7.0f + i});
        }
        const int32_t in = c.normal ? 9 : 6;
        VlPrim* p = polygon(v, in, static_cast<uint16_t>(kVtxTexture | (c.normal ? kVtxNormal : 0)));
        surface(p, c.mask);
        VlXformPair t = c.m != nullptr ? pairOf(*c.m) : identityPair();
        ASSERT_EQ(prepare(p, &t), 0) << c.name;
        VlPolyRender* rec = record(p);
        ASSERT_EQ(rec->count, 3) << c.name;
        ASSERT_EQ(rec->floatsPerVertex, c.floats) << c.name;
        for (int i = 0; i < 3; ++i) {
            const float* o = rec->vertices + c.floats * i;
            float e[3] = {pos[i][0], pos[i][1], pos[i][2]};
            if (c.m == &affine)
                e[0] = 2 * e[0] + 1, e[1] = 2 * e[1] + 2, e[2] = 2 * e[2] + 10;
            else if (c.m == &divide)
                e[0] /= pos[i][2], e[1] /= pos[i][2], e[2] /= pos[i][2];
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(o[k], e[k]) << c.name << " vertex " << i << " axis " << k;
            int32_t at = 3;
            if (c.mask & kMaskTexture) {
                EXPECT_EQ(o[at++], 0.5f * i) << c.name;
                EXPECT_EQ(o[at++], 0.25f) << c.name;
            }
            EXPECT_EQ(o[at], 7.0f + i) << c.name << " extra value";
        }
        primDropRenderData(r, p);
    }
}

TEST_F(KitPolygon, VertexShorterThanItsFormatIsRefused)
{
    start();
    // Normal and uv announced (8 floats), only 5 given.
    VlPrim* p = polygon({0, 0, 5, 0, 0, 1, 0, 5, 0, 0, 0, 1, 5, 0, 0}, 5, kVtxNormal | kVtxTexture);
    EXPECT_EQ(prepare(p), kVlBadPolygon);
    EXPECT_EQ(p->renderData, nullptr);
}

TEST_F(KitPolygon, PreparingTwiceAndDropping)
{
    start();
    VlPrim* p = polygon(frontSquare(5));
    ASSERT_EQ(prepare(p), 0);
    VlXformPair id = identityPair();
    EXPECT_EQ(polyPrepare(r, p, &id), kVlAlreadyPrepared);
    EXPECT_EQ(polyDropRender(r, p), 0);
    EXPECT_EQ(p->renderData, nullptr);
    EXPECT_EQ(polyDropRender(r, p), 0);
}

TEST_F(KitPolygon, BoundsOfTheInputVertices)
{
    start();
    VlPrim* p = polygon({1, 5, -2, -3, 2, 7, 4, -1, 0});
    VlBound b;
    for (int32_t kind : {0, 2}) {
        ASSERT_EQ(polyBound(p, kind, &b), 0);
        EXPECT_EQ(b.kind, kBoundBox);
        const float expect[6] = {-3, -1, -2, 4, 5, 7};
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(b.v[k], expect[k]) << k;
    }
    EXPECT_EQ(polyBound(p, 1, &b), 2);
    EXPECT_EQ(polyBound(p, 3, &b), kVlBadSelector);
    // One vertex or none make no bound, and nothing is read.
    EXPECT_EQ(polyBound(polygon({1, 2, 3}), 0, &b), 1);
    EXPECT_EQ(polyBound(polygon({}), 0, &b), 1);
}

TEST_F(KitPolygon, ViewTestAndMaxY)
{
    start();
    // The default camera: t = 1 / tan(26.565 degrees) = 2, so y = 240 + 480 y / z.
    struct Case {
        std::vector<float> v;
        int32_t viewClass;
        float y;
    };
    const Case cases[] = {
        {frontSquare(1000, 100), 1, 240 + 480 * 100 / 1000.0f},
        {frontSquare(1000, 1000), 0, 240 + 480.0f},                                      // straddles the window
        {{5000, 0, 1000, 6000, 0, 1000, 6000, 10, 1000}, -1, 240 + 480 * 10 / 1000.0f},  // right of it
        {frontSquare(100, 10), -1, 240 + 480 * 10 / 100.0f},                             // all nearer than near
        {frontSquare(50000, 10), -1, 240 + 480 * 10 / 50000.0f},
        // Across the near plane: clipped at z = 384, out y from the clipped vertices.
        {{-10, -10, 100, -10, 10, 100, -10, 10, 1000, -10, -10, 1000}, 0, 240 + 480 * 10 / 384.0f},
    };
    VlXformPair id = identityPair();
    for (const Case& c : cases) {
        VlPrim* p = polygon(c.v);
        float y = -1;
        int32_t cls = 9;
        ASSERT_EQ(polyViewTest(r, p, r->rc.viewBox, &id, &y, &cls), 0);
        EXPECT_EQ(cls, c.viewClass) << c.v[2];
        EXPECT_NEAR(y, c.y, 0.01) << c.v[2];
    }
    float y = -1;
    ASSERT_EQ(polyMaxY(polygon(frontSquare(2000, 100)), r->rc.viewBox, &id, &y), 0);
    EXPECT_NEAR(y, 240 + 480 * 100 / 2000.0f, 0.01);
}

TEST_F(KitPolygon, TriangleViewTestUnderMatrices)
{
    // A triangle's view test is what its vertices give one by one: each
    // through the point matrix, classified on depth, projected, classified
    // on the window; the top is the largest projected y, to the bit.
    start();
    const VlViewBox* vb = r->rc.viewBox;
    Matrix4f moved;  // x stretched by 1.25, then 500 further on
    identityMatrix(&moved);
    moved.m[0] = 1.25f;
    moved.m[14] = 500.0f;
    Matrix4f withW = moved;  // each vertex divided by its own w
    withW.m[11] = 0.0005f;
    withW.m[15] = 0.75f;
    const std::vector<float> triangles[] = {
        {-30, -20, 900, 40, 10, 1000, -5, 60, 950},       // inside
        {-900, -20, 900, 40, 10, 1000, -5, 60, 950},      // across the window's left edge
        {5000, 0, 1000, 6000, 0, 1000, 6000, 10, 1000},   // right of it
        {-30, -20, 30000, 40, 10, 60000, -5, 60, 45000},  // across far
        {-30, -20, 60000, 40, 10, 61000, -5, 60, 65000},  // beyond far
    };
    const VlWindow w = viewWindow(vb);
    auto oneSide = [](int32_t code) { return code == kClipBelow || code == kClipAbove; };
    const Matrix4f* matrices[] = {nullptr, &moved, &withW};
    for (const Matrix4f* m : matrices) {
        const VlXformPair t = m != nullptr ? pairOf(*m) : identityPair();
        for (const std::vector<float>& v : triangles) {
            int32_t cx = 0, cy = 0, cz = 0;
            float top = 0;
            for (int32_t i = 0; i < 3; ++i) {
                float q[3] = {v[3 * i], v[3 * i + 1], v[3 * i + 2]};
                if (m != nullptr)
                    xformPoint(m, q, q);
                cz |= clipClass(q[2], vb->nearDist, vb->farDist);
                divideByWRun(q, 0, 0, vb);
                top = i == 0 || q[1] > top ? q[1] : top;
                cx |= clipClass(q[0], w.lowX, w.highX);
                cy |= clipClass(q[1], w.lowY, w.highY);
            }
            ASSERT_FALSE(cz & kClipBelow);  // the cases stay beyond the near plane
            const int32_t expected = cx == kClipWithin && cy == kClipWithin && cz == kClipWithin ? 1
                                     : oneSide(cz) || oneSide(cx) || oneSide(cy)                 ? -1
                                                                                                 : 0;
            float y = -1;
            int32_t cls = 9;
            ASSERT_EQ(polyViewTest(r, polygon(v), vb, &t, &y, &cls), 0);
            EXPECT_EQ(cls, expected) << v[0] << " " << v[2] << (m == nullptr ? "" : m == &moved ? " moved" : " w");
            EXPECT_EQ(y, top) << v[0] << " " << v[2] << (m == nullptr ? "" : m == &moved ? " moved" : " w");
        }
    }
    // Across the near plane the top comes from the outline clipped at z = 384.
    const VlXformPair t = pairOf(moved);
    float y = -1;
    int32_t cls = 9;
    ASSERT_EQ(polyViewTest(r, polygon({-10, 10, -450, -10, 10, 500, 10, -10, 500}), vb, &t, &y, &cls), 0);
    EXPECT_EQ(cls, 0);
    EXPECT_NEAR(y, 240 + 480 * 10 / 384.0f, 0.01);
}

TEST_F(KitPolygon, EveryPreparedTriangleMeetsItsOwnSurface)
{
    // Three triangles on each entry: a sound procedure, an unknown one, one
    // of the wrong output type, and one that fails once the first triangle
    // holds it. Each triangle holds the entry's instance and its mask, or
    // the error shader after its own report.
    start();
    const char* descriptors[] = {"flat color=1,0,0", "Flat", "opacity", "flat color=0,1,0"};
    ASSERT_EQ(setAttrProcs(r, descriptors, 4, nullptr, 0), 0);
    ProcList* list = r->currentState->attrProcs;
    const int32_t failure[] = {0, kVlProcFailed, kVlTypeMismatch, kVlProcFailed};
    for (int16_t entry = 0; entry < 4; ++entry)
        for (int32_t k = 0; k < 3; ++k) {
            SCOPED_TRACE(::testing::Message() << "entry " << entry << ", triangle " << k);
            VlPrim* p = polygon({-1, -1, 10, 0, 1, 10, 1, -1, 10});
            static_cast<VlPolyData*>(p->data)->attribute = entry;
            vlRef(r->currentState);
            p->owner = r->currentState;
            const int32_t reports = gReports;
            ASSERT_EQ(prepare(p), 0);
            ASSERT_NE(record(p), nullptr);
            ProcInstance* made = list->entries[entry].instance;
            if (failure[entry] == 0 || (entry == 3 && k == 0)) {
                ASSERT_NE(made, nullptr);
                EXPECT_EQ(p->surface, made);
                EXPECT_EQ(made->refCount, k + 1);
                EXPECT_EQ(p->mask, made->mask);
                EXPECT_EQ(gReports, reports);
                if (entry == 3)
                    made->state |= kProcFailed;
            } else {
                EXPECT_EQ(p->surface, r->errorShader);
                EXPECT_EQ(p->mask, 0u);
                EXPECT_EQ(record(p)->mask, 0u);
                EXPECT_EQ(record(p)->floatsPerVertex, 3);
                // Making the instance may report its descriptor too.
                if (k == 0)
                    EXPECT_GE(gReports, reports + 1);
                else
                    EXPECT_EQ(gReports, reports + 1);
                EXPECT_EQ(gLastReport, kVlModProcs | failure[entry]);
            }
        }
}

TEST_F(KitPolygon, Print)
{
    start();
    VlPrim* p = polygon(frontSquare(1));
    auto* pd = static_cast<VlPolyData*>(p->data);
    pd->attribute = 3;
    pd->flags = 16;
    testing::internal::CaptureStderr();
    polyPrint(p);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "polygon: #verts 4 #vars 3 flags 16 attr 3\n");
}

// ---- Rays ------------------------------------------------------------------

TEST_F(KitPolygon, RaysNearlyParallelToThePlaneNeverHit)
{
    start();
    VlPrim* p = polygon(frontSquare(1, 10000));
    ASSERT_EQ(prepare(p), 0);
    const float o[3] = {0, 0, 0};
    struct Case {
        float dz;
        int32_t found;
    };
    for (Case c : {Case{0.0002f, 0}, Case{0.000249f, 0}, Case{0.0003f, 1}, Case{-0.0002f, 0}}) {
        const float d[3] = {std::sqrt(1 - c.dz * c.dz), 0, c.dz};
        EXPECT_EQ(hits(p, ray(o, d)), c.found) << c.dz;
    }
}

TEST_F(KitPolygon, NearestDistanceIsScaleTimesTolerance)
{
    start();
    const float o[3] = {0, 0, 0}, d[3] = {0, 0, 1};
    struct Case {
        float z;  // the plane, at the ray's t
        float scale;
        int32_t found;
    };
    const float at = 0.00025f;
    const Case cases[] = {
        {at, 1.0f, 1},                        // exactly scale x 0.00025 counts
        {std::nextafter(at, 0.0f), 1.0f, 0},  // just below does not
        {at, std::nextafter(1.0f, 2.0f), 0},
        {4 * at, 4.0f, 1},
        {2 * at, 4.0f, 0},
    };
    for (const Case& c : cases) {
        VlPrim* p = polygon(frontSquare(c.z));
        ASSERT_EQ(prepare(p), 0);
        VlHit h;
        EXPECT_EQ(hits(p, ray(o, d), c.scale, 0.0f, &h), c.found) << c.z << " " << c.scale;
        if (c.found) {
            EXPECT_EQ(h.t, c.z);
        }
    }
}

TEST_F(KitPolygon, HitRecordAndLimits)
{
    start();
    VlPrim* p = polygon(frontSquare(10, 4));
    ASSERT_EQ(prepare(p), 0);
    const float o[3] = {2, 1, 0}, d[3] = {0, 0, 1};
    VlHit h;
    ASSERT_EQ(hits(p, ray(o, d), 1.0f, 0.0f, &h), 1);
    EXPECT_EQ(h.t, 10.0f);
    EXPECT_EQ(h.point[0], 2.0f);
    EXPECT_EQ(h.point[1], 1.0f);
    EXPECT_EQ(h.point[2], 10.0f);
    EXPECT_EQ(h.prim, p);
    EXPECT_EQ(h.value, 5);
    EXPECT_EQ(h.serial, 77u);
    // (2, 1) lies below the diagonal V0 (-4,-4) .. V2 (4,4): fan triangle V0 V2 V3,
    // with P = V0 + alpha (V2 - V0) + beta (V3 - V0).
    EXPECT_EQ(h.index, 3);
    const float* v0 = record(p)->vertices;
    const float* v2 = v0 + 6;
    const float* v3 = v0 + 9;
    EXPECT_NEAR(v0[0] + h.alpha * (v2[0] - v0[0]) + h.beta * (v3[0] - v0[0]), 2.0f, 1e-6);
    EXPECT_NEAR(v0[1] + h.alpha * (v2[1] - v0[1]) + h.beta * (v3[1] - v0[1]), 1.0f, 1e-6);

    VlRay rr = ray(o, d);
    EXPECT_EQ(hits(p, rr, 1.0f, 10.0f), 0);  // not nearer than the hit found so far
    EXPECT_EQ(hits(p, rr, 1.0f, 10.5f), 1);
    rr.maxLength = 9.5f;
    EXPECT_EQ(hits(p, rr), 0);
    rr.maxLength = 10.0f;
    EXPECT_EQ(hits(p, rr), 1);
    rr.maxLength = 0;
    rr.launcher = p;  // the surface the ray leaves
    EXPECT_EQ(hits(p, rr), 0);
    rr.launcher = nullptr;
    static_cast<VlPolyData*>(p->data)->flags |= kPolyNoRays;
    EXPECT_EQ(hits(p, rr), 0);
    const float away[3] = {0, 0, -1};
    static_cast<VlPolyData*>(p->data)->flags = 0;
    EXPECT_EQ(hits(p, ray(o, away)), 0);  // behind the origin
}

TEST_F(KitPolygon, SharedFanEdgeGoesToTheFirstTriangle)
{
    start();
    VlPrim* p = polygon(frontSquare(10, 4));
    ASSERT_EQ(prepare(p), 0);
    // On the diagonal V0 (-4,-4) .. V2 (4,4), shared by triangles 2 and 3.
    const float o[3] = {1, 1, 0}, d[3] = {0, 0, 1};
    VlHit h;
    ASSERT_EQ(hits(p, ray(o, d), 1.0f, 0.0f, &h), 1);
    EXPECT_EQ(h.index, 2);
    EXPECT_EQ(h.alpha, 0.0f);
    EXPECT_FLOAT_EQ(h.beta, 5.0f / 8.0f);
}

TEST_F(KitPolygon, DegenerateFanTrianglesAreReportedAndSkipped)
{
    start();
    // V0, V1, V2 on one line: the first fan triangle has no area.
    VlPrim* p = polygon({0, 0, 10, 0, 1, 10, 0, 2, 10, 2, 2, 10, 2, 0, 10});
    surface(p, 0);
    ASSERT_EQ(prepare(p), 0);
    ASSERT_EQ(gReports, 0);
    const float o[3] = {1.5f, 0.5f, 0}, d[3] = {0, 0, 1};
    EXPECT_EQ(hits(p, ray(o, d)), 1);
    EXPECT_EQ(gReports, 1);
    EXPECT_EQ(gLastReport, 0x10062);
    gAnswer = 1;
    int32_t status;
    EXPECT_EQ(hits(p, ray(o, d), 1.0f, 0.0f, nullptr, &status), 0);
    EXPECT_EQ(status, 0x10062 | kVlCallbackStop);
}

// ---- Surface values --------------------------------------------------------

class KitPolySurface : public KitPolygon {
protected:
    void SetUp() override
    {
        KitPolygon::SetUp();
        start(kRenderScanLine, "flags=48");  // ray tracing with cone footprints
        ASSERT_EQ(selectSContextPool(r, 0), 0);
        sc = newSContext(r);
        ASSERT_NE(sc, nullptr);
    }
    void TearDown() override
    {
        freeSContext(r, sc);
        KitPolygon::TearDown();
    }
    VlShdrContext* sc = nullptr;
};

TEST_F(KitPolySurface, InterpolatesWhatTheMaskAsks)
{
    // A triangle in z = 10 with per-vertex normals, uv and colours.
    std::vector<float> v = {
        0, 0, 10, 0, 0, -1, 0, 0, 1,  0, 0, 1,  0, 4, 10, 0, 1, -1,
        0, 1, 0,  1, 0, 1,  4, 0, 10, 1, 0, -1, 1, 0, 0,  0, 1, 1,
    };
    VlPrim* p = polygon(v, 12, kVtxNormal | kVtxTexture | kVtxColour);
    surface(p,
            kMaskNormals | kMaskReflections | kMaskFacing | kMaskTexture | kMaskVertexColors | kMaskFlagBytes |
                kMaskMipMapped | kMaskRamp);
    ASSERT_EQ(prepare(p), 0);
    const float o[3] = {1, 2, 0}, d[3] = {0, 0, 1};
    VlHit h;
    ASSERT_EQ(hits(p, ray(o, d), 1.0f, 0.0f, &h), 1);
    EXPECT_EQ(h.index, 2);
    VlRay rr = ray(o, d);
    rr.travelled = 100;
    EXPECT_EQ(polySurface(p, &h, &rr, sc), 2);  // the ramp bit
    // Weights: V1 (0,4) alpha = 0.5, V2 (4,0) beta = 0.25, V0 0.25.
    EXPECT_EQ(sc->positions[2], 10.0f);
    float n[3] = {0.25f, 0.5f, -1.0f};
    const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (float& c : n)
        c /= len;
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(sc->normals[k], n[k], 1e-6) << k;
    EXPECT_NEAR(sc->uv[0], 0.25f, 1e-6);
    EXPECT_NEAR(sc->uv[1], 0.5f, 1e-6);
    EXPECT_NEAR(sc->uv2[0], 0.25f, 1e-6);
    EXPECT_NEAR(sc->uv3[1], 0.5f, 1e-6);
    EXPECT_EQ(sc->uvAux1[0], 10.0f);
    const float colour[4] = {0.25f, 0.5f, 0.25f, 1.0f};
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(sc->vertexColors[k], colour[k], 1e-6) << k;
    // R = D - 2 (N . D) N and the facing value |N . D|.
    const float nd = n[2];
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(sc->reflections[k], d[k] - 2 * nd * n[k], 1e-6) << k;
    EXPECT_NEAR(sc->facing[0], -nd, 1e-6);
    EXPECT_EQ(sc->flags[0], 0);
    // Footprint: u extent 1 and v extent 1 over the area 8, times the cone's area.
    const float cone = std::pow(std::tan(r->coneFactor) * 100 / 1.0f, 2.0f) * 3.14159265f;
    EXPECT_NEAR(sc->footprint[0], cone / 8, 1e-4 * cone);
    EXPECT_NEAR(sc->footprint[1], cone / 8, 1e-4 * cone);
}

TEST_F(KitPolySurface, RayFromBehindSeesTheBack)
{
    VlPrim* p = polygon(frontSquare(10, 4));
    surface(p, kMaskNormals | kMaskFlagBytes);
    ASSERT_EQ(prepare(p), 0);
    const float o[3] = {0, 0, 20}, d[3] = {0, 0, -1};
    VlHit h;
    ASSERT_EQ(hits(p, ray(o, d), 1.0f, 0.0f, &h), 1);
    VlRay rr = ray(o, d);
    EXPECT_EQ(polySurface(p, &h, &rr, sc), 0);
    EXPECT_EQ(sc->normals[2], 1.0f);  // turned towards the ray
    EXPECT_EQ(sc->flags[0], 1);
}

TEST_F(KitPolySurface, FootprintRatios)
{
    // Position and uv per vertex: a triangle in the plane y = 0.
    float v[15] = {0, 0, 0, 0, 0, 2, 0, 0, 1, 0, 0, 0, 4, 0, 0.5f};
    VlPolyRender rec{};
    rec.vertices = v;
    rec.count = 3;
    rec.floatsPerVertex = 5;
    // On the plane (x, z) of its own normal its area is 4: u extent 1, v extent 0.5.
    const float own[3] = {0, 1, 0};
    polyFootprintRatios(&rec, 3, 5, own);
    EXPECT_FLOAT_EQ(rec.footprint[0], 1.0f / 4);
    EXPECT_FLOAT_EQ(rec.footprint[1], 0.5f / 4);
    EXPECT_NE(rec.state & kPolyFootprintValid, 0u);
    // Seen edge-on (the plane (y, z) of a normal along x) it has no area: no ratio.
    const float edgeOn[3] = {1, 0, 0};
    polyFootprintRatios(&rec, 3, 5, edgeOn);
    EXPECT_EQ(rec.footprint[0], 0.0f);
    EXPECT_EQ(rec.footprint[1], 0.0f);
}

}  // namespace
