// The shadow-casting and directed lights: cones, clamps, the shadow-map
// look-up on hand-made depth maps (with the random bias and noise replayed
// from the generator), shadow rays through transparent and opaque
// occluders, the shadow-map views and the shadow-light lists.
#include <gtest/gtest.h>

#include <cmath>

#include "kit/core/prims/bound.h"
#include "kit/core/system/numeric.h"
#include "kit/core/system/status.h"
#include "kit/procs/light_shadow.h"
#include "kit/procs/shadow_views.h"
#include "kit/tables/table.h"
#include "kit/tables/table_cache.h"
#include "kit/tables/table_load.h"
#include "kit/tables/table_status.h"
#include "trace_support.h"

namespace {

using namespace tracetest;

constexpr float kDeg = static_cast<float>(M_PI / 180.0);

class KitLightProcs : public KitTrace {
protected:
    VlShdrContext* sc = nullptr;
    float dirs[32 * 3];
    float out[32 * 4];

    void SetUp() override
    {
        KitTrace::SetUp();
        sc = newShdrContext(32);
        ASSERT_EQ(growShdrContext(sc, kMaskPositions | kMaskNormals | kMaskRays | kMaskHits, 0), 0);
        sc->renderContext = &r->rc;
        if (!r->rc.tableCache) {
            ASSERT_EQ(createTableCache(&ownCache), 0);
            r->rc.tableCache = ownCache;
        }
        for (int i = 0; i < 32; ++i) {
            sc->rays[i] = VlRay{};
            sc->hits[i] = VlHit{};
        }
    }
    void TearDown() override
    {
        freeShdrContext(sc);
        for (ProcList* l : lists)
            vlRelease(l);
        lists.clear();
        if (ownCache) {
            destroyTableCache(ownCache);
            r->rc.tableCache = nullptr;
        }
        KitTrace::TearDown();
    }
    TableCache* ownCache = nullptr;
    // A light from a descriptor, prepared with the render bits and moved by identities.
    ProcInstance* light(const char* desc, uint32_t renderBits = 0, int32_t* prepared = nullptr)
    {
        char* d = newProcDesc(desc);
        ProcList* l = newProcListFromDescs(&d, 1, nullptr, 0);
        vlRef(l);
        lists.push_back(l);
        uint32_t mask = 0;
        ProcInstance* p = nullptr;
        EXPECT_EQ(getProcByIdx(l, &r->rc, 0, 0, &mask, &p), 0) << desc;
        if (!p)
            return nullptr;
        int32_t status = p->slots.prepare(p, renderBits);
        if (prepared) {
            *prepared = status;
        } else {
            EXPECT_EQ(status, 0) << desc;
        }
        Matrix4f id;
        identityMatrix(&id);
        if (!status) {
            EXPECT_EQ(p->slots.transform(p, id.m, id.m), 0);
        }
        return p;
    }
    // Sample i at position P facing the light at L.
    void at(int i, float x, float y, float z, float nx = 0, float ny = 0, float nz = -1)
    {
        sc->positions[3 * i] = x, sc->positions[3 * i + 1] = y, sc->positions[3 * i + 2] = z;
        sc->normals[3 * i] = nx, sc->normals[3 * i + 1] = ny, sc->normals[3 * i + 2] = nz;
    }
    void run(ProcInstance* p, int n)
    {
        ASSERT_EQ(p->slots.lightDirection(p, sc, dirs, n), 0);
        ASSERT_EQ(p->slots.execute(p, sc, out, n), 0);
    }
    // A point at angle a (degrees) off the +z axis, in the xz plane (or yz), at distance 10.
    void angled(int i, float a, bool yz = false)
    {
        const float s = 10 * std::sin(a * kDeg), c = 10 * std::cos(a * kDeg);
        at(i, yz ? 0 : s, yz ? s : 0, c);
    }
    // A depth map of w by h at constant depth, cached under the name.
    Table* depthMap(const char* name, int w, int h, float depth, float nearDist = 1, float farDist = 100)
    {
        Table* t = nullptr;
        EXPECT_EQ(newTable(&t, ctx, kTblMemory), 0);
        const int32_t sizes[2] = {w, h};
        EXPECT_EQ(createTable(t, kTblTypeDepth, sizes, kTblLayoutDepth, name, 0, nullptr), 0);
        for (int i = 0; i < w * h; ++i)
            std::memcpy(t->texels + 8 * i, &depth, 4);
        DepthBlock* b = t->mipInfo.depth;
        b->lead[0] = nearDist, b->lead[1] = farDist, b->lead[2] = depth, b->lead[3] = depth;
        b->words[2] = static_cast<uint32_t>(w), b->words[3] = static_cast<uint32_t>(h);
        EXPECT_EQ(insertTableCache(r->rc.tableCache, name, nullptr, t), 0);
        releaseTable(t);
        return t;
    }
};

float spotPenumbra(float angle, float inner, float outer)
{
    const double ric = -std::cos(inner / 2 * M_PI / 180), roc = -std::cos(outer / 2 * M_PI / 180);
    const double d = -std::cos(angle * M_PI / 180);
    if (!(d < roc))
        return 0;
    if (ric >= d)
        return 1;
    return static_cast<float>((255 - (d - ric) * 255 / (roc - ric)) / 255);
}

TEST_F(KitLightProcs, SpotConesAndTheirClamps)
{
    struct Case {
        const char* desc;
        float angle;
        float expected;
    } cases[] = {
        {"spot direction=0,0,1", 22.0f, 1.0f},  // the default cone is sharp at 22.5 degrees
        {"spot direction=0,0,1", 23.0f, 0.0f},
        {"spot direction=0,0,1 inner=20 outer=60", 5.0f, 1.0f},
        {"spot direction=0,0,1 inner=20 outer=60", 15.0f, spotPenumbra(15, 20, 60)},
        {"spot direction=0,0,1 inner=20 outer=60", 25.0f, spotPenumbra(25, 20, 60)},
        {"spot direction=0,0,1 inner=20 outer=60", 31.0f, 0.0f},
        {"spot direction=0,0,1 inner=50 outer=30", 24.5f, 1.0f},  // outer becomes 50: sharp
        {"spot direction=0,0,1 inner=50 outer=30", 25.5f, 0.0f},
        {"spot direction=0,0,1 inner=-5 outer=10", 2.0f, spotPenumbra(2, 0, 10)},
        {"spot direction=0,0,1 inner=0 outer=170", 79.0f, spotPenumbra(79, 0, 160)},
        {"spot direction=0,0,1 shape=3 inner=10 outer=30", 10.0f, spotPenumbra(10, 10, 30)},  // round
    };
    for (const Case& c : cases) {
        ProcInstance* p = light(c.desc);
        angled(0, c.angle);
        run(p, 1);
        EXPECT_NEAR(out[0], c.expected, 2e-5) << c.desc << " at " << c.angle;
    }
}

TEST_F(KitLightProcs, RectangularConeOfAspectTwo)
{
    ProcInstance* p = light("spot direction=0,0,1 up=0,1,0 shape=2 aspect=2 outer=60 inner=60");
    // Higher than wide: y takes the half-angle 30, x atan(tan 30 / 2).
    const float halfX = std::atan(std::tan(30 * kDeg) / 2) / kDeg;
    angled(0, halfX - 0.2f);
    angled(1, halfX + 0.2f);
    angled(2, 29.8f, true);
    angled(3, 30.2f, true);
    run(p, 4);
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[4], 0.0f);
    EXPECT_FLOAT_EQ(out[8], 1.0f);
    EXPECT_EQ(out[12], 0.0f);
}

TEST_F(KitLightProcs, LightPreparationErrors)
{
    int32_t status = 0;
    light("spot direction=0,0,0", 0, &status);
    EXPECT_EQ(status, kVlZeroVector);
    light("spot direction=0,0,1 flags=2", 0, &status);
    EXPECT_EQ(status, kVlNoMapName);
    light("infinite direction=0,0,0", 0, &status);
    EXPECT_EQ(status, kVlZeroVector);
    light("directed direction=0,0,1", 0, &status);
    EXPECT_EQ(status, kVlNoTableName);
    // A projected table that is one-dimensional.
    Table* t = nullptr;
    ASSERT_EQ(newTable(&t, ctx, kTblMemory), 0);
    const int32_t sizes[2] = {4, 0};
    ASSERT_EQ(createTable(t, kTblTypeRGBA8, sizes, kTblLayout1D, "ramp", 0, nullptr), 0);
    ASSERT_EQ(insertTableCache(r->rc.tableCache, "ramp", nullptr, t), 0);
    releaseTable(t);
    light("spot direction=0,0,1 name=ramp", 0, &status);
    EXPECT_EQ(status, kVlTableNot2D);
    // The infinite light's default direction is normalised.
    ProcInstance* inf = light("infinite");
    run(inf, 1);
    EXPECT_NEAR(dirs[0], -1 / std::sqrt(3.0f), 1e-6);
}

TEST_F(KitLightProcs, DirectedLightReadsItsAngularTable)
{
    Table* t = nullptr;
    ASSERT_EQ(newTable(&t, ctx, kTblMemory), 0);
    const int32_t sizes[2] = {3, 0};
    ASSERT_EQ(createTable(t, kTblTypeByte, sizes, kTblLayout1D, "angles", 0, nullptr), 0);
    t->texels[0] = 10, t->texels[1] = 128, t->texels[2] = 255;
    ASSERT_EQ(insertTableCache(r->rc.tableCache, "angles", nullptr, t), 0);
    releaseTable(t);
    ProcInstance* p = light("directed direction=0,0,1 tableName=angles");
    at(0, 0, 0, 10);   // straight ahead: s = 1, the last byte
    at(1, 0, 0, -10);  // behind: s = 0
    at(2, 10, 0, 0);   // at right angles: s = 0.5
    run(p, 3);
    EXPECT_FLOAT_EQ(out[0], 255.0f / 256);
    EXPECT_FLOAT_EQ(out[4], 10.0f / 256);
    EXPECT_FLOAT_EQ(out[8], 128.0f / 256);
    ProcInstance* f = light("directed direction=0,0,1 tableName=angles falloff=0,0.5,0");
    at(0, 0, 0, 4);  // a = 0.5 x 4 = 2: half
    run(f, 1);
    EXPECT_FLOAT_EQ(out[0], 255.0f / 256 / 2);
}

TEST(ShadowParameters, SamplesAndFilterWidth)
{
    struct Case {
        int32_t numSamples;
        float resFactor;
        int32_t perAxis;
        float width;
    } cases[] = {{10, 3, 3, 3}, {9, 0.5f, 3, 1}, {1, 1, 1, 1}, {0, 2, 1, 2}, {-4, NAN, 1, 1}, {20, 5, 4, 5}};
    for (const Case& c : cases) {
        ShadowCommon s{};
        shadowDefaults(&s);
        s.numSamples = c.numSamples;
        s.resFactor = c.resFactor;
        ASSERT_EQ(shadowPrepare(&s, nullptr, 0, false, false), 0);
        EXPECT_EQ(s.numSamples, c.perAxis) << c.numSamples;
        EXPECT_EQ(s.resFactor, c.width);
    }
    // A ray depth of -1 or beyond the tracer's limit sizes the cache for 64 + 2.
    RenderContext rc{};
    for (int32_t depth : {-1, 1000000}) {
        ShadowCommon s{};
        shadowDefaults(&s);
        rc.rayTreeDepth = depth;
        ASSERT_EQ(shadowPrepare(&s, &rc, kMaskRenderBit4000000, true, false), 0);
        EXPECT_EQ(s.occluderSlots, 66);
        EXPECT_EQ(shadowLevel(&s, &rc, 1 << 20), 65);
        shadowRelease(&s, nullptr, nullptr, &rc);
    }
}

TEST_F(KitLightProcs, LookUpOnHandMadeMaps)
{
    Table* plane = depthMap("plane", 16, 16, 10.0f);
    ShadowCommon s{};
    shadowDefaults(&s);
    ASSERT_EQ(shadowPrepare(&s, nullptr, 0, false, false), 0);  // 3 by 3 over 3 pixels, bias 2 to 4
    uint16_t rnd = 77;
    EXPECT_EQ(shadowLookup(&s, plane, 8, 8, 5.0f, &rnd, false), 0.0f);     // in front of the plane
    EXPECT_EQ(shadowLookup(&s, plane, 8, 8, 30.0f, &rnd, false), 1.0f);    // behind it, whatever the bias
    EXPECT_EQ(shadowLookup(&s, plane, -50, 8, 30.0f, &rnd, false), 0.0f);  // off the map
    EXPECT_EQ(shadowLookup(&s, plane, NAN, 8, 30.0f, &rnd, false), 0.0f);
    EXPECT_EQ(shadowLookup(&s, plane, 1e30f, -1e30f, 30.0f, &rnd, false), 0.0f);
    // Depth 13: occluded where the bias drawn is below 3; replayed here.
    rnd = 2415;
    uint16_t replay = 2415;
    const float got = shadowLookup(&s, plane, 8, 8, 13.0f, &rnd, false);
    int occluded = 0;
    for (int k = 0; k < 9; ++k) {
        const int32_t v = static_cast<int16_t>(ourRand(&replay));
        const float bias = 2.0f + static_cast<float>((v + 32768) * (1.0 / 65536.0)) * 2.0f;
        occluded += 13.0f - bias > 10.0f;
    }
    float expected = occluded / 9.0f;
    ASSERT_GT(expected, 0.0f);
    ASSERT_LT(expected, 1.0f);
    expected += static_cast<float>(static_cast<int16_t>(ourRand(&replay)) * (1.0 / 65536.0)) * 0.2f;
    EXPECT_FLOAT_EQ(got, std::min(1.0f, std::max(0.0f, expected)));
    EXPECT_EQ(rnd, replay);
    // An empty map (nothing drawn) and a 0 by 0 map leave points lit.
    Table* empty = depthMap("empty", 8, 8, 0.0f);
    EXPECT_EQ(shadowLookup(&s, empty, 4, 4, 50.0f, &rnd, false), 0.0f);
    Table* none = depthMap("none", 0, 0, 0.0f);
    EXPECT_EQ(shadowLookup(&s, none, 0, 0, 50.0f, &rnd, false), 0.0f);
    // Through a light's frame: a point behind the light is fully shadowed.
    ShadowMap map{};
    ASSERT_EQ(shadowMapLoad(&map, "plane", &r->rc, 90.0f), 0);
    Matrix4f view;
    const float eye[3] = {0, 0, 0}, dir[3] = {0, 0, 1}, up[3] = {0, 1, 0};
    ASSERT_EQ(getVMatrix(&view, eye, dir, up, 0), 0);
    bool behind = false;
    const float back[3] = {0, 0, -5};
    EXPECT_EQ(shadowPerspectiveAt(&s, &map, &view, back, &rnd, false, &behind), 1.0f);
    EXPECT_TRUE(behind);
    const float front[3] = {0, 0, 5};
    EXPECT_EQ(shadowPerspectiveAt(&s, &map, &view, front, &rnd, false, &behind), 0.0f);
    EXPECT_FALSE(behind);
    shadowMapRelease(&map, "plane", &r->rc);
}

TEST_F(KitLightProcs, SpotShadowedByItsMap)
{
    depthMap("smap", 16, 16, 10.0f);
    ProcInstance* p = light("spot direction=0,0,1 outer=90 inner=90 flags=2 sMapName=smap", kMaskRenderBit80);
    at(0, 0, 0, 5);           // before the plane: lit
    at(1, 0, 0, 20);          // beyond it: shadowed
    at(2, 0, 0, 5, 0, 0, 1);  // facing away: black with alpha 1
    run(p, 3);
    EXPECT_NEAR(out[0], 1.0f, 1e-6);
    EXPECT_EQ(out[4], 0.0f);
    EXPECT_EQ(out[8], 0.0f);
    EXPECT_NEAR(out[11], 1.0f, 1e-6);
    depthMap("nothing", 0, 0, 0.0f);
    ProcInstance* q = light("spot direction=0,0,1 outer=90 inner=90 flags=2 sMapName=nothing", kMaskRenderBit80);
    run(q, 2);
    EXPECT_NEAR(out[4], 1.0f, 1e-6);  // an empty map shadows nothing
}

TEST_F(KitLightProcs, ALocalLightWhoseFacesCannotBeFramedFailsItsMove)
{
    // A viewing matrix that carries every axis to nothing leaves the six face
    // cameras no direction: the move answers it rather than keep old frames.
    ProcInstance* p = light("local position=0,0,0 flags=2 sMapName0=a", kMaskRenderBit80);
    ASSERT_NE(p, nullptr);
    Matrix4f id;
    identityMatrix(&id);
    std::memset(&r->viewMatrix, 0, sizeof r->viewMatrix);
    EXPECT_EQ(p->slots.transform(p, id.m, id.m), kVlZeroDirection);
    // Without shadow maps the faces are not framed, and nothing fails.
    ProcInstance* unmapped = light("local position=0,0,0 flags=2 sMapName0=a");
    ASSERT_NE(unmapped, nullptr);
    EXPECT_EQ(unmapped->slots.transform(unmapped, id.m, id.m), 0);
}

TEST_F(KitLightProcs, ALocalFaceWithoutAMapNameFailsItsLookUp)
{
    // Only the +z face (4) has a map. A sample on it is looked up and lit in
    // front of the map's plane; one on the -z face (5), which has no name,
    // fails the light's run instead of being read as lit.
    depthMap("front", 16, 16, 10.0f);
    ProcInstance* p = light("local position=0,0,0 flags=2 sMapName4=front", kMaskRenderBit80);
    ASSERT_NE(p, nullptr);
    at(0, 0, 0, 5);
    ASSERT_EQ(p->slots.lightDirection(p, sc, dirs, 1), 0);
    ASSERT_EQ(p->slots.execute(p, sc, out, 1), 0);
    EXPECT_NEAR(out[0], 1.0f, 1e-6);
    at(0, 0, 0, -5, 0, 0, 1);
    for (int k = 0; k < 4; ++k)
        out[k] = -7.0f;
    ASSERT_EQ(p->slots.lightDirection(p, sc, dirs, 1), 0);
    EXPECT_EQ(p->slots.execute(p, sc, out, 1), kTblBadValue);
}

TEST_F(KitLightProcs, AnInfiniteMapWithoutAPlaneIsReportedAndLightsAll)
{
    // The map's plane size (header tail word 0) is left at 0: its look-up
    // scale would be infinite. The light reports an unbounded map once and
    // shades as if it had none.
    depthMap("imap", 16, 16, 10.0f);
    ProcInstance* p = light("infinite direction=0,0,1 color=0.5,0.25,1,1 flags=2 sMapName=imap", kMaskRenderBit80);
    ASSERT_NE(p, nullptr);
    at(0, 0, 0, 5, 0, 0, 1);
    at(1, 0, 0, 50, 0, 0, -1);  // facing away: lit all the same
    for (int pass = 0; pass < 2; ++pass) {
        run(p, 2);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(out[4 * i], 0.5f) << i;
            EXPECT_EQ(out[4 * i + 1], 0.25f) << i;
            EXPECT_EQ(out[4 * i + 2], 1.0f) << i;
            EXPECT_EQ(out[4 * i + 3], 1.0f) << i;
        }
        EXPECT_EQ(gReports, 1) << pass;
        EXPECT_EQ(gLastReport, kVlModLights | kVlUnboundedScene);
    }
}

class KitLightRays : public KitLightProcs {
protected:
    ProcInstance* occluder(float z, std::initializer_list<float> base, uint32_t mask)
    {
        ProcInstance* p = testProc(mask, kOutSurface);
        int i = 0;
        for (float v : base)
            testOf(p)->query[i++] = v;
        listOf({p});
        members.push_back(wall(z, p));
        return p;
    }
    std::vector<VlPrim*> members;
};

TEST_F(KitLightRays, ShadowRaysPastTransparentAndOpaqueOccluders)
{
    occluder(5, {1, 1, 1, 0.5f, 1, 0, 0, 0}, kMaskTransparent);
    scene(members, false);
    ProcInstance* spot =
        light("spot position=0,0,10 direction=0,0,-1 outer=90 inner=90 flags=32", kMaskRenderBit4000000);
    ProcInstance* inf = light("infinite direction=0,0,1 flags=32", kMaskRenderBit4000000);
    at(0, 0, 0, 0, 0, 0, 1);
    run(spot, 1);
    EXPECT_NEAR(out[0], 0.5f, 1e-5);
    EXPECT_NEAR(out[1], 0.0f, 1e-6);
    run(inf, 1);
    EXPECT_NEAR(out[0], 0.5f, 1e-5);
    EXPECT_NEAR(out[3], 0.5f, 1e-5);
    // An opaque stone behind the glass blocks both.
    occluder(7, {0, 0, 0, 1, 0, 0, 0, 0}, 0);
    members.erase(members.begin());
    scene(members, false);
    run(spot, 1);
    EXPECT_EQ(out[0], 0.0f);
    run(inf, 1);
    EXPECT_EQ(out[0], 0.0f);
}

TEST_F(KitLightProcs, ShadowViews)
{
    ProcInstance* spot = light("spot direction=0,0,1 hither=2 yon=50 sMapName=m xRes=64 yRes=32");
    char name[kShadowNameBytes];
    VlRenderView view{};
    VlCamera camera{};
    ASSERT_EQ(spot->slots.beginShadowViews(spot), 0);
    ASSERT_EQ(spot->slots.nextShadowView(spot, name, &view, &camera, nullptr, nullptr), 0);
    EXPECT_STREQ(name, "m");
    EXPECT_EQ(view.width, 64);
    EXPECT_EQ(camera.fov, 45.5f);
    EXPECT_EQ(camera.nearDist, 2.0f);
    EXPECT_EQ(spot->slots.nextShadowView(spot, name, &view, &camera, nullptr, nullptr), 1);
    ASSERT_EQ(spot->slots.beginShadowViews(spot), 0);
    EXPECT_EQ(spot->slots.nextShadowView(spot, name, &view, &camera, nullptr, nullptr), 0);
    // The local light hands out six faces, then no more.
    ProcInstance* local = light("local hither=1 yon=9 sMapName0=a sMapName5=f");
    ASSERT_EQ(local->slots.beginShadowViews(local), 0);
    for (int f = 0; f < 6; ++f)
        EXPECT_EQ(local->slots.nextShadowView(local, name, &view, &camera, nullptr, nullptr), 0) << f;
    EXPECT_STREQ(name, "f");
    EXPECT_EQ(camera.second[2], -1.0f);
    EXPECT_EQ(local->slots.nextShadowView(local, name, &view, &camera, nullptr, nullptr), 1);
    // With every view parameter given an unbounded scene is still refused.
    ProcInstance* inf = light("infinite camOrigin=0,0,0 projPlaneSize=10 hither=1 yon=20");
    r->rootState->bound.kind = kBoundEverything;
    ASSERT_EQ(inf->slots.beginShadowViews(inf), 0);
    EXPECT_EQ(inf->slots.nextShadowView(inf, name, &view, &camera, nullptr, nullptr), kVlUnboundedScene);
    EXPECT_EQ(inf->slots.nextShadowView(inf, name, &view, &camera, nullptr, nullptr), 1);
    // A scene box behind a spot: near 5, far near + 1.
    const float box[6] = {-1, -1, -20, 1, 1, -10}, pos[3] = {0, 0, 0}, ahead[3] = {0, 0, 1};
    float hither = 0, yon = 0;
    ASSERT_EQ(spotShadowView(nullptr, nullptr, box, pos, ahead, &hither, &yon), 0);
    EXPECT_EQ(hither, 5.0f);
    EXPECT_EQ(yon, 6.0f);
    const float zero[3] = {0, 0, 0};
    EXPECT_EQ(spotShadowView(nullptr, nullptr, box, pos, zero, &hither, &yon), kVlZeroVector);
}

TEST(LocalLight, FacesAndDistances)
{
    EXPECT_EQ(localFaceOf(0, 0, 0), 5);   // at the light
    EXPECT_EQ(localFaceOf(2, 2, 1), 2);   // |dx| = |dy| > |dz|: a y face
    EXPECT_EQ(localFaceOf(1, 2, -2), 5);  // |dy| = |dz|: a z face
    EXPECT_EQ(localFaceOf(3, 1, 1), 0);
    EXPECT_EQ(localFaceOf(-3, 1, 1), 1);
    const float box[6] = {0, 0, 0, 4, 4, 4};
    float n = 0, f = 0;
    const float east[3] = {10, 2, 2};  // outside on +x, level in y and z
    localNearFar(box, east, &n, &f);
    EXPECT_FLOAT_EQ(f, 10);
    EXPECT_FLOAT_EQ(n, f / 100);
    const float corner[3] = {7, 6, 5};  // beyond the corner of the maxima
    localNearFar(box, corner, &n, &f);
    EXPECT_FLOAT_EQ(n, 1);
    EXPECT_FLOAT_EQ(f, 7);
    const float west[3] = {-3, 6, 5};  // beyond the minimum x: the -x side still counts
    localNearFar(box, west, &n, &f);
    EXPECT_FLOAT_EQ(n, f / 100);
}

TEST_F(KitLightProcs, ShadowLightListsFollowTheirFlags)
{
    int32_t flags = -1;
    EXPECT_EQ(descriptorLightFlags("spot flags=6 position=0,0,0", &flags), 0);
    EXPECT_EQ(flags, 6);
    descriptorLightFlags("spot flags", &flags);
    EXPECT_EQ(flags, 0);
    // A child state with one light of flags 6 (global) and one of flags 2 (local).
    VlInstMarker* child = newInstMarker(0);
    ASSERT_NE(child, nullptr);
    vlRef(child);
    child->parent = r->rootState;
    r->rootState->firstChild = child;
    identityMatrix(&child->point);
    char* descs[2] = {newProcDesc("spot direction=0,0,1 flags=6 sMapName=g"),
                      newProcDesc("spot direction=0,0,1 flags=2 sMapName=l")};
    child->lightProcs = newProcListFromDescs(descs, 2, nullptr, 0);
    vlRef(child->lightProcs);
    ASSERT_EQ(setupShadowLights(r), 0);
    ASSERT_NE(r->shadowLights, nullptr);
    EXPECT_EQ(r->shadowLights->count, 1);
    ASSERT_EQ(instanceShadowLights(r, child), 0);
    ASSERT_NE(child->shadowLights, nullptr);
    EXPECT_EQ(child->shadowLights->count, 1);
    r->rootState->firstChild = nullptr;
    vlRelease(child);
}

}  // namespace
