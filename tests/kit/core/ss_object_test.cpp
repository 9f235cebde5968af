// The SS object: its elements and bound, preparation, the ray walk through
// its grid, and a randomised cross-check of the walk against testing every
// primitive of a scene of polygons, triangle meshes and spheres.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "composite_support.h"
#include "kit/core/prims/composites.h"
#include "kit/core/prims/sphere.h"
#include "kit/core/ray/cell_pack.h"
#include "kit/core/ray/grid.h"
#include "kit/core/ray/ss_object.h"
#include "kit/core/system/vector.h"

namespace {

using namespace comptest;

class KitSS : public KitComposite {
protected:
    // A ray-tracing renderer whose current state starts with identities.
    void startSS()
    {
        start(kRenderScanLine, "flags=16");
        Matrix4f id;
        identityMatrix(&id);
        setOwnerMatrix(id);
    }
    void TearDown() override
    {
        if (r != nullptr)
            dropStatePrims(r->currentState);
        KitComposite::TearDown();
    }

    // An SS object that the renderer's current state will hold.
    VlPrim* ssObject() { return kitPrim(ctx, kClassSSObject); }
    int32_t addTo(VlPrim* ss, VlPrim* child)
    {
        loose(child);
        if (child->surface == nullptr)
            surface(child, 0);
        return ss->cls->addChild(ss, child, nullptr);
    }
    // The state holds the object; it and its members take the state as owner.
    void place(VlPrim* ss) { ASSERT_EQ(instAddPrim(r, r->currentState, ss, nullptr), 0); }
    int32_t prepareSS(VlPrim* ss)
    {
        VlXformPair x;
        instXformPair(ss, &x);
        return primPrepare(r, ss, &x);
    }
    void setOwnerMatrix(const Matrix4f& m)
    {
        r->currentState->point = m;
        adjunct(&m, &r->currentState->normal);
    }
    VlPrim* square(float z, float x = 0.0f, float h = 1.0f)
    {
        return polygon({x - h, -h, z, x - h, h, z, x + h, h, z, x + h, -h, z});
    }
    VlPrim* meshSquare(float z, float x = 0.0f)
    {
        return mesh(withNormals({x - 1, -1, z, x - 1, 1, z, x + 1, 1, z, x + 1, -1, z}), 6, {0, 1, 2, 0, 2, 3});
    }
    VlSSData* data(VlPrim* ss) { return static_cast<VlSSData*>(ss->data); }
};

TEST_F(KitSS, RigidAndScaledTransforms)
{
    startSS();
    VlPrim* scaled = ssObject();
    ASSERT_EQ(addTo(scaled, meshSquare(5)), 0);
    place(scaled);
    Matrix4f m;
    identityMatrix(&m);
    scaleMatrix(&m, 2, 2, 2);
    setOwnerMatrix(m);
    ASSERT_EQ(prepareSS(scaled), 0);
    EXPECT_NE(data(scaled)->flags & kSSNotRigid, 0u);
    EXPECT_EQ(data(scaled)->inverse.m[0], 0.5f);

    VlPrim* turned = ssObject();
    ASSERT_EQ(addTo(turned, meshSquare(5)), 0);
    place(turned);
    identityMatrix(&m);
    m.m[0] = 0, m.m[1] = 1, m.m[4] = -1, m.m[5] = 0;  // a quarter turn about z
    m.m[12] = 3;
    setOwnerMatrix(m);
    ASSERT_EQ(prepareSS(turned), 0);
    EXPECT_EQ(data(turned)->flags & kSSNotRigid, 0u);
    EXPECT_NE(instFindSSObject(r->currentState, turned), nullptr);
}

TEST_F(KitSS, BoundOfItsElements)
{
    startSS();
    VlPrim* ss = ssObject();
    place(ss);
    VlBound b;
    EXPECT_EQ(ss->cls->geometry(ss, kBoundBox, &b), 1);  // nothing in it yet
    ASSERT_EQ(addTo(ss, square(5)), 0);
    ASSERT_EQ(addTo(ss, meshSquare(9, 4)), 0);
    ASSERT_EQ(ss->cls->geometry(ss, kBoundBestKind, &b), 0);
    const float expect[6] = {-1, -1, 5, 5, 1, 9};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(b.v[i], expect[i]) << i;
    EXPECT_EQ(ss->cls->geometry(ss, kBoundSphere, &b), kBoundNotAvailable);
    EXPECT_EQ(ss->cls->geometry(ss, 9, &b), kVlBadSelector);
    // A mesh enters the grid once per triangle.
    EXPECT_EQ(ssGrid(ss)->count, 1 + 2);
}

TEST_F(KitSS, RaysFindTheNearestElementInCameraSpace)
{
    startSS();
    VlPrim* ss = ssObject();
    VlPrim* nearMesh = meshSquare(5);
    VlPrim* farSquare = square(6);
    VlPrim* aside = square(3, 10);
    ASSERT_EQ(addTo(ss, farSquare), 0);
    ASSERT_EQ(addTo(ss, nearMesh), 0);
    ASSERT_EQ(addTo(ss, aside), 0);
    place(ss);
    // The object's space is scaled by 2 into camera space.
    Matrix4f m;
    identityMatrix(&m);
    scaleMatrix(&m, 2, 2, 2);
    setOwnerMatrix(m);
    ASSERT_EQ(prepareSS(ss), 0);
    const float o[3] = {0.5f, 0.5f, 0}, d[3] = {0, 0, 1};
    VlHit h;
    ASSERT_EQ(hits(ss, makeRay(o, d, nextSerial()), 0, &h), 1);
    EXPECT_EQ(h.prim, nearMesh);
    EXPECT_FLOAT_EQ(h.t, 10.0f);
    EXPECT_EQ(h.value, 1);  // its first triangle
    const float o2[3] = {20.5f, 0.5f, 0};
    ASSERT_EQ(hits(ss, makeRay(o2, d, nextSerial()), 0, &h), 1);
    EXPECT_EQ(h.prim, aside);
    EXPECT_FLOAT_EQ(h.t, 6.0f);
    // A maximum length short of the first surface finds nothing.
    VlRay shortRay = makeRay(o, d, nextSerial());
    shortRay.maxLength = 9.0f;
    EXPECT_EQ(hits(ss, shortRay), 0);
    const float miss[3] = {50, 50, 0};
    EXPECT_EQ(hits(ss, makeRay(miss, d, nextSerial())), 0);
}

TEST_F(KitSS, HitElementMovesToTheFrontOfItsCell)
{
    startSS();
    VlPrim* ss = ssObject();
    VlPrim* first = square(5);
    VlPrim* second = square(5.5f);
    ASSERT_EQ(addTo(ss, first), 0);
    ASSERT_EQ(addTo(ss, second), 0);
    place(ss);
    ASSERT_EQ(prepareSS(ss), 0);
    VlSpatialSub* g = ssGrid(ss);
    const float o[3] = {0.1f, 0.1f, 0}, d[3] = {0, 0, 1};
    // A ray that leaves the nearer square: the second one gives the hit.
    VlRay ray = makeRay(o, d, nextSerial());
    ray.launcher = first;
    VlHit h;
    ASSERT_EQ(hits(ss, ray, 0, &h), 1);
    EXPECT_EQ(h.prim, second);
    EXPECT_EQ(g->cellFirst[g->current]->entry->prim, second);
}

TEST_F(KitSS, ElementAddedAfterTheFirstRayIsHit)
{
    startSS();
    VlPrim* ss = ssObject();
    ASSERT_EQ(addTo(ss, square(8)), 0);
    ASSERT_EQ(addTo(ss, square(9, 5)), 0);
    place(ss);
    ASSERT_EQ(prepareSS(ss), 0);
    const float o[3] = {0, 0, 0}, d[3] = {0, 0, 1};
    VlHit h;
    ASSERT_EQ(hits(ss, makeRay(o, d, nextSerial()), 0, &h), 1);
    EXPECT_FLOAT_EQ(h.t, 8.0f);
    VlPrim* late = meshSquare(6);
    ASSERT_EQ(addTo(ss, late), 0);
    vlRef(r->currentState);
    late->owner = r->currentState;
    ASSERT_EQ(hits(ss, makeRay(o, d, nextSerial()), 0, &h), 1);
    EXPECT_EQ(h.prim, late);
    EXPECT_FLOAT_EQ(h.t, 6.0f);
    EXPECT_NE(late->flags & kPrimPrepared, 0u);
}

TEST_F(KitSS, RayKindsAndShadowPassing)
{
    startSS();
    VlPrim* ss = ssObject();
    VlPrim* glass = square(5);
    VlPrim* wall = square(7);
    ASSERT_EQ(addTo(ss, glass), 0);
    ASSERT_EQ(addTo(ss, wall), 0);
    glass->flags |= kPrimNoShadowRays;
    place(ss);
    ASSERT_EQ(prepareSS(ss), 0);
    const float o[3] = {0, 0, 0}, d[3] = {0, 0, 1};
    VlRay ray = makeRay(o, d, nextSerial());
    ray.launcher = polygon({0, 0, 0, 1, 0, 0, 0, 1, 0});
    int32_t status = 0;
    EXPECT_EQ(hits(ss, ray, 0, nullptr, &status, 0), 0);
    EXPECT_EQ(status, kVlUnknownRayKind);
    VlHit h;
    ray.serial = nextSerial();
    ASSERT_EQ(hits(ss, ray, 0, &h, nullptr, kRayShadow), 1);
    EXPECT_EQ(h.prim, wall);
    ray.serial = nextSerial();
    ASSERT_EQ(hits(ss, ray, 0, &h, nullptr, kRayRefract), 1);
    EXPECT_EQ(h.prim, glass);
}

TEST_F(KitSS, ElementThatFailsToPrepareIsDropped)
{
    startSS();
    VlPrim* ss = ssObject();
    VlPrim* broken = polygon({-1, -1, 5, 1, 1, 5});  // two vertices
    VlPrim* behind = square(8);
    ASSERT_EQ(addTo(ss, broken), 0);
    ASSERT_EQ(addTo(ss, behind), 0);
    place(ss);
    ASSERT_EQ(prepareSS(ss), 0);
    EXPECT_EQ(gReports, 1);
    EXPECT_EQ(gLastReport, kVlModRenderer | kVlBadPolygon);
    int32_t removed = 0;
    for (VlSSElement* el = data(ss)->elements; el != nullptr; el = el->next)
        removed += el->removed;
    EXPECT_EQ(removed, 1);
    const float o[3] = {0, 0, 0}, d[3] = {0, 0, 1};
    VlHit h;
    ASSERT_EQ(hits(ss, makeRay(o, d, nextSerial()), 0, &h), 1);
    EXPECT_EQ(h.prim, behind);
}

int32_t gVisited = 0;
int32_t countMember(VlRenderer*, VlPrim*)
{
    ++gVisited;
    return 0;
}

TEST_F(KitSS, MemberWalkAndExpansion)
{
    startSS();
    VlPrim* ss = ssObject();
    VlPrim* inner = ssObject();
    ASSERT_EQ(addTo(inner, square(5)), 0);
    ASSERT_EQ(addTo(inner, square(6)), 0);
    ASSERT_EQ(addTo(ss, square(7)), 0);
    ASSERT_EQ(ss->cls->addChild(ss, inner, nullptr), 0);
    place(ss);
    EXPECT_EQ(data(inner)->elements->prim->owner, r->currentState);
    gVisited = 0;
    ASSERT_EQ(ss->cls->forEachChild(r, ss, countMember), 0);
    EXPECT_EQ(gVisited, 4);  // the nested object's two, the nested object, the square
    data(ss)->nestedOnly = 1;
    gVisited = 0;
    ASSERT_EQ(ss->cls->forEachChild(r, ss, countMember), 0);
    EXPECT_EQ(gVisited, 3);
    data(ss)->nestedOnly = 0;

    ASSERT_EQ(prepareSS(ss), 0);
    r->addPrim = recordAdd;
    ASSERT_EQ(ss->cls->expand(r, ss), 0);
    ASSERT_EQ(gAdded.size(), 1u);  // the square; the nested object is no surface
    ASSERT_TRUE(gAdded[0].hasBox);
    EXPECT_EQ(gAdded[0].box[2], 7.0f);
}

TEST_F(KitSS, ReleasedObjectIsKeptForItsState)
{
    startSS();
    VlPrim* ss = ssObject();
    VlPrim* member = square(5);
    ASSERT_EQ(addTo(ss, member), 0);
    place(ss);
    ASSERT_EQ(prepareSS(ss), 0);
    VlInstMarker* s = r->currentState;
    VlSSNode* node = instFindSSObject(s, ss);
    ASSERT_NE(node, nullptr);
    const int32_t stateRefs = s->refCount;
    // The state lets the object go: it stays alive for the state, its members
    // and itself no longer hold the state.
    dropStatePrims(s);
    EXPECT_EQ(ss->refCount, 1);
    EXPECT_EQ(node->released, 1);
    EXPECT_EQ(ss->owner, nullptr);
    EXPECT_EQ(member->owner, nullptr);
    EXPECT_EQ(s->refCount, stateRefs - 2);
    // The state's end releases it for good (the leak check sees the rest).
}

// ---- Cross-check against testing every primitive ------------------------------------------

class KitSSCrossCheck : public KitSS {
protected:
    std::mt19937 rng{20240611};
    float uni(float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); }
    void unit(float v[3])
    {
        do {
            for (int i = 0; i < 3; ++i)
                v[i] = uni(-1, 1);
        } while (dotVec3(v, v) < 0.01f || dotVec3(v, v) > 1.0f);
        float n = std::sqrt(dotVec3(v, v));
        for (int i = 0; i < 3; ++i)
            v[i] /= n;
    }

    VlPrim* sphere(const float c[3], float radius)
    {
        VlPrim* p = kitPrim(ctx, kClassSphere);
        auto* sd = static_cast<VlSphereData*>(p->data);
        for (int i = 0; i < 3; ++i)
            sd->centre[i] = c[i];
        sd->radius = radius;
        sd->pole[0] = 0, sd->pole[1] = 1, sd->pole[2] = 0;
        sd->seam[0] = 1, sd->seam[1] = 0, sd->seam[2] = 0;
        sd->attribute = 0;
        sd->tessellation = 4;
        return p;
    }
    VlPrim* randomTriangle(const float c[3], float size)
    {
        std::vector<float> v;
        for (int k = 0; k < 3; ++k)
            for (int i = 0; i < 3; ++i)
                v.push_back(c[i] + uni(-size, size));
        return loose(polygon(v));
    }
    VlPrim* randomRectangle(const float c[3], float size)
    {
        float a[3], b[3], n[3];
        unit(a);
        unit(n);
        crossVec3(a, n, b);
        normalizeVec3(b, b);
        crossVec3(b, a, n);
        float ha = uni(0.2f, 1.0f) * size, hb = uni(0.2f, 1.0f) * size;
        std::vector<float> v;
        const float s[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
        for (const auto& k : s)
            for (int i = 0; i < 3; ++i)
                v.push_back(c[i] + k[0] * ha * a[i] + k[1] * hb * b[i]);
        return loose(polygon(v));
    }
    // A bumpy sheet of triangles over a square of the given size.
    VlPrim* randomMesh(const float c[3], float size, int32_t cells)
    {
        std::vector<float> v;
        std::vector<int32_t> idx;
        float a[3], b[3], n[3];
        unit(n);
        unit(a);
        crossVec3(n, a, b);
        normalizeVec3(b, b);
        crossVec3(b, n, a);
        for (int32_t j = 0; j <= cells; ++j)
            for (int32_t i = 0; i <= cells; ++i) {
                float s = (float(i) / cells - 0.5f) * size, t = (float(j) / cells - 0.5f) * size, h = uni(-1, 1);
                for (int k = 0; k < 3; ++k)
                    v.push_back(c[k] + s * a[k] + t * b[k] + h * n[k]);
                v.insert(v.end(), {n[0], n[1], n[2]});
            }
        for (int32_t j = 0; j < cells; ++j)
            for (int32_t i = 0; i < cells; ++i) {
                int32_t q = j * (cells + 1) + i;
                idx.insert(idx.end(), {q, q + 1, q + cells + 2, q, q + cells + 2, q + cells + 1});
            }
        return loose(mesh(v, 6, idx));
    }

    struct Nearest {
        VlPrim* prim = nullptr;
        intptr_t value = 0;
        float t = 0.0f;
        float second = INFINITY;  // the next distance of another primitive
    };
    Nearest bruteForce(VlRay ray, float scale)
    {
        Nearest n;
        for (VlPrim* p : elements) {
            VlHit* h = nullptr;
            int32_t found = 0;
            VlRay rr = ray;
            EXPECT_EQ(p->cls->intersect(&r->rc, p, 0, &rr, scale, 0.0f, kRayReflect, &h, &found), 0);
            if (found != 1)
                continue;
            if (n.prim == nullptr || h->t < n.t) {
                if (n.prim != nullptr)
                    n.second = n.t;
                n.prim = p, n.t = h->t, n.value = h->value;
            } else if (h->t < n.second) {
                n.second = h->t;
            }
            freeContextItem40(ctx, h);
        }
        return n;
    }

    // Builds the scene under the owner matrix, then traces rays through the
    // SS object and through every primitive alone, and compares.
    void run(const Matrix4f& owner)
    {
        startSS();
        VlPrim* ss = ssObject();
        float c[3];
        for (int i = 0; i < 900; ++i) {
            for (float& x : c)
                x = uni(-50, 50);
            elements.push_back(i % 2 ? randomTriangle(c, uni(0.5f, 4)) : randomRectangle(c, uni(0.5f, 4)));
        }
        // A crowded spot: more than 200 items in one cell of the top grid.
        for (int i = 0; i < 320; ++i) {
            for (int k = 0; k < 3; ++k)
                c[k] = 20 + uni(-0.6f, 0.6f);
            elements.push_back(randomTriangle(c, 0.3f));
        }
        for (int i = 0; i < 4; ++i) {
            for (float& x : c)
                x = uni(-30, 30);
            elements.push_back(randomMesh(c, uni(20, 40), 16));  // 512 triangles each
        }
        for (int i = 0; i < 150; ++i) {
            for (float& x : c)
                x = uni(-50, 50);
            elements.push_back(sphere(c, uni(0.3f, 3)));
        }
        for (VlPrim* p : elements)
            ASSERT_EQ(addTo(ss, p), 0);
        place(ss);
        setOwnerMatrix(owner);
        ASSERT_EQ(prepareSS(ss), 0);
        int32_t nested = 0;
        for (VlGridEntry* e = ssGrid(ss)->entries; e != nullptr; e = e->next)
            nested += (e->flags & kEntryNested) != 0;
        EXPECT_GE(nested, 1);

        const float scale = r->rayScales[0] * ssGrid(ss)->size;
        int32_t hitCount = 0, checked = 0;
        auto check = [&](const float o[3], const float d[3]) {
            VlRay ray = makeRay(o, d, nextSerial());
            Nearest want = bruteForce(ray, scale);
            ray.serial = nextSerial();
            VlHit h;
            int32_t status = -1;
            int32_t found = hits(ss, ray, 0, &h, &status);
            ASSERT_EQ(status, 0);
            ++checked;
            ASSERT_EQ(found == 1, want.prim != nullptr) << "ray " << checked;
            if (want.prim == nullptr)
                return;
            ++hitCount;
            EXPECT_NEAR(h.t, want.t, 1e-4f * std::max(1.0f, want.t)) << "ray " << checked;
            if (want.second - want.t > 1e-4f * std::max(1.0f, want.t)) {
                EXPECT_EQ(h.prim, want.prim) << "ray " << checked;
                if (h.prim->cls->id == kClassTriMesh) {
                    EXPECT_EQ(h.value, want.value) << "ray " << checked;
                }
            }
        };
        // Where the scene lies in camera space.
        float centre[3] = {0, 0, 0}, crowd[3] = {20, 20, 20};
        xformPoint(&owner, centre, centre);
        xformPoint(&owner, crowd, crowd);
        // Primary rays from the eye over the scene.
        const float eye[3] = {0, 0, 0};
        for (int j = 0; j < 24; ++j)
            for (int i = 0; i < 32; ++i) {
                float target[3] = {centre[0] + (i - 16) * 3.5f, centre[1] + (j - 12) * 3.5f, centre[2]};
                float d[3] = {target[0], target[1], target[2]};
                normalizeVec3(d, d);
                check(eye, d);
            }
        // Random rays from anywhere in and around the scene.
        for (int i = 0; i < 500; ++i) {
            float o[3], d[3];
            for (int k = 0; k < 3; ++k)
                o[k] = centre[k] + uni(-90, 90);
            unit(d);
            check(o, d);
        }
        // Rays into the crowded spot.
        for (int i = 0; i < 200; ++i) {
            float o[3], d[3];
            for (int k = 0; k < 3; ++k)
                o[k] = crowd[k] + uni(-40, 40);
            for (int k = 0; k < 3; ++k)
                d[k] = crowd[k] + uni(-0.6f, 0.6f) - o[k];
            normalizeVec3(d, d);
            check(o, d);
        }
        EXPECT_GT(hitCount, checked / 4);
        // Some of the cells the rays crossed hold only mesh triangles: those
        // were tested packed.
        VlSpatialSub* g = ssGrid(ss);
        int32_t packed = 0;
        for (int32_t c = 0; c < g->cellsXY * g->cells[2]; ++c)
            packed += g->cellPack[c] != nullptr && g->cellPack[c]->meshes > 0;
        EXPECT_GT(packed, 0);
    }

    std::vector<VlPrim*> elements;
};

TEST_F(KitSSCrossCheck, RigidObject)
{
    Matrix4f m;
    identityMatrix(&m);
    const float a = 0.6f, ca = std::cos(a), sa = std::sin(a);
    m.m[0] = ca, m.m[2] = -sa, m.m[8] = sa, m.m[10] = ca;  // a turn about y
    m.m[12] = 5, m.m[13] = -3, m.m[14] = 140;
    run(m);
}

TEST_F(KitSSCrossCheck, ScaledObject)
{
    Matrix4f m;
    identityMatrix(&m);
    scaleMatrix(&m, 1.5f, 1.5f, 1.5f);
    m.m[14] = 200;
    run(m);
}

// Cells that hold only the triangles of one mesh are tested from a packed
// copy of their triangles; these rays go through such cells.
class KitSSPacked : public KitSS {
protected:
    // One mesh in an SS object, prepared; the grid is one layer at z = 5.
    VlPrim* meshObject(const std::vector<float>& positions)
    {
        startSS();
        VlPrim* ss = ssObject();
        mesh_ = mesh(withNormals(positions), 6, {});
        EXPECT_EQ(addTo(ss, mesh_), 0);
        place(ss);
        EXPECT_EQ(prepareSS(ss), 0);
        return ss;
    }
    // The triangle number that a ray straight down through (x, y) hits, or 0.
    intptr_t down(VlPrim* ss, float x, float y, float* t = nullptr)
    {
        const float o[3] = {x, y, 10}, d[3] = {0, 0, -1};
        VlHit h;
        if (hits(ss, makeRay(o, d, nextSerial()), 0, &h) != 1)
            return 0;
        if (t != nullptr)
            *t = h.t;
        return h.value;
    }
    VlCellPack* packOf(VlPrim* ss) { return ssGrid(ss)->cellPack[ssGrid(ss)->current]; }
    VlPrim* mesh_ = nullptr;
};

TEST_F(KitSSPacked, EquallyNearTrianglesGoToTheFirstInTheCellsOrder)
{
    // Two triangles in one plane: only the first covers (1, 0.5), only the
    // second (4.9, 5.4), both (1, 2), where both give the same distance.
    VlPrim* ss = meshObject({0, 0, 5, 10, 0, 5, 0, 10, 5, 0, 1, 5, 10, 1, 5, 0, 11, 5});
    VlSpatialSub* g = ssGrid(ss);
    EXPECT_EQ(down(ss, 4.9f, 5.4f), 2);
    ASSERT_NE(packOf(ss), nullptr);
    ASSERT_EQ(packOf(ss)->meshes, 1);
    EXPECT_EQ(packOf(ss)->mesh[0], mesh_);
    const int32_t cell = g->current;
    // The hit moved the second to the front of the cell.
    EXPECT_EQ(down(ss, 1, 2), 2);
    EXPECT_EQ(g->current, cell);
    EXPECT_EQ(down(ss, 1, 0.5f), 1);
    EXPECT_EQ(down(ss, 1, 2), 1);
    EXPECT_EQ(down(ss, 4.9f, 5.4f), 2);
    EXPECT_EQ(down(ss, 1, 2), 2);
    // Unpacked, the cell's list has the order the rays left.
    gridUnpackCell(g, cell);
    ASSERT_NE(g->cellFirst[cell], nullptr);
    EXPECT_EQ(g->cellFirst[cell]->value, 2);
    ASSERT_NE(g->cellFirst[cell]->next, nullptr);
    EXPECT_EQ(g->cellFirst[cell]->next->value, 1);
    EXPECT_EQ(g->cellFirst[cell]->next->next, nullptr);
    // The list walk goes on from that order until the cell is packed again.
    EXPECT_EQ(down(ss, 1, 2), 2);
    EXPECT_EQ(down(ss, 1, 0.5f), 1);
    EXPECT_EQ(down(ss, 1, 2), 1);
}

TEST_F(KitSSPacked, TrianglesOfTwoMeshesShareACell)
{
    // The triangles of the test above, one in each mesh.
    startSS();
    VlPrim* ss = ssObject();
    VlPrim* first = mesh(withNormals({0, 0, 5, 10, 0, 5, 0, 10, 5}), 6, {});
    VlPrim* second = mesh(withNormals({0, 1, 5, 10, 1, 5, 0, 11, 5}), 6, {});
    ASSERT_EQ(addTo(ss, first), 0);
    ASSERT_EQ(addTo(ss, second), 0);
    place(ss);
    ASSERT_EQ(prepareSS(ss), 0);
    auto down = [&](float x, float y) -> VlPrim* {
        const float o[3] = {x, y, 10}, d[3] = {0, 0, -1};
        VlHit h;
        return hits(ss, makeRay(o, d, nextSerial()), 0, &h) == 1 ? h.prim : nullptr;
    };
    EXPECT_EQ(down(4.9f, 5.4f), second);
    ASSERT_NE(packOf(ss), nullptr);
    EXPECT_EQ(packOf(ss)->meshes, 2);
    EXPECT_EQ(down(1, 2), second);
    EXPECT_EQ(down(1, 0.5f), first);
    EXPECT_EQ(down(1, 2), first);
    EXPECT_EQ(down(4.9f, 5.4f), second);
    EXPECT_EQ(down(1, 2), second);
    // A shadow ray passes the mesh that takes none and meets the other.
    second->flags |= kPrimNoShadowRays;
    const float o[3] = {1, 2, 10}, d[3] = {0, 0, -1};
    VlRay ray = makeRay(o, d, nextSerial());
    ray.launcher = polygon({0, 0, 0, 1, 0, 0, 0, 1, 0});
    VlHit h;
    ASSERT_EQ(hits(ss, ray, 0, &h, nullptr, kRayShadow), 1);
    EXPECT_EQ(h.prim, first);
}

TEST_F(KitSSPacked, MeshPreparedAgainIsPackedAgain)
{
    VlPrim* ss = meshObject({0, 0, 5, 10, 0, 5, 0, 10, 5});
    float t = 0;
    ASSERT_EQ(down(ss, 1, 1, &t), 1);
    EXPECT_FLOAT_EQ(t, 5.0f);
    ASSERT_NE(packOf(ss), nullptr);
    // The same mesh one unit higher in camera space.
    mesh_->cls->dropRenderData(r, mesh_);
    mesh_->flags &= ~kPrimPrepared;
    Matrix4f up;
    identityMatrix(&up);
    up.m[14] = 1;
    VlXformPair x = pairOf(up);
    ASSERT_EQ(prepare(mesh_, &x), 0);
    ASSERT_EQ(down(ss, 1, 1, &t), 1);
    EXPECT_FLOAT_EQ(t, 4.0f);
}

TEST_F(KitSSPacked, DegenerateTriangleIsStillReported)
{
    // A triangle a millionth across has no area for the test, which says so
    // for every ray that meets its plane near it before a nearer hit is had
    // (it comes first in the cell).
    VlPrim* ss = meshObject({2, 2, 5, 2.000001f, 2, 5, 2, 2.000001f, 5, 0, 0, 5, 10, 0, 5, 0, 10, 5});
    gReports = 0;
    EXPECT_EQ(down(ss, 2, 1.95f), 2);
    EXPECT_EQ(gReports, 1);
    EXPECT_EQ(gLastReport, kVlModRenderer | kVlDegenerateTriangle);
    ASSERT_NE(packOf(ss), nullptr);
    EXPECT_EQ(packOf(ss)->meshes, 0);
}

TEST_F(KitSSPacked, ShadowRaysPassAMeshThatTakesNone)
{
    VlPrim* ss = meshObject({0, 0, 5, 10, 0, 5, 0, 10, 5});
    mesh_->flags |= kPrimNoShadowRays;
    const float o[3] = {1, 1, 10}, d[3] = {0, 0, -1};
    VlRay ray = makeRay(o, d, nextSerial());
    ray.launcher = polygon({0, 0, 0, 1, 0, 0, 0, 1, 0});
    EXPECT_EQ(hits(ss, ray, 0, nullptr, nullptr, kRayShadow), 0);
    ray.serial = nextSerial();
    EXPECT_EQ(hits(ss, ray, 0, nullptr, nullptr, kRayRefract), 1);
}

}  // namespace
