// Shared services of the primitive classes: distance scales, the id
// counter, the bump basis from texture coordinates and the face ray test.
#include <gtest/gtest.h>

#include <cmath>

#include "geometry_support.h"
#include "kit/core/prims/prim_helpers.h"
#include "kit/core/render/vertex.h"

namespace {

using namespace geomtest;

class KitPrimHelpers : public KitGeometry {};

TEST_F(KitPrimHelpers, DistanceScaleByRayKindAndObject)
{
    start(kRenderScanLine,
          "flags=16 rayTraceInterReflectScale=1 rayTraceInterRefractScale=2 rayTraceInterShadowScale=3 "
          "rayTraceIntraReflectScale=4 rayTraceIntraRefractScale=5 rayTraceIntraShadowScale=6");
    VlPrim* a = polygon({0, 0, 1, 1, 0, 1, 0, 1, 1});
    VlPrim* b = polygon({0, 0, 1, 1, 0, 1, 0, 1, 1});
    VlPrim* other = polygon({0, 0, 1, 1, 0, 1, 0, 1, 1});
    a->tag = b->tag = 7;
    other->tag = 8;
    struct Case {
        VlPrim* launcher;
        int32_t kind;
        int32_t status;
        float scale;
    };
    const Case cases[] = {
        {nullptr, kRayShadow, 0, 1},  // a primary ray: inter reflection always
        {nullptr, 0, 0, 1},
        {a, kRayReflect, 0, 4},  // leaving its own object
        {a, kRayRefract, 0, 5},
        {a, kRayShadow, 0, 6},
        {other, kRayReflect, 0, 1},  // from another object
        {other, kRayRefract | 1, 0, 2},
        {other, kRayShadow, 0, 3},
        {a, kRayReflect | kRayRefract | kRayShadow, 0, 4},  // reflection is tested first
        {a, kRayRefract | kRayShadow, 0, 5},
        {a, 1, kVlUnknownRayKind, 10},  // kept as it was
    };
    for (const Case& c : cases) {
        VlRay ray{};
        ray.launcher = c.launcher;
        float value = 10;
        EXPECT_EQ(scaleByReflectDepth(&r->rc, b, &ray, &value, c.kind), c.status);
        EXPECT_EQ(value, c.status == 0 ? 10 * c.scale : 10) << c.kind;
    }
}

TEST_F(KitPrimHelpers, PrimitiveIdCounter)
{
    start();
    const uint32_t first = primIdCurrent(ctx);
    primIdAdvance(ctx, 5);
    EXPECT_EQ(primIdCurrent(ctx), first + 5);
    primIdAdvance(ctx, 0);
    primIdAdvance(ctx, -3);
    EXPECT_EQ(primIdCurrent(ctx), first + 5);
    primIdRetreat(ctx, 2);
    primIdRetreat(ctx, 0);
    primIdRetreat(ctx, -9);
    EXPECT_EQ(primIdCurrent(ctx), first + 3);
    VlPrim* p = polygon({0, 0, 1});
    EXPECT_EQ(static_cast<uint32_t>(p->id), first + 3);
    VlContext* got = nullptr;
    EXPECT_EQ(rendererContext(r, &got), 0);
    EXPECT_EQ(got, ctx);
}

// Prepared vertices of the mask normal | uv | bump basis: 3 + 3 + 2 + 6.
struct BumpVertex {
    float v[14];
};
BumpVertex bumpVertex(float x, float y, float z, float u, float w)
{
    BumpVertex b{};
    b.v[0] = x, b.v[1] = y, b.v[2] = z;
    b.v[5] = 1;  // normal (0, 0, 1)
    b.v[6] = u, b.v[7] = w;
    return b;
}

TEST(KitBumpBasis, FromTextureGradients)
{
    const uint32_t mask = kMaskNormals | kMaskTexture | kMaskBumpBasis;
    ASSERT_EQ(getVarOffset(mask, kMaskBumpBasis), 8);
    struct Case {
        BumpVertex prev, next;
        float basisU[3], basisV[3];
    };
    const Case cases[] = {
        // u along x, v along y: T = x, B = y; the basis is N x T and N x B.
        {bumpVertex(1, 0, 0, 1, 0), bumpVertex(0, 1, 0, 0, 1), {0, 1, 0}, {-1, 0, 0}},
        // u along y, v along -x.
        {bumpVertex(0, 2, 0, 1, 0), bumpVertex(-2, 0, 0, 0, 1), {-1, 0, 0}, {0, -1, 0}},
        // No v gradient (det 0): T from u along x, B = N x T.
        {bumpVertex(2, 0, 0, 2, 0), bumpVertex(0, 1, 0, 0, 0), {0, 1, 0}, {-1, 0, 0}},
        // No gradient at all: T is x less its part along N, B = N x T.
        {bumpVertex(1, 0, 0, 0, 0), bumpVertex(0, 1, 0, 0, 0), {0, 1, 0}, {-1, 0, 0}},
        // Only a v gradient: T = B x N.
        {bumpVertex(0, 3, 0, 0, 1), bumpVertex(1, 0, 0, 0, 0), {0, 1, 0}, {-1, 0, 0}},
    };
    for (const Case& c : cases) {
        BumpVertex at = bumpVertex(0, 0, 0, 0, 0);
        bumpBasisFromUV(c.prev.v, at.v, c.next.v, mask);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(at.v[8 + k], c.basisU[k], 1e-6) << k;
            EXPECT_NEAR(at.v[11 + k], c.basisV[k], 1e-6) << k;
        }
    }
}

TEST_F(KitPrimHelpers, FaceRayTest)
{
    start();
    const float v0[3] = {0, 0, 10}, v1[3] = {0, 4, 10}, v2[3] = {4, 0, 10};
    const float* verts[3] = {v0, v1, v2};
    VlFacePlane plane{{0, 0, -1}, -10, 0, 1};
    VlPrim* mesh = polygon({0, 0, 1});
    VlRay ray{};
    ray.origin[0] = 1, ray.origin[1] = 2;
    ray.dir[2] = 1;
    ray.serial = 3;
    VlHit* hit = nullptr;
    int32_t found = -1;
    ASSERT_EQ(meshTriangleIntersect(mesh, 42, 3, verts, &plane, &r->rc, &ray, 1, 0, kRayReflect, &hit, &found), 0);
    ASSERT_EQ(found, 1);
    EXPECT_EQ(hit->prim, mesh);
    EXPECT_EQ(hit->value, 42);
    EXPECT_EQ(hit->t, 10.0f);
    EXPECT_EQ(hit->index, 2);
    EXPECT_FLOAT_EQ(hit->alpha, 0.5f);  // the weight of v1
    EXPECT_FLOAT_EQ(hit->beta, 0.25f);  // of v2
    EXPECT_EQ(hit->serial, 3u);
    freeContextItem40(ctx, hit);
    // Outside the triangle, and past the limit.
    ray.origin[0] = 3, ray.origin[1] = 3;
    ASSERT_EQ(meshTriangleIntersect(mesh, 42, 3, verts, &plane, &r->rc, &ray, 1, 0, kRayReflect, &hit, &found), 0);
    EXPECT_EQ(found, 0);
    ray.origin[0] = 1, ray.origin[1] = 1;
    ASSERT_EQ(meshTriangleIntersect(mesh, 42, 3, verts, &plane, &r->rc, &ray, 1, 9, kRayReflect, &hit, &found), 0);
    EXPECT_EQ(found, 0);
    // The launching primitive is the caller's to test.
    ray.launcher = mesh;
    ASSERT_EQ(meshTriangleIntersect(mesh, 42, 3, verts, &plane, &r->rc, &ray, 1, 0, kRayReflect, &hit, &found), 0);
    EXPECT_EQ(found, 1);
    freeContextItem40(ctx, hit);
    // A point through the pair's point matrix.
    Matrix4f m;
    identityMatrix(&m);
    translateMatrix(&m, 1, 2, 3);
    VlXformPair t = pairOf(m);
    float p[3] = {1, 1, 1};
    xformPairPoint(&t, p, p);
    EXPECT_EQ(p[0], 2.0f);
    EXPECT_EQ(p[2], 4.0f);
}

}  // namespace
