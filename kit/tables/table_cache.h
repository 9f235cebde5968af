// The table cache: shared tables by name (and an optional second name) with
// a reference count per entry, so that a texture used by many materials is
// loaded once per render. Entries come from an item pool of the cache.
#pragma once

#include <cstdint>

struct Table;
struct VlBlockMgr;

typedef int (*CacheNameCompare)(const char* a, const char* b);

struct TableCacheEntry {
    char* name;        // owned copy
    char* secondName;  // owned copy or null
    Table* table;      // one reference held
    int32_t refCount;
    TableCacheEntry* next;
};

struct TableCache {
    CacheNameCompare compare;
    uint16_t equalIsZero;      // 1: the compare function answers 0 for equal names
    TableCacheEntry* entries;  // newest first
    VlBlockMgr* pool;
    TableCacheEntry* cursor;  // next entry of a name walk
};

// Byte-wise unsigned comparison, negative, 0 or positive.
int cacheNameCompare(const char* a, const char* b);

int32_t createTableCache(TableCache** out);
int32_t destroyTableCache(TableCache* cache);
Table* lookupTableCache(TableCache* cache, const char* name, const char* secondName);
int32_t refTableCache(TableCache* cache, const char* name, const char* secondName);
int32_t insertTableCache(TableCache* cache, const char* name, const char* secondName, Table* table);
int32_t releaseTableCache(TableCache* cache, const char* name, const char* secondName);
int32_t copyTableCache(TableCache* from, TableCache* to);
int32_t countCacheNames(const TableCache* cache);
void rewindCacheNames(TableCache* cache);
const char* nextCacheName(TableCache* cache);
