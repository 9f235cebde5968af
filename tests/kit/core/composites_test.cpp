// The classes without a surface of their own: lists, geometry markers,
// old-interface objects (from the application's callbacks and from polygon
// lists), bounding boxes and lazy objects.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "composite_support.h"
#include "kit/core/prims/composites.h"
#include "kit/core/prims/poly_list.h"
#include "kit/core/prims/polygon.h"

namespace {

using namespace comptest;

// Drives primitives that hold or produce other primitives through their class slots and checks
// what they pass on. For expansion, the tests put recordAdd in the renderer's addPrim slot: gAdded
// then lists the primitives in order of arrival, and gAddAnswer sets the status an add returns.
// The bounding box tests shoot rays instead and look at the hit, the children and the pending
// registrations. Ownership runs through it all: held leaves a primitive to the fixture, loose
// hands it to its container, and dropStatePrims empties a state whose primitives refer back to it.
VlPrim* make(VlContext* ctx, int32_t classId) { return kitPrim(ctx, classId); }

// The three low coordinates come first, then the three high ones, so v[3] is the high x and v[4]
// the high y.
VlBound boxBound(float x0, float y0, float z0, float x1, float y1, float z1)
{
    return VlBound{kBoundBox, {x0, y0, z0, x1, y1, z1}};
}

class KitComposites : public KitComposite {
protected:
    // Puts the primitive on the fixture's list, which releases it at the end of the test. It must
    // not also be given to a container without loose.
    VlPrim* held(VlPrim* p)
    {
        prims.push_back(p);
        return p;
    }
    // A square of half-size 1 at depth z, facing a camera at the origin; the
    // container it is added to holds it.
    VlPrim* square(float z, float x = 0.0f)
    {
        // The polygon is taken off the fixture's list again, because the container's reference is
        // to be the only one; on both lists it would be released twice.
        return loose(polygon({x - 1, -1, z, x - 1, 1, z, x + 1, 1, z, x + 1, -1, z}));
    }
};

// ---- List -------------------------------------------------------------------------

TEST_F(KitComposites, ListExpandsInTheReverseOrderOfAddition)
{
    start();
    r->addPrim = recordAdd;
    VlPrim* list = held(make(ctx, kClassList));
    VlPrim* a = square(5);
    VlPrim* b = square(6);
    VlPrim* c = square(7);
    VlBound bb = boxBound(0, 0, 0, 1, 2, 3);
    ASSERT_EQ(list->cls->addChild(list, a, nullptr), 0);
    ASSERT_EQ(list->cls->addChild(list, b, &bb), 0);
    ASSERT_EQ(list->cls->addChild(list, c, nullptr), 0);
    // The list's reference is the only one: a fresh primitive comes without a reference for its
    // maker.
    EXPECT_EQ(a->refCount, 1);
    ASSERT_EQ(list->cls->expand(r, list), 0);
    ASSERT_EQ(gAdded.size(), 3u);
    EXPECT_EQ(gAdded[0].prim, c);
    EXPECT_EQ(gAdded[1].prim, b);
    EXPECT_EQ(gAdded[2].prim, a);
    EXPECT_FALSE(gAdded[0].hasBox);
    ASSERT_TRUE(gAdded[1].hasBox);
    // The box given with a child travels with it to addPrim, while a child added without one
    // arrives with a null box.
    EXPECT_EQ(gAdded[1].box[4], 2.0f);
    // The first failure ends the expansion.
    releaseAdded();
    // recordAdd stores the primitive before it answers, so a failure on the first add still leaves
    // one entry. The status 9 comes back unchanged.
    gAddAnswer = 9;
    EXPECT_EQ(list->cls->expand(r, list), 9);
    EXPECT_EQ(gAdded.size(), 1u);
}

TEST_F(KitComposites, ListBoundIsTheUnionOfItsMembers)
{
    VlPrim* list = held(make(ctx, kClassList));
    VlBound out;
    EXPECT_EQ(list->cls->geometry(list, kBoundBox, &out), 1);  // no members: no bound
    VlBound bb = boxBound(-3, 0, 0, 0, 0.5f, 9);
    ASSERT_EQ(list->cls->addChild(list, square(5), nullptr), 0);
    ASSERT_EQ(list->cls->addChild(list, square(6, 4), &bb), 0);
    ASSERT_EQ(list->cls->geometry(list, kBoundBestKind, &out), 0);
    EXPECT_EQ(out.kind, kBoundBox);
    // The first square spans -1 to 1 in x and y at z = 5, and the given box adds x = -3 and z from
    // 0 to 9. Measured by its own vertices, the second square would have pushed the high x to 5.
    const float expect[6] = {-3, -1, 0, 1, 1, 9};  // the second square counts by its given box
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(out.v[i], expect[i]) << i;
    EXPECT_EQ(list->cls->geometry(list, kBoundSphere, &out), kBoundNotAvailable);
    // A member without a bound leaves the list unbounded.
    VlPrim* noBound = make(ctx, kClassGeomMarker);
    static_cast<VlMarkerData*>(noBound->data)->flags = kMarkerNoBound;
    ASSERT_EQ(list->cls->addChild(list, noBound, nullptr), 0);
    // This differs from the empty list: the call succeeds and the bound says that it covers
    // everything, so a caller has to look at the kind as well as the status.
    ASSERT_EQ(list->cls->geometry(list, kBoundBox, &out), 0);
    EXPECT_EQ(out.kind, kBoundEverything);
}

// ---- Geometry marker -----------------------------------------------------------------

VlContext* gMarkerCtx = nullptr;
int32_t gPerNodeCalls = 0;
int32_t gPerNodeAnswer = 0;
VlNode gPerNodeNode = nullptr;

// Plays the application's per-node callback. It is handed no context, so the test leaves one in
// gMarkerCtx. The vertices are not filled in, since the test reads only the flags of what arrives.
int32_t addTwoPolygons(VlRenderer* r, VlNode node)
{
    ++gPerNodeCalls;
    gPerNodeNode = node;
    for (int i = 0; i < 2; ++i) {
        const uint16_t shape[2] = {3, 3};
        void* data;
        primNewData(gMarkerCtx, kClassPolygon, const_cast<uint16_t*>(shape), &data);
        VlPrim* p;
        primCreate(gMarkerCtx, &p, data, kClassPolygon);
        p->flags |= kPrimKitMade;
        // The call goes through the renderer's slot and not straight to recordAdd, so that
        // whatever the marker puts there during its expansion sees the primitive.
        r->addPrim(r, p, nullptr);
    }
    return gPerNodeAnswer;
}

TEST_F(KitComposites, MarkerBoundIsTheOneGiven)
{
    start();
    int node = 0;
    VlInstMarker* s = r->currentState;
    VlBound bb = boxBound(0, 0, 0, 2, 2, 2);
    ASSERT_EQ(instAddMarker(r, s, &node, &bb), 0);
    ASSERT_EQ(instAddMarker(r, s, &node, nullptr), 0);
    // New markers go to the head of the state's list, so the one added last, without a bound,
    // comes first.
    VlPrim* unbounded = s->prims->prim;
    VlPrim* bounded = s->prims->next->prim;
    EXPECT_EQ(unbounded->cls->id, kClassGeomMarker);
    VlBound out;
    // Without a bound the marker keeps kBoundEverything in its data but answers 1 from the slot.
    EXPECT_EQ(unbounded->cls->geometry(unbounded, kBoundBestKind, &out), 1);
    EXPECT_EQ(static_cast<VlMarkerData*>(unbounded->data)->bound.kind, kBoundEverything);
    ASSERT_EQ(bounded->cls->geometry(bounded, kBoundBestKind, &out), 0);
    EXPECT_EQ(out.kind, kBoundBox);
    EXPECT_EQ(out.v[3], 2.0f);
    EXPECT_NE(bounded->flags & kPrimKitMade, 0u);
    EXPECT_EQ(bounded->owner, s);
    // The state's contents are unbounded from the second marker on.
    EXPECT_NE(s->flags & kInstNoBound, 0u);
    // The markers hold the state as their owner while the state holds them, so the list has to be
    // emptied by hand before the state can go.
    dropStatePrims(s);
}

TEST_F(KitComposites, MarkerExpansionMarksWhatTheApplicationAdds)
{
    start();
    gMarkerCtx = ctx;
    gPerNodeCalls = 0;
    gPerNodeAnswer = 0;
    r->addPrim = recordAdd;
    ASSERT_EQ(setPrimCallbacks(r, addTwoPolygons, nullptr), 0);
    int node = 0;
    VlPrim* marker = held(make(ctx, kClassGeomMarker));
    static_cast<VlMarkerData*>(marker->data)->node = &node;
    ASSERT_EQ(marker->cls->expand(r, marker), 0);
    EXPECT_EQ(gPerNodeCalls, 1);
    EXPECT_EQ(gPerNodeNode, &node);
    ASSERT_EQ(gAdded.size(), 2u);
    for (const Added& a : gAdded)
        EXPECT_NE(a.flags & kPrimFromExpansion, 0u);
    // The slot and expandingMarker must be back as they were, or primitives added later would be
    // marked as coming from this expansion.
    EXPECT_EQ(r->addPrim, recordAdd);
    EXPECT_EQ(r->expandingMarker, nullptr);
    gPerNodeAnswer = 3;
    // A non-zero answer from the callback is not passed on as it is: 3 becomes kVlStop. The slot
    // has to be restored on this path too.
    EXPECT_EQ(marker->cls->expand(r, marker), kVlStop);
    EXPECT_EQ(r->addPrim, recordAdd);
}

// ---- Old-interface object --------------------------------------------------------------

struct SourcePolygon {
    // The vertices lie end to end, floats values to each.
    std::vector<float> vertices;
    int32_t floats;
    uint16_t format;
    uint32_t flags;
    int32_t attribute;
};
// What the four source callbacks read. It is global because the callbacks ignore their first two
// arguments and so have no other way to the test's data.
struct Source {
    // The answer of srcBegin: 0 goes on to the polygons, 1 means there is nothing to expand, and
    // -1 stops the expansion with an error.
    int32_t begin = 0;
    std::vector<SourcePolygon> polygons;
    // Index of the next vertex within the current polygon; srcPolyVerts rewinds it, so a polygon
    // has to be opened before its vertices are read.
    int32_t cursor = 0;
    int32_t stopAtVertex = -1;  // answer -1 there
};
Source gSource;

int32_t srcBegin(void*, VlNode) { return gSource.begin; }
// The handle holds the index of the next polygon, which is one more than that of the polygon just
// returned. A null handle therefore starts the walk, and the other callbacks subtract 1 to find
// their polygon. The answer 1 ends the walk.
int32_t srcNextPoly(void*, VlNode, void** handle, uint32_t* flags, int32_t* attribute)
{
    auto i = reinterpret_cast<intptr_t>(*handle);
    if (i >= static_cast<intptr_t>(gSource.polygons.size()))
        return 1;
    *handle = reinterpret_cast<void*>(i + 1);
    *flags = gSource.polygons[i].flags;
    *attribute = gSource.polygons[i].attribute;
    return 0;
}
int32_t srcPolyVerts(void*, VlNode, void* handle, uint16_t* format, int32_t* floats)
{
    const SourcePolygon& p = gSource.polygons[reinterpret_cast<intptr_t>(handle) - 1];
    gSource.cursor = 0;
    *format = p.format;
    *floats = p.floats;
    return 0;
}
int32_t srcNextVertex(void*, VlNode, void* handle, float* out)
{
    const SourcePolygon& p = gSource.polygons[reinterpret_cast<intptr_t>(handle) - 1];
    // Tested before the end of the data, so the stop wins if both fall on the same vertex. The
    // default of -1 is never met, as the cursor starts at 0.
    if (gSource.cursor == gSource.stopAtVertex)
        return -1;
    // Seven vertices of 3 floats make 21 values; at cursor 7 the next vertex would need 24, so the
    // answer is 1, the end of the polygon.
    if (static_cast<size_t>((gSource.cursor + 1) * p.floats) > p.vertices.size())
        return 1;
    std::memcpy(out, p.vertices.data() + gSource.cursor * p.floats, p.floats * sizeof(float));
    ++gSource.cursor;
    return 0;
}

// Gives n vertices with x = i, so that a vertex copied to the wrong place shows, y = i * i modulo
// 7, and a depth of 5.
std::vector<float> ring(int32_t n)
{
    std::vector<float> v;
    for (int32_t i = 0; i < n; ++i)
        v.insert(v.end(), {float(i), float(i * i % 7), 5.0f});
    return v;
}

// Starts a renderer whose current state holds one old-interface object, fed by gSource. The object
// pointer is borrowed from the state's list and is valid until TearDown empties it.
class KitOldInterface : public KitComposites {
protected:
    void SetUp() override
    {
        KitComposites::SetUp();
        // The source outlives a test, so polygons and stop positions left by the last one are
        // cleared here.
        gSource = Source{};
        start();
        r->addPrim = recordAdd;
        ASSERT_EQ(setOldIntfCallbacks(r, srcBegin, srcNextPoly, srcPolyVerts, srcNextVertex, nullptr), 0);
        int32_t status = instAddNodeObject(r, r->currentState, &node, nullptr);
        ASSERT_EQ(status, 0);
        object = r->currentState->prims->prim;
    }
    void TearDown() override
    {
        // The recorded polygons and the state's object go first, while the renderer is still
        // there. r is tested because TearDown also runs after a SetUp that failed. The base class
        // releases the recorded list again, which is empty by then.
        releaseAdded();
        if (r != nullptr)
            dropStatePrims(r->currentState);
        KitComposites::TearDown();
    }
    int32_t expand() { return object->cls->expand(r, object); }

    int node = 0;
    VlPrim* object = nullptr;
};

TEST_F(KitOldInterface, PolygonsBecomePolygonPrimitives)
{
    EXPECT_EQ(object->cls->id, kClassOldIntf);
    gSource.polygons = {{ring(7), 3, 0, 1, 4}, {ring(3), 3, 0, 0, 2}};
    ASSERT_EQ(expand(), 0);
    ASSERT_EQ(gAdded.size(), 2u);
    auto* first = static_cast<VlPolyData*>(gAdded[0].prim->data);
    EXPECT_EQ(first->count, 7);  // a seventh vertex grows the buffer
    EXPECT_EQ(first->attribute, 4);
    // The seventh vertex starts at float 18 and has x = 6 and y = 36 % 7 = 1. Finding both shows
    // that the earlier contents survived the growth.
    EXPECT_EQ(first->vertices[6 * 3], 6.0f);
    EXPECT_EQ(first->vertices[6 * 3 + 1], float(36 % 7));
    // Polygon flag 1 continues the previous primitive; every polygon is kit-made.
    EXPECT_NE(gAdded[0].flags & kPrimContinues, 0u);
    EXPECT_EQ(gAdded[1].flags & kPrimContinues, 0u);
    for (const Added& a : gAdded)
        EXPECT_EQ(a.flags & (kPrimKitMade | kPrimFromExpansion), kPrimKitMade | kPrimFromExpansion);
    EXPECT_EQ(static_cast<VlPolyData*>(gAdded[1].prim->data)->count, 3);
}

TEST_F(KitOldInterface, SourceAnswersAndBadPolygons)
{
    gSource.begin = 1;  // nothing to expand
    EXPECT_EQ(expand(), 0);
    gSource.begin = -1;
    // The source's -1 is turned into kVlStop, whether it comes from the begin callback or, further
    // down, from the middle of a polygon.
    EXPECT_EQ(expand(), kVlStop);
    gSource.begin = 0;  // no polygon at all
    EXPECT_EQ(expand(), 0);
    EXPECT_TRUE(gAdded.empty());

    gSource.polygons = {{ring(2), 3, 0, 0, 0}};
    EXPECT_EQ(expand(), kVlBadPolygon);
    // A format that announces normals needs six floats.
    gSource.polygons = {{ring(3), 3, kVtxNormal, 0, 0}};
    EXPECT_EQ(expand(), kVlBadPolygon);
    gSource.polygons = {{ring(4), 3, 0, 0, 0}};
    gSource.stopAtVertex = 2;
    EXPECT_EQ(expand(), kVlStop);
    // Neither the refused polygons nor the one cut off after two vertices may reach addPrim.
    EXPECT_TRUE(gAdded.empty());
    gSource.stopAtVertex = -1;
    gAddAnswer = 17;
    // The status of a failed add comes back as it is, unlike the source's own -1.
    EXPECT_EQ(expand(), 17);
}

TEST_F(KitComposites, PolygonListIteratorsAndExpansion)
{
    start();
    r->addPrim = recordAdd;
    // Four vertices, two triangles through indices, list flag 8.
    VlPolyList* l = newPolyList(2, 4, 3, 0, 6, 8);
    ASSERT_NE(l, nullptr);
    // The caller passes 8 alone; the indexed flag is added because six indices were asked for.
    EXPECT_EQ(l->flags, 8 | kPolyListIndexed);
    const float v[12] = {0, 0, 5, 1, 0, 5, 1, 1, 5, 0, 1, 5};
    std::memcpy(l->vertices, v, sizeof v);
    const int32_t idx[6] = {0, 1, 2, 2, 3, 0};
    std::memcpy(l->indices, idx, sizeof idx);
    // The fields are vertex count, attribute, first position in the index array, and polygon
    // flags. The second triangle thus reads indices 3 to 5.
    l->polys[0] = {3, 1, 0, 0};
    l->polys[1] = {3, 2, 3, 1};
    // The test's own reference. The object made below takes a second one, and the count has to
    // fall back to 1 before the final release.
    vlRef(l);

    // A null handle makes plNextPoly begin with the first polygon, as with the callbacks above.
    void* poly = nullptr;
    uint32_t flags = 0;
    int32_t attr = -1;
    ASSERT_EQ(plBegin(nullptr, l), 0);
    ASSERT_EQ(plNextPoly(nullptr, l, &poly, &flags, &attr), 0);
    EXPECT_EQ(flags, 4u);  // list flag 8 adds 4
    EXPECT_EQ(attr, 1);
    ASSERT_EQ(plNextPoly(nullptr, l, &poly, &flags, &attr), 0);
    // The polygon's own flag 1 is joined by the 4 that comes from the list flag.
    EXPECT_EQ(flags, 5u);
    EXPECT_EQ(plNextPoly(nullptr, l, &poly, &flags, &attr), 1);

    ASSERT_EQ(instAddKitObject(r, r->currentState, l, nullptr), 0);
    EXPECT_EQ(l->refCount, 2);
    VlPrim* object = r->currentState->prims->prim;
    ASSERT_EQ(object->cls->expand(r, object), 0);
    ASSERT_EQ(gAdded.size(), 2u);
    // The indices pick the vertices (1, 1, 5), (0, 1, 5) and (0, 0, 5), which the polygon holds as
    // copies in that order.
    auto* second = static_cast<VlPolyData*>(gAdded[1].prim->data);
    EXPECT_EQ(second->count, 3);
    EXPECT_EQ(second->attribute, 2);
    // Through the indices 2, 3, 0.
    EXPECT_EQ(second->vertices[0], 1.0f);
    EXPECT_EQ(second->vertices[1], 1.0f);
    EXPECT_EQ(second->vertices[3], 0.0f);
    EXPECT_EQ(second->vertices[4], 1.0f);
    EXPECT_EQ(second->vertices[7], 0.0f);

    // An index outside the vertices is refused when the object is made, and
    // the list keeps no further reference.
    l->indices[4] = 4;
    EXPECT_EQ(instAddKitObject(r, r->currentState, l, nullptr), kVlBadPolygon);
    EXPECT_EQ(l->refCount, 2);
    // The index is put right first, so that only the run is at fault next: starting at 4, three
    // entries would end at 7 where there are six.
    l->indices[4] = 3;
    l->polys[1].first = 4;  // runs past the six indices
    EXPECT_EQ(polyListCheck(l), kVlBadPolygon);
    // The object gives up its reference to the list as it goes, which leaves the test's own.
    dropStatePrims(r->currentState);
    EXPECT_EQ(l->refCount, 1);
    vlRelease(l);
}

TEST_F(KitComposites, PolygonListFloatsOfAFormat)
{
    EXPECT_EQ(polyListFloats(0), 3);
    // A position takes 3 floats and a normal adds 3 more.
    EXPECT_EQ(polyListFloats(kVtxNormal), 6);
    EXPECT_EQ(polyListFloats(kVtxNormal | kVtxTexture | kVtxSolid | kVtxBump | kVtxColour), 21);
    // A negative polygon count gives a null pointer.
    EXPECT_EQ(newPolyList(-1, 3, 3, 0, 0, 0), nullptr);
}

// ---- Bounding box ------------------------------------------------------------------------

struct CountingPending : VlPendingObject {
    int32_t calls = 0;
    // The key as the box passes it on, a 16.16 fixed-point number or kBBoxNoKey.
    int32_t key = 0;
    void* target = nullptr;
};
// Counts the call, notes what it was given and withdraws the registration by its target. The cast
// relies on the tests registering only CountingPending objects or types derived from it with this
// function.
int32_t completePending(VlPendingObject* object, VlPrim* box, int32_t key, void* target)
{
    auto* c = static_cast<CountingPending*>(object);
    ++c->calls;
    c->key = key;
    c->target = target;
    return bboxRemovePending(box, target);
}

class KitBBox : public KitComposites {
protected:
    // Makes a prepared box that the fixture holds. A null bound sets the unbounded flag, and rays
    // are then not tested against a bound.
    VlPrim* bbox(const VlBound* bound)
    {
        VlPrim* b = held(make(ctx, kClassBBox));
        auto* d = static_cast<VlBBoxData*>(b->data);
        if (bound != nullptr) {
            d->bound = *bound;
        } else {
            d->flags = kBBoxUnbounded;
        }
        VlXformPair id = identityPair();
        EXPECT_EQ(primPrepare(r, b, &id), 0);
        return b;
    }
    // Moves the primitive from the fixture's list to the box. It is deliberately not prepared
    // here: the box does that when a ray first reaches its children.
    VlPrim* child(VlPrim* box, VlPrim* p)
    {
        loose(p);
        surface(p, 0);
        EXPECT_EQ(box->cls->addChild(box, p, nullptr), 0);
        return p;
    }
    const float o[3] = {0, 0, 0};
    const float d[3] = {0, 0, 1};
};

TEST_F(KitBBox, UnboundedBoxTestsEveryChildAndKeepsTheNearest)
{
    start();
    VlPrim* box = bbox(nullptr);
    child(box, square(8));
    // Neither first nor last among the children, so that stopping at the first hit or keeping the
    // last one would give the wrong primitive.
    VlPrim* near = child(box, square(5));
    child(box, square(6, 10));  // off the ray
    VlHit h;
    ASSERT_EQ(hits(box, makeRay(o, d, nextSerial()), 0, &h), 1);
    EXPECT_EQ(h.prim, near);
    EXPECT_FLOAT_EQ(h.t, 5.0f);
    // Children were prepared on the way.
    for (VlBBoxChild* c = static_cast<VlBBoxData*>(box->data)->children; c != nullptr; c = c->next)
        EXPECT_NE(c->prim->flags & kPrimPrepared, 0u);
}

TEST_F(KitBBox, MissedBoundSkipsItsChildren)
{
    start();
    VlBound b = boxBound(-1, -1, 4, 1, 1, 9);
    VlPrim* box = bbox(&b);
    VlPrim* s = child(box, square(5));
    const float aside[3] = {5, 0, 0};
    EXPECT_EQ(hits(box, makeRay(aside, d, nextSerial())), 0);
    // The ray at x = 5 passes beside a box that ends at x = 1. The child is still unprepared, so
    // the bound was tested before the children were touched.
    EXPECT_EQ(s->flags & kPrimPrepared, 0u);
    EXPECT_EQ(hits(box, makeRay(o, d, nextSerial())), 1);
}

TEST_F(KitBBox, PendingRegistrationsAreCompletedFirst)
{
    start();
    VlPrim* box = bbox(nullptr);
    child(box, square(5));
    CountingPending a, b;
    a.complete = b.complete = completePending;
    int ta = 0, tb = 0;
    // The key is converted to fixed point: 2.5 * 65536 = 163840, or 0x28000. The -1 given next
    // stands for no key.
    ASSERT_EQ(bboxAddPending(box, &a, 2.5f, &ta), 0);
    ASSERT_EQ(bboxAddPending(box, &b, -1.0f, &tb), 0);
    EXPECT_EQ(hits(box, makeRay(o, d, nextSerial())), 1);
    EXPECT_EQ(a.calls, 1);
    EXPECT_EQ(b.calls, 1);
    EXPECT_EQ(a.key, 0x28000);  // 2.5 in 16.16
    EXPECT_EQ(b.key, kBBoxNoKey);
    EXPECT_EQ(static_cast<VlBBoxData*>(box->data)->pending, nullptr);
    // Both registrations are gone by now, and removing a target that is not there answers 1.
    EXPECT_EQ(bboxRemovePending(box, &ta), 1);
}

// A completion that withdraws itself and registers another (whose node may
// take the freed one's memory): each runs once and the walk ends.
struct ChainingPending : CountingPending {
    // The object to register during the completion, or null for none.
    CountingPending* then = nullptr;
    void* thenTarget = nullptr;
};
// Withdraws its own registration before it adds the next, so the box's list changes twice while
// the box is walking it. A walk that kept a pointer to the next node across this call could read
// freed memory or miss the new entry.
int32_t completeAndChain(VlPendingObject* object, VlPrim* box, int32_t key, void* target)
{
    auto* c = static_cast<ChainingPending*>(object);
    int32_t status = completePending(object, box, key, target);
    if (status == 0 && c->then != nullptr)
        status = bboxAddPending(box, c->then, 7.0f, c->thenTarget);
    // Cleared so that a further call would not register the same object again.
    c->then = nullptr;
    return status;
}

TEST_F(KitBBox, ACompletionMayRegisterAnother)
{
    start();
    VlPrim* box = bbox(nullptr);
    child(box, square(5));
    ChainingPending a;
    CountingPending b;
    a.complete = completeAndChain;
    b.complete = completePending;
    int ta = 0, tb = 0;
    a.then = &b;
    a.thenTarget = &tb;
    ASSERT_EQ(bboxAddPending(box, &a, 2.0f, &ta), 0);
    EXPECT_EQ(hits(box, makeRay(o, d, nextSerial())), 1);
    EXPECT_EQ(a.calls, 1);
    EXPECT_EQ(b.calls, 1);
    EXPECT_EQ(b.target, &tb);
    EXPECT_EQ(static_cast<VlBBoxData*>(box->data)->pending, nullptr);
}

TEST_F(KitBBox, RegistrationsAreWithdrawnInAnyOrder)
{
    start();
    VlPrim* box = bbox(nullptr);
    CountingPending a;
    a.complete = completePending;
    int t[3] = {0, 0, 0};
    VlBBoxPending* node[3];
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(bboxAddPending(box, &a, 1.0f, &t[i], &node[i]), 0);
    auto* d = static_cast<VlBBoxData*>(box->data);
    // Registrations go in at the head, so the list reads t[2], t[1], t[0]. Taking out the middle
    // one has to join its neighbours, and taking out the head has to move the box's own pointer.
    bboxWithdrawPending(node[1]);  // the middle one
    ASSERT_NE(d->pending, nullptr);
    EXPECT_EQ(d->pending->target, &t[2]);
    EXPECT_EQ(d->pending->next->target, &t[0]);
    bboxWithdrawPending(node[2]);  // the head
    EXPECT_EQ(d->pending->target, &t[0]);
    // Its node was withdrawn above, so the target is no longer found, while t[0] is still there
    // and leaves the list empty.
    EXPECT_EQ(bboxRemovePending(box, &t[1]), 1);
    EXPECT_EQ(bboxRemovePending(box, &t[0]), 0);
    EXPECT_EQ(d->pending, nullptr);
}

TEST_F(KitBBox, ChildThatCannotBePreparedIsDropped)
{
    start();
    VlPrim* box = bbox(nullptr);
    VlPrim* good = child(box, square(6));
    child(box, polygon({0, 0, 5, 1, 0, 5}));  // two vertices: 97
    VlHit h;
    // A child that fails to prepare does not fail the ray: the remaining square is still tested
    // and hit.
    ASSERT_EQ(hits(box, makeRay(o, d, nextSerial()), 0, &h), 1);
    EXPECT_EQ(h.prim, good);
    // The failure goes to the report function once, as the module code combined with the status,
    // and the child is taken out so that later rays do not meet it again.
    EXPECT_EQ(gReports, 1);
    EXPECT_EQ(gLastReport, kVlModRenderer | kVlBadPolygon);
    auto* data = static_cast<VlBBoxData*>(box->data);
    ASSERT_NE(data->children, nullptr);
    EXPECT_EQ(data->children->next, nullptr);
    EXPECT_EQ(bboxRemoveChild(box, good, nullptr), 0);
    EXPECT_EQ(bboxRemoveChild(box, good, nullptr), 1);
}

TEST_F(KitBBox, ShadowRaysPassWhatCastsNoShadow)
{
    start();
    VlPrim* box = bbox(nullptr);
    VlPrim* far = child(box, square(8));
    VlPrim* near = child(box, square(5));
    near->flags |= kPrimNoShadowRays;
    VlRay ray = makeRay(o, d, nextSerial());
    ray.launcher = polygon({0, 0, 0, 1, 0, 0, 0, 1, 0});  // the ray kind picks the scale
    VlHit h;
    ASSERT_EQ(hits(box, ray, 0, &h, nullptr, kRayShadow), 1);
    // The nearer square is passed over for a shadow ray, so the hit is the one behind it.
    EXPECT_EQ(h.prim, far);
    ray.serial = nextSerial();
    ray.launcher = nullptr;
    ASSERT_EQ(hits(box, ray, 0, &h, nullptr, kRayReflect), 1);
    // The same box now answers with the nearer square, as the flag counts for shadow rays only.
    EXPECT_EQ(h.prim, near);
}

// ---- Lazy object ---------------------------------------------------------------------------

int32_t gLazyCalls = 0;
Matrix4f gLazySeen;
// Stands in for the function that makes the real contents. It notes the transform it was given,
// and its value argument points to the status it is to return.
int32_t lazyMake(VlRenderer*, void* value, const VlXformPair* t)
{
    ++gLazyCalls;
    gLazySeen = t->point;
    return *static_cast<int32_t*>(value);
}

TEST_F(KitComposites, LazyObjectExpandsThroughItsFunction)
{
    start();
    gLazyCalls = 0;
    VlPrim* lazy = held(make(ctx, kClassLazy));
    auto* ld = static_cast<VlLazyData*>(lazy->data);
    int32_t answer = 0;
    ld->expand = lazyMake;
    // The object keeps the address, so changing answer later changes what the next expansion
    // returns.
    ld->value = &answer;
    const float box[6] = {0, 1, 2, 3, 4, 5};
    std::memcpy(ld->box, box, sizeof box);
    Matrix4f m;
    identityMatrix(&m);
    // A translation by 7 in y, which marks this transform among others.
    m.m[13] = 7.0f;
    VlXformPair t = pairOf(m);
    // Preparation is what gives the object its transform; expand takes none and passes the stored
    // one to the function.
    ASSERT_EQ(primPrepare(r, lazy, &t), 0);
    ASSERT_EQ(lazy->cls->expand(r, lazy), 0);
    EXPECT_EQ(gLazyCalls, 1);
    EXPECT_EQ(gLazySeen.m[13], 7.0f);
    answer = 12;
    EXPECT_EQ(lazy->cls->expand(r, lazy), 12);
    // The function runs again on a second expansion; its result is not remembered.
    EXPECT_EQ(gLazyCalls, 2);
    VlBound out;
    ASSERT_EQ(lazy->cls->geometry(lazy, kBoundBestKind, &out), 0);
    EXPECT_EQ(out.v[4], 4.0f);
    EXPECT_EQ(lazy->cls->geometry(lazy, kBoundSphere, &out), kBoundNotAvailable);
    // A sphere is a known kind that this class cannot supply, while 6 is no kind at all, and the
    // two give different errors.
    EXPECT_EQ(lazy->cls->geometry(lazy, 6, &out), kVlBadSelector);
}

}  // namespace
