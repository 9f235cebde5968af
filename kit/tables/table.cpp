// Table records: creation of the bare record, reference counting, the
// destroy path through the format's operations, and the small accessors.
#include "kit/tables/table.h"

#include <cstring>

#include "kit/core/system/memory.h"
#include "kit/core/system/numeric.h"
#include "kit/tables/table_status.h"

// Manages a table record from its bare creation to its destruction and gives checked access to its
// sizes, mip level, bias and name. newTable sets the reference count to one and installs this
// adapter as the destroy method, giving destroyTable the untyped signature that a kit object
// calls. File-backed work goes through the operations stored by setFormatOps, and an operation
// left null is skipped. Pending rows are flushed before a table is finished or destroyed.
static int32_t destroyTableMethod(void* table) { return destroyTable(static_cast<Table*>(table)); }

// The caller gets one reference, or a null pointer when memory runs out. Zeroing the record leaves
// the operations, texels and name null, which the later null tests rely on; kind and sampleMode
// need -1 because 0 is a meaningful value for them.
int32_t newTable(Table** out, VlContext* ctx, int32_t storage, int32_t)
{
    *out = nullptr;
    auto* table = static_cast<Table*>(getBytes(sizeof(Table)));
    if (!table)
        return kTblNoMemory;
    std::memset(table, 0, sizeof(Table));
    table->refCount = 1;
    table->destroy = destroyTableMethod;
    table->context = ctx;
    table->storage = storage;
    table->kind = -1;
    table->sampleMode = -1;
    *out = table;
    return 0;
}

// Goes through the reference count, while destroyTable frees the record whatever the count is.
int32_t releaseTable(Table* table) { return vlRelease(table); }

// Everything the table owns is freed even when its format fails to close:
// the table is unreachable afterwards, so nothing may stay behind. The first
// failure is the answer.
int32_t destroyTable(Table* table)
{
    if (!table)
        return 0;
    // Flushing comes first, while the texels and the format's state still exist.
    int32_t status = flushTable(table);
    freeBytes(table->texels);
    // close still receives the record, so the freed pointer is cleared before it runs.
    table->texels = nullptr;
    if (table->ops.close) {
        int32_t closed = table->ops.close(table);
        if (closed)
            status = closed;
    }
    // Freed only after close, which may still use the record; the record itself goes last because
    // these pointers are read from it.
    freeBytes(table->name);
    freeBytes(table->runIndex);
    freeBytes(table);
    return status;
}

// Both the flag and an operation are needed. The flag is not cleared here. Unlike finishTable and
// destroyTable, this needs a table that is not null.
int32_t flushTable(Table* table)
{
    if ((table->flags & kTblUnflushed) && table->ops.flush)
        return table->ops.flush(table);
    return 0;
}

int32_t finishTable(Table* table)
{
    if (!table)
        return 0;
    // A failed flush ends the call, so finish does not run after rows could not be written.
    int32_t status = flushTable(table);
    if (status)
        return status;
    if (table->ops.finish)
        return table->ops.finish(table);
    return 0;
}

int32_t setFormatOps(Table* table, TableRowFn get, TableRowFn put, TableFlushFn flush, TableCreateFn create,
                     TableStepFn open, TableStepFn finish, TableStepFn close)
{
    // Filled by position, so the order must match the struct. get and put share a type, as do
    // open, finish and close, and the compiler would not notice a swap.
    table->ops = TableFormatOps{get, put, flush, create, open, finish, close};
    return 0;
}

// A table holds two sizes; a three-dimensional kind reports only those.
static int sizeWords(const Table* table)
{
    // Dims 0 gives 1, dims 1 and 2 give 2, and a negative value gives 1.
    int n = table->dims + 1;
    return n < 1 ? 1 : (n > 2 ? 2 : n);
}

int32_t getTableSize(const Table* table, int32_t sizes[])
{
    for (int i = 0; i < sizeWords(table); ++i)
        sizes[i] = table->sizes[i];
    return 0;
}

// Set dims first: it decides how many entries are read, and a new table, with dims 0, takes only
// one.
int32_t setTableSize(Table* table, const int32_t sizes[])
{
    for (int i = 0; i < sizeWords(table); ++i)
        table->sizes[i] = sizes[i];
    return 0;
}

int32_t getTableAspect(const Table* table, int32_t aspect[])
{
    for (int i = 0; i < sizeWords(table); ++i)
        aspect[i] = table->aspect[i];
    return 0;
}

int32_t setTableAspect(Table* table, const int32_t aspect[])
{
    for (int i = 0; i < sizeWords(table); ++i)
        table->aspect[i] = aspect[i];
    return 0;
}

// mipInfo is a union with the depth block, so the pointer may be read as a directory only when the
// flag says so.
static MipDirectory* mipDirectory(const Table* table)
{
    return (table->flags & kTblMipMapped) ? table->mipInfo.mip : nullptr;
}

int32_t getLevelSize(const Table* table, int32_t size[2])
{
    const MipDirectory* dir = mipDirectory(table);
    // Falls back to the table's own sizes if there is no directory or the level is outside the
    // array. Two values are written in both cases.
    if (dir && dir->currentLevel >= 0 && dir->currentLevel < kMipMaxLevels) {
        size[0] = dir->levels[dir->currentLevel].width;
        size[1] = dir->levels[dir->currentLevel].height;
    } else {
        size[0] = table->sizes[0];
        size[1] = table->sizes[1];
    }
    return 0;
}

int32_t getTableLevel(const Table* table, int32_t* level)
{
    const MipDirectory* dir = mipDirectory(table);
    if (!dir)
        return kTblNotMipMapped;
    *level = dir->currentLevel;
    return 0;
}

int32_t setTableLevel(Table* table, int32_t level)
{
    MipDirectory* dir = mipDirectory(table);
    if (!dir)
        return kTblNotMipMapped;
    // Checked against the level count and also the array's capacity, in case the directory holds a
    // count that is too large.
    if (level < 0 || level >= dir->levelCount || level >= kMipMaxLevels)
        return kTblOutOfRange;
    dir->currentLevel = level;
    return 0;
}

int32_t setTableBias(Table* table, float bias)
{
    MipDirectory* dir = mipDirectory(table);
    if (!dir)
        return kTblNotMipMapped;
    // Both forms are stored because mipLevelOf tests the fixed-point one and subtracts the float.
    // A bias of 1.5 is stored as 98304.
    dir->biasF = bias;
    dir->bias = saturateToInt32(static_cast<double>(bias) * 65536.0);
    return 0;
}

int32_t getTableName(const Table* table, char* buffer, size_t size)
{
    // Without room for the terminator nothing is written; this also keeps size - 1 from wrapping
    // round below.
    if (size == 0)
        return 0;
    size_t n = 0;
    if (table->name) {
        n = std::strlen(table->name);
        // Longer names are cut without an error: "marble" in a buffer of 4 becomes "mar". A table
        // with no name gives an empty string.
        if (n > size - 1)
            n = size - 1;
        std::memcpy(buffer, table->name, n);
    }
    buffer[n] = '\0';
    return 0;
}

int32_t setTableName(Table* table, const char* name)
{
    // The copy is made before the old name is freed, so a failed allocation keeps the old name and
    // a table's own name may be passed in. Null removes the name.
    char* copy = nullptr;
    if (name) {
        size_t n = std::strlen(name) + 1;
        copy = static_cast<char*>(getBytes(n));
        if (!copy)
            return kTblNoMemory;
        std::memcpy(copy, name, n);
    }
    freeBytes(table->name);
    table->name = copy;
    return 0;
}

int32_t vlTableVer(ModuleVersionRecord* record)
{
    // Leaves the date and text fields as empty strings.
    std::memset(record, 0, sizeof(*record));
    record->major = 2;
    record->minor = 8;
    record->patch = 1;
    return 0;
}
