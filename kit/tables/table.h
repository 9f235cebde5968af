// Tables: the kit's reference-counted arrays of texels (texture images, bump
// tables, depth maps, 1D ramps). A table lives in memory, where the samplers
// read it, or in a file reached through the seven operations its format
// installs. Creation and loading live with the formats; this module holds the
// record, its accessors and its life cycle.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kit/core/system/memory.h"

struct Table;
struct VlContext;

// Flags word of a table.
enum : uint32_t {
    kTblRunLength = 0x1,     // rows are run-length coded in the file
    kTblRowsReversed = 0x2,  // the file stores the last row first
    kTblReadInOrder = 0x4,   // rows can only be read in file order
    kTblWriteInOrder = 0x8,  // rows can only be written in file order
    kTblRepeat = 0x100,
    kTblMipMapped = 0x200,
    kTblHasVectorSampler = 0x400,
    kTblClamp = 0x800,
    kTblMirrorU = 0x1000,
    kTblMirrorV = 0x2000,
    kTblNoAlpha = 0x10000,
    kTblAlphaFromIntensity = 0x20000,
    kTblOtherByteOrder = 0x1000000,
    kTblRowsForward = 0x2000000,  // first row first although kTblRowsReversed is set
    kTblUnflushed = 0x4000000,    // rows written and not yet flushed
    kTblCubeEnv = 0x8000000,
};

// Storage kinds.
enum : int32_t { kTblMemory = 0, kTblReserved = 1, kTblFile = 2 };

// Memory layouts (a table's kind when 100 or more; below 100 a format index).
enum : int32_t {
    kTblLayout1D = 100,
    kTblLayout2D = 101,
    kTblLayout3D = 102,
    kTblLayoutMip = 103,
    kTblLayoutDepth = 104,
};

// Table types; the bytes per texel come from the context.
enum : int32_t {
    kTblTypeRGBA8 = 0,
    kTblTypeRun = 2,
    kTblTypeByte = 3,
    kTblTypeBump = 8,
    kTblTypeDepth = 10,
    kTblTypeRGB8 = 11,
    kTblTypeCount = 12,
};

constexpr int kMipMaxLevels = 15;

struct MipLevel {
    int16_t width;
    int16_t height;
    uint32_t offset;  // bytes from the start of the level data
};

// The mip-level directory; the first 132 bytes are also stored in the kit
// table file, the last two fields exist in memory only.
struct MipDirectory {
    int16_t levelCount;
    int16_t baseSize;  // smaller side of level 0
    int32_t bias;      // 16.16
    uint32_t totalBytes;
    MipLevel levels[kMipMaxLevels];
    int32_t currentLevel;
    float biasF;
};

// Header words of a depth table, filled by the depth renderer.
struct DepthBlock {
    float lead[4];  // the third and fourth are the near and far depths
    uint32_t words[8];
    float tail[4];
};

typedef int32_t (*TableRowFn)(Table* table, int32_t xy[2], int32_t count, int32_t* done, void* buffer);
typedef int32_t (*TableFlushFn)(Table* table);
typedef int32_t (*TableCreateFn)(Table* table, const char* searchPath, const char* name, int32_t mode,
                                 const char* options);
typedef int32_t (*TableStepFn)(Table* table);
// Scalar sampler: one (u, v) or t, a footprint or null; the output depends on
// the table type (four floats, one byte, or two gradients).
typedef int32_t (*TableSampler)(Table* table, const float* coord, const float* footprint, void* out);
// Vector sampler: four values on a 0..255 scale per point.
typedef int32_t (*TableVectorSampler)(Table* table, const float* coords, const float* footprints, float* out,
                                      int32_t count);

// The operations every table file format installs, in this order.
struct TableFormatOps {
    TableRowFn get;
    TableRowFn put;
    TableFlushFn flush;
    TableCreateFn create;
    TableStepFn open;
    TableStepFn finish;
    TableStepFn close;
};

// A kit object: its destroy method is destroyTable.
struct Table : VlObject {
    uint32_t flags;
    int32_t kind;  // format index, memory layout, or -1
    char* name;    // owned or null
    int32_t dims;  // dimensions minus one
    int32_t sizes[2];
    int32_t aspect[2];
    int32_t sampleMode;  // -1 automatic, 0 caller's, 1 point, 2 interpolated, 3 mip-mapped
    union {
        MipDirectory* mip;  // mip-mapped tables
        DepthBlock* depth;  // depth tables
    } mipInfo;
    int32_t storage;
    uint32_t* runIndex;  // owned by memory run tables
    int32_t type;
    int32_t bytesPerTexel;
    void* formatState;  // owned by the format
    uint8_t* texels;    // owned block of a memory table
    VlContext* context;
    TableRowFn readRow;
    TableRowFn writeRow;
    TableSampler sampler;
    TableVectorSampler vectorSampler;
    TableFormatOps ops;
};

// The version fields the kit's modules report.
struct ModuleVersionRecord {
    uint16_t major;
    uint16_t minor;
    uint16_t patch;
    char date[9];
    char text[128];
};

int32_t newTable(Table** out, VlContext* ctx, int32_t storage, int32_t unused = 0);
int32_t releaseTable(Table* table);
int32_t destroyTable(Table* table);
int32_t flushTable(Table* table);
int32_t finishTable(Table* table);
int32_t setFormatOps(Table* table, TableRowFn get, TableRowFn put, TableFlushFn flush, TableCreateFn create,
                     TableStepFn open, TableStepFn finish, TableStepFn close);

int32_t getTableSize(const Table* table, int32_t sizes[]);
int32_t setTableSize(Table* table, const int32_t sizes[]);
int32_t getTableAspect(const Table* table, int32_t aspect[]);
int32_t setTableAspect(Table* table, const int32_t aspect[]);
int32_t getLevelSize(const Table* table, int32_t size[2]);
int32_t getTableLevel(const Table* table, int32_t* level);
int32_t setTableLevel(Table* table, int32_t level);
int32_t setTableBias(Table* table, float bias);
int32_t getTableName(const Table* table, char* buffer, size_t size);
int32_t setTableName(Table* table, const char* name);

int32_t vlTableVer(ModuleVersionRecord* record);
