// The sphere primitive class: preparation, rays, surface values, texture
// coordinates and the tessellation into polygons.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <tuple>

#include "geometry_support.h"
#include "kit/core/prims/bound.h"
#include "kit/core/prims/sphere.h"
#include "kit/procs/shading_context.h"

namespace {

using namespace geomtest;

class KitSphere : public KitGeometry {
protected:
    // A kit-made sphere about the pole y and the seam x.
    VlPrim* sphere(float x, float y, float z, float radius, int16_t n = 4, uint16_t flags = 0)
    {
        void* data;
        EXPECT_EQ(primNewData(ctx, kClassSphere, nullptr, &data), 0);
        auto* sd = static_cast<VlSphereData*>(data);
        sd->centre[0] = x, sd->centre[1] = y, sd->centre[2] = z;
        sd->radius = radius;
        sd->pole[1] = 2.0f;  // need not be unit length
        sd->seam[0] = 1.0f;
        sd->tessellation = n;
        sd->expandFlags = flags;
        VlPrim* p;
        EXPECT_EQ(primCreate(ctx, &p, data, kClassSphere), 0);
        p->flags |= kPrimKitMade;
        prims.push_back(p);
        return p;
    }
    int32_t prepare(VlPrim* p, const VlXformPair* t = nullptr)
    {
        VlXformPair id = identityPair();
        return primPrepare(r, p, t != nullptr ? t : &id);
    }
    // Intersects and frees the hit; answers found with t.
    int32_t hits(VlPrim* p, const float o[3], const float d[3], float* t = nullptr, VlPrim* launcher = nullptr)
    {
        VlRay ray{};
        for (int i = 0; i < 3; ++i)
            ray.origin[i] = o[i], ray.dir[i] = d[i];
        ray.launcher = launcher;
        VlHit* hit;
        int32_t found = -1;
        EXPECT_EQ(sphereIntersect(&r->rc, p, 0, &ray, 1.0f, 0.0f, kRayReflect, &hit, &found), 0);
        if (found == 1) {
            EXPECT_EQ(hit->prim, p);
            if (t != nullptr)
                *t = hit->t;
            freeContextItem40(ctx, hit);
        }
        return found;
    }
    VlSphereRender* record(VlPrim* p) { return static_cast<VlSphereRender*>(p->renderData); }
};

TEST_F(KitSphere, PrepareCarriesTheSphereToEyeSpace)
{
    start();
    struct Case {
        float sx, sy, sz;  // scale of the transform
        float radius;      // expected eye-space radius of a sphere of radius 3
    };
    // The radius grows by the cube root of the volume scale, mirrored or not.
    const Case cases[] = {{1, 1, 1, 3}, {2, 2, 2, 6}, {-1, 1, 1, 3}, {8, 1, 1, 6}, {-2, -2, -2, 6}};
    for (const Case& c : cases) {
        VlPrim* p = sphere(1, 2, 3, 3);
        Matrix4f m;
        identityMatrix(&m);
        scaleMatrix(&m, c.sx, c.sy, c.sz);
        translateMatrix(&m, 0, 0, 100);
        VlXformPair t = pairOf(m);
        ASSERT_EQ(prepare(p, &t), 0);
        VlSphereRender* rec = record(p);
        EXPECT_NEAR(rec->radius, c.radius, 1e-5) << c.sx;
        EXPECT_NEAR(rec->invRadius, 1 / c.radius, 1e-6);
        EXPECT_NEAR(rec->centre[0], c.sx, 1e-5);
        EXPECT_NEAR(rec->centre[2], 3 * c.sz + 100, 1e-4);
        // Unit axes, the third one seam x pole.
        EXPECT_NEAR(std::fabs(rec->pole[1]), 1.0f, 1e-6);
        EXPECT_NEAR(std::fabs(rec->seam[0]), 1.0f, 1e-6);
        float third[3];
        crossVec3(rec->seam, rec->pole, third);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(rec->third[k], third[k]);
    }
    VlXformPair id = identityPair();
    EXPECT_EQ(spherePrepare(r, prims.front(), &id), 1);  // already prepared
}

TEST_F(KitSphere, RaysMeetTheNearOrTheFarRoot)
{
    start();
    VlPrim* s = sphere(0, 0, 10, 2);
    ASSERT_EQ(prepare(s), 0);
    struct Case {
        float o[3], d[3];
        int32_t found;
        float t;
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 1}, 1, 8},   // from outside: the near root
        {{0, 0, 10}, {0, 0, 1}, 1, 2},  // from the centre: the far root
        {{0, 0, 8}, {0, 0, 1}, 1, 4},   // from on the sphere: the far root
        {{0, 0, 0}, {0, 0, -1}, 0, 0},  // pointing away
        {{0, 3, 0}, {0, 0, 1}, 0, 0},   // passing beside it
        {{0, 0, 20}, {0, 0, 1}, 0, 0},  // beyond it, pointing away
    };
    for (const Case& c : cases) {
        float t = -1;
        EXPECT_EQ(hits(s, c.o, c.d, &t), c.found) << c.o[2] << " " << c.d[2];
        if (c.found) {
            EXPECT_FLOAT_EQ(t, c.t) << c.o[2];
        }
    }
}

TEST_F(KitSphere, RaysLeavingTheSphereTheyWereLaunchedFrom)
{
    start();
    VlPrim* s = sphere(0, 0, 10, 2);
    ASSERT_EQ(prepare(s), 0);
    // A polygon expanded from the sphere refers to it as its second ray reference.
    VlPrim* facet = polygon({0, 0, 8, 1, 0, 8, 0, 1, 8});
    facet->rayRef2 = s;
    for (VlPrim* launcher : {s, facet}) {
        float t = -1;
        const float near[3] = {0, 0, 8}, inward[3] = {0, 0, 1}, outward[3] = {0, 0, -1};
        // Towards the centre side it leaves through the far side.
        EXPECT_EQ(hits(s, near, inward, &t, launcher), 1);
        EXPECT_FLOAT_EQ(t, 4);
        // Away from it, it misses.
        EXPECT_EQ(hits(s, near, outward, nullptr, launcher), 0);
        // Even from outside, the far root: the ray is taken to be leaving.
        const float before[3] = {0, 0, 0};
        EXPECT_EQ(hits(s, before, inward, &t, launcher), 1);
        EXPECT_FLOAT_EQ(t, 12);
    }
    facet->rayRef2 = nullptr;
}

TEST_F(KitSphere, SlotsThatNeedPreparationAnswerOne)
{
    start();
    VlPrim* s = sphere(0, 0, 10, 2);
    VlRay ray{};
    VlHit* hit;
    int32_t found;
    EXPECT_EQ(sphereIntersect(&r->rc, s, 0, &ray, 1, 0, kRayReflect, &hit, &found), 1);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(sphereSurface(s, nullptr, &ray, nullptr), 1);
    EXPECT_EQ(sphereExpand(r, s), 1);
}

TEST_F(KitSphere, TextureCoordinatesAtThePolesAndAroundTheEquator)
{
    const float pole[3] = {0, 1, 0}, seam[3] = {1, 0, 0};
    // pole x seam is (0, 0, -1): points on that side run u down from 1.
    struct Case {
        float n[3];
        float u, v;
    };
    const Case cases[] = {
        {{0, -1, 0}, 0, 0},    // the pole the v count starts from
        {{0, 1, 0}, 0, 1},     // the other pole
        {{1, 0, 0}, 0, 0.5f},  // the seam
        {{-1, 0, 0}, 0.5f, 0.5f},
        {{0, 0, -1}, 0.75f, 0.5f},
        {{0, 0, 1}, 0.25f, 0.5f},
    };
    for (const Case& c : cases) {
        float u = -1, v = -1;
        sphereUV(c.n, pole, seam, &u, &v);
        EXPECT_NEAR(u, c.u, 1e-6) << c.n[0] << c.n[1] << c.n[2];
        EXPECT_NEAR(v, c.v, 1e-6) << c.n[0] << c.n[1] << c.n[2];
    }
}

TEST_F(KitSphere, SurfaceValuesOutsideAndInside)
{
    start();
    VlPrim* s = sphere(0, 0, 10, 2);
    surface(s, kMaskNormals | kMaskReflections | kMaskFacing | kMaskSolid | kMaskFlagBytes | kMaskRamp);
    ASSERT_EQ(prepare(s), 0);
    ASSERT_EQ(selectSContextPool(r, 0), 0);
    VlShdrContext* sc = newSContext(r);
    ASSERT_NE(sc, nullptr);
    VlRay ray{};
    ray.dir[2] = 1;
    VlHit hit{};
    hit.point[2] = 8;  // the front, facing the ray
    EXPECT_EQ(sphereSurface(s, &hit, &ray, sc), 2);
    EXPECT_EQ(sc->normals[2], -1.0f);
    EXPECT_EQ(sc->facing[0], 1.0f);
    EXPECT_EQ(sc->reflections[2], -1.0f);
    EXPECT_EQ(sc->flags[0], 0);
    // Solid coordinates from the outward normal: 128 (1 + N . seam), (1 + N . pole), (1 + N . third).
    EXPECT_EQ(sc->solid[0], 128.0f);
    EXPECT_EQ(sc->solid[1], 128.0f);
    EXPECT_EQ(sc->solid[2], 0.0f);  // third = seam x pole = (0, 0, 1), against the outward (0, 0, -1)
    hit.point[2] = 12;              // the far side, seen from inside
    EXPECT_EQ(sphereSurface(s, &hit, &ray, sc), 2);
    EXPECT_EQ(sc->normals[2], -1.0f);
    EXPECT_EQ(sc->flags[0], 1);
    EXPECT_EQ(sc->uvAux1[0], 12.0f);
    EXPECT_EQ(sc->footprint[0], 0.0f);
    s->mask |= kMaskVertexColors;
    EXPECT_EQ(sphereSurface(s, &hit, &ray, sc), 2);
    s->mask = kMaskVertexColors;
    EXPECT_EQ(sphereSurface(s, &hit, &ray, sc), 2);
    freeSContext(r, sc);
}

TEST_F(KitSphere, BoundsPrintAndMaxY)
{
    start();
    VlPrim* s = sphere(1, 2, 3, 4);
    VlBound b;
    ASSERT_EQ(sphereBound(s, 0, &b), 0);
    EXPECT_EQ(b.kind, kBoundBox);
    const float box[6] = {-3, -2, -1, 5, 6, 7};
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(b.v[k], box[k]);
    for (int32_t kind : {1, 2}) {
        ASSERT_EQ(sphereBound(s, kind, &b), 0);
        EXPECT_EQ(b.kind, kBoundSphere);
        EXPECT_EQ(b.v[3], 4.0f);
        EXPECT_EQ(b.v[4], 16.0f);
    }
    EXPECT_EQ(sphereBound(s, 3, &b), kVlBadSelector);
    testing::internal::CaptureStderr();
    spherePrint(s);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "sphere: pos 1.0 2.0 3.0 rad 4.0 attr 0\n");
    // The top of the sphere at z = 1000 on the default camera: 240 + 480 y / z, plus 2.
    VlPrim* far = sphere(0, 0, 1000, 50);
    VlXformPair id = identityPair();
    float y = 0;
    ASSERT_EQ(sphereMaxY(far, r->rc.viewBox, &id, &y), 0);
    EXPECT_NEAR(y, 240 + 480 * 50 / 1000.0f + 2, 0.01);
}

// ---- Tessellation ----------------------------------------------------------

std::vector<VlPrim*>* gAdded = nullptr;
int32_t collect(VlRenderer*, VlPrim* p, const float*)
{
    vlRef(p);
    gAdded->push_back(p);
    return 0;
}
int32_t refuse(VlRenderer*, VlPrim*, const float*) { return 4; }

class KitSphereTessellation : public KitSphere {
protected:
    void TearDown() override
    {
        for (VlPrim* p : added)
            vlRelease(p);
        KitSphere::TearDown();
    }
    std::vector<VlPrim*> added;
};

TEST_F(KitSphereTessellation, CountsAndAClosedSurface)
{
    start();
    gAdded = &added;
    r->addPrim = collect;
    for (int16_t n : {2, 3, 4, 5, 11, 17}) {
        for (VlPrim* p : added)
            vlRelease(p);
        added.clear();
        VlPrim* s = sphere(0, 0, 50, 10, n, kSphereNormals | kSphereTexture | kSphereSolid);
        s->tag = 1234;
        ASSERT_EQ(prepare(s), 0);
        ASSERT_EQ(sphereExpand(r, s), 0) << n;
        // n zones of 2n sectors: a cap of triangles at each end, quadrilaterals between.
        int32_t triangles = 0, quads = 0;
        std::map<std::tuple<long, long, long, long, long, long>, int> edges;
        auto key = [](const float* v) {
            return std::make_tuple(std::lround(v[0] * 1000), std::lround(v[1] * 1000), std::lround(v[2] * 1000));
        };
        for (VlPrim* p : added) {
            auto* pd = static_cast<VlPolyData*>(p->data);
            EXPECT_EQ(p->tag, 1234);
            EXPECT_NE(p->flags & kPrimKitMade, 0u);
            EXPECT_EQ(pd->format, kSphereNormals | kSphereTexture | kSphereSolid);
            ASSERT_EQ(pd->floatsPerVertex, 11);
            (pd->count == 3 ? triangles : quads) += 1;
            for (int i = 0; i < pd->count; ++i) {
                const float* v = pd->vertices + 11 * i;
                const float* w = pd->vertices + 11 * ((i + 1) % pd->count);
                // On the sphere, with the outward unit normal.
                const float rel[3] = {v[0], v[1], v[2] - 50};
                EXPECT_NEAR(std::sqrt(dotVec3(rel, rel)), 10.0f, 1e-4);
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR(v[3 + k], rel[k] / 10, 1e-5);
                auto a = key(v), b = key(w);
                if (b < a)
                    std::swap(a, b);
                ++edges[std::tuple_cat(a, b)];
            }
        }
        EXPECT_EQ(triangles, 4 * n) << n;
        EXPECT_EQ(quads, 2 * n * (n - 2)) << n;
        // Every edge is shared by exactly two polygons: no hole, no overlap.
        for (const auto& [edge, count] : edges)
            EXPECT_EQ(count, 2) << "n " << n;
    }
}

TEST_F(KitSphereTessellation, TextureCoordinatesOfTheVertices)
{
    start();
    gAdded = &added;
    r->addPrim = collect;
    VlPrim* s = sphere(0, 0, 50, 10, 2, kSphereTexture);
    ASSERT_EQ(prepare(s), 0);
    ASSERT_EQ(sphereExpand(r, s), 0);
    ASSERT_EQ(added.size(), 8u);
    // The first top-cap triangle: the pole at longitude 0, then (0, 0) and (0, 90).
    auto* pd = static_cast<VlPolyData*>(added[0]->data);
    ASSERT_EQ(pd->floatsPerVertex, 5);
    const float expect[3][2] = {{1 - 45 / 360.0f, 1}, {1, 0.5f}, {1 - 90 / 360.0f, 0.5f}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(pd->vertices[5 * i + 3], expect[i][0]) << i;
        EXPECT_FLOAT_EQ(pd->vertices[5 * i + 4], expect[i][1]) << i;
    }
    // Its pole vertex is the top of the sphere (the pole axis is y).
    EXPECT_NEAR(pd->vertices[1], 10.0f, 1e-5);
}

TEST_F(KitSphereTessellation, TooFewZonesAndRefusedPolygons)
{
    start();
    gAdded = &added;
    r->addPrim = collect;
    for (int16_t n : {1, 0, -3}) {
        VlPrim* s = sphere(0, 0, 50, 10, n);
        ASSERT_EQ(prepare(s), 0);
        EXPECT_EQ(sphereExpand(r, s), kVlBadPolygon) << n;
    }
    EXPECT_TRUE(added.empty());
    // A polygon the renderer refuses is destroyed and the refusal answered.
    r->addPrim = refuse;
    VlPrim* s = sphere(0, 0, 50, 10, 2);
    ASSERT_EQ(prepare(s), 0);
    EXPECT_EQ(sphereExpand(r, s), 4);
}

}  // namespace
