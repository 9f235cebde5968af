// The ray tracer of the shading procedures: traced rays and what they see,
// continuation through transparent surfaces, the background, reflection and
// refraction directions, and the shadow test toward a light.
#include <gtest/gtest.h>

#include <cmath>

#include "kit/core/prims/polygon.h"
#include "kit/core/render/combine.h"
#include "kit/core/system/vector.h"
#include "trace_support.h"

namespace {

using namespace tracetest;

constexpr float kSentinel = -7.0f;

class KitRays : public KitTrace {
protected:
    void SetUp() override
    {
        KitTrace::SetUp();
        for (float& c : colour)
            c = kSentinel;
    }
    VlRay forward(int32_t depth = 0)
    {
        const float o[3] = {0, 0, 0}, d[3] = {0, 0, 1};
        VlRay ray = makeRay(o, d, 0);
        ray.depth = depth;
        return ray;
    }
    // A surface procedure of the colour (and filter).
    ProcInstance* surfaceOf(std::initializer_list<float> c, uint32_t mask = 0)
    {
        ProcInstance* p = testProc(mask, kOutSurface);
        int i = 0;
        for (float v : c)
            testOf(p)->colour[i++] = v;
        listOf({p});
        return p;
    }
    // A background that shows the direction of the ray it is asked about.
    ProcInstance* echoBackground(uint32_t mask = kMaskReflections)
    {
        ProcInstance* p = testProc(mask, kOutSurface);
        testOf(p)->echoReflection = true;
        testOf(p)->colour[3] = 1.0f;
        ProcList* l = listOf({p});
        vlRef(l);
        r->rc.backgroundProcs = l;
        return p;
    }
    int32_t trace(VlRay ray, int32_t kind = kTraceReflect)
    {
        int32_t status = -1;
        EXPECT_EQ(traceRay(&r->rc, r->rc.hierarchy, &ray, colour, kind, &status), 0);
        return status;
    }
    float colour[8];
};

TEST_F(KitRays, DepthAndPruningLimits)
{
    scene({wall(10, surfaceOf({1, 0, 0, 1}))});
    EXPECT_EQ(trace(forward(5)), kTraceTooDeep);
    EXPECT_EQ(colour[0], kSentinel);
    EXPECT_EQ(trace(forward(4)), kTraceSurface);
    r->rc.rayPruneThreshold = 0.5f;
    VlRay weak = forward();
    weak.weight = 0.1f;
    EXPECT_EQ(trace(weak), kTracePruned);
    const float pruned[8] = {0, 0, 0, 1, 0, 0, 0, 1};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(colour[i], pruned[i]) << i;
    // A ray-tree depth without bound is taken as the kit's deepest.
    r->rc.rayPruneThreshold = 0.0f;
    r->rc.rayTreeDepth = -1;
    EXPECT_EQ(trace(forward(static_cast<int32_t>(kTraceMaxDepth) + 1)), kTraceTooDeep);
}

TEST_F(KitRays, SerialsComeFromTheKitContext)
{
    scene({wall(10, surfaceOf({1, 0, 0, 1}))});
    uint32_t before = ctx->raySerial;
    VlRay ray = forward();
    int32_t status;
    ASSERT_EQ(traceRay(&r->rc, r->rc.hierarchy, &ray, colour, kTraceReflect, &status), 0);
    EXPECT_EQ(ray.serial, before);
    EXPECT_EQ(ctx->raySerial, before + 1);
}

TEST_F(KitRays, MissWithoutBackgroundLeavesTheColour)
{
    scene({wall(10, surfaceOf({1, 0, 0, 1}), 1.0f, 50.0f)});
    EXPECT_EQ(trace(forward()), kTraceNothing);
    EXPECT_EQ(colour[0], kSentinel);
    r->rc.hierarchy = nullptr;
    EXPECT_EQ(trace(forward()), kTraceNothing);
}

TEST_F(KitRays, BackgroundIsSeenWhereNothingIs)
{
    ProcInstance* bg = echoBackground();
    VlRay ray = forward();
    ray.dir[0] = 0.6f, ray.dir[2] = 0.8f;
    EXPECT_EQ(trace(ray), kTraceBackground);
    EXPECT_FLOAT_EQ(colour[0], 0.6f);
    EXPECT_FLOAT_EQ(colour[2], 0.8f);
    EXPECT_EQ(testOf(bg)->prepareCalls, 1);
    EXPECT_NE(bg->state & kProcPrepared, 0u);
    EXPECT_EQ(trace(forward()), kTraceBackground);
    EXPECT_EQ(testOf(bg)->prepareCalls, 1);
}

TEST_F(KitRays, UnsuitableBackgroundIsReportedOnce)
{
    echoBackground(kMaskReflections | kMaskNormals);
    EXPECT_EQ(trace(forward()), kTraceNothing);
    EXPECT_EQ(colour[0], kSentinel);
    EXPECT_EQ(gReports, 1);
    EXPECT_EQ(gLastReport, 0x20082);
    EXPECT_EQ(trace(forward()), kTraceNothing);
    EXPECT_EQ(gReports, 1);
}

TEST_F(KitRays, EyeVariablesAllowMoreOfTheBackground)
{
    r->flags |= 0x4000;
    echoBackground(kMaskReflections | kMaskNormals | kMaskPositions);
    EXPECT_EQ(trace(forward()), kTraceBackground);
    EXPECT_EQ(gReports, 0);
}

TEST_F(KitRays, HitSurfaceIsShadedByItsProcedure)
{
    ProcInstance* red = surfaceOf({1, 0, 0, 1, 0, 0, 0, 1});
    ProcInstance* green = surfaceOf({0, 1, 0, 1, 0, 0, 0, 1});
    scene({wall(20, green), wall(10, red)});
    EXPECT_EQ(trace(forward()), kTraceSurface);
    const float expect[8] = {1, 0, 0, 1, 0, 0, 0, 1};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(colour[i], expect[i]) << i;
    EXPECT_EQ(testOf(red)->executeCalls, 1);
    EXPECT_EQ(testOf(green)->executeCalls, 0);
    EXPECT_EQ(testOf(red)->prepareCalls, 1);
    // A surface whose procedure failed shows opaque blue.
    red->state |= kProcFailed;
    EXPECT_EQ(trace(forward()), kTraceSurface);
    const float blue[8] = {0, 0, 1, 1, 0, 0, 1, 1};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(colour[i], blue[i]) << i;
}

TEST_F(KitRays, TransparentSurfaceShowsWhatLiesBehind)
{
    ProcInstance* glass = surfaceOf({0, 0, 1, 0.5f, 1, 1, 1, 1}, kMaskTransparent);
    ProcInstance* wallProc = surfaceOf({1, 0, 0, 1, 0, 0, 0, 1});
    scene({wall(20, wallProc), wall(10, glass)});
    // combineFilterB: back x front filter x (1 - 0.5) + front premultiplied.
    EXPECT_EQ(trace(forward()), kTraceSurface);
    EXPECT_FLOAT_EQ(colour[0], 0.5f);
    EXPECT_FLOAT_EQ(colour[1], 0.0f);
    EXPECT_FLOAT_EQ(colour[2], 0.5f);
    EXPECT_FLOAT_EQ(colour[3], 1.0f);
    EXPECT_EQ(testOf(wallProc)->executeCalls, 1);
    // Without a combine function only its own premultiplied colour.
    r->combineBack = nullptr;
    EXPECT_EQ(trace(forward()), kTraceSurface);
    EXPECT_FLOAT_EQ(colour[0], 0.0f);
    EXPECT_FLOAT_EQ(colour[2], 0.5f);
    EXPECT_FLOAT_EQ(colour[3], 0.5f);
    // A ray that ends at the glass sees nothing behind it.
    r->combineBack = combineFilterB;
    VlRay shortRay = forward();
    shortRay.maxLength = 10.0f;
    EXPECT_EQ(trace(shortRay), kTraceSurface);
    EXPECT_EQ(testOf(wallProc)->executeCalls, 2);
    EXPECT_FLOAT_EQ(colour[0], 0.0f);
    // A refracting surface continues nothing: its refraction rays do.
    glass->mask |= kMaskRefraction;
    EXPECT_EQ(trace(forward()), kTraceSurface);
    EXPECT_FLOAT_EQ(colour[2], 1.0f);
    EXPECT_FLOAT_EQ(colour[3], 0.5f);
}

// A sample of a shading context at the origin with normal N, seen along D.
class KitSecondary : public KitRays {
protected:
    void SetUp() override
    {
        KitRays::SetUp();
        ASSERT_EQ(selectSContextPool(r, 0), 0);
        sc = newSContext(r);
        incoming = makeRay(zero, zero, 0);
        hit = VlHit{};
        sc->rays = &incoming;
        sc->hits = &hit;
        echoBackground();
    }
    void TearDown() override
    {
        freeSContext(r, sc);
        KitRays::TearDown();
    }
    void sample(const float n[3], const float d[3], bool back)
    {
        std::memcpy(sc->normals, n, 3 * sizeof(float));
        std::memcpy(incoming.dir, d, 3 * sizeof(float));
        sc->flags[0] = back ? 1 : 0;
    }
    const float zero[3] = {0, 0, 0};
    VlShdrContext* sc = nullptr;
    VlRay incoming;
    VlHit hit;
};

TEST_F(KitSecondary, RefractionDirections)
{
    const float n[3] = {0, 0, -1};
    float d[3] = {1, 0, 0.1f};
    const float len = std::sqrt(1.01f);
    for (float& v : d)
        v /= len;
    int32_t status;
    // An index of exactly 1 continues straight on.
    sample(n, d, false);
    ASSERT_EQ(traceRefract(sc, 1.0f, &status, colour, 0, 1.0f), 0);
    EXPECT_EQ(status, kTraceBackground);
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(colour[i], d[i]);
    // Into the medium: eta D + (eta ci - sqrt(k)) N.
    const double eta = 0.6667, ci = -(n[2] * d[2]);
    const double k = 1 - (1 - ci * ci) * eta * eta;
    ASSERT_EQ(traceRefract(sc, 0.6667f, &status, colour, 0, 1.0f), 0);
    EXPECT_NEAR(colour[0], eta * d[0], 1e-5);
    EXPECT_NEAR(colour[2], eta * d[2] - (eta * ci - std::sqrt(k)), 1e-5);
    // Leaving it at a grazing angle: a mirror reflection.
    sample(n, d, true);
    ASSERT_EQ(traceRefract(sc, 0.6667f, &status, colour, 0, 1.0f), 0);
    EXPECT_NEAR(colour[0], d[0], 1e-6);
    EXPECT_NEAR(colour[2], -d[2], 1e-6);
}

TEST_F(KitSecondary, ReflectionDirections)
{
    const float n[3] = {0, 0, -1}, d[3] = {0.6f, 0, 0.8f};
    sample(n, d, false);
    int32_t status;
    ASSERT_EQ(traceReflect(sc, &status, colour, 0, 1.0f), 0);
    EXPECT_FLOAT_EQ(colour[0], 0.6f);
    EXPECT_FLOAT_EQ(colour[2], -0.8f);
    float r2[3];
    reflectDir(n, n, r2);  // N . D > 0: unchanged
    EXPECT_EQ(r2[2], -1.0f);
}

TEST_F(KitSecondary, ReflectionIntoThePolygonIsLiftedOffItsFace)
{
    VlPrim* face = polygon({-1, -1, 0, -1, 1, 0, 1, 1, 0, 1, -1, 0});
    surface(face, 0);
    VlXformPair id = identityPair();
    ASSERT_EQ(primPrepare(r, face, &id), 0);
    float f[3];
    std::memcpy(f, static_cast<VlPolyRender*>(face->renderData)->normal, sizeof f);
    ASSERT_FLOAT_EQ(std::fabs(f[2]), 1.0f);
    // Seen from the side the face normal points to, grazing; an interpolated
    // normal tilted so that the mirror ray would enter the face.
    const float s = f[2] > 0 ? 1.0f : -1.0f;  // the side F points to
    float d[3] = {0.98f, 0, -0.196f * s};
    float n[3] = {0.15f, 0, s};
    normalizeVec(n, n);
    normalizeVec(d, d);
    sample(n, d, false);
    hit.prim = face;
    int32_t status;
    ASSERT_EQ(traceReflect(sc, &status, colour, 0, 1.0f), 0);
    // Flattened onto the face, then lifted by 0.017455 along it.
    EXPECT_NEAR(colour[0], 1.0f, 1e-5);
    EXPECT_NEAR(colour[2], 0.017455f * s, 1e-5);
}

class KitShadowRays : public KitRays {
protected:
    // An occluder at depth z whose base colour the query gives.
    ProcInstance* occluder(float z, std::initializer_list<float> base, uint32_t mask = kMaskTransparent)
    {
        ProcInstance* p = surfaceOf({0, 0, 0, 1, 0, 0, 0, 1}, mask);
        int i = 0;
        for (float v : base)
            testOf(p)->query[i++] = v;
        members.push_back(wall(z, p));
        return p;
    }
    int32_t transmit(float maxLength = 0.0f)
    {
        VlRay ray = forward();
        ray.maxLength = maxLength;
        hitPrim = reinterpret_cast<VlPrim*>(1);
        return shadowRayTransmit(&r->rc, r->rc.hierarchy, &ray, &hitPrim, light, &hitFlag);
    }
    // A ray in full light that the occluder stops: nothing of the light
    // passes, the opacity is whole, and the occluder is handed out.
    void expectStoppedBy(const ProcInstance* stopper)
    {
        for (float& v : light)
            v = 1.0f;
        ASSERT_EQ(transmit(), 0);
        EXPECT_EQ(light[0], 0.0f);
        EXPECT_EQ(light[3], 1.0f);
        ASSERT_NE(hitPrim, nullptr);
        EXPECT_EQ(hitPrim->surface, stopper);
    }
    // The scene is prepared by the test itself.
    void build() { scene(members, false); }
    std::vector<VlPrim*> members;
    VlPrim* hitPrim = nullptr;
    float light[4] = {1, 1, 1, 1};
    int32_t hitFlag = -1;
};

TEST_F(KitShadowRays, TransparentSurfaceDimsTheLight)
{
    occluder(5, {1, 1, 1, 0.5f, 1, 0, 0, 0});
    build();
    ASSERT_EQ(transmit(), 0);
    EXPECT_EQ(hitFlag, 1);
    EXPECT_EQ(hitPrim, nullptr);
    EXPECT_FLOAT_EQ(light[0], 0.5f);
    EXPECT_FLOAT_EQ(light[1], 0.0f);
    EXPECT_FLOAT_EQ(light[2], 0.0f);
    EXPECT_FLOAT_EQ(light[3], 0.5f);
}

TEST_F(KitShadowRays, TwoSurfacesAndAnOpaqueOne)
{
    occluder(5, {1, 1, 1, 0.5f, 1, 1, 1, 0});
    occluder(6, {1, 1, 1, 0.5f, 1, 0.5f, 1, 0});
    ProcInstance* stone = occluder(8, {1, 1, 1, 1, 0, 0, 0, 0}, 0);
    build();
    // The light short of the stone: dimmed twice.
    ASSERT_EQ(transmit(7.0f), 0);
    EXPECT_FLOAT_EQ(light[0], 0.25f);
    EXPECT_FLOAT_EQ(light[1], 0.125f);
    EXPECT_FLOAT_EQ(light[3], 0.25f);
    EXPECT_EQ(hitPrim, nullptr);
    // Beyond it: blocked, and the stone handed out.
    expectStoppedBy(stone);
}

TEST_F(KitShadowRays, AFailedOccluderBlocksTheLight)
{
    // Glass that would pass half the light, but whose procedure failed: its
    // colour cannot be trusted, so it stops the light as an opaque surface.
    ProcInstance* glass = occluder(5, {1, 1, 1, 0.5f, 1, 1, 1, 0});
    ProcInstance* varying = occluder(6, {}, kMaskTransparent | kMaskVaries);
    build();
    glass->state |= kProcFailed;
    ASSERT_EQ(transmit(), 0);
    EXPECT_EQ(hitFlag, 1);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(light[k], 0.0f) << k;
    EXPECT_EQ(light[3], 1.0f);
    ASSERT_NE(hitPrim, nullptr);
    EXPECT_EQ(hitPrim->surface, glass);
    EXPECT_EQ(testOf(glass)->queryCalls, 0);
    EXPECT_EQ(testOf(varying)->executeCalls, 0);  // nothing past the failed one

    // A varying occluder that failed is not shaded for its colour either.
    glass->state &= ~kProcFailed;
    varying->state |= kProcFailed;
    ASSERT_NO_FATAL_FAILURE(expectStoppedBy(varying));
    EXPECT_EQ(testOf(varying)->executeCalls, 0);
}

TEST_F(KitShadowRays, NothingInTheWay)
{
    occluder(5, {1, 1, 1, 0.5f, 1, 0, 0, 0});
    build();
    ASSERT_EQ(transmit(4.0f), 0);
    EXPECT_EQ(hitFlag, 0);
    EXPECT_EQ(light[0], 1.0f);
}

TEST_F(KitShadowRays, VaryingSurfaceIsShadedWithoutRaysOfItsOwn)
{
    ProcInstance* p = occluder(5, {}, kMaskTransparent | kMaskVaries);
    const float c[8] = {0, 0, 0, 0.25f, 0, 1, 0, 0};
    std::memcpy(testOf(p)->colour, c, sizeof c);
    build();
    ASSERT_EQ(transmit(), 0);
    EXPECT_EQ(testOf(p)->executeCalls, 1);
    EXPECT_NE(testOf(p)->linkFlagsSeen & kLinkInShadowRay, 0u);
    EXPECT_EQ(p->linkFlags & kLinkInShadowRay, 0u);
    EXPECT_FLOAT_EQ(light[0], 0.0f);
    EXPECT_FLOAT_EQ(light[1], 0.75f);
    EXPECT_FLOAT_EQ(light[3], 0.25f);
    // A query that cannot answer (119) is shaded the same way.
    testOf(p)->queryAnswer = kVlNoColour;
    p->mask &= ~kMaskVaries;
    for (float& v : light)
        v = 1.0f;
    ASSERT_EQ(transmit(), 0);
    EXPECT_EQ(testOf(p)->executeCalls, 2);
    EXPECT_FLOAT_EQ(light[1], 0.75f);
}

}  // namespace
