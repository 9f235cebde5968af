// Table I/O: opening files along the search path with the kit's open flags,
// placing a file under its row stream, and the row reader and writer that
// every table uses (file tables through their format, memory tables directly).
#pragma once

#include <cstdint>

struct Table;
struct VlFileStream;

// Kit open flags.
enum : int32_t {
    kKitOpenRead = 1,
    kKitOpenWrite = 2,
    kKitOpenReadWrite = 4,
    kKitOpenTruncate = 8,
    kKitOpenCreate = 16,
    kKitOpenExclusive = 32,
};

// The runtime open flags of a set of kit open flags.
int kitOpenFlags(int32_t kitFlags);

// Opens the name itself, else (without the create bit) each directory of the
// blank-separated search path with the name appended after "/". Answers 0,
// 0x80064 when nothing opens, 0x80065 when a file cannot be created, 0x80004.
int32_t openAlongPath(const char* name, int32_t kitFlags, const char* searchPath, int* descriptor);

int32_t streamSeekRead(int descriptor, VlFileStream* stream, int64_t offset);
int32_t streamSeekWrite(int descriptor, VlFileStream* stream, int64_t offset);

int32_t readRow1D(Table* table, int32_t xy[2], int32_t count, int32_t* done, void* buffer);
int32_t writeRow1D(Table* table, int32_t xy[2], int32_t count, int32_t* done, void* buffer);
int32_t readRow2D(Table* table, int32_t xy[2], int32_t count, int32_t* done, void* buffer);
int32_t writeRow2D(Table* table, int32_t xy[2], int32_t count, int32_t* done, void* buffer);
// The row functions of a table whose sizes include a 0: they move nothing.
int32_t emptyRow(Table* table, int32_t xy[2], int32_t count, int32_t* done, void* buffer);
