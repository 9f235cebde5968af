// The kit allocator, objects and item pools. The two counters are module-wide
// and shared by every context: the kit runs on one thread and nothing here is
// locked.
#include "kit/core/system/memory.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

int64_t gBytesInUse = 0;
int64_t gBytesPeak = 0;

// The prefix holds the size asked for; the rest of it is padding.
struct BlockPrefix {
    size_t size;
};
static_assert(sizeof(BlockPrefix) <= kVlBlockPrefix);

// Larger requests cannot carry a prefix without wrapping.
constexpr size_t kMaxRequest = (SIZE_MAX >> 1) - kVlBlockPrefix;

inline BlockPrefix* prefixOf(const void* address)
{
    return reinterpret_cast<BlockPrefix*>(const_cast<char*>(static_cast<const char*>(address)) - kVlBlockPrefix);
}

inline void countIn(size_t n)
{
    gBytesInUse += static_cast<int64_t>(n);
    if (gBytesInUse > gBytesPeak)
        gBytesPeak = gBytesInUse;
}

// The largest block a pool makes, and the header words it counts in it: a
// pool never asks for a block that the 32-bit size arithmetic could not hold.
constexpr uint64_t kMaxPoolBlock = 0xFFFFFFDAu;

}  // namespace

void* getBytes(size_t n)
{
    if (n > kMaxRequest)
        return nullptr;
    void* raw = std::malloc(n + kVlBlockPrefix);
    if (raw == nullptr)
        return nullptr;
    static_cast<BlockPrefix*>(raw)->size = n;
    countIn(n);
    return static_cast<char*>(raw) + kVlBlockPrefix;
}

void* getBytesAlias(size_t n) { return getBytes(n); }

void* getBytesArray(size_t count, size_t size)
{
    size_t n;
    if (!vlSizeMul(count, size, &n))
        return nullptr;
    return getBytes(n);
}

void* reGetBytes(void* address, size_t n)
{
    if (address == nullptr || n > kMaxRequest)
        return nullptr;
    BlockPrefix* old = prefixOf(address);
    size_t oldSize = old->size;
    void* raw = std::realloc(old, n + kVlBlockPrefix);
    if (raw == nullptr)
        return nullptr;
    gBytesInUse -= static_cast<int64_t>(oldSize);
    static_cast<BlockPrefix*>(raw)->size = n;
    countIn(n);
    return static_cast<char*>(raw) + kVlBlockPrefix;
}

int32_t freeBytes(void* address)
{
    if (address == nullptr)
        return 0;
    BlockPrefix* prefix = prefixOf(address);
    gBytesInUse -= static_cast<int64_t>(prefix->size);
    std::free(prefix);
    return 0;
}

size_t blockSize(const void* address) { return prefixOf(address)->size; }

int64_t vlBytesInUse() { return gBytesInUse; }
int64_t vlBytesPeak() { return gBytesPeak; }
void vlResetBytesPeak() { gBytesPeak = gBytesInUse; }

// ---- Objects ---------------------------------------------------------------

VlObject* newObject(size_t n)
{
    if (n < sizeof(VlObject))
        n = sizeof(VlObject);
    VlObject* object = static_cast<VlObject*>(getBytes(n));
    if (object == nullptr)
        return nullptr;
    object->refCount = 0;
    object->destroy = destroyObject;
    return object;
}

VlObject* newObjectArray(size_t headerSize, size_t elementSize, size_t count)
{
    size_t rest = 0;
    if (count > 1 && !vlSizeMul(count - 1, elementSize, &rest))
        return nullptr;
    if (rest > SIZE_MAX - headerSize)
        return nullptr;
    return newObject(headerSize + rest);
}

int32_t destroyObject(void* object) { return freeBytes(object); }

// ---- Item pools -------------------------------------------------------------

VlBlockMgr* newBlockMgr(int32_t itemSize, int32_t firstCount, int32_t growCount)
{
    VlBlockMgr* pool = static_cast<VlBlockMgr*>(newObject(sizeof(VlBlockMgr)));
    if (pool == nullptr)
        return nullptr;
    pool->destroy = destroyBlockMgr;
    // The free list links through an item's first word, so an item holds at
    // least a pointer, and items stay pointer-aligned when carved in a row.
    constexpr int32_t kWord = static_cast<int32_t>(sizeof(void*));
    if (itemSize < kWord)
        itemSize = kWord;
    if (itemSize <= INT32_MAX - (kWord - 1))
        itemSize = (itemSize + kWord - 1) & ~(kWord - 1);
    pool->totalItems = 0;
    pool->freeCount = 0;
    pool->itemSize = itemSize;
    pool->firstCount = firstCount;
    pool->growCount = growCount;
    pool->growLimit = 0;
    pool->uncarved = 0;
    pool->alignment = 0;
    pool->carve = nullptr;
    pool->freeList = nullptr;
    pool->blocks = nullptr;
    return pool;
}

VlBlockMgr* newGrowingBlockMgr(int32_t itemSize, int32_t firstCount, int32_t growCount, int32_t growLimit)
{
    VlBlockMgr* pool = newBlockMgr(itemSize, firstCount, growCount);
    if (pool != nullptr)
        pool->growLimit = growLimit;
    return pool;
}

VlBlockMgr* newLineBlockMgr(int32_t itemSize, int32_t firstCount, int32_t growCount, int32_t growLimit)
{
    if (itemSize < 1 || itemSize > INT32_MAX - (kVlCacheLine - 1))
        return nullptr;
    itemSize = (itemSize + kVlCacheLine - 1) & ~(kVlCacheLine - 1);
    VlBlockMgr* pool = newGrowingBlockMgr(itemSize, firstCount, growCount, growLimit);
    if (pool != nullptr)
        pool->alignment = kVlCacheLine;
    return pool;
}

namespace {

// Bytes in front of a block's first item: the header, and for an aligned
// pool room to reach the line.
inline uint64_t blockHeaderBytes(const VlBlockMgr* pool)
{
    return kVlPoolBlockHeader + static_cast<uint64_t>(pool->alignment);
}
inline char* firstBlockItem(const VlBlockMgr* pool, VlPoolBlock* block)
{
    char* first = reinterpret_cast<char*>(block) + kVlPoolBlockHeader;
    if (pool->alignment > 0) {
        const uintptr_t a = static_cast<uintptr_t>(pool->alignment);
        first += (a - reinterpret_cast<uintptr_t>(first) % a) % a;
    }
    return first;
}
inline int32_t blockItems(const VlBlockMgr* pool, const VlPoolBlock* block)
{
    return static_cast<int32_t>((blockSize(block) - blockHeaderBytes(pool)) / static_cast<uint64_t>(pool->itemSize));
}

}  // namespace

void* allocBlockItemSlow(VlBlockMgr* pool)
{
    if (pool->uncarved > 0)
        return allocBlockItem(pool);
    if (pool->freeList != nullptr) {
        void* item = pool->freeList;
        pool->freeList = *static_cast<void**>(item);
        --pool->freeCount;
        return item;
    }
    int64_t count = pool->blocks == nullptr ? pool->firstCount : pool->growCount;
    if (pool->blocks != nullptr && pool->growLimit > count)
        count = std::clamp<int64_t>(pool->totalItems, count, pool->growLimit);
    if (count < 1)
        return nullptr;
    // Cut the count before multiplying, so that the block size never wraps.
    // An aligned pool's items start up to a line past the header.
    const uint64_t header = blockHeaderBytes(pool);
    uint64_t maxCount = (kMaxPoolBlock - header) / static_cast<uint64_t>(pool->itemSize);
    if (static_cast<uint64_t>(count) > maxCount)
        count = static_cast<int64_t>(maxCount);
    if (count < 1)
        return nullptr;
    size_t bytes = static_cast<size_t>(count) * static_cast<size_t>(pool->itemSize) + static_cast<size_t>(header);
    VlPoolBlock* block = static_cast<VlPoolBlock*>(newObject(bytes));
    if (block == nullptr) {
        pool->uncarved = 0;
        return nullptr;
    }
    vlRef(block);
    block->previous = pool->blocks;
    pool->blocks = block;
    pool->totalItems += static_cast<int32_t>(count);
    char* first = firstBlockItem(pool, block);
    pool->carve = first + pool->itemSize;
    pool->uncarved = static_cast<int32_t>(count - 1);
    return first;
}

void releaseBlockMgrBlocks(VlBlockMgr* pool)
{
    VlPoolBlock* block = pool->blocks;
    while (block != nullptr) {
        VlPoolBlock* previous = block->previous;
        vlRelease(block);
        block = previous;
    }
    pool->blocks = nullptr;
    pool->totalItems = 0;
    pool->freeCount = 0;
    pool->uncarved = 0;
    pool->carve = nullptr;
    pool->freeList = nullptr;
}

void newestBlockRoom(const VlBlockMgr* pool, const char** first, const char** end)
{
    if (pool->blocks == nullptr) {
        *first = *end = nullptr;
        return;
    }
    // The items fill the block behind its header exactly: no division.
    *first = firstBlockItem(pool, pool->blocks);
    *end = *first + (blockSize(pool->blocks) - blockHeaderBytes(pool));
}

bool newestBlockHolds(const VlBlockMgr* pool, const void* item)
{
    const char *first, *end;
    newestBlockRoom(pool, &first, &end);
    const char* p = static_cast<const char*>(item);
    return first != nullptr && p >= first && p < end;
}

int32_t newestBlockCarved(const VlBlockMgr* pool)
{
    return pool->blocks == nullptr ? 0 : blockItems(pool, pool->blocks) - pool->uncarved;
}

void releaseNewestBlock(VlBlockMgr* pool)
{
    VlPoolBlock* block = pool->blocks;
    if (block == nullptr)
        return;
    pool->totalItems -= blockItems(pool, block);
    pool->blocks = block->previous;
    pool->uncarved = 0;
    pool->carve = nullptr;
    vlRelease(block);
}

int32_t destroyBlockMgr(void* object)
{
    VlBlockMgr* pool = static_cast<VlBlockMgr*>(object);
    if (pool == nullptr)
        return 0;
    releaseBlockMgrBlocks(pool);
    freeBytes(pool);
    return 0;
}
