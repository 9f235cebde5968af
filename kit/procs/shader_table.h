// Tables for the procedures that sample images: found in the renderer's
// table cache by file name and properties, or read from the file, turned
// into a bump table or a mip-mapped texture when the procedure needs that
// form (cached under a derived name), given their sample mode and cached,
// so that every procedure of a render naming the same file shares one table.
#pragma once

#include <cstdint>

struct Table;
struct TableCache;
struct VlContext;

// Build flags.
enum : int32_t {
    kShaderTableBumpFromImage = 1,
    kShaderTableAutocache = 2,
};

// The table to use (a reference held by the cache) and the name it is cached
// under: the file name itself, or a derived name the caller frees.
int32_t shaderTable(Table** table, char** cacheName, const char* fileName, const char* properties, TableCache* cache,
                    VlContext* ctx, int32_t type, int32_t reserved, int32_t sampleMode, int32_t buildFlags,
                    const char* options);
// Gives a procedure's reference back: under the file name, else the bump or
// the texture name derived from it; 1 when none is cached.
int32_t shaderTableName(const char* fileName, const char* properties, TableCache* cache);
// A procedure's table given back at its destruction: the reference under the
// name it was cached as (a derived name is freed); the fields are cleared.
int32_t releaseShaderTable(Table** table, char** cacheName, const char* fileName, const char* properties,
                           TableCache* cache);
