// Instance objects: the bound of their contents, the primitives they hold,
// the wrapped objects they make and the transform their primitives are
// prepared with.
#include <gtest/gtest.h>

#include "composite_support.h"
#include "kit/core/prims/composites.h"
#include "kit/core/prims/poly_list.h"

namespace {

using namespace comptest;

// Adds primitives and wrapped objects to the renderer's current instance state, then checks the
// bound, flags, nodes, owners and reference counts that result. After start(), SetUp borrows that
// state as s, and the tests hand it to the add calls. A new node goes to the front of s->prims, so
// the head is the latest addition. TearDown empties the list before the base fixture is taken
// down.
class KitInstance : public KitComposite {
protected:
    void SetUp() override
    {
        KitComposite::SetUp();
        start();
        s = r->currentState;
    }
    void TearDown() override
    {
        // With r null there is no state left to empty, and s must not be touched.
        if (r != nullptr)
            dropStatePrims(s);
        KitComposite::TearDown();
    }
    VlPrim* free(VlPrim* p) { return loose(p); }
    VlPrim* tri() { return free(polygon({0, 0, 0, 1, 0, 0, 0, 1, 0})); }
    int32_t nodes()
    {
        int32_t n = 0;
        for (VlPrimNode* node = s->prims; node != nullptr; node = node->next)
            ++n;
        return n;
    }
    VlInstMarker* s = nullptr;
};

TEST_F(KitInstance, BoundIsTheUnionOfTheBoxesAdded)
{
    VlBound a{kBoundBox, {0, 0, 0, 1, 1, 1}}, b{kBoundBox, {-2, 0.5f, 0, 0.5f, 3, 0.5f}};
    ASSERT_EQ(instAddPrim(r, s, tri(), &a), 0);
    EXPECT_NE(s->flags & kInstBoundValid, 0u);
    ASSERT_EQ(instAddPrim(r, s, tri(), &b), 0);
    // In x the union runs from min(0, -2) = -2 to max(1, 0.5) = 1; in y the second box raises the
    // top from 1 to 3.
    const float expect[6] = {-2, 0, 0, 1, 3, 1};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(s->bound.v[i], expect[i]) << i;
    EXPECT_EQ(s->bound.kind, kBoundBox);
    EXPECT_EQ(s->flags & kInstUnbound, 0u);
    // The nodes with a box carry a copy of it.
    ASSERT_NE(primNodeBound(s->prims), nullptr);
    // The head node belongs to b, added last, so its own minimum x is -2.
    EXPECT_EQ(primNodeBound(s->prims)->v[0], -2.0f);
}

TEST_F(KitInstance, OneUnboundedPrimitiveMakesTheContentsUnbounded)
{
    VlBound a{kBoundBox, {0, 0, 0, 1, 1, 1}};
    ASSERT_EQ(instAddPrim(r, s, tri(), nullptr), 0);
    EXPECT_NE(s->flags & kInstNoBound, 0u);
    ASSERT_EQ(instAddPrim(r, s, tri(), &a), 0);
    // A box added later does not undo the missing one: the contents stay unbounded.
    EXPECT_NE(s->flags & kInstNoBound, 0u);
    EXPECT_EQ(s->flags & kInstBoundValid, 0u);
    EXPECT_EQ(primNodeBound(s->prims->next), nullptr);
}

TEST_F(KitInstance, SamePrimitiveTwiceGivesTwoNodes)
{
    VlPrim* p = tri();
    ASSERT_EQ(instAddPrim(r, s, p, nullptr), 0);
    ASSERT_EQ(instAddPrim(r, s, p, nullptr), 0);
    EXPECT_EQ(nodes(), 2);
    // Each node counts as one reference, even to the same primitive.
    EXPECT_EQ(p->refCount, 2);
    EXPECT_EQ(p->owner, s);
}

TEST_F(KitInstance, WrappedObjectsAreKitMadeAndOwned)
{
    int node = 0;
    VlBound box{kBoundBox, {0, 0, 0, 2, 2, 2}};
    ASSERT_EQ(instAddNodeObject(r, s, &node, &box), 0);
    VlPrim* o = s->prims->prim;
    EXPECT_EQ(o->cls->id, kClassOldIntf);
    auto* d = static_cast<VlOldIntfData*>(o->data);
    EXPECT_EQ(d->kind, kOldIntfNode);
    EXPECT_EQ(d->value, &node);
    EXPECT_EQ(o->owner, s);
    EXPECT_NE(o->flags & kPrimKitMade, 0u);
    EXPECT_EQ(o->refCount, 1);

    VlPolyList* l = newPolyList(0, 0, 3, 0, 0, 0);
    ASSERT_NE(l, nullptr);
    // The test's own reference keeps the list alive when dropStatePrims lets go of the wrapper, so
    // the count can still be read afterwards.
    vlRef(l);
    ASSERT_EQ(instAddKitObject(r, s, l, nullptr), 0);
    EXPECT_EQ(l->refCount, 2);
    EXPECT_EQ(static_cast<VlOldIntfData*>(s->prims->prim->data)->kind, kOldIntfPolyList);
    dropStatePrims(s);
    EXPECT_EQ(l->refCount, 1);
    vlRelease(l);
}

TEST_F(KitInstance, PreparationTransformComesFromTheOwner)
{
    VlPrim* p = tri();
    Matrix4f m;
    identityMatrix(&m);
    m.m[12] = 4;
    s->point = m;
    ASSERT_EQ(instAddPrim(r, s, p, nullptr), 0);
    VlXformPair x;
    // Only the primitive is passed, so the state's matrix is reached through the owner that
    // instAddPrim set.
    instXformPair(p, &x);
    EXPECT_EQ(x.flags, 0u);
    EXPECT_EQ(x.point.m[12], 4.0f);
    p->flags |= kPrimFlag8;  // already in camera space
    instXformPair(p, &x);
    EXPECT_EQ(x.flags, kXformIdentity);
    EXPECT_EQ(x.point.m[12], 0.0f);
}

}  // namespace
