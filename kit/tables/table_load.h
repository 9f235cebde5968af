// Giving tables their shape and their texels: creating memory and file
// tables, opening table files, loading a file into memory, copying between
// tables, key-colour and intensity-alpha processing, the conversion of an
// image into a mip-mapped texture or bump table, and describing a file
// without reading its texels.
#pragma once

#include <cstddef>
#include <cstdint>

struct Table;
struct VlContext;

// What statsTable reports of a table file; each field is a 32-bit word.
struct TableStats {
    int32_t kind;  // the format index
    uint32_t flags;
    int32_t dims;
    int32_t sizes[2];
    int32_t aspect[2];
};

// The largest side of a mip-mapped table: level sides are 16-bit.
constexpr int32_t kMipMaxSide = 32767;

int32_t createTable(Table* table, int32_t type, const int32_t sizes[], int32_t kind, const char* name, int32_t flags,
                    const char* options);
int32_t openTable(Table* table, int32_t type, const char* searchPath, const char* fileName, int32_t mode,
                  const char* options);
int32_t createTableFromFile(Table* table, int32_t type, const char* tableName, const char* searchPath,
                            const char* fileName, const char* options);
int32_t copyTable(Table* source, Table* destination, const char* options);
int32_t copyTableAttributes(Table* source, Table* destination);
// 1 rows go from the last row down, 0 upward, or 0x800d9 when the two
// tables need opposite orders.
int32_t copyRowOrder(const Table* source, const Table* destination, int32_t* downward);
int32_t processImageTables(Table* source, Table* destination, const char* options);
int32_t img2txr(Table* source, Table* target, const char* name, int32_t flags, const char* options);
int32_t img2bmp(Table* source, Table* target, const char* name, int32_t flags, const char* options);
int32_t statsTable(const char* searchPath, const char* fileName, VlContext* ctx, TableStats* stats, char* nameBuffer,
                   size_t nameBufferSize, const char* options);
