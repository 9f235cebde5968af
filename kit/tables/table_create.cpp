// Creating and opening tables, loading a table file into memory, and
// describing a file. Every size a table is given is checked before anything
// is allocated: negative sizes and texel counts above the cap are refused.
#include <cstdio>
#include <cstring>
#include <string>

#include "kit/core/system/memory.h"
#include "kit/tables/context.h"
#include "kit/tables/kit_file.h"
#include "kit/tables/registry.h"
#include "kit/tables/runs.h"
#include "kit/tables/sampler.h"
#include "kit/tables/table.h"
#include "kit/tables/table_io.h"
#include "kit/tables/table_load.h"
#include "kit/tables/table_options.h"
#include "kit/tables/table_status.h"

namespace {

// Stands in until a real sampler is chosen, so that the sampler pointer can be called and answers
// with a status.
int32_t unsupportedSampler(Table*, const float*, const float*, void*) { return kTblUnsupported; }

// Needs dims and sizes to be final, so callers run it after both are set. An empty table gets
// emptyRow for both directions.
void chooseRowFunctions(Table* t)
{
    // The second size counts only from two dimensions on; a one-dimensional table holds 0 there
    // and is not empty for it.
    bool empty = t->sizes[0] == 0 || (t->dims >= 1 && t->sizes[1] == 0);
    if (empty) {
        t->readRow = t->writeRow = emptyRow;
    } else if (t->dims == 0) {
        t->readRow = readRow1D;
        t->writeRow = writeRow1D;
    } else {
        t->readRow = readRow2D;
        t->writeRow = writeRow2D;
    }
}

int64_t texelCount(const Table* t)
{
    // Counted in 64 bits, since 65536 by 65536 is already 2^32 and would not fit the type of the
    // sizes.
    int64_t n = t->sizes[0];
    if (t->dims >= 1)
        n *= t->sizes[1];
    return n;
}

// The directory total of a mip-mapped memory table: the level areas while the
// smaller side is at least 2, then the area that remains.
uint32_t mipTotal(int32_t width, int32_t height, int32_t bytesPerTexel)
{
    // For 8 by 4 texels of 4 bytes the loop adds 32 and 8, then the remaining 2 by 1 area adds 2:
    // 42 texels, 168 bytes. A side of 1 skips the loop and counts the whole area once.
    int64_t w = width, h = height, m = w < h ? w : h, sum = 0;
    while (m >= 2) {
        sum += w * h;
        w /= 2;
        h /= 2;
        m /= 2;
    }
    sum += w * h;
    return static_cast<uint32_t>(sum * bytesPerTexel);
}

// Gives a memory table its zeroed texel block, and a run table its zeroed index as well. A file
// table needs neither and succeeds at once.
int32_t initTable(Table* t)
{
    if (t->storage == kTblFile)
        return 0;
    if (t->storage == kTblReserved)
        return kTblUnsupported;
    if (t->storage != kTblMemory)
        return kTblBadStorage;
    size_t bytes;
    // A mip-mapped table takes its size from the directory, so totalBytes must be set before this
    // runs.
    if ((t->flags & kTblMipMapped) && t->mipInfo.mip)
        bytes = t->mipInfo.mip->totalBytes;
    else
        bytes = static_cast<size_t>(texelCount(t)) * static_cast<size_t>(t->bytesPerTexel);
    t->texels = static_cast<uint8_t*>(getBytes(bytes));
    if (!t->texels)
        return kTblNoMemory;
    std::memset(t->texels, 0, bytes);
    if (t->type == kTblTypeRun) {
        int64_t words = runIndexWords(t->dims >= 1 ? t->sizes[1] : 1);
        t->runIndex = static_cast<uint32_t*>(getBytesArray(static_cast<size_t>(words), sizeof(uint32_t)));
        if (!t->runIndex)
            return kTblNoMemory;
        std::memset(t->runIndex, 0, static_cast<size_t>(words) * sizeof(uint32_t));
    }
    return 0;
}

// The fallback is stored before parsing, so a keyword missing from the text leaves it as the
// answer.
int32_t readIntOption(const char* text, const char* keyword, int32_t fallback, int32_t* value)
{
    *value = fallback;
    TableOption options[] = {{keyword, value, kOptInt}, {nullptr, nullptr, 0}};
    return parseTableOptions(options, text);
}

}  // namespace

// Expects a table whose storage is already set. It checks the request, records the shape, lets the
// format or layout set itself up, and allocates last, because the block size depends on all of
// that.
int32_t createTable(Table* table, int32_t type, const int32_t sizes[], int32_t kind, const char* name, int32_t flags,
                    const char* options)
{
    if (!table)
        return kTblMissingArg;
    if (type < 0 || type >= kTableTypeCount)
        return kTblBadType;
    // Kinds below 100 index the context's format arrays and need a table that is not in memory;
    // kinds from 100 on are memory layouts. The bounds test here protects the later look-ups of
    // dimensions and registrars.
    if (kind < 100) {
        if (table->storage == kTblMemory)
            return kTblMemoryKind;
        if (kind < 0 || !table->context || kind >= table->context->formatCount)
            return kTblBadFormat;
    } else {
        if (table->storage != kTblMemory)
            return kTblNeedsMemory;
        if (kind > kTblLayoutDepth || (kind == kTblLayoutMip && type == kTblTypeRun))
            return kTblMemoryKind;
        if (kind == kTblLayout3D)
            return kTblTooManyDims;  // three sizes are not kept
    }
    table->kind = kind;
    table->type = type;
    // A memory table may come without a context and then has 4 bytes per texel.
    table->bytesPerTexel = table->context ? table->context->bytesPerTexel[type] : 4;
    switch (kind) {
    case kTblLayout1D: table->dims = 0; break;
    case kTblLayout2D:
    case kTblLayoutMip:
    case kTblLayoutDepth: table->dims = 1; break;
    default: table->dims = table->context->dimensions[kind];
    }
    table->sizes[0] = sizes[0];
    table->sizes[1] = table->dims >= 1 ? sizes[1] : 0;
    // Tested before the product below, where two negative sizes would give a positive count.
    if (table->sizes[0] < 0 || table->sizes[1] < 0)
        return kTblBadValue;
    if (texelCount(table) > kTblMaxTexels)
        return kTblNoMemory;
    if (kind == kTblLayoutMip && (table->sizes[0] > kMipMaxSide || table->sizes[1] > kMipMaxSide))
        return kTblOutOfRange;
    table->aspect[0] = table->sizes[0];
    table->aspect[1] = table->sizes[1];
    int32_t status = 0;
    if (name && (status = setTableName(table, name)))
        return status;
    chooseRowFunctions(table);

    if (kind < 100) {
        // The sizes go in front of the caller's own options: a 640 by 480 table is created with
        // "resolution=640,480", then a space and the options.
        std::string text = "resolution=" + std::to_string(table->sizes[0]);
        if (table->dims >= 1)
            text += "," + std::to_string(table->sizes[1]);
        if (options && *options)
            text += std::string(" ") + options;
        // The registrar runs before ops.create is tested, so that the test sees the format's own
        // entry.
        if ((status = table->context->registrars[kind](table)))
            return status;
        if (!table->ops.create)
            return kTblUnsupported;
        // Both open flags are added to the caller's, so creating over an existing file starts it
        // afresh.
        if ((status = table->ops.create(table, nullptr, name, flags | kKitOpenTruncate | kKitOpenCreate, text.c_str())))
            return status;
    } else if (kind == kTblLayoutMip || kind == kTblLayoutDepth) {
        if ((status = vxrCreate(table, nullptr, name, flags, options)))
            return status;
        table->ops.close = vxrClose;
        if (kind == kTblLayoutMip) {
            MipDirectory* dir = table->mipInfo.mip;
            // Must precede initTable, which allocates exactly this many bytes for a mip-mapped
            // table.
            dir->totalBytes = mipTotal(table->sizes[0], table->sizes[1], table->bytesPerTexel);
            dir->currentLevel = 0;
            // The integer bias counts in steps of 1/65536: 98304 becomes 1.5.
            dir->biasF = static_cast<float>(dir->bias / 65536.0);
        }
    }
    if ((status = initTable(table)))
        return status;
    // Set first, so that it stays in place if setSample finds no sampler. That answer is accepted
    // and the table still works by rows; other failures are passed on. Run tables skip the choice.
    table->sampler = unsupportedSampler;
    if (table->storage == kTblMemory && type != kTblTypeRun) {
        status = setSample(table, -1, 0, nullptr);
        if (status && status != kTblNoSampler)
            return status;
    }
    return 0;
}

// Opens an existing file: the format is found first, its registrar fills the table's operations,
// and create and open then run in that order. Sizes and flags are looked at only after that, since
// they come from the file.
int32_t openTable(Table* table, int32_t type, const char* searchPath, const char* fileName, int32_t mode,
                  const char* options)
{
    if (!table)
        return kTblMissingArg;
    if (table->storage == kTblMemory)
        return kTblMemoryKind;
    if (mode & kKitOpenCreate)
        return kTblOutOfRange;
    // -1 means that no level was asked for; the level is applied only once the file is open.
    int32_t curLevel = -1;
    int32_t status = readIntOption(options, "curlevel", -1, &curLevel);
    if (status)
        return status;
    if (type < 0 || type >= kTableTypeCount)
        return kTblBadType;
    table->type = type;
    table->bytesPerTexel = table->context->bytesPerTexel[type];
    int32_t index = -1;
    if ((status = findTableFormat(searchPath, fileName, table->context, &index, options)))
        return status;
    if (index < 0 || index >= table->context->formatCount)
        return kTblBadFormat;  // a memory layout names no file format
    table->kind = index;
    table->dims = table->context->dimensions[index];
    // Cleared so that no size from an earlier use of the table can pass for one read from the
    // file.
    table->sizes[0] = table->sizes[1] = table->aspect[0] = table->aspect[1] = 0;
    // Cleared before the registrar runs, so a format that sets no flush does not inherit an old
    // one.
    table->ops.flush = nullptr;
    if ((status = table->context->registrars[index](table)))
        return status;
    if (!table->ops.create || !table->ops.open)
        return kTblUnsupported;
    // open runs only if create succeeded; the first failure is the answer.
    if ((status = table->ops.create(table, searchPath, fileName, mode, options)) || (status = table->ops.open(table)))
        return status;
    // A level asked of a file without mip levels is ignored, not refused.
    if (curLevel >= 0 && (table->flags & kTblMipMapped) && (status = setTableLevel(table, curLevel)))
        return status;
    if (type == kTblTypeRGB8)
        table->flags |= kTblNoAlpha;
    // Bump and depth files accept only certain texel types. The file is already open here, so it
    // is closed before the refusal, and the pointer is cleared so that it cannot be closed twice
    // through the table.
    if ((index == kFmtKitMipBump && type != kTblTypeBump) ||
        (index == kFmtKitDepth && type != kTblTypeDepth && type != kTblTypeRGBA8 && type != kTblTypeRun)) {
        if (table->ops.close) {
            table->ops.close(table);
            table->ops.close = nullptr;
        }
        return kTblBadType;
    }
    if (table->sizes[0] < 0 || table->sizes[1] < 0)
        return kTblBadValue;
    table->sampler = unsupportedSampler;
    // Waits until the file has supplied the sizes, as an empty image needs the empty row
    // functions.
    chooseRowFunctions(table);
    // Allocates nothing for a file table, whose texels stay in the file; reserved or unknown
    // storage is refused here.
    return initTable(table);
}

// Opens the file as a temporary table, creates the memory table in a matching layout, copies the
// texels and lets the file go.
int32_t createTableFromFile(Table* table, int32_t type, const char* tableName, const char* searchPath,
                            const char* fileName, const char* options)
{
    if (!table)
        return kTblMissingArg;
    if (table->storage != kTblMemory)
        return kTblNeedsMemory;
    int32_t singleLevel = -1, curLevel = -1;
    TableOption templates[] = {
        {"singlelevel", &singleLevel, kOptInt}, {"curlevel", &curLevel, kOptInt}, {nullptr, nullptr, 0}};
    int32_t status = parseTableOptions(templates, options);
    if (status)
        return status;
    Table* file = nullptr;
    if ((status = newTable(&file, table->context, kTblFile)))
        return status;
    status = openTable(file, type, searchPath, fileName, kKitOpenRead, options);
    int32_t kind = kTblLayout2D;
    if (!status) {
        const bool mip = (file->flags & kTblMipMapped) != 0;
        // All levels are loaded unless singlelevel names one; with it the result is a flat table
        // holding just that level.
        if (mip && singleLevel < 0) {
            kind = kTblLayoutMip;
            if (type == kTblTypeRun)
                status = kTblBadType;
        } else if (file->kind == kFmtKitDepth) {
            kind = kTblLayoutDepth;
        } else {
            kind = file->dims == 0 ? kTblLayout1D : kTblLayout2D;
        }
        if (!status && mip && singleLevel >= 0)
            status = setTableLevel(file, singleLevel);
    }
    if (!status) {
        // Taken after the level is chosen: level 2 of a 256 by 256 file gives a 64 by 64 table.
        int32_t size[2];
        getLevelSize(file, size);
        if (file->dims == 0)
            size[1] = 0;
        status = createTable(table, type, size, kind, tableName, 0, options);
    }
    if (!status)
        status = copyTable(file, table, nullptr);
    // Comes after the copy, because copyTable leaves a mip-mapped destination at level 0.
    if (!status && curLevel >= 0 && (table->flags & kTblMipMapped))
        status = setTableLevel(table, curLevel);
    // The file is released on success and failure alike. Its own status is reported only if
    // nothing failed earlier.
    int32_t released = releaseTable(file);
    return status ? status : released;
}

// Opens the file just long enough to describe it. The stats are written only once everything
// before has succeeded, so a failure leaves them as they were.
int32_t statsTable(const char* searchPath, const char* fileName, VlContext* ctx, TableStats* stats, char* nameBuffer,
                   size_t nameBufferSize, const char* options)
{
    if (!ctx || !stats)
        return kTblMissingArg;
    int32_t index = -1;
    int32_t status = findTableFormat(searchPath, fileName, ctx, &index, options);
    if (status)
        return status;
    if (index < 0 || index >= ctx->formatCount)
        return kTblBadFormat;
    Table* t = nullptr;
    if ((status = newTable(&t, ctx, kTblFile)))
        return status;
    // For a format that is not built in, the accepted texel type is unknown, so the types are
    // tried in turn. The search ends at the first success or at a failure other than a wrong type;
    // if every type is refused, kTblBadType remains.
    if (index >= kBuiltinFormatCount) {
        status = kTblBadType;
        for (int32_t type = 0; type < ctx->typeCount; ++type) {
            status = openTable(t, type, searchPath, fileName, kKitOpenRead, options);
            // Only the low 16 bits are compared, so a wrong-type status is recognised whatever its
            // upper half holds.
            if (!status || (status & 0xFFFF) != (kTblBadType & 0xFFFF))
                break;
            // A refused open leaves type, kind and operations set, so each new try starts with a
            // fresh table.
            releaseTable(t);
            t = nullptr;
            if (int32_t again = newTable(&t, ctx, kTblFile))
                return again;
            status = kTblBadType;
        }
    } else {
        // Three built-in formats are opened with their own texel type, the others as RGBA8.
        int32_t type = index == kFmtKitMipBump  ? kTblTypeBump
                       : index == kFmtKit1DByte ? kTblTypeByte
                       : index == kFmtKitDepth  ? kTblTypeDepth
                                                : kTblTypeRGBA8;
        status = openTable(t, type, searchPath, fileName, kKitOpenRead, options);
    }
    if (!status) {
        // Starts from the file's own aspect, which an aspect option then replaces.
        int32_t aspect[2] = {t->aspect[0], t->aspect[1]};
        TableOption templates[] = {{"aspect", aspect, kOptInt2}, {nullptr, nullptr, 0}};
        status = parseTableOptions(templates, options);
        if (!status) {
            stats->kind = t->kind;
            stats->flags = t->flags;
            // Reported as the real number of dimensions: an image, stored as 1, gives 2.
            stats->dims = t->dims + 1;
            stats->sizes[0] = t->sizes[0];
            stats->sizes[1] = t->sizes[1];
            stats->aspect[0] = aspect[0];
            stats->aspect[1] = aspect[1];
            // The name is fetched while the table still exists, as the release follows.
            if (nameBuffer && nameBufferSize >= 1)
                getTableName(t, nameBuffer, nameBufferSize);
        }
    }
    int32_t released = releaseTable(t);
    return status ? status : released;
}
