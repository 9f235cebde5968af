// Shadow-volume building: the shadow procedure list and the caps, the sides
// from the silhouette edges, the near-plane polygons, the cube around the
// camera, the positions-only lists with their back faces, and the shadow
// instances under the root. Polygons are prepared with identity matrices, so
// their coordinates are camera space (the camera at the origin looking
// along +z, near plane z = 1).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "geometry_support.h"
#include "kit/core/prims/composites.h"
#include "kit/core/prims/poly_list.h"
#include "kit/core/scan/shadow_edges.h"
#include "kit/core/scan/shadow_volumes.h"
#include "kit/procs/light_list.h"
#include "kit/procs/proc_list.h"
#include "kit/procs/shading_context.h"

namespace {

using namespace geomtest;

class ShadowWorld : public KitGeometry {
protected:
    void SetUp() override
    {
        KitGeometry::SetUp();
        VlCamera* c = newDefaultCamera();
        c->eye[2] = 0;
        c->nearDist = 1;
        c->farDist = 1000;
        start(kRenderScanLine, "flags=2", c);
        destroyCamera(c);
    }
    void TearDown() override
    {
        for (VlObject* o : held)
            vlRelease(o);
        held.clear();
        KitGeometry::TearDown();
    }
    VlObject* hold(VlObject* o)
    {
        if (o != nullptr) {
            vlRef(o);
            held.push_back(o);
        }
        return o;
    }
    // A procedure list of the descriptors with every entry made.
    ProcList* procs(std::initializer_list<const char*> descs)
    {
        std::vector<char*> copies;
        for (const char* d : descs)
            copies.push_back(newProcDesc(d));
        ProcList* l = newProcListFromDescs(copies.data(), static_cast<int32_t>(copies.size()), nullptr, 0);
        hold(l);
        for (int32_t i = 0; i < l->entryCount; ++i) {
            uint32_t mask;
            ProcInstance* p;
            EXPECT_EQ(getProcByIdx(l, &r->rc, 0, i, &mask, &p), 0) << l->entries[i].descriptor;
        }
        return l;
    }
    // The lights of the descriptors, prepared in camera space.
    LightList* lights(std::initializer_list<const char*> descs)
    {
        ProcList* l = procs(descs);
        LightList* list = newLightList(l->entryCount);
        hold(list);
        for (int32_t i = 0; i < l->entryCount; ++i)
            EXPECT_EQ(fillLightEntry(r, r->rootState, l->entries[i].instance, list), 0);
        return list;
    }
    // A prepared polygon of the attribute; mask 8 makes it one-sided.
    VlPrim* poly(const std::vector<float>& v, int16_t attribute = 0, uint32_t mask = 0)
    {
        VlPrim* p = polygon(v);
        static_cast<VlPolyData*>(p->data)->attribute = attribute;
        surface(p, mask);
        VlXformPair id = identityPair();
        EXPECT_EQ(primPrepare(r, p, &id), 0);
        return p;
    }
    static VlPolyList* listOf(VlPrim* p)
    {
        return static_cast<VlPolyList*>(static_cast<VlOldIntfData*>(p->data)->value);
    }
    // Point k of polygon i of a list.
    static const float* point(const VlPolyList* l, int32_t i, int32_t k)
    {
        return l->vertices + static_cast<size_t>(l->polys[i].first + k) * l->floatsPerVertex;
    }
    // A cap list made by hand: each polygon its points and attribute.
    VlPrim* capsOf(const std::vector<std::pair<std::vector<float>, int32_t>>& polys)
    {
        ShdPolyList* b = shdPolyListNew();
        vlRef(b);
        const float n[3] = {0, 0, -1};
        for (const auto& [pts, a] : polys)
            EXPECT_EQ(shdPolyListAdd(b, static_cast<int32_t>(pts.size() / 3), a, pts.data(), n, 16), 0);
        VlPolyList* l = nullptr;
        EXPECT_EQ(shdPolyListDone(b, &l), 0);
        VlPrim* caps = nullptr;
        EXPECT_EQ(shdListPrim(r, l, &caps), 0);
        vlRelease(b);
        return static_cast<VlPrim*>(hold(caps));
    }
    VlShdrContext* sc() { return r->rc.shading; }

    std::vector<VlObject*> held;
};

// Facing the camera: normal (0, 0, -1).
std::vector<float> square(float z, float x0 = -1, float y0 = -1, float s = 2)
{
    return {x0, y0, z, x0, y0 + s, z, x0 + s, y0 + s, z, x0 + s, y0, z};
}

// Lights toward -z (behind the camera): the shadow runs along +z.
const char* kAway = "infinite direction=0,0,-1";
const char* kAwayVolumes = "infinite direction=0,0,-1 flags=1";

TEST_F(ShadowWorld, TheProcedureListHasABlockPerLightAndCapsTheirIndices)
{
    // Attribute A lets half the light through, O none.
    ProcList* attrs = procs({"flat shadowColor=1,1,1,0.5,0.2,0.3,0.4,1", "flat shadowColor=1,1,1,1,0.9,0.9,0.9,1"});
    LightList* L = lights({kAway, kAwayVolumes, "local position=0,0,-50 flags=1"});
    KitVector<VlPrim*> polys = {poly(square(5), 0), poly(square(6, 3), 0), poly(square(7, -5), 1)};
    ProcList* shadowProcs = nullptr;
    VlPrim* caps = nullptr;
    ASSERT_EQ(VfShdCapPL(r, sc(), polys, L, attrs, &shadowProcs, &caps), 0);
    ASSERT_NE(caps, nullptr);
    hold(caps);
    ASSERT_NE(shadowProcs, nullptr);
    held.push_back(shadowProcs);
    ASSERT_EQ(shadowProcs->entryCount, 8);
    const char* expected[8] = {
        "shadow color=0.200000,0.300000,0.400000,0.500000 light=1 backface=0",
        "shadow color=0.200000,0.300000,0.400000,0.500000 light=1 backface=1",
        "shadow color=0.500000,0.500000,0.500000,1.000000 light=1 backface=0",
        "shadow color=0.500000,0.500000,0.500000,1.000000 light=1 backface=1",
        "shadow color=0.200000,0.300000,0.400000,0.500000 light=2 backface=0",
        "shadow color=0.200000,0.300000,0.400000,0.500000 light=2 backface=1",
        "shadow color=0.500000,0.500000,0.500000,1.000000 light=2 backface=0",
        "shadow color=0.500000,0.500000,0.500000,1.000000 light=2 backface=1",
    };
    for (int i = 0; i < 8; ++i)
        EXPECT_STREQ(shadowProcs->entries[i].descriptor, expected[i]) << i;
    // Lights are the outer loop: light 1's caps, then light 2's.
    const VlPolyList* l = listOf(caps);
    ASSERT_EQ(l->polyCount, 6);
    const int expectedAttr[6] = {0, 0, 2, 4, 4, 6};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(l->polys[i].attribute, expectedAttr[i]) << i;
        EXPECT_EQ(l->polys[i].count, 4);
    }
    // Facing the light: unreversed, the normal as Newell gives it.
    EXPECT_FLOAT_EQ(point(l, 0, 0)[0], -1.0f);
    EXPECT_FLOAT_EQ(point(l, 0, 1)[1], 1.0f);
    EXPECT_FLOAT_EQ(point(l, 0, 0)[5], -1.0f);
    EXPECT_EQ(l->floatsPerVertex, 6);
}

TEST_F(ShadowWorld, DescriptorsAndTheirWords)
{
    const float c[4] = {1, 0, 0, 0.5f};
    char* d = shdMakeDesc(c, 0, 2);
    EXPECT_STREQ(d, "shadow color=1.000000,0.000000,0.000000,0.500000 light=2 backface=0");
    EXPECT_EQ(shdDescLight(d), 2);
    EXPECT_EQ(shdDescBackface(d), 0);
    freeBytes(d);
    EXPECT_EQ(shdDescLight("shadow color=1,1,1,1 backface=1"), 0);  // no light word
    EXPECT_EQ(shdDescBackface("shadow\tbackface=1 light=7"), 1);
    EXPECT_EQ(shdDescLight("shadow\tbackface=1 light=7"), 7);
    EXPECT_EQ(shdDescLight("shadow xlight=3 light=x light=4"), 4);
}

TEST_F(ShadowWorld, CapsTurnToTheLightOneSidedOnesDoNot)
{
    ProcList* attrs = procs({"flat"});
    LightList* L = lights({kAwayVolumes});
    // Seen edge-on from the light (d . n = 0) counts as turned away.
    const std::vector<float> edgeOn = {-1, 0.5f, 4, 1, 0.5f, 4, 1, 0.5f, 6};
    KitVector<VlPrim*> oneSided = {poly(edgeOn, 0, kMaskOneSided)};
    ProcList* sp = nullptr;
    VlPrim* caps = nullptr;
    ASSERT_EQ(VfShdCapPL(r, sc(), oneSided, L, attrs, &sp, &caps), 0);
    EXPECT_EQ(caps, nullptr);
    EXPECT_EQ(sp, nullptr);  // nothing at all: no list either
    KitVector<VlPrim*> twoSided = {poly(edgeOn, 0)};
    ASSERT_EQ(VfShdCapPL(r, sc(), twoSided, L, attrs, &sp, &caps), 0);
    hold(caps);
    held.push_back(sp);
    const VlPolyList* l = listOf(caps);
    ASSERT_EQ(l->polyCount, 1);
    // Reversed: the last point first, the normal negated.
    EXPECT_FLOAT_EQ(point(l, 0, 0)[0], 1.0f);
    EXPECT_FLOAT_EQ(point(l, 0, 0)[2], 6.0f);
    const float* n = point(l, 0, 0) + 3;
    EXPECT_FLOAT_EQ(n[1], 1.0f);  // Newell gives (0, -1, 0) for this order

    // Facing away but marked reversed (0x40): the cap stands as it is.
    std::vector<float> back = square(5);
    std::swap_ranges(back.begin(), back.begin() + 3, back.begin() + 9);
    std::swap_ranges(back.begin() + 3, back.begin() + 6, back.begin() + 6);
    VlPrim* reversed = poly(back, 0);
    reversed->flags |= kPrimReversed;
    KitVector<VlPrim*> one = {reversed};
    ASSERT_EQ(VfShdCapPL(r, sc(), one, L, attrs, &sp, &caps), 0);
    hold(caps);
    held.push_back(sp);
    EXPECT_EQ(point(listOf(caps), 0, 0)[0], back[0]);
    EXPECT_EQ(point(listOf(caps), 0, 0)[1], back[1]);
}

TEST_F(ShadowWorld, BadPolygonsAreReportedAndPassedOver)
{
    ProcList* attrs = procs({"flat"});
    LightList* L = lights({kAwayVolumes});
    VlPrim* collinear = poly(square(5));
    float* v = record(collinear)->vertices;
    for (int k = 0; k < 4; ++k)
        v[k * record(collinear)->floatsPerVertex + 1] = v[k * record(collinear)->floatsPerVertex];  // y = x
    VlPrim* outside = poly(square(5, 3), 9);  // an attribute past the list
    KitVector<VlPrim*> polys = {collinear, outside, poly(square(5, -4))};
    ProcList* sp = nullptr;
    VlPrim* caps = nullptr;
    ASSERT_EQ(VfShdCapPL(r, sc(), polys, L, attrs, &sp, &caps), 0);
    hold(caps);
    held.push_back(sp);
    EXPECT_EQ(gReports, 2);
    EXPECT_EQ(gLastReport, kVlModShadowVolumes | kVlBadListIndex);
    ASSERT_NE(caps, nullptr);
    EXPECT_EQ(listOf(caps)->polyCount, 1);
    EXPECT_EQ(point(listOf(caps), 0, 0)[0], -4.0f);

    // The application stops on the first report.
    gReports = 0;
    gAnswer = 1;
    caps = nullptr;
    EXPECT_EQ(VfShdCapPL(r, sc(), polys, L, attrs, &sp, &caps), kVlModShadowVolumes | kVlBadPolygon | 0x60000000);
    EXPECT_EQ(caps, nullptr);
    EXPECT_EQ(sp, nullptr);
}

TEST_F(ShadowWorld, ALightThatGivesNoDirectionGetsNoVolume)
{
    ProcList* attrs = procs({"flat"});
    LightList* L = lights({"ambient color=1,1,1 flags=1", kAwayVolumes});
    KitVector<VlPrim*> polys = {poly(square(5))};
    ProcList* sp = nullptr;
    VlPrim* caps = nullptr;
    ASSERT_EQ(VfShdCapPL(r, sc(), polys, L, attrs, &sp, &caps), 0);
    hold(caps);
    held.push_back(sp);
    EXPECT_EQ(gReports, 1);
    EXPECT_EQ(gLastReport, kVlModShadowVolumes | kVlNoDirection);
    // Only the second light's block, at offset 0.
    ASSERT_EQ(sp->entryCount, 2);
    EXPECT_EQ(shdDescLight(sp->entries[0].descriptor), 1);
    EXPECT_EQ(listOf(caps)->polyCount, 1);
}

TEST_F(ShadowWorld, TheShadowPolygonListGrowsAndKeepsItselfWhenItCannot)
{
    ShdPolyList* b = shdPolyListNew();
    ASSERT_NE(b, nullptr);
    vlRef(b);
    std::vector<float> pts(3 * 300, 1.0f);
    const float n[3] = {0, 0, 1};
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(shdPolyListAdd(b, 100, i, pts.data(), n, 0), 0);
    EXPECT_EQ(b->list->vertexCount, 1024);
    ASSERT_EQ(shdPolyListAdd(b, 300, 3, pts.data(), n, 0), 0);
    EXPECT_EQ(b->list->vertexCount, 1536);
    EXPECT_EQ(b->vertsUsed, 1300u);
    // A growth that cannot be had (past 32-bit counts) answers 4 and
    // leaves the arrays and counts as they were.
    const float* vertices = b->list->vertices;
    b->vertsUsed = 0x7fffff00u;
    EXPECT_EQ(shdPolyListAdd(b, 300, 3, pts.data(), n, 0), kVlNoMemory);
    EXPECT_EQ(b->list->vertices, vertices);
    EXPECT_EQ(b->list->vertexCount, 1536);
    EXPECT_EQ(b->polysUsed, 11u);
    b->vertsUsed = 1300;
    VlPolyList* done = nullptr;
    ASSERT_EQ(shdPolyListDone(b, &done), 0);
    EXPECT_EQ(done->polyCount, 11);
    EXPECT_EQ(done->vertexCount, 1300);
    vlRelease(b);
    // An empty builder gives no list.
    b = shdPolyListNew();
    vlRef(b);
    ASSERT_EQ(shdPolyListDone(b, &done), 0);
    EXPECT_EQ(done, nullptr);
    vlRelease(b);
}

TEST_F(ShadowWorld, SidesComeFromSilhouetteEdges)
{
    ProcList* sp = procs({"shadow light=0 backface=0", "shadow light=0 backface=1", "shadow light=1 backface=0"});
    LightList* L = lights({kAwayVolumes, kAwayVolumes});
    const double Lc = 64000;
    struct Case {
        const char* what;
        std::vector<std::pair<std::vector<float>, int32_t>> caps;
        int32_t sides;
    } cases[] = {
        // A square of two triangles: the shared diagonal (drawn both ways) is inside.
        {"square", {{{0, 0, 5, 0, 1, 5, 1, 1, 5}, 0}, {{0, 0, 5, 1, 1, 5, 1, 0, 5}, 0}}, 4},
        // The same edge under two attributes stays in both.
        {"two attributes", {{{0, 0, 5, 0, 1, 5, 1, 1, 5}, 0}, {{0, 0, 5, 1, 1, 5, 1, 0, 5}, 2}}, 6},
        // An edge twice the same way gives two quads.
        {"twice", {{{0, 0, 5, 0, 1, 5, 1, 1, 5}, 0}, {{0, 0, 5, 0, 1, 5, 1, 1, 5}, 0}}, 6},
        // A zero-length edge adds nothing.
        {"repeated point", {{{0, 0, 5, 0, 0, 5, 0, 1, 5, 1, 1, 5}, 0}}, 3},
    };
    for (const Case& k : cases) {
        VlPrim* caps = capsOf(k.caps);
        VlPrim* sides = nullptr;
        ASSERT_EQ(VfShdVolPL(r, sc(), caps, L, sp, Lc, &sides), 0) << k.what;
        ASSERT_NE(sides, nullptr) << k.what;
        hold(sides);
        EXPECT_EQ(listOf(sides)->polyCount, k.sides) << k.what;
    }
    // The light straight toward -z: a point (x, y, z) is swept to (x, y, L).
    VlPrim* caps = capsOf({{{1, 2, 3, 1, 3, 3, 2, 3, 3}, 0}});
    VlPrim* sides = nullptr;
    ASSERT_EQ(VfShdVolPL(r, sc(), caps, L, sp, Lc, &sides), 0);
    hold(sides);
    const VlPolyList* l = listOf(sides);
    ASSERT_EQ(l->polyCount, 3);
    // The first edge (1, 2, 3) to (1, 3, 3), counted +1: (a, a', b', b).
    EXPECT_EQ(point(l, 0, 0)[2], 3.0f);
    EXPECT_EQ(point(l, 0, 1)[0], 1.0f);
    EXPECT_EQ(point(l, 0, 1)[1], 2.0f);
    EXPECT_EQ(point(l, 0, 1)[2], static_cast<float>(Lc));
    EXPECT_EQ(point(l, 0, 2)[1], 3.0f);
    EXPECT_EQ(point(l, 0, 2)[2], static_cast<float>(Lc));
    // Its normal d x (a - b) = (0, 0, -1) x (0, -1, 0) = (-1, 0, 0).
    EXPECT_FLOAT_EQ(point(l, 0, 0)[3], -1.0f);
}

TEST_F(ShadowWorld, AGridOfManyTrianglesKeepsOnlyItsBorder)
{
    // n x n unit squares of two triangles each: every inside edge is met
    // once each way and cancels, so the sides are the 4n border edges, each
    // swept once, whatever the number of points the table holds.
    ProcList* sp = procs({"shadow light=0 backface=0"});
    LightList* L = lights({kAwayVolumes});
    for (const int n : {1, 7, 40}) {
        SCOPED_TRACE(n);
        std::vector<std::pair<std::vector<float>, int32_t>> tris;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                const float x = static_cast<float>(i), y = static_cast<float>(j);
                tris.push_back({{x, y, 5, x, y + 1, 5, x + 1, y + 1, 5}, 0});
                tris.push_back({{x, y, 5, x + 1, y + 1, 5, x + 1, y, 5}, 0});
            }
        VlPrim* sides = nullptr;
        ASSERT_EQ(VfShdVolPL(r, sc(), capsOf(tris), L, sp, 64000, &sides), 0);
        ASSERT_NE(sides, nullptr);
        hold(sides);
        const VlPolyList* l = listOf(sides);
        ASSERT_EQ(l->polyCount, 4 * n);
        // Every side stands on the border: both of its cap points there.
        for (int32_t i = 0; i < l->polyCount; ++i)
            for (const int k : {0, 3}) {
                const float* p = point(l, i, k);
                EXPECT_TRUE(p[0] == 0 || p[0] == n || p[1] == 0 || p[1] == n) << i << " " << p[0] << "," << p[1];
                EXPECT_EQ(p[2], 5.0f);
            }
    }
}

TEST_F(ShadowWorld, NearPlanePolygonsCloseTheVolumeAtTheCamera)
{
    ProcList* sp = procs({"shadow light=0 backface=0", "shadow light=1 backface=0", "shadow light=2 backface=0"});
    // Light 0 lies far beyond the points, light 1 between the camera and
    // them, light 2 behind the camera.
    LightList* L =
        lights({"local position=0,0,100 flags=1", "local position=0,0,2 flags=1", "local position=0,0,-100 flags=1"});
    auto nearOf = [&](const std::vector<float>& pts, int32_t attribute) -> VlPolyList* {
        VlPrim* caps = capsOf({{pts, attribute}});
        VlPrim* np = nullptr;
        EXPECT_EQ(VfShdClpPL(r, sc(), caps, L, sp, 1.0, 64000, &np), 0);
        hold(np);
        return np ? listOf(np) : nullptr;
    };
    const std::vector<float> beyond = square(5);
    // Wholly beyond the plane with the light farther: projected whole, the
    // first point repeated at the end, all on z = 1.
    VlPolyList* whole = nearOf(beyond, 0);
    ASSERT_NE(whole, nullptr);
    ASSERT_EQ(whole->polyCount, 1);
    ASSERT_EQ(whole->polys[0].count, 5);
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(point(whole, 0, k)[2], 1.0f);
    EXPECT_EQ(point(whole, 0, 4)[0], point(whole, 0, 0)[0]);
    EXPECT_EQ(point(whole, 0, 4)[1], point(whole, 0, 0)[1]);
    // The point (-1, -1, 5) seen from (0, 0, 100) lands at (-0.99/0.95 .. ):
    // t = (5 - 1) / d.z along d toward the light.
    const float dx = 1, dz = 95, len = std::sqrt(1 + 1 + 95.f * 95);
    const float t = 4 / (dz / len);
    EXPECT_NEAR(point(whole, 0, 0)[0], -1 - t * (dx / len), 1e-4f);
    // The normal (0, 0, -S): S is twice the signed area in x-y.
    auto twiceArea = [&](const VlPolyList* l) {
        double S = 0;
        const int32_t r = l->polys[0].count;
        for (int32_t k = 0; k < r; ++k) {
            const float* a = point(l, 0, k);
            const float* b = point(l, 0, (k + 1) % r);
            S += (static_cast<double>(a[0]) - b[0]) * (static_cast<double>(a[1]) + b[1]);
        }
        return S;
    };
    EXPECT_NE(twiceArea(whole), 0.0);
    EXPECT_FLOAT_EQ(point(whole, 0, 0)[5], static_cast<float>(-twiceArea(whole)));
    // Light nearer the camera than every point: nothing.
    EXPECT_EQ(nearOf(beyond, 1), nullptr);
    // Wholly in front of the plane: nothing beyond it; the part in front is
    // projected when the light lies toward the camera.
    const std::vector<float> inFront = square(0.5f, -0.1f, -0.1f, 0.2f);
    EXPECT_EQ(nearOf(inFront, 0), nullptr);
    VlPolyList* front = nearOf(inFront, 2);
    ASSERT_NE(front, nullptr);
    EXPECT_EQ(front->polys[0].count, 5);
    EXPECT_FLOAT_EQ(point(front, 0, 0)[5], static_cast<float>(twiceArea(front)));  // (0, 0, +S)
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(point(front, 0, k)[2], 1.0f);
}

TEST_F(ShadowWorld, MixedDirectionsAreCutWhereTheProjectionLeavesTheSquare)
{
    // A light among the cap's points: toward it some directions point away
    // from the camera, some toward it. Each side's walk projects its flagged
    // points and puts a cut point on each edge to an unflagged one.
    ProcList* sp = procs({"shadow light=0 backface=0", "shadow light=1 backface=0"});
    LightList* L = lights({"local position=0,0,5 flags=1", "local position=0,0,0.5 flags=1"});
    struct Case {
        std::vector<float> cap;
        int32_t attribute;
    } cases[] = {
        {{-1, -1, 4, -1, 1, 4, 1, 1, 6, 1, -1, 6}, 0},                                      // beyond the plane
        {{-0.1f, -0.1f, 0.2f, -0.1f, 0.1f, 0.2f, 0.1f, 0.1f, 0.8f, 0.1f, -0.1f, 0.8f}, 1},  // in front of it
    };
    for (const Case& k : cases) {
        VlPrim* np = nullptr;
        ASSERT_EQ(VfShdClpPL(r, sc(), capsOf({{k.cap, k.attribute}}), L, sp, 1.0, 64000, &np), 0);
        ASSERT_NE(np, nullptr);
        hold(np);
        const VlPolyList* l = listOf(np);
        ASSERT_EQ(l->polyCount, 1);
        ASSERT_EQ(l->polys[0].count, 4) << k.attribute;
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(point(l, 0, i)[2], 1.0f);
            EXPECT_TRUE(std::isfinite(point(l, 0, i)[0]) && std::isfinite(point(l, 0, i)[1]));
            EXPECT_LE(std::fabs(point(l, 0, i)[0]), 64000.0f * 2);
        }
    }
}

TEST(ShadowCube, TheHalfSizeIsTheViewBoxDiagonalAtLeast64000)
{
    auto boxOf = [](float dx, float dy, float dz, float corners[8][3]) {
        for (int k = 0; k < 8; ++k) {
            corners[k][0] = (k & 1) ? dx : 0;
            corners[k][1] = (k & 2) ? dy : 0;
            corners[k][2] = (k & 4) ? dz : 0;
        }
    };
    float c[8][3];
    boxOf(600, 800, 0, c);  // diagonal 1000
    EXPECT_EQ(shadowCubeOfCorners(c), 64000.0);
    boxOf(60000, 0, 80000, c);  // diagonal 100000
    EXPECT_DOUBLE_EQ(shadowCubeOfCorners(c), 100000.0);
    c[3][1] = std::nanf("");
    EXPECT_EQ(shadowCubeOfCorners(c), 64000.0);
}

TEST_F(ShadowWorld, AViewWithoutWidthKeepsTheSmallestCube)
{
    // 640 x 480 through a field of 53.13 degrees to a far distance of
    // 100000: a box of about 100000 on each side.
    r->camera.farDist = 100000;
    const double L = shadowCubeHalfSize(r);
    EXPECT_NEAR(L, std::sqrt(3.0) * 100000, 200);
    view.width = 0;
    EXPECT_EQ(shadowCubeHalfSize(r), 64000.0);
    view.width = 640;
}

TEST_F(ShadowWorld, BackFacesTakeTheirPairsSecondDescriptor)
{
    ProcList* sp = procs({"shadow light=0 backface=0",
                          "shadow light=0 backface=1",
                          "shadow light=1 backface=0",
                          "shadow light=1 backface=1",
                          "shadow light=2 backface=0",
                          "shadow light=2 backface=1"});
    // Normals stored with the points: away from the eye, toward it, edge-on.
    ShdPolyList* b = shdPolyListNew();
    vlRef(b);
    const std::vector<float> pts = square(5);
    const float away[3] = {0, 0, 1}, toward[3] = {0, 0, -1}, edge[3] = {1, 0, 0};
    ASSERT_EQ(shdPolyListAdd(b, 4, 0, pts.data(), away, 0), 0);
    ASSERT_EQ(shdPolyListAdd(b, 4, 4, pts.data(), toward, 0), 0);
    const std::vector<float> side = {0, -1, 4, 0, 1, 4, 0, 1, 6};  // x = 0: edge-on for the eye
    ASSERT_EQ(shdPolyListAdd(b, 3, 4, side.data(), edge, 0), 0);
    VlPolyList* l = nullptr;
    ASSERT_EQ(shdPolyListDone(b, &l), 0);
    VlPrim* prim = nullptr;
    ASSERT_EQ(shdListPrim(r, l, &prim), 0);
    hold(prim);
    vlRelease(b);
    for (int32_t perspective : {1, 0}) {
        VlPolyList* out = nullptr;
        ProcList* cut = nullptr;
        ASSERT_EQ(VfShdDirPL(prim, sp, &out, &cut, perspective), 0);
        held.push_back(out);
        held.push_back(cut);
        EXPECT_EQ(out->floatsPerVertex, 3);
        EXPECT_EQ(out->vertexCount, 11);
        EXPECT_EQ(out->vertices[3 * 5], pts[3]);
        // Entries 1 (back face of pair 0) and 4 (front of pair 2) are used,
        // numbered 0 and 1; the others are gone.
        ASSERT_EQ(cut->entryCount, 2);
        EXPECT_STREQ(cut->entries[0].descriptor, "shadow light=0 backface=1");
        EXPECT_STREQ(cut->entries[1].descriptor, "shadow light=2 backface=0");
        EXPECT_EQ(out->polys[0].attribute, 0);
        EXPECT_EQ(out->polys[1].attribute, 1);
        EXPECT_EQ(out->polys[2].attribute, 1);
    }
}

// The root's children's shadow instances, in order.
TEST_F(ShadowWorld, ShadowInstancesGoToTheHeadOfTheRootsChildren)
{
    VlInstMarker* root = r->rootState;
    ASSERT_EQ(r->pushState(r), 0);
    VlInstMarker* caster = r->currentState;
    const char* attrs[] = {"flat"};
    ASSERT_EQ(setAttrProcs(r, attrs, 1, nullptr, 0), 0);
    VlPrim* p = polygon(square(5));
    ASSERT_EQ(r->addPrim(r, p, nullptr), 0);
    ASSERT_EQ(r->popState(r), 0);
    caster->rtLights = lights({kAwayVolumes});
    vlRef(caster->rtLights);
    root->bound = VlBound{kBoundBox, {-1, -1, 5, 1, 1, 5}};
    root->flags = (root->flags & ~(kInstUnbound | kInstNoBound)) | kInstBoundValid;
    ASSERT_EQ(instShadows(r, caster, nullptr), 0);
    // No near-plane polygons here: sides, then caps, then the caster.
    VlInstMarker* first = root->firstChild;
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->nextSibling, nullptr);
    EXPECT_EQ(first->nextSibling->nextSibling, caster);
    EXPECT_EQ(first->rtLights, caster->rtLights);
    EXPECT_NE(first->flags & kInstIdentity, 0u);
    ASSERT_NE(first->prims, nullptr);
    EXPECT_NE(first->prims->prim->flags & kPrimNoColour, 0u);
    EXPECT_EQ(listOf(first->prims->prim)->polyCount, 4);               // the four sides
    EXPECT_EQ(listOf(first->nextSibling->prims->prim)->polyCount, 1);  // the cap
    // The root's bound took the volumes in: out to the cube.
    EXPECT_GE(root->bound.v[5], 64000.0f);

    // A caster reaching in front of the near plane gives three, near-plane
    // polygons first.
    ASSERT_EQ(r->pushState(r), 0);
    VlInstMarker* nearCaster = r->currentState;
    ASSERT_EQ(setAttrProcs(r, attrs, 1, nullptr, 0), 0);
    ASSERT_EQ(r->addPrim(r, polygon({-1, -1, 0.5f, -1, 1, 0.5f, 1, 1, 5, 1, -1, 5}), nullptr), 0);
    ASSERT_EQ(r->popState(r), 0);
    nearCaster->rtLights = lights({"local position=0,0,-10 flags=1"});
    vlRef(nearCaster->rtLights);
    // An unbounded root keeps its bound.
    root->flags |= kInstNoBound;
    const VlBound before = root->bound;
    ASSERT_EQ(instShadows(r, nearCaster, nullptr), 0);
    EXPECT_EQ(std::memcmp(&root->bound, &before, sizeof before), 0);
    VlInstMarker* c = root->firstChild;
    int32_t n = 0;
    for (; c != nearCaster; c = c->nextSibling)
        ++n;
    EXPECT_EQ(n, 3);
    EXPECT_EQ(listOf(root->firstChild->prims->prim)->floatsPerVertex, 3);
    for (int k = 0; k < listOf(root->firstChild->prims->prim)->vertexCount; ++k)
        EXPECT_EQ(listOf(root->firstChild->prims->prim)->vertices[3 * k + 2], 1.0f);  // on the near plane
}

TEST_F(ShadowWorld, InstancesWhoseLightsCastNoVolumesAreLeftAlone)
{
    ASSERT_EQ(r->pushState(r), 0);
    VlInstMarker* s = r->currentState;
    const char* attrs[] = {"flat"};
    ASSERT_EQ(setAttrProcs(r, attrs, 1, nullptr, 0), 0);
    VlPrim* p = polygon(square(5));
    VlPrim* skipped = polygon(square(6));
    skipped->flags |= kPrimNoVolumes;
    ASSERT_EQ(r->addPrim(r, p, nullptr), 0);
    ASSERT_EQ(r->addPrim(r, skipped, nullptr), 0);
    ASSERT_EQ(r->popState(r), 0);
    s->rtLights = lights({kAway});
    vlRef(s->rtLights);
    ASSERT_EQ(instShadows(r, s, nullptr), 0);
    EXPECT_EQ(p->flags & kPrimPrepared, 0u);  // nothing was prepared
    EXPECT_EQ(r->rootState->firstChild, s);
    // With a volume light the flagged primitive is still neither prepared
    // nor gathered.
    vlRelease(s->rtLights);
    s->rtLights = lights({kAwayVolumes});
    vlRef(s->rtLights);
    ASSERT_EQ(instShadows(r, s, nullptr), 0);
    EXPECT_NE(p->flags & kPrimPrepared, 0u);
    EXPECT_EQ(skipped->flags & kPrimPrepared, 0u);
    EXPECT_EQ(listOf(r->rootState->firstChild->nextSibling->prims->prim)->polyCount, 1);  // one cap
}

}  // namespace

namespace {

// A grid of n x n squares, each two triangles turning the same way, counted
// into an edge table: every inner edge is met once each way and ends at 0,
// every border edge keeps its one count. With n = 300 the grid has 90,601
// points, past what 16-bit indices could name.
TEST(ShadowEdgeTable, AGridPastSixteenBitIndicesKeepsOnlyItsBorder)
{
    constexpr int n = 300;
    ShdEdgeTable table;
    auto corner = [](int i, int j, float* p) {
        p[0] = static_cast<float>(i);
        p[1] = static_cast<float>(j);
        p[2] = 5.0f;
    };
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            float a[3], b[3], c[3], d[3];
            corner(i, j, a);
            corner(i + 1, j, b);
            corner(i + 1, j + 1, c);
            corner(i, j + 1, d);
            const float* triangles[2][3] = {{a, b, c}, {a, c, d}};
            for (const auto& t : triangles)
                for (int k = 0; k < 3; ++k)
                    table.add(t[k], t[(k + 1) % 3], 7);
        }
    EXPECT_EQ(table.points.size(), 3u * (n + 1) * (n + 1));
    // Rows, columns and one diagonal a square.
    EXPECT_EQ(table.edges.size(), static_cast<size_t>(2 * n * (n + 1) + n * n));
    size_t border = 0;
    for (const ShdEdge& e : table.edges) {
        if (e.count == 0)
            continue;
        ++border;
        EXPECT_EQ(e.count, 1);
        const float* p = &table.points[3 * size_t{e.a}];
        const float* q = &table.points[3 * size_t{e.b}];
        const bool onBorder = (p[0] == q[0] && (p[0] == 0 || p[0] == n)) || (p[1] == q[1] && (p[1] == 0 || p[1] == n));
        EXPECT_TRUE(onBorder) << p[0] << "," << p[1] << " to " << q[0] << "," << q[1];
    }
    EXPECT_EQ(border, static_cast<size_t>(4 * n));

    // The same edge under another attribute is an edge of its own, and the
    // way back of a border edge takes its count to 0.
    float a[3], b[3];
    corner(0, 0, a);
    corner(1, 0, b);
    const size_t before = table.edges.size();
    table.add(a, b, 8);
    EXPECT_EQ(table.edges.size(), before + 1);
    table.add(b, a, 7);
    EXPECT_EQ(table.edges.size(), before + 1);
    size_t left = 0;
    for (const ShdEdge& e : table.edges)
        left += e.count != 0 && e.attribute == 7;
    EXPECT_EQ(left, static_cast<size_t>(4 * n - 1));
}

}  // namespace
