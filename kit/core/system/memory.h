// The kit's memory: one allocator that keeps a size prefix in front of every
// block and counts the bytes in use and their peak, the reference-counted
// object header that every kit object begins with, and the item pool that
// hands out small fixed-size records in blocks. All kit memory, the tables'
// included, goes through here.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- Allocator -------------------------------------------------------------

// Every block carries a prefix of this many bytes, so that the address handed
// out stays aligned for doubles, pointers and 16-byte vector loads.
constexpr size_t kVlBlockPrefix = 16;

// n fresh bytes, or null when the heap refuses or n + prefix would not fit in
// a size. getBytes (0) answers a valid address.
void* getBytes(size_t n);
void* getBytesAlias(size_t n);
// Resizes a block (contents kept); null leaves the old block and the counters
// as they were. A null address answers null and allocates nothing.
void* reGetBytes(void* address, size_t n);
// Frees a block; null is allowed. Answers 0.
int32_t freeBytes(void* address);
// The size asked for when the block was made or last resized.
size_t blockSize(const void* address);

// count x size without wrapping: false when the product does not fit.
inline bool vlSizeMul(size_t count, size_t size, size_t* out) { return !__builtin_mul_overflow(count, size, out); }
// count x size bytes, or null when the product does not fit or the heap refuses.
void* getBytesArray(size_t count, size_t size);

// The running total of bytes in live blocks and its peak since the module was
// loaded, or since the peak was last reset to the bytes then in use (so that
// a benchmark can take the peak of one render).
int64_t vlBytesInUse();
int64_t vlBytesPeak();
void vlResetBytesPeak();

// ---- Objects ---------------------------------------------------------------

// An object's destroy method: takes the object, answers a status.
typedef int32_t (*VlDestroyMethod)(void* object);

// The header of every kit object. Kit object types derive from it, so that a
// renderer, table or primitive is also a VlObject.
struct VlObject {
    int32_t refCount;
    VlDestroyMethod destroy;
};

// A new object of n bytes (header included) with count 0 and destroy method
// destroyObject, or null; the bytes after the header are not cleared.
VlObject* newObject(size_t n);
// A header that already holds the first element, followed by count - 1 more.
VlObject* newObjectArray(size_t headerSize, size_t elementSize, size_t count);
// Frees the object's block; answers 0.
int32_t destroyObject(void* object);

// Taking a reference adds 1; a new object starts at 0, so its first holder
// takes the first reference.
inline void vlRef(VlObject* object) { ++object->refCount; }
// Releasing subtracts 1 and, when the count is then below 1, destroys the
// object. Answers the destroy method's status, else 0. A null object is allowed.
inline int32_t vlRelease(VlObject* object)
{
    if (object == nullptr)
        return 0;
    if (--object->refCount < 1)
        return object->destroy(object);
    return 0;
}

// ---- Item pools -------------------------------------------------------------

// A block of items: an object header, the link to the block made before it,
// then the items, aligned like the allocator's blocks.
struct VlPoolBlock : VlObject {
    VlPoolBlock* previous;
};
constexpr size_t kVlPoolBlockHeader = (sizeof(VlPoolBlock) + 15) & ~size_t(15);

struct VlBlockMgr : VlObject {
    int32_t totalItems;   // items of the pool's blocks (carved or not)
    int32_t freeCount;    // items on the free list
    int32_t itemSize;     // bytes per item, at least one pointer
    int32_t firstCount;   // items in the first block
    int32_t growCount;    // items in each further block
    int32_t growLimit;    // above growCount: further blocks double up to this many items
    int32_t uncarved;     // items still uncarved in the current block
    int32_t alignment;    // of the first item of a block: 0 (the allocator's), or a cache line
    char* carve;          // next uncarved item
    void* freeList;       // head of the free list; an item's first word links on
    VlPoolBlock* blocks;  // newest block first
};

// A pool with no blocks and an empty free list, or null.
VlBlockMgr* newBlockMgr(int32_t itemSize, int32_t firstCount, int32_t growCount);
// The same, but each further block holds as many items as the pool has
// carved so far (at least growCount, at most growLimit), so that a large
// scene makes few large blocks.
VlBlockMgr* newGrowingBlockMgr(int32_t itemSize, int32_t firstCount, int32_t growCount, int32_t growLimit);
// The same with every item on cache lines of its own: the size rounded up to
// whole lines, each block's items starting on a line. For the records that
// the scan reads every row, so that one record costs the fewest line fills.
constexpr int32_t kVlCacheLine = 64;
VlBlockMgr* newLineBlockMgr(int32_t itemSize, int32_t firstCount, int32_t growCount, int32_t growLimit);
// The limit of a render's pools: a scene of a million primitives makes tens
// of blocks, not tens of thousands.
constexpr int32_t kScanPoolGrowLimit = 1 << 16;
// An item: carved from the current block first, else popped from the free
// list, else from a new block; null when no block can be made. Items are not
// cleared.
void* allocBlockItemSlow(VlBlockMgr* pool);
inline void* allocBlockItem(VlBlockMgr* pool)
{
    if (pool->uncarved > 0) {
        void* item = pool->carve;
        pool->carve += pool->itemSize;
        --pool->uncarved;
        return item;
    }
    if (void* item = pool->freeList) {
        pool->freeList = *static_cast<void**>(item);
        --pool->freeCount;
        return item;
    }
    return allocBlockItemSlow(pool);
}
// Returns an item to its pool's free list; items go back to the heap only
// with the pool.
inline void returnBlockItem(VlBlockMgr* pool, void* item)
{
    *static_cast<void**>(item) = pool->freeList;
    pool->freeList = item;
    ++pool->freeCount;
}
// Items handed out and not yet returned.
inline int32_t blockItemsInUse(const VlBlockMgr* pool) { return pool->totalItems - pool->freeCount - pool->uncarved; }
// Gives every block back to the heap, whole; no item may be in use. The pool
// then starts again as a new one would.
void releaseBlockMgrBlocks(VlBlockMgr* pool);
// Whether the item lies in the pool's newest block, and how many items have
// been carved from that block (0 without blocks).
bool newestBlockHolds(const VlBlockMgr* pool, const void* item);
int32_t newestBlockCarved(const VlBlockMgr* pool);
// The room of the newest block's items, [first, end): what newestBlockHolds
// tests, for a caller that asks of many items (both null without blocks).
void newestBlockRoom(const VlBlockMgr* pool, const char** first, const char** end);
// Gives the newest block back to the heap; none of its items may be in use
// or on the free list. Carving goes on in a new block.
void releaseNewestBlock(VlBlockMgr* pool);
// Releases every block, then frees the pool; null is allowed. Answers 0. It
// is the pool's destroy method.
int32_t destroyBlockMgr(void* pool);
