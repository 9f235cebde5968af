// Describing, creating, loading and copying tables. Only the description of
// a table file is offered so far; it needs the format's reader.
#pragma once

#include <cstddef>
#include <cstdint>

struct VlContext;

// What statsTable reports of a table file; each field is a 32-bit word.
struct TableStats {
    int32_t kind;  // the format index
    uint32_t flags;
    int32_t dims;
    int32_t sizes[2];
    int32_t aspect[2];
};

int32_t statsTable(const char* searchPath, const char* fileName, VlContext* ctx, TableStats* stats, char* nameBuffer,
                   size_t nameBufferSize, const char* options);
