// Table cache: a short list of named entries, newest first, each holding one
// reference to its table. Look-ups walk the list, which suits the few dozen
// textures of a render.
#include "kit/tables/table_cache.h"

#include <cstring>

#include "kit/core/system/memory.h"
#include "kit/tables/table.h"
#include "kit/tables/table_status.h"

constexpr int32_t kCacheEntriesPerBlock = 20;

int cacheNameCompare(const char* a, const char* b)
{
    const auto* p = reinterpret_cast<const unsigned char*>(a);
    const auto* q = reinterpret_cast<const unsigned char*>(b);
    while (*p && *p == *q) {
        ++p;
        ++q;
    }
    return static_cast<int>(*p) - static_cast<int>(*q);
}

static bool namesEqual(const TableCache* cache, const char* a, const char* b)
{
    int c = cache->compare(a, b);
    return cache->equalIsZero ? c == 0 : c != 0;
}

// A request with a second name matches only entries with an equal one, and a
// request without one only entries without one.
static bool entryMatches(const TableCache* cache, const TableCacheEntry* e, const char* name, const char* secondName)
{
    if (!namesEqual(cache, e->name, name))
        return false;
    if (!e->secondName || !secondName)
        return !e->secondName && !secondName;
    return namesEqual(cache, e->secondName, secondName);
}

static TableCacheEntry* findEntry(const TableCache* cache, const char* name, const char* secondName,
                                  TableCacheEntry** before)
{
    TableCacheEntry* prev = nullptr;
    for (TableCacheEntry* e = cache->entries; e; prev = e, e = e->next)
        if (entryMatches(cache, e, name, secondName)) {
            if (before)
                *before = prev;
            return e;
        }
    return nullptr;
}

static char* copyName(const char* name)
{
    size_t n = std::strlen(name) + 1;
    auto* copy = static_cast<char*>(getBytes(n));
    if (copy)
        std::memcpy(copy, name, n);
    return copy;
}

int32_t createTableCache(TableCache** out)
{
    *out = nullptr;
    auto* cache = static_cast<TableCache*>(getBytes(sizeof(TableCache)));
    if (!cache)
        return kTblNoMemory;
    std::memset(cache, 0, sizeof(*cache));
    cache->compare = cacheNameCompare;
    cache->equalIsZero = 1;
    cache->pool = newBlockMgr(sizeof(TableCacheEntry), kCacheEntriesPerBlock, kCacheEntriesPerBlock);
    if (!cache->pool) {
        freeBytes(cache);
        return kTblNoMemory;
    }
    *out = cache;
    return 0;
}

// Unlinks an entry whose count reached 0, releases its table and gives the
// entry back to the pool; answers the release's status.
static int32_t dropEntry(TableCache* cache, TableCacheEntry* entry, TableCacheEntry* before)
{
    if (before)
        before->next = entry->next;
    else
        cache->entries = entry->next;
    if (cache->cursor == entry)
        cache->cursor = entry->next;
    int32_t status = releaseTable(entry->table);
    freeBytes(entry->name);
    freeBytes(entry->secondName);
    returnBlockItem(cache->pool, entry);
    return status;
}

// Every reference an entry still counts is given up, so that neither names
// nor tables outlive the cache; the first failure is the answer.
int32_t destroyTableCache(TableCache* cache)
{
    if (!cache)
        return 0;
    int32_t status = 0;
    while (TableCacheEntry* e = cache->entries) {
        e->refCount = 0;
        int32_t s = dropEntry(cache, e, nullptr);
        if (s && !status)
            status = s;
    }
    destroyBlockMgr(cache->pool);
    freeBytes(cache);
    return status;
}

Table* lookupTableCache(TableCache* cache, const char* name, const char* secondName)
{
    if (!cache || !name)
        return nullptr;
    TableCacheEntry* e = findEntry(cache, name, secondName, nullptr);
    return e ? e->table : nullptr;
}

int32_t refTableCache(TableCache* cache, const char* name, const char* secondName)
{
    if (!cache || !name)
        return 1;
    TableCacheEntry* e = findEntry(cache, name, secondName, nullptr);
    if (!e)
        return kTblMissingArg;
    ++e->refCount;
    return 0;
}

int32_t releaseTableCache(TableCache* cache, const char* name, const char* secondName)
{
    if (!cache || !name)
        return kTblMissingArg;
    TableCacheEntry* before = nullptr;
    TableCacheEntry* e = findEntry(cache, name, secondName, &before);
    if (!e)
        return kTblMissingArg;
    if (--e->refCount > 0)
        return 0;
    return dropEntry(cache, e, before);
}

// The new entry and its reference on the table are made before the matching
// entry is released: re-inserting a table that only the cache holds must not
// destroy it on the way.
int32_t insertTableCache(TableCache* cache, const char* name, const char* secondName, Table* table)
{
    if (!cache || !name || !table)
        return kTblMissingArg;
    auto* entry = static_cast<TableCacheEntry*>(allocBlockItem(cache->pool));
    if (!entry)
        return kTblNoMemory;
    entry->name = copyName(name);
    entry->secondName = secondName ? copyName(secondName) : nullptr;
    if (!entry->name || (secondName && !entry->secondName)) {
        freeBytes(entry->name);
        freeBytes(entry->secondName);
        returnBlockItem(cache->pool, entry);
        return kTblNoMemory;
    }
    entry->table = table;
    entry->refCount = 1;
    ++table->refCount;

    TableCacheEntry* before = nullptr;
    if (TableCacheEntry* old = findEntry(cache, name, secondName, &before)) {
        int32_t status = 0;
        if (--old->refCount < 1)
            status = dropEntry(cache, old, before);
        if (status) {
            releaseTable(table);
            freeBytes(entry->name);
            freeBytes(entry->secondName);
            returnBlockItem(cache->pool, entry);
            return status;
        }
    }
    entry->next = cache->entries;
    cache->entries = entry;
    return 0;
}

// Entries go in oldest first, so that the copy resolves every pair of names
// to the table the source resolves it to.
static int32_t copyFrom(const TableCacheEntry* e, TableCache* to)
{
    if (!e)
        return 0;
    int32_t status = copyFrom(e->next, to);
    if (status)
        return status;
    return insertTableCache(to, e->name, e->secondName, e->table);
}

int32_t copyTableCache(TableCache* from, TableCache* to)
{
    if (!from || !to)
        return kTblMissingArg;
    return copyFrom(from->entries, to);
}

int32_t countCacheNames(const TableCache* cache)
{
    int32_t n = 0;
    if (cache)
        for (const TableCacheEntry* e = cache->entries; e; e = e->next)
            ++n;
    return n;
}

void rewindCacheNames(TableCache* cache)
{
    if (cache)
        cache->cursor = cache->entries;
}

const char* nextCacheName(TableCache* cache)
{
    if (!cache || !cache->cursor)
        return nullptr;
    const char* name = cache->cursor->name;
    cache->cursor = cache->cursor->next;
    return name;
}
