// Scan conversion into edges: bucketing, the edge makers' start values and
// deltas, saturation of out-of-range values, the Y-sort list and its
// failures, the band lists' sorting and merging, and line edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "kit/core/system/numeric.h"
#include "scan_support.h"

namespace {

using namespace scantest;

class KitEdges : public KitScan {
protected:
    void SetUp() override
    {
        KitScan::SetUp();
        beginScan();
        prim = owner();
    }
    // Adds a passive edge of n values between two float vertices.
    int32_t edge(std::vector<float> a, std::vector<float> b, uint32_t flags = kPenFirstRow)
    {
        PassiveEdge t = penTemplate(prim, static_cast<int32_t>(a.size()), flags);
        return addPassiveEdge(sk, &t, a.data(), b.data());
    }
    int32_t rowsHolding()
    {
        int32_t n = 0;
        for (int32_t row = 0; row < sk->ysort->rows; ++row)
            n += sk->ysort->buckets[row].count;
        return n;
    }
    VlPrim* prim = nullptr;
};

TEST_F(KitEdges, BucketingAndFirstRowValues)
{
    // 2.0 to 2.0 lies on a row line and adds nothing.
    EXPECT_EQ(edge({3, 2.0f, 0}, {9, 2.0f, 0}), 0);
    EXPECT_EQ(rowsHolding(), 0);
    EXPECT_EQ(prim->classWord, 0);

    // 2.25 to 2.5 lies within row 2: a one-row edge keeping both vertices.
    EXPECT_EQ(edge({3, 2.25f, 1}, {9, 2.5f, 2}), 0);
    ASSERT_EQ(bucketEdges(2).size(), 1u);
    PassiveEdge* e = bucketEdges(2)[0];
    EXPECT_EQ(e->flags & (kPenNoDeltas | kPenEnded | kPenUpward), kPenNoDeltas | kPenEnded | kPenUpward);
    EXPECT_EQ(e->start[1], fx(2.5));  // the upper vertex
    EXPECT_EQ(e->delta[1], fx(2.25));
    EXPECT_EQ(e->topY, fx(2.5));
    EXPECT_EQ(e->bottomY, fx(2.25));

    // 5.5 down to 1.0, x from 10 to 1: first row line 5.0, half a row below
    // the top x has moved by 2 x 0.5, and each row moves it by 2 more.
    EXPECT_EQ(edge({10, 5.5f, 0}, {1, 1.0f, 0}), 0);
    ASSERT_EQ(bucketEdges(5).size(), 1u);
    e = bucketEdges(5)[0];
    EXPECT_EQ(e->flags & (kPenNoDeltas | kPenEnded | kPenUpward), 0u);
    EXPECT_EQ(e->start[0], fx(9.0));
    EXPECT_EQ(e->delta[0], fx(-2.0));
    EXPECT_EQ(e->start[1], fx(5.0));
    EXPECT_EQ(e->delta[1], -kFix);

    // A top exactly on row line 5 waits in bucket 4.
    EXPECT_EQ(edge({4, 1.0f, 0}, {4, 5.0f, 0}), 0);
    ASSERT_EQ(bucketEdges(4).size(), 1u);
    e = bucketEdges(4)[0];
    EXPECT_TRUE(e->flags & kPenUpward);
    EXPECT_EQ(e->start[1], fx(4.0));

    // Within a quarter row but across a row line: both vertices, no deltas,
    // but not ended.
    EXPECT_EQ(edge({1, 3.1f, 0}, {2, 2.95f, 0}), 0);
    ASSERT_EQ(bucketEdges(3).size(), 1u);
    EXPECT_EQ(bucketEdges(3)[0]->flags & (kPenNoDeltas | kPenEnded), kPenNoDeltas);

    // Every kept edge holds its primitive.
    EXPECT_EQ(prim->classWord, 4);
}

TEST_F(KitEdges, FurtherValuesAndTheirLimit)
{
    // Over four rows z falls by 4 and the fourth value by 20000: per row 1
    // and 5000, the first row line half... one row below the top.
    EXPECT_EQ(edge({0, 4.0f, 0, 0}, {0, 8.0f, 4, 20000}), 0);
    PassiveEdge* e = bucketEdges(7)[0];
    EXPECT_EQ(e->start[2], fx(3.0));
    EXPECT_EQ(e->delta[2], -kFix);
    EXPECT_EQ(e->start[3], fx(15000.0));
    EXPECT_EQ(e->delta[3], -fx(5000.0));

    // 60000 over one and a half rows is 40000 a row, beyond 32767: the value
    // gets no delta and keeps its first-row value (half a row below the top).
    EXPECT_EQ(edge({0, 5.0f, 0, -30000}, {0, 6.5f, 0, 30000}), 0);
    e = bucketEdges(6)[0];
    EXPECT_EQ(e->start[3], fx(10000.0));
    EXPECT_EQ(e->delta[3], 0);
}

TEST_F(KitEdges, OutOfRangeValuesSaturate)
{
    // Texture values near the camera can leave the 16.16 range: they
    // saturate instead of wrapping (and never reach an undefined conversion).
    const float huge = 1.0e7f;
    EXPECT_EQ(edge({0, 6.0f, 0, huge}, {0, 2.0f, 0, huge}), 0);
    PassiveEdge* e = bucketEdges(5)[0];
    EXPECT_EQ(e->start[3], INT32_MAX);
    EXPECT_EQ(e->delta[3], 0);
    EXPECT_EQ(edge({0, 6.0f, 0, -huge}, {0, 2.0f, 0, huge}), 0);
    e = bucketEdges(5)[0];
    EXPECT_LT(e->start[3], 0);  // still near the upper vertex's end of the range
    EXPECT_EQ(edge({0, 6.0f, 0, std::nanf("")}, {0, 2.0f, 0, 1.0f}), 0);
    e = bucketEdges(5)[0];
    EXPECT_EQ(e->start[3], fx(0.25));  // NaN counts as 0
}

TEST_F(KitEdges, RowsAboveTheTopRowAreRefused)
{
    sk->ysort->topRow = 4;
    ASSERT_EQ(selectPassiveEdgePool(sk, 3), 0);
    const int32_t freeBefore = sk->peCurrent->freeCount;
    const int32_t yseFree = sk->ysePool->freeCount;
    gReports = 0;
    EXPECT_EQ(edge({0, 7.5f, 0}, {0, 1.0f, 0}), 0);  // the callback lets the render go on
    EXPECT_EQ(gReports, 1);
    EXPECT_EQ(gLastReport, kVlModRenderer | kVlBadYRow);
    EXPECT_EQ(rowsHolding(), 0);
    EXPECT_EQ(prim->classWord, 0);
    EXPECT_EQ(prim->refCount, 1);
    EXPECT_EQ(sk->peCurrent->freeCount, freeBefore + 1);
    EXPECT_EQ(sk->ysePool->freeCount, yseFree + 1);

    YSortEntry entry{};
    EXPECT_EQ(insertYSortList(sk->ysort, &entry, fx(5.5)), kVlBadYRow);
    EXPECT_EQ(insertYSortList(sk->ysort, &entry, -1), kVlBadYRow);
    EXPECT_EQ(insertYSortList(sk->ysort, &entry, 0), 0);  // y 0 is row 0
    EXPECT_EQ(sk->ysort->buckets[0].head, &entry);
    EXPECT_EQ(yListRemove(sk, &entry, 0), 0);
    EXPECT_EQ(sk->ysort->buckets[0].count, 0);

    gAnswer = 1;  // a callback that stops the render
    EXPECT_EQ(edge({0, 7.5f, 0}, {0, 1.0f, 0}), kVlCallbackStop | kVlModRenderer | kVlBadYRow);
}

TEST_F(KitEdges, PoolsByValueCount)
{
    EXPECT_EQ(selectPassiveEdgePool(sk, 2), kVlPoolIndex);
    EXPECT_EQ(selectPassiveEdgePool(sk, 33), kVlPoolIndex);
    EXPECT_EQ(selectPassiveEdgePool(sk, 32), 0);
    EXPECT_EQ(sk->peCurrentCount, 32);
    // Edge items take whole cache lines.
    EXPECT_EQ(sk->peCurrent->itemSize, (passiveEdgeBytes(32) + 63) / 64 * 64);
    EXPECT_GE(passiveEdgeBytes(32), static_cast<int32_t>(sizeof(PassiveEdge) + 64 * sizeof(int32_t)));
    EXPECT_EQ(selectPassiveEdgePool(sk, 3), 0);
    EXPECT_EQ(sk->peCurrent, sk->pePools[0]);
}

TEST_F(KitEdges, BucketUnlinkKeepsBackLinks)
{
    YSortBucket b{nullptr, 0};
    YSortEntry e[3]{};
    for (auto& x : e)
        pushYSortEntry(&b, &x);  // stack: e2 e1 e0
    yListUnlink(&b, &e[1]);
    EXPECT_EQ(b.head, &e[2]);
    EXPECT_EQ(e[2].next, &e[0]);
    EXPECT_EQ(e[0].previous, &e[2].next);
    yListUnlink(&b, &e[2]);
    EXPECT_EQ(b.head, &e[0]);
    EXPECT_EQ(e[0].previous, nullptr);
    EXPECT_EQ(popYSortEntry(&b), &e[0]);
    EXPECT_EQ(b.count, 0);
    EXPECT_EQ(popYSortEntry(&b), nullptr);

    // The ray-trace-only list is reached through y -100.5.
    YSortBucket rt{nullptr, 0};
    pushYSortEntry(&rt, &e[0]);
    pushYSortEntry(&rt, &e[1]);
    sk->rtOnly = rt.head;
    EXPECT_EQ(yListRemove(sk, &e[0], kYSortRayOnly), 0);
    EXPECT_EQ(sk->rtOnly, &e[1]);
    EXPECT_EQ(yListRemove(sk, &e[1], kYSortRayOnly), 0);
    EXPECT_EQ(sk->rtOnly, nullptr);
    EXPECT_EQ(yListRemove(sk, &e[1], fx(100.0)), kVlBadYRow);
}

TEST_F(KitEdges, RowsEnterSortedAndEdgesStepToTheirBottom)
{
    startFrame();
    // Three edges of one row entered in no order, and one that starts later
    // between them.
    ASSERT_EQ(edge({8, 5.5f, 0}, {8, 0.5f, 0}), 0);
    ASSERT_EQ(edge({2, 5.5f, 0}, {2, 0.5f, 0}), 0);
    ASSERT_EQ(edge({0, 5.5f, 0}, {8, 1.5f, 0}), 0);  // x 1, 3, 5, 7, then 8 at y 1.5
    ASSERT_EQ(edge({4, 3.0f, 0}, {4, 0.25f, 0}), 0);
    for (int32_t row = 15; row > 5; --row)
        ASSERT_EQ(stepRow(row), 0);
    ASSERT_EQ(stepRow(5), 0);
    auto keys = [&] {
        std::vector<double> k;
        for (EdgeTableEntry* e : active())
            k.push_back(e->key / 65536.0);
        return k;
    };
    EXPECT_EQ(keys(), (std::vector<double>{1, 2, 8}));
    ASSERT_EQ(stepRow(4), 0);
    EXPECT_EQ(keys(), (std::vector<double>{2, 3, 8}));
    ASSERT_EQ(stepRow(3), 0);
    EXPECT_EQ(keys(), (std::vector<double>{2, 5, 8}));
    ASSERT_EQ(stepRow(2), 0);  // the edge from 3.0 enters in front of x 7
    EXPECT_EQ(keys(), (std::vector<double>{2, 4, 7, 8}));
    ASSERT_EQ(stepRow(1), 0);  // the slanted edge ends at 1.5: half a step, onto x 8
    EXPECT_EQ(keys(), (std::vector<double>{2, 4, 8, 8}));
    auto* slanted = static_cast<PassiveEdge*>(active()[2]->payload);
    EXPECT_TRUE(slanted->flags & kPenEnded);
    EXPECT_EQ(slanted->start[1], fx(1.5));
    EXPECT_TRUE(active()[2]->flags & kEtFinished);
    ASSERT_EQ(stepRow(0), 0);  // the finished edge has left
    EXPECT_EQ(active().size(), 3u);
    EXPECT_EQ(prim->classWord, 3);
}

// An edge entering a row goes in front of the active edges of its key, an
// edge that steps onto the key of the one before it stays behind it, and
// one that steps past goes back in front of all it passed: along the
// active list's array and along its links alike.
TEST_F(KitEdges, TiesOfKeysOnEnteringAndMoving)
{
    struct Restore {
        ~Restore() { setRowEdgeArrays(true); }
    } restore;
    using Row = std::vector<std::pair<double, double>>;  // each edge's top and key
    for (bool arrays : {true, false}) {
        SCOPED_TRACE(arrays ? "along the array" : "along the links");
        setRowEdgeArrays(arrays);
        startFrame();
        ASSERT_EQ(edge({4, 12.5f, 0}, {4, 0.5f, 0}), 0);          // upright at 4
        ASSERT_EQ(edge({7.75f, 12.5f, 0}, {1.75f, 0.5f, 0}), 0);  // half a sample less a row: 4 on row 5
        ASSERT_EQ(edge({4, 5.5f, 0}, {4, 0.5f, 0}), 0);           // enters on row 5 at 4
        auto row = [&] {
            Row v;
            for (EdgeTableEntry* e : active())
                v.push_back({static_cast<PassiveEdge*>(e->payload)->topY / 65536.0, e->key / 65536.0});
            return v;
        };
        for (int32_t r = 15; r >= 6; --r)
            ASSERT_EQ(stepRow(r), 0);
        EXPECT_EQ(row(), (Row{{12.5, 4}, {12.5, 4.5}}));
        ASSERT_EQ(stepRow(5), 0);
        EXPECT_EQ(row(), (Row{{5.5, 4}, {12.5, 4}, {12.5, 4}}));
        ASSERT_EQ(stepRow(4), 0);
        EXPECT_EQ(row(), (Row{{12.5, 3.5}, {5.5, 4}, {12.5, 4}}));
        EXPECT_EQ(arrays, rowEdgeArrayRows() > 0);
        releaseBandEntries(sk, sk->active);
        EXPECT_TRUE(active().empty());
        flushYSortList(sk, sk->ysort);
    }
}

// The sort along the links gives the order of a stable sort by key, right
// edges first among equal keys: lists with ties of key and side in every
// arrangement, runs already in order and reversed, and lengths across the
// doubling runs.
TEST(BandListSort, GivesTheStableOrderOfKeysAndSides)
{
    uint32_t seed = 5;
    auto rnd = [&seed](uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    for (int32_t length : {0, 1, 2, 3, 7, 8, 9, 16, 33, 100, 257}) {
        for (int shape = 0; shape < 4; ++shape) {
            SCOPED_TRACE(testing::Message() << length << " edges, shape " << shape);
            std::vector<EdgeTableEntry> entries(static_cast<size_t>(length));
            BandList list{nullptr, nullptr};
            for (int32_t i = 0; i < length; ++i) {
                EdgeTableEntry& e = entries[static_cast<size_t>(i)];
                e = EdgeTableEntry{};
                // Few keys, so that ties abound; in order, reversed or mixed.
                e.key = shape == 0   ? i / 3
                        : shape == 1 ? (length - i) / 3
                                     : static_cast<int32_t>(rnd(shape == 2 ? 4 : 1000));
                e.side = static_cast<uint16_t>(rnd(2));
                appendBand(&list, &e);
            }
            std::vector<EdgeTableEntry*> expected;
            for (EdgeTableEntry& e : entries)
                expected.push_back(&e);
            std::stable_sort(expected.begin(), expected.end(), [](const EdgeTableEntry* a, const EdgeTableEntry* b) {
                return a->key != b->key ? a->key < b->key : (a->side != 0) > (b->side != 0);
            });
            sortBandList(&list);
            std::vector<EdgeTableEntry*> got;
            const EdgeTableEntry* prev = nullptr;
            for (EdgeTableEntry* e = list.head; e != nullptr; e = e->next) {
                EXPECT_EQ(e->prev, prev);
                prev = e;
                got.push_back(e);
            }
            EXPECT_EQ(list.tail, prev);
            EXPECT_EQ(got, expected);
        }
    }
}

TEST_F(KitEdges, StepsCrossingEdgesBackIntoOrder)
{
    startFrame();
    ASSERT_EQ(edge({0, 6.0f, 0}, {10, 1.0f, 0}), 0);  // x 2, 4, 6, 8 on rows 5, 4, 3, 2
    ASSERT_EQ(edge({5, 6.0f, 0}, {5, 1.0f, 0}), 0);
    for (int32_t row = 15; row >= 4; --row)
        ASSERT_EQ(stepRow(row), 0);
    EXPECT_EQ(active()[0]->key, fx(4.0));
    ASSERT_EQ(stepRow(3), 0);
    // The slanted edge has passed the upright one: one moved behind the other.
    auto a = active();
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a[0]->key, fx(5.0));
    EXPECT_EQ(a[1]->key, fx(6.0));
    EXPECT_EQ(a[0]->prev, nullptr);
    EXPECT_EQ(sk->active->tail, a[1]);
}

TEST_F(KitEdges, EdgesHeldAtTheLeftOfTheGrid)
{
    startFrame();
    ASSERT_EQ(edge({1, 6.0f, 0}, {-9, 1.0f, 0}), 0);
    for (int32_t row = 15; row >= 3; --row)
        ASSERT_EQ(stepRow(row), 0);
    EXPECT_EQ(active()[0]->key, 0);  // 1 - 2 x 3 would be -5
}

TEST_F(KitEdges, LineEdges)
{
    LineEdge t{};
    t.prim = prim;
    // A segment within a quarter row is a point at the middle of its two y.
    const float a[3] = {4, 3.1f, 1}, b[3] = {7, 3.2f, 2};
    ASSERT_EQ(addLineEdge(sk, &t, a, b), 0);
    ASSERT_EQ(sk->ysort->buckets[3].count, 1);
    auto* l = static_cast<LineEdge*>(sk->ysort->buckets[3].head->payload);
    EXPECT_TRUE(l->flags & kLenPoint);
    EXPECT_EQ(l->cur[0], fx(4.0f));  // the lower point
    EXPECT_EQ(l->cur[1],
              saturateToInt32((floatToFix1616(3.1f) / 65536.0 + floatToFix1616(3.2f) / 65536.0) * 0.5 * 65536.0));
    EXPECT_EQ(l->topY, l->cur[1]);
    EXPECT_EQ(l->prev[0], fx(7.0));  // the upper point

    // A long segment steps x and z; z is limited like a passive edge's values.
    const float c[3] = {2, 9.5f, 0}, d[3] = {6, 1.5f, 8};
    ASSERT_EQ(addLineEdge(sk, &t, c, d), 0);
    l = static_cast<LineEdge*>(sk->ysort->buckets[9].head->payload);
    EXPECT_EQ(l->flags & kLenPoint, 0u);
    EXPECT_EQ(l->cur[0], fx(2.25));
    EXPECT_EQ(l->delta[0], fx(0.5));
    EXPECT_EQ(l->cur[2], fx(0.5));
    EXPECT_EQ(l->delta[2], fx(1.0));
    EXPECT_EQ(l->delta[1], -kFix);

    startFrame();
    for (int32_t row = 15; row >= 9; --row)
        ASSERT_EQ(stepRow(row), 0);
    ASSERT_EQ(active().size(), 1u);
    EXPECT_EQ(active()[0]->key, fx(2.0));  // the smaller of the upper x and the first row's x
    ASSERT_EQ(stepRow(8), 0);
    EXPECT_EQ(active()[0]->key, fx(2.25));
    EXPECT_EQ(l->prev[0], fx(2.25));
    EXPECT_EQ(l->cur[0], fx(2.75));
    EXPECT_EQ(prim->classWord, 2);
}

// A primitive whose only references are its edges goes when its last edge
// leaves the list, within the advance that frees it, however many go on
// that row.
TEST_F(KitEdges, PrimitivesHeldByTheirEdgesGoWithTheAdvance)
{
    startFrame();
    const int32_t before = blockItemsInUse(ctx->primPool);
    constexpr int32_t kCount = 3 * kLeavingPrims + 1;
    for (int32_t i = 0; i < kCount; ++i) {
        VlPrim* p = polygon({0, 0, 1, 0, 1, 1, 1, 0, 1});
        surface(p, kMaskPositions);
        prims.pop_back();  // the edges hold it alone
        PassiveEdge t = penTemplate(p, 3);
        const float a[3] = {static_cast<float>(i), 6.5f, 0}, b[3] = {static_cast<float>(i), 3.5f, 0};
        ASSERT_EQ(addPassiveEdge(sk, &t, a, b), 0);
        EXPECT_EQ(p->refCount, 1);
    }
    EXPECT_EQ(blockItemsInUse(ctx->primPool), before + kCount);
    for (int32_t row = 15; row >= 3; --row)
        ASSERT_EQ(stepRow(row), 0);
    // Ended on row 3, the edges leave with the advance to row 2.
    EXPECT_EQ(active().size(), static_cast<size_t>(kCount));
    EXPECT_EQ(blockItemsInUse(ctx->primPool), before + kCount);
    ASSERT_EQ(stepRow(2), 0);
    EXPECT_TRUE(active().empty());
    EXPECT_EQ(blockItemsInUse(ctx->primPool), before);
    EXPECT_EQ(sk->leavingCount, 0);
}

// An entry of a row's bucket that makes edges starting on that row (a
// primitive drawn as the scan reaches it): they need no Y-sort entries of
// their own and enter right after it, in the order the bucket would have
// popped them, the last made first; an edge that starts lower waits in its
// bucket. An entry that fails takes its waiting edges with it.
struct EdgeMaker {
    VlSkeleton* sk;
    PassiveEdge t;
    int32_t answer;
    int32_t entriesInUse = 0;  // Y-sort entries in use once the edges are made
};
int32_t makeRowEdges(VlRenderer*, void* payload)
{
    auto* m = static_cast<EdgeMaker*>(payload);
    // Two edges at x 4 from row 5, ending on different rows, and one below.
    const float top[3] = {4, 5.5f, 0}, lowA[3] = {4, 1.0f, 0}, lowB[3] = {4, 2.0f, 0};
    const float midTop[3] = {6, 3.5f, 0}, midLow[3] = {6, 1.0f, 0};
    for (const float* low : {lowA, lowB})
        if (int32_t status = addPassiveEdge(m->sk, &m->t, top, low); status != 0)
            return status;
    if (int32_t status = addPassiveEdge(m->sk, &m->t, midTop, midLow); status != 0)
        return status;
    m->entriesInUse = blockItemsInUse(m->sk->ysePool);
    return m->answer;
}
int32_t freeNothing(VlSkeleton*, void*) { return 0; }

TEST_F(KitEdges, EdgesMadeOnTheRowBeingEnteredTakeNoEntries)
{
    // Filed before the scan (the bucket road), and made by an entry of row
    // 5's bucket: the same edges in the same order on the band list.
    std::vector<std::vector<int32_t>> bottoms;
    for (bool byEntry : {false, true}) {
        SCOPED_TRACE(byEntry ? "made by an entry of the row" : "filed before the scan");
        EdgeMaker m{sk, penTemplate(prim, 3), 0};
        const int32_t entriesBefore = blockItemsInUse(sk->ysePool);
        if (byEntry) {
            auto* y = static_cast<YSortEntry*>(allocBlockItem(sk->ysePool));
            ASSERT_NE(y, nullptr);
            *y = YSortEntry{nullptr, makeRowEdges, freeNothing, &m, nullptr, nullptr};
            ASSERT_EQ(insertYSortList(sk->ysort, y, fx(5.5)), 0);
        } else {
            ASSERT_EQ(makeRowEdges(r, &m), 0);
            EXPECT_EQ(blockItemsInUse(sk->ysePool), entriesBefore + 3);
        }
        startFrame();
        for (int32_t row = 15; row >= 5; --row)
            ASSERT_EQ(stepRow(row), 0);
        EXPECT_EQ(sk->ysort->buckets[5].count, 0);
        ASSERT_EQ(bucketEdges(3).size(), 1u);
        // While the entry itself was still out, only the edge that starts
        // lower took one; now it alone holds one.
        if (byEntry) {
            EXPECT_EQ(m.entriesInUse, entriesBefore + 2);
        }
        EXPECT_EQ(blockItemsInUse(sk->ysePool), entriesBefore + 1);
        EXPECT_EQ(sk->directCount, 0);
        std::vector<int32_t> b;
        for (EdgeTableEntry* e : active()) {
            EXPECT_EQ(e->key, fx(4.0));
            b.push_back(static_cast<PassiveEdge*>(e->payload)->bottomY);
        }
        bottoms.push_back(b);
        EXPECT_EQ(prim->classWord, 3);
        releaseBandEntries(sk, sk->active);
        flushYSortList(sk, sk->ysort);
        EXPECT_EQ(prim->classWord, 0);
    }
    EXPECT_EQ(bottoms[0], (std::vector<int32_t>{fx(2.0), fx(1.0)}));  // the last made first
    EXPECT_EQ(bottoms[1], bottoms[0]);

    // An entry that fails after making edges on its row: they go with it,
    // and the failure ends the row's entering.
    EdgeMaker m{sk, penTemplate(prim, 3), 7};
    auto* y = static_cast<YSortEntry*>(allocBlockItem(sk->ysePool));
    ASSERT_NE(y, nullptr);
    *y = YSortEntry{nullptr, makeRowEdges, freeNothing, &m, nullptr, nullptr};
    ASSERT_EQ(insertYSortList(sk->ysort, y, fx(5.5)), 0);
    startFrame();
    for (int32_t row = 15; row > 5; --row)
        ASSERT_EQ(stepRow(row), 0);
    EXPECT_EQ(stepRow(5), 7);
    EXPECT_TRUE(active().empty());
    EXPECT_EQ(sk->directCount, 0);
    EXPECT_EQ(prim->classWord, 1);  // the edge that waits on row 3
    flushYSortList(sk, sk->ysort);
    EXPECT_EQ(prim->classWord, 0);
    EXPECT_EQ(prim->refCount, 1);
}

// A triangle's three edges made in one call are the edges three calls
// make, and the band list is the same, row by row, whether they were filed
// before the scan or made by an entry of the row their top vertex lies on
// (which enters the row's edges at once).
struct TriangleCase {
    const char* name;
    std::vector<double> v;  // three vertices of n values, sample units
};
struct TriangleMaker {
    VlSkeleton* sk;
    PassiveEdge t;
    const int32_t* f[3];
    bool inOneCall;
};
int32_t makeTriangleEdges(VlRenderer*, void* payload)
{
    auto* m = static_cast<TriangleMaker*>(payload);
    if (m->inOneCall)
        return addFixedTriangle(m->sk, &m->t, m->f[0], m->f[1], m->f[2]);
    for (int32_t i = 0; i < 3; ++i)
        if (int32_t status = addFixedPassiveEdge(m->sk, &m->t, m->f[i], m->f[(i + 1) % 3]); status != 0)
            return status;
    return 0;
}

TEST_F(KitEdges, ATrianglesEdgesInOneCallAndOnItsRow)
{
    const std::vector<TriangleCase> cases = {
        {"apex on top, three rows and more", {4.3, 9.6, 0.5, 1.2, 2.7, 0.25, 8.8, 5.1, 0.75}},
        {"turned the other way round", {4.3, 9.6, 0.5, 8.8, 5.1, 0.75, 1.2, 2.7, 0.25}},
        {"a flat top on a row line", {2.0, 6.0, 0.5, 9.0, 6.0, 0.5, 5.0, 1.5, 0.1}},
        {"a flat bottom within a row", {5.0, 7.5, 0.5, 9.0, 2.25, 0.5, 2.0, 2.25, 0.1}},
        {"within one row", {1.0, 3.2, 0.5, 4.0, 3.7, 0.25, 2.0, 3.5, 0.75}},
        {"across a row line, under a quarter row high", {1.0, 5.1, 0.5, 3.0, 5.2, 0.5, 2.0, 4.95, 0.5}},
        {"a vertical side and the left edge", {0.0, 11.5, 0.5, 0.0, 1.5, 0.5, 6.5, 4.5, 0.5}},
        {"five values, one of them steep",
         {3.5, 8.5, 0.5, 2.0, 40000.0, 6.0, 1.5, 0.25, 1.0, -40000.0, 1.0, 4.5, 0.75, 3.0, 0.0}},
    };
    for (const TriangleCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t n = static_cast<int32_t>(c.v.size()) / 3;
        std::vector<int32_t> fixed(c.v.size());
        for (size_t i = 0; i < c.v.size(); ++i)
            fixed[i] = fx(c.v[i]);
        int32_t topY = std::max({fixed[1], fixed[n + 1], fixed[2 * n + 1]});
        // Each road's band list after every row, as values; a mate is
        // given by its place on the list.
        std::vector<std::vector<std::vector<int64_t>>> roads;
        for (bool inOneCall : {false, true}) {
            for (bool byEntry : {false, true}) {
                TriangleMaker m{sk, penTemplate(prim, n), {&fixed[0], &fixed[n], &fixed[2 * n]}, inOneCall};
                m.t.group = pairGroupOf(sk, prim->id);
                if (byEntry) {
                    auto* y = static_cast<YSortEntry*>(allocBlockItem(sk->ysePool));
                    ASSERT_NE(y, nullptr);
                    *y = YSortEntry{nullptr, makeTriangleEdges, freeNothing, &m, nullptr, nullptr};
                    ASSERT_EQ(insertYSortList(sk->ysort, y, topY), 0);
                } else {
                    ASSERT_EQ(makeTriangleEdges(r, &m), 0);
                }
                startFrame();
                std::vector<std::vector<int64_t>> rows;
                for (int32_t row = 15; row >= 0; --row) {
                    ASSERT_EQ(stepRow(row), 0);
                    const std::vector<EdgeTableEntry*> list = active();
                    std::vector<int64_t> values{row};
                    for (EdgeTableEntry* e : list) {
                        const auto* p = static_cast<const PassiveEdge*>(e->payload);
                        const auto mate = std::find(list.begin(), list.end(), e->mate) - list.begin();
                        for (int64_t x : {int64_t{e->key},
                                          int64_t{e->flags},
                                          int64_t{e->side},
                                          int64_t{e->mateKnown},
                                          int64_t{mate},
                                          int64_t{p->topY},
                                          int64_t{p->bottomY},
                                          int64_t{p->flags},
                                          int64_t{p->n}})
                            values.push_back(x);
                        for (int32_t i = 0; i < p->n; ++i) {
                            values.push_back(p->start[i]);
                            values.push_back(p->delta[i]);
                        }
                    }
                    rows.push_back(values);
                }
                EXPECT_EQ(sk->directCount, 0);
                releaseBandEntries(sk, sk->active);
                EXPECT_EQ(prim->classWord, 0);
                EXPECT_EQ(sk->groupCount, 0);
                roads.push_back(rows);
            }
        }
        // Something reached the list: a triangle of this table always
        // crosses a sample row.
        size_t listed = 0;
        for (const auto& row : roads[0])
            listed += row.size() - 1;
        EXPECT_GT(listed, 0u);
        for (size_t i = 1; i < roads.size(); ++i)
            EXPECT_EQ(roads[i], roads[0]) << "road " << i;
    }
}

TEST_F(KitEdges, FlushingTheListFreesWhatWaits)
{
    ASSERT_EQ(edge({0, 7.5f, 0}, {0, 1.0f, 0}), 0);
    ASSERT_EQ(edge({0, 3.5f, 0}, {0, 1.0f, 0}), 0);
    EXPECT_EQ(prim->refCount, 3);
    flushYSortList(sk, sk->ysort);
    EXPECT_EQ(rowsHolding(), 0);
    EXPECT_EQ(prim->refCount, 1);
    EXPECT_EQ(prim->classWord, 0);
}

}  // namespace
