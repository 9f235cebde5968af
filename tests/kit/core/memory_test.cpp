// The kit allocator's accounting, objects and item pools.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "kit/core/system/memory.h"

namespace {

TEST(KitAllocator, ZeroBytesIsAValidBlock)
{
    int64_t before = vlBytesInUse();
    void* p = getBytes(0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(vlBytesInUse(), before);
    EXPECT_EQ(freeBytes(p), 0);
    EXPECT_EQ(freeBytes(nullptr), 0);
}

TEST(KitAllocator, RunningTotalAndPeak)
{
    // Sizes above any earlier peak, so that the peak they set is theirs.
    int64_t base = vlBytesPeak();
    ASSERT_EQ(vlBytesInUse(), 0);
    size_t first = static_cast<size_t>(base) + 100;
    void* a = getBytes(first);
    void* b = getBytes(50);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(vlBytesInUse(), base + 150);
    freeBytes(a);
    EXPECT_EQ(vlBytesInUse(), 50);
    EXPECT_EQ(vlBytesPeak(), base + 150);
    freeBytes(b);
    EXPECT_EQ(vlBytesInUse(), 0);
}

TEST(KitAllocator, BlocksAreSixteenByteAligned)
{
    std::vector<void*> blocks;
    for (size_t n : {1u, 3u, 8u, 17u, 100u}) {
        void* p = getBytes(n);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u) << n;
        blocks.push_back(p);
    }
    for (void* p : blocks)
        freeBytes(p);
}

TEST(KitAllocator, ResizeKeepsContentsAndCounts)
{
    char* p = static_cast<char*>(getBytes(8));
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<char>('a' + i);
    int64_t before = vlBytesInUse();
    char* q = static_cast<char*>(reGetBytes(p, 4000));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(vlBytesInUse(), before - 8 + 4000);
    EXPECT_EQ(blockSize(q), 4000u);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(q[i], 'a' + i);
    freeBytes(q);
    EXPECT_EQ(vlBytesInUse(), before - 8);
}

TEST(KitAllocator, ResizeOfNullAllocatesNothing)
{
    int64_t before = vlBytesInUse();
    int64_t peak = vlBytesPeak();
    EXPECT_EQ(reGetBytes(nullptr, 100), nullptr);
    EXPECT_EQ(vlBytesInUse(), before);
    EXPECT_EQ(vlBytesPeak(), peak);
}

TEST(KitAllocator, SizesThatWouldWrapAreRefused)
{
    int64_t before = vlBytesInUse();
    EXPECT_EQ(getBytes(SIZE_MAX), nullptr);
    EXPECT_EQ(getBytes(SIZE_MAX - 8), nullptr);
    EXPECT_EQ(getBytesArray(SIZE_MAX / 2, 3), nullptr);
    void* p = getBytes(4);
    EXPECT_EQ(reGetBytes(p, SIZE_MAX - 1), nullptr);
    EXPECT_EQ(blockSize(p), 4u);  // the old block stands
    freeBytes(p);
    EXPECT_EQ(vlBytesInUse(), before);
}

TEST(KitObjects, NewObjectStartsAtZeroAndLastReleaseDestroys)
{
    int64_t before = vlBytesInUse();
    VlObject* o = newObject(40);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->refCount, 0);
    EXPECT_EQ(o->destroy, &destroyObject);
    EXPECT_EQ(vlBytesInUse(), before + 40);
    vlRef(o);
    vlRef(o);
    EXPECT_EQ(vlRelease(o), 0);
    EXPECT_EQ(vlBytesInUse(), before + 40);
    EXPECT_EQ(vlRelease(o), 0);
    EXPECT_EQ(vlBytesInUse(), before);
}

TEST(KitObjects, ObjectArrayHoldsTheFirstElementInItsHeader)
{
    VlObject* o = newObjectArray(64, 12, 5);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(blockSize(o), 64u + 4 * 12);
    destroyObject(o);
    EXPECT_EQ(newObjectArray(64, SIZE_MAX / 2, 4), nullptr);
}

// Pool behaviour: which request comes from where.
TEST(KitPool, FirstCountZeroAnswersNull)
{
    VlBlockMgr* pool = newBlockMgr(16, 0, 20);
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(allocBlockItem(pool), nullptr);
    EXPECT_EQ(pool->uncarved, 0);
    EXPECT_EQ(pool->totalItems, 0);
    destroyBlockMgr(pool);
}

TEST(KitPool, CarveBeforeFreeListAndGrowthCounts)
{
    VlBlockMgr* pool = newBlockMgr(32, 2, 3);
    ASSERT_NE(pool, nullptr);
    char* a = static_cast<char*>(allocBlockItem(pool));
    char* b = static_cast<char*>(allocBlockItem(pool));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(b, a + 32);  // both from the first block
    EXPECT_EQ(pool->totalItems, 2);
    returnBlockItem(pool, a);
    EXPECT_EQ(pool->freeCount, 1);
    // The first block is used up, so the free item comes back before a new block.
    EXPECT_EQ(allocBlockItem(pool), a);
    EXPECT_EQ(pool->freeCount, 0);
    char* c = static_cast<char*>(allocBlockItem(pool));  // new block of three
    EXPECT_EQ(pool->totalItems, 5);
    EXPECT_EQ(pool->uncarved, 2);
    returnBlockItem(pool, b);
    // The carve of the current block comes first; the freed item waits.
    char* d = static_cast<char*>(allocBlockItem(pool));
    char* e = static_cast<char*>(allocBlockItem(pool));
    EXPECT_EQ(d, c + 32);
    EXPECT_EQ(e, c + 64);
    EXPECT_EQ(allocBlockItem(pool), b);
    EXPECT_EQ(pool->freeCount, 0);
    allocBlockItem(pool);  // a third block
    EXPECT_EQ(pool->totalItems, 8);
    destroyBlockMgr(pool);
}

TEST(KitPool, GrowthCountZeroStopsAfterTheFirstBlock)
{
    VlBlockMgr* pool = newBlockMgr(8, 1, 0);
    EXPECT_NE(allocBlockItem(pool), nullptr);
    EXPECT_EQ(allocBlockItem(pool), nullptr);
    destroyBlockMgr(pool);
}

TEST(KitPool, ItemsHoldAtLeastAPointer)
{
    VlBlockMgr* pool = newBlockMgr(1, 4, 4);
    EXPECT_EQ(pool->itemSize, static_cast<int32_t>(sizeof(void*)));
    char* a = static_cast<char*>(allocBlockItem(pool));
    char* b = static_cast<char*>(allocBlockItem(pool));
    EXPECT_EQ(b - a, static_cast<ptrdiff_t>(sizeof(void*)));
    destroyBlockMgr(pool);
}

TEST(KitPool, LinePoolItemsStartOnLinesOfTheirOwn)
{
    int64_t before = vlBytesInUse();
    // 100 bytes take two 64-byte lines; every item of every block starts on one.
    VlBlockMgr* pool = newLineBlockMgr(100, 3, 5, 0);
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->itemSize, 128);
    std::vector<char*> items;
    for (int i = 0; i < 12; ++i) {
        char* item = static_cast<char*>(allocBlockItem(pool));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(item) % 64, 0u) << "item " << i;
        items.push_back(item);
    }
    EXPECT_EQ(items[1] - items[0], 128);
    EXPECT_EQ(newLineBlockMgr(0, 3, 5, 0), nullptr);
    EXPECT_EQ(newLineBlockMgr(INT32_MAX, 3, 5, 0), nullptr);
    destroyBlockMgr(pool);
    EXPECT_EQ(vlBytesInUse(), before);
}

TEST(KitPool, HugeCountsAreCutNotWrapped)
{
    // 2^31 - 1 items of 8 bytes would need 16 GiB; the block is cut to what
    // the 32-bit size limit holds, and the heap is then allowed to refuse.
    int64_t before = vlBytesInUse();
    VlBlockMgr* pool = newBlockMgr(1 << 20, INT32_MAX, INT32_MAX);
    void* item = allocBlockItem(pool);
    if (item != nullptr) {
        EXPECT_LE(pool->totalItems, 4095);
        EXPECT_GE(pool->totalItems, 4094);
        EXPECT_LT(blockSize(pool->blocks), 0xFFFFFFDAu);
    } else {
        EXPECT_EQ(pool->totalItems, 0);
    }
    destroyBlockMgr(pool);
    EXPECT_EQ(vlBytesInUse(), before);
}

TEST(KitPool, DestroyFreesEveryBlock)
{
    int64_t before = vlBytesInUse();
    VlBlockMgr* pool = newBlockMgr(24, 3, 5);
    for (int i = 0; i < 20; ++i)
        ASSERT_NE(allocBlockItem(pool), nullptr);
    EXPECT_GT(vlBytesInUse(), before);
    EXPECT_EQ(destroyBlockMgr(pool), 0);
    EXPECT_EQ(vlBytesInUse(), before);
    EXPECT_EQ(destroyBlockMgr(nullptr), 0);
    // A pool without blocks frees just its record.
    pool = newBlockMgr(24, 3, 5);
    EXPECT_EQ(vlBytesInUse(), before + static_cast<int64_t>(sizeof(VlBlockMgr)));
    destroyBlockMgr(pool);
    EXPECT_EQ(vlBytesInUse(), before);
}

TEST(KitPool, ItemsInUseAndReleasingTheBlocksWhole)
{
    const int64_t before = vlBytesInUse();
    VlBlockMgr* pool = newBlockMgr(24, 3, 5);
    std::vector<void*> items;
    for (int i = 0; i < 7; ++i)
        items.push_back(allocBlockItem(pool));
    EXPECT_EQ(blockItemsInUse(pool), 7);  // 3 + 5 carved, one not yet handed out
    returnBlockItem(pool, items.back());
    items.pop_back();
    EXPECT_EQ(blockItemsInUse(pool), 6);
    for (void* item : items)
        returnBlockItem(pool, item);
    EXPECT_EQ(blockItemsInUse(pool), 0);
    releaseBlockMgrBlocks(pool);
    EXPECT_EQ(vlBytesInUse(), before + static_cast<int64_t>(sizeof(VlBlockMgr)));
    // It starts again as a new pool: the first block holds the first count.
    EXPECT_NE(allocBlockItem(pool), nullptr);
    EXPECT_EQ(pool->totalItems, 3);
    EXPECT_EQ(blockItemsInUse(pool), 1);
    destroyBlockMgr(pool);
    EXPECT_EQ(vlBytesInUse(), before);
}

// The newest block goes back to the heap alone once its items are done:
// which items it holds, how many of them were carved, and the counts after
// it has gone, for a plain pool and one on cache lines.
TEST(KitPool, ReleasingTheNewestBlockAlone)
{
    for (bool lines : {false, true}) {
        SCOPED_TRACE(lines ? "line pool" : "plain pool");
        const int64_t before = vlBytesInUse();
        VlBlockMgr* pool = lines ? newLineBlockMgr(24, 3, 4, 0) : newBlockMgr(24, 3, 4);
        ASSERT_NE(pool, nullptr);
        EXPECT_FALSE(newestBlockHolds(pool, pool));
        EXPECT_EQ(newestBlockCarved(pool), 0);
        std::vector<char*> items;
        for (int i = 0; i < 5; ++i)
            items.push_back(static_cast<char*>(allocBlockItem(pool)));
        const int64_t twoBlocks = vlBytesInUse();
        // Three items in the first block, two of four carved in the second.
        EXPECT_EQ(newestBlockCarved(pool), 2);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(newestBlockHolds(pool, items[i]), i >= 3) << i;
        EXPECT_FALSE(newestBlockHolds(pool, items[4] + 3 * pool->itemSize));  // past the block's end
        EXPECT_TRUE(newestBlockHolds(pool, items[4] + pool->itemSize));       // not yet carved
        releaseNewestBlock(pool);
        EXPECT_LT(vlBytesInUse(), twoBlocks);
        EXPECT_EQ(pool->totalItems, 3);
        EXPECT_EQ(blockItemsInUse(pool), 3);
        EXPECT_EQ(newestBlockCarved(pool), 3);
        EXPECT_TRUE(newestBlockHolds(pool, items[0]));
        // Carving goes on in a new block of the growth count.
        char* next = static_cast<char*>(allocBlockItem(pool));
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(pool->totalItems, 7);
        EXPECT_EQ(newestBlockCarved(pool), 1);
        EXPECT_TRUE(newestBlockHolds(pool, next));
        releaseNewestBlock(pool);
        releaseNewestBlock(pool);
        EXPECT_EQ(pool->totalItems, 0);
        EXPECT_EQ(blockItemsInUse(pool), 0);
        releaseNewestBlock(pool);  // none left: nothing happens
        destroyBlockMgr(pool);
        EXPECT_EQ(vlBytesInUse(), before);
    }
}

TEST(KitPool, ReleaseThroughTheObjectHeaderDestroysThePool)
{
    int64_t before = vlBytesInUse();
    VlBlockMgr* pool = newBlockMgr(16, 2, 2);
    allocBlockItem(pool);
    vlRef(pool);
    vlRelease(pool);
    EXPECT_EQ(vlBytesInUse(), before);
}

}  // namespace
