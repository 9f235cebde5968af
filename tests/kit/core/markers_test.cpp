// Primitive markers: instance-level markers limited to the grid, expansion
// when the scan reaches them with the children filed at their own rows
// (never above the row being scanned), ids of continuing children, kill
// markers of instances, and failures of preparation forgiven or not.
#include <gtest/gtest.h>

#include "kit/core/prims/composites.h"
#include "kit/core/prims/instance.h"
#include "kit/core/scan/markers.h"
#include "scan_support.h"

namespace {

using namespace scantest;

class KitMarkers : public KitScan {
protected:
    void SetUp() override
    {
        KitScan::SetUp();
        beginScan();
        identityView();
    }
    // A list primitive with the given members (each a triangle in sample
    // coordinates); the test holds it.
    VlPrim* list(std::initializer_list<std::vector<float>> triangles, std::vector<VlPrim*>* members)
    {
        void* data;
        EXPECT_EQ(primNewData(ctx, kClassList, nullptr, &data), 0);
        VlPrim* l;
        EXPECT_EQ(primCreate(ctx, &l, data, kClassList), 0);
        l->flags |= kPrimKitMade;
        vlRef(l);
        held.push_back(l);
        for (const std::vector<float>& t : triangles) {
            VlPrim* p = polygon(t);
            surface(p, 0x1000);
            prims.pop_back();  // the list holds it
            EXPECT_EQ(listAddChild(l, p, nullptr), 0);
            members->push_back(p);
        }
        return l;
    }
    std::vector<void*> payloads(int32_t row, YSortEnter kind)
    {
        std::vector<void*> out;
        for (YSortEntry* e = sk->ysort->buckets[row].head; e != nullptr; e = e->next)
            if (e->enter == kind)
                out.push_back(e->payload);
        return out;
    }
    // A polygon the test holds, not prepared yet.
    VlPrim* preparedLater(const std::vector<float>& v)
    {
        VlPrim* p = polygon(v);
        surface(p, 0x1000);
        prims.pop_back();
        vlRef(p);
        held.push_back(p);
        return p;
    }
    int32_t firstRowOf(VlPrim* p)
    {
        for (size_t i = 0; i < gDrawn.size(); ++i)
            if (gDrawn[i].front == p)
                return drawnRow[i];
        return -1;
    }
};

TEST_F(KitMarkers, ExpansionFilesChildrenAtTheirOwnRows)
{
    std::vector<VlPrim*> m;
    VlPrim* l = list({{4, 12, 5, 1, 8, 5, 9, 9, 5}, {20, 6, 5, 18, 2, 5, 26, 3, 5}}, &m);
    // Above the image: the instance-level marker waits on the top row.
    float top = 1000.0f;
    YSortEntry* marker = nullptr;
    ASSERT_EQ(addINYSM(r, l, &top, 0, &marker), 0);
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(top, 16.0f);
    EXPECT_EQ(payloads(15, expandINYSM), std::vector<void*>{l});
    EXPECT_EQ(l->refCount, 2);

    startFrame();
    ASSERT_EQ(stepRow(15), 0);
    // Expanded there: each member has a drawing marker at its own top row.
    EXPECT_EQ(payloads(11, drawPPYSM), std::vector<void*>{m[0]});
    EXPECT_EQ(payloads(5, drawPPYSM), std::vector<void*>{m[1]});
    EXPECT_EQ(l->refCount, 1);
    for (VlPrim* p : m) {
        EXPECT_TRUE(p->flags & kPrimFlag8);      // expanded children are in camera space
        EXPECT_FALSE(p->flags & kPrimPrepared);  // nothing is prepared before its row
    }
    sk->ysort->topRow = 14;
    for (int32_t row = 14; row >= 0; --row) {
        ASSERT_EQ(stepRow(row), 0);
        ASSERT_EQ(od->drawRow(r, od), 0);
        drawnRow.resize(gDrawn.size(), row);
        sk->ysort->topRow -= 1;
    }
    EXPECT_EQ(firstRowOf(m[0]), 11);
    EXPECT_EQ(firstRowOf(m[1]), 5);

    // Visibility -1 makes no marker.
    top = 3.0f;
    ASSERT_EQ(addINYSM(r, l, &top, -1, &marker), 0);
    EXPECT_EQ(marker, nullptr);
}

TEST_F(KitMarkers, ChildrenAreNeverFiledAboveTheRowBeingScanned)
{
    VlPrim* p = polygon({4, 12, 5, 1, 2, 5, 9, 3, 5});
    surface(p, 0x1000);
    // While row 5 is scanned, a child whose top is row 11 waits on row 5,
    // whose bucket is still being emptied.
    sk->row = 5;
    sk->entering = &sk->ysort->buckets[5];
    float top = 0.0f;
    YSortEntry* marker = nullptr;
    ASSERT_EQ(inysm2ppysm(r, p, &top, &marker), 0);
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(top, 6.0f);
    EXPECT_EQ(payloads(5, drawPPYSM), std::vector<void*>{p});
    sk->entering = nullptr;
    // Once the bucket is emptied (a ray expands it while row 5 is drawn) it
    // waits on row 4, whose bucket enters next.
    ASSERT_EQ(inysm2ppysm(r, p, &top, &marker), 0);
    EXPECT_EQ(top, 5.0f);
    EXPECT_EQ(payloads(4, drawPPYSM), std::vector<void*>{p});
    // Seen from row 15 it waits on its own top row.
    sk->row = 15;
    ASSERT_EQ(inysm2ppysm(r, p, &top, &marker), 0);
    EXPECT_EQ(top, 12.0f);
    EXPECT_EQ(payloads(11, drawPPYSM), std::vector<void*>{p});
    EXPECT_EQ(p->refCount, 3);  // one per marker
}

TEST_F(KitMarkers, ContinuingChildrenShareTheId)
{
    std::vector<VlPrim*> m;
    VlPrim* l =
        list({{4, 12, 5, 1, 8, 5, 9, 9, 5}, {4, 12, 5, 9, 9, 5, 12, 12, 5}, {20, 6, 5, 18, 2, 5, 26, 3, 5}}, &m);
    // Members are expanded newest first: m[2], m[1], m[0]; m[0] continues m[1].
    m[0]->flags |= kPrimContinues;
    const int32_t ids[3] = {m[0]->id, m[1]->id, m[2]->id};
    ASSERT_NE(ids[0], ids[1]);
    float top = 16.0f;
    YSortEntry* marker;
    ASSERT_EQ(addINYSM(r, l, &top, 0, &marker), 0);
    startFrame();
    ASSERT_EQ(stepRow(15), 0);
    EXPECT_EQ(m[0]->id, ids[1]);
    EXPECT_EQ(m[1]->id, ids[1]);
    EXPECT_EQ(m[2]->id, ids[2]);
}

TEST_F(KitMarkers, KillMarkersTakeInstancesOutOfTheTree)
{
    VlInstMarker* root = r->rootState;
    ASSERT_NE(root, nullptr);
    VlInstMarker* a = newInstMarker(0);
    VlInstMarker* b = newInstMarker(0);
    ASSERT_TRUE(a && b);
    // root -> a -> b; the tree holds one reference to each, the test one more.
    vlRef(a), vlRef(a), vlRef(b), vlRef(b);
    a->parent = root, root->firstChild = a;
    b->parent = a, a->firstChild = b;

    ASSERT_EQ(addInstanceKillMarker(r, a, 0.5f), 0);  // bottom row below 0: none
    ASSERT_EQ(sk->ysort->buckets[0].count, 0);
    ASSERT_EQ(addInstanceKillMarker(r, a, 3.5f), 0);
    ASSERT_EQ(payloads(2, killINYSM), std::vector<void*>{a});
    EXPECT_EQ(a->refCount, 3);

    ASSERT_EQ(scanRows(2), 0);
    EXPECT_EQ(root->firstChild, nullptr);
    EXPECT_TRUE(a->flags & kInstKilled);
    EXPECT_TRUE(b->flags & kInstKilled);
    EXPECT_EQ(a->firstChild, nullptr);
    EXPECT_EQ(b->parent, nullptr);
    EXPECT_EQ(a->refCount, 1);  // the test's own
    EXPECT_EQ(b->refCount, 1);

    // An instance its parent does not list answers 1.
    VlInstMarker* c = newInstMarker(0);
    vlRef(c), vlRef(c);
    c->parent = root;
    vlRef(c);  // the marker's
    EXPECT_EQ(killINYSM(r, c), 1);
    vlRelease(c);
    vlRelease(c);
    vlRelease(a);
    vlRelease(b);
}

TEST_F(KitMarkers, PreparationFailuresAreForgivenOrStop)
{
    // A polygon with no area fails preparation with 97.
    VlPrim* p = preparedLater({1, 1, 5, 2, 2, 5, 3, 3, 5});
    vlRef(p);  // the marker's reference
    EXPECT_EQ(drawPPYSM(r, p), 0);
    EXPECT_EQ(gReports, 1);
    EXPECT_EQ(gLastReport, kVlModRenderer | kVlBadPolygon);
    EXPECT_EQ(p->refCount, 1);  // the marker's reference has gone
    EXPECT_EQ(sk->ysort->buckets[0].count, 0);

    gAnswer = 1;
    vlRef(p);
    EXPECT_EQ(drawPPYSM(r, p), kVlCallbackStop | kVlModRenderer | kVlBadPolygon);
    EXPECT_EQ(p->refCount, 1);
}

}  // namespace
