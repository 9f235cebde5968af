// Copying tables of one type and shape into each other, row by row through
// a buffer of one row, in the row order both sides allow; and the image
// operations that copy an RGBA8 image while making its alpha or punching
// out a key colour.
#include <cstring>

#include "kit/core/system/memory.h"
#include "kit/tables/runs.h"
#include "kit/tables/table.h"
#include "kit/tables/table_load.h"
#include "kit/tables/table_options.h"
#include "kit/tables/table_status.h"

namespace {

// Kinds below 100 are file formats and the others memory layouts, so one test covers a depth table
// in either storage.
bool isDepthTable(const Table* t) { return t->kind == 7 || t->kind == kTblLayoutDepth; }

// Only a file table can prefer reversed rows. A memory table, or a file that carries both
// direction flags, counts as forward.
bool prefersReversed(const Table* t)
{
    return t->storage == kTblFile && (t->flags & kTblRowsReversed) && !(t->flags & kTblRowsForward);
}

// A row of runs gets room for one Run per texel, so a row in which each texel starts a new run
// still fits. The width is widened before the product, which keeps it out of 32-bit arithmetic.
size_t rowBytes(const Table* t, int32_t width)
{
    return static_cast<size_t>(width) * (t->type == kTblTypeRun ? sizeof(Run) : static_cast<size_t>(t->bytesPerTexel));
}

// One row of width texels from source row y to destination row y.
int32_t copyRow(Table* source, Table* destination, int32_t y, int32_t width, void* buffer)
{
    int32_t xy[2] = {0, y};
    int32_t done = 0;
    int32_t status = source->readRow(source, xy, width, &done, buffer);
    if (status)
        return status;
    // For runs, done holds how many runs the read delivered, and only those are written: a row of
    // 512 texels held in 3 runs is passed on as 3.
    int32_t count = source->type == kTblTypeRun ? done : width;
    // Set again so that the write starts at column 0 of row y whatever the read did with xy.
    xy[0] = 0;
    xy[1] = y;
    return destination->writeRow(destination, xy, count, &done, buffer);
}

// One buffer, sized by the source's texel type, serves all rows, so both tables must have the same
// type; copyTable checks that first. An empty level succeeds without an allocation. The first
// failing row ends the loop, and the buffer is freed either way.
int32_t copyLevel(Table* source, Table* destination, int32_t width, int32_t height, bool downward)
{
    if (width <= 0 || height <= 0)
        return 0;
    void* buffer = getBytes(rowBytes(source, width));
    if (!buffer)
        return kTblNoMemory;
    int32_t status = 0;
    for (int32_t i = 0; i < height && !status; ++i)
        status = copyRow(source, destination, downward ? height - 1 - i : i, width, buffer);
    freeBytes(buffer);
    return status;
}

}  // namespace

// Finds a row direction that both tables can follow; downward becomes 1 for last row first. A
// table's preference binds only if it must also be read or written in order; otherwise it can
// follow the other side.
int32_t copyRowOrder(const Table* source, const Table* destination, int32_t* downward)
{
    const bool s = prefersReversed(source), d = prefersReversed(destination);
    *downward = 0;
    // With equal preferences the in-order flags do not matter, since both sides get the order they
    // want.
    if (s == d) {
        *downward = s ? 1 : 0;
        return 0;
    }
    const bool sourceInOrder = source->flags & kTblReadInOrder;
    const bool destinationInOrder = destination->flags & kTblWriteInOrder;
    if (sourceInOrder && destinationInOrder)
        return kTblRowOrder;
    // From here the preferences differ and at most one side is bound. A reversed but free source
    // yields to the forward destination. A run-length source with a free destination, or a bound
    // source, sets its own direction: a reversed in-order file copied to memory gives 1. What
    // remains is a forward, free source with a reversed destination, so the last two branches both
    // give 1.
    if (s && !sourceInOrder)
        *downward = 0;
    else if ((source->flags & kTblRunLength) && !destinationInOrder)
        *downward = s ? 1 : 0;
    else if (sourceInOrder)
        *downward = s ? 1 : 0;
    else if (!destinationInOrder)
        *downward = 1;
    else
        *downward = d ? 1 : 0;
    return 0;
}

// Carries over what describes the image apart from its texels. copyTable calls it before the rows,
// processImageTables after them.
int32_t copyTableAttributes(Table* source, Table* destination)
{
    const bool sourceMip = (source->flags & kTblMipMapped) && source->mipInfo.mip;
    const bool destinationMip = (destination->flags & kTblMipMapped) && destination->mipInfo.mip;
    if (sourceMip && destinationMip) {
        MipDirectory* to = destination->mipInfo.mip;
        const MipDirectory* from = source->mipInfo.mip;
        // A memory table's block was sized for the levels that halve down to
        // 1; a directory that holds more grows it before anything is copied.
        if (destination->storage == kTblMemory && from->totalBytes > blockSize(destination->texels)) {
            // The result goes to a local first, so the table keeps its old pointer if the block
            // cannot grow.
            auto* grown = static_cast<uint8_t*>(reGetBytes(destination->texels, from->totalBytes));
            if (!grown)
                return kTblNoMemory;
            destination->texels = grown;
        }
        // The destination's own level is saved, as the copy stops short of currentLevel. It is
        // kept only if the directory has such a level: level 5 with a levelCount of 4 becomes 0.
        int32_t level = to->currentLevel;
        std::memcpy(to, from, offsetof(MipDirectory, currentLevel));
        to->biasF = from->biasF;
        to->currentLevel = level < to->levelCount ? level : 0;
    }
    if (isDepthTable(source) && isDepthTable(destination) && source->mipInfo.depth && destination->mipInfo.depth)
        *destination->mipInfo.depth = *source->mipInfo.depth;
    int32_t size[2];
    // A flat destination takes just the source's current level, so that level's size counts and
    // not the size of the whole image.
    if (sourceMip && !destinationMip)
        getLevelSize(source, size);
    else
        size[0] = source->sizes[0], size[1] = source->sizes[1];
    // A table with one dimension keeps 0 as its second size, as createTable stores it.
    if (destination->dims == 0)
        size[1] = 0;
    if (destination->storage == kTblMemory) {
        // The block of a memory table holds the sizes it was made with.
        if (size[0] != destination->sizes[0] || size[1] != destination->sizes[1])
            return kTblSizesDiffer;
    } else {
        destination->sizes[0] = size[0];
        destination->sizes[1] = size[1];
    }
    destination->aspect[0] = source->aspect[0];
    destination->aspect[1] = source->aspect[1];
    // Only bits 16 to 23 travel. They are added to the destination's flags, so nothing already set
    // there is lost.
    destination->flags |= source->flags & 0x00FF0000u;
    return 0;
}

// Copies the attributes, finishes the destination's set-up and then moves the texels level by
// level. The third argument is ignored.
int32_t copyTable(Table* source, Table* destination, const char*)
{
    if (!source || !destination)
        return kTblMissingArg;
    if (source->dims != destination->dims)
        return kTblSizesDiffer;
    // dims is one less than the number of dimensions: 0 for a single row, 1 for an image.
    if (source->dims > 1)
        return kTblTooManyDims;
    if (source->type != destination->type)
        return kTblTypesDiffer;
    const bool sourceMip = (source->flags & kTblMipMapped) && source->mipInfo.mip;
    const bool destinationMip = (destination->flags & kTblMipMapped) && destination->mipInfo.mip;
    // The opposite case is allowed: a mip-mapped source fills a flat destination from its current
    // level.
    if (destinationMip && !sourceMip)
        return kTblNotMipMapped;
    int32_t status = copyTableAttributes(source, destination);
    // The destination must have its sizes before this call, and the call must succeed before the
    // first row is written.
    if (status || (status = finishTable(destination)))
        return status;
    const bool both = sourceMip && destinationMip;
    int32_t savedLevel = 0;
    if (both) {
        // The level is a state of the table that row access follows, so the source's is remembered
        // and both sides start at 0.
        getTableLevel(source, &savedLevel);
        if ((status = setTableLevel(source, 0)) || (status = setTableLevel(destination, 0)))
            return status;
    }
    int32_t size[2];
    getLevelSize(source, size);
    if (source->dims == 0) {
        status = copyLevel(source, destination, size[0], 1, false);
    } else {
        int32_t downward = 0;
        if ((status = copyRowOrder(source, destination, &downward)))
            return status;
        status = copyLevel(source, destination, size[0], size[1], downward != 0);
        // Only level 0 uses the negotiated direction; the smaller levels go first row to last.
        for (int32_t level = 1; both && !status && level < source->mipInfo.mip->levelCount; ++level) {
            if ((status = setTableLevel(source, level)) || (status = setTableLevel(destination, level)))
                break;
            getLevelSize(source, size);
            status = copyLevel(source, destination, size[0], size[1], false);
        }
    }
    if (both) {
        // This also runs after a failed level, and the copy's status is still the answer. The
        // destination ends at level 0, whatever level it had before.
        setTableLevel(source, savedLevel);
        setTableLevel(destination, 0);
    }
    return status;
}

// Operation 0 makes alpha from the colour, 1 clears texels equal to the given key colour, and 2
// takes the key from the image's first texel.
int32_t processImageTables(Table* source, Table* destination, const char* options)
{
    if (!source || !destination)
        return kTblMissingArg;
    if (source->type != kTblTypeRGBA8 || destination->type != kTblTypeRGBA8)
        return kTblUnsupported;
    if (source->dims != destination->dims)
        return kTblSizesDiffer;
    if (source->dims > 1)
        return kTblTooManyDims;
    if (source->sizes[0] != destination->sizes[0] || source->sizes[1] != destination->sizes[1])
        return kTblSizesDiffer;
    if (destination->flags & kTblMipMapped)
        return kTblBadFormat;
    int32_t operation = -1;
    float keyColor[4] = {-1, -1, -1, -1};
    TableOption templates[] = {
        {"operation", &operation, kOptInt}, {"keycolor", keyColor, kOptFloat4}, {nullptr, nullptr, 0}};
    int32_t status = parseTableOptions(templates, options);
    if (status)
        return status;
    const int32_t width = source->sizes[0], height = source->dims >= 1 ? source->sizes[1] : 1;
    uint8_t key[4] = {0, 0, 0, 0};
    if (operation == -1)
        return kTblBadValue;
    if (operation == 1) {
        for (int i = 0; i < 4; ++i) {
            // Written as a negated test so that NaN is refused too, along with a component left at
            // its preset -1.
            if (!(keyColor[i] >= 0))
                return kTblBadValue;
            // Values are cut to a byte: 254.9 gives 254 and 300 gives 255.
            key[i] = keyColor[i] >= 255 ? 255 : static_cast<uint8_t>(keyColor[i]);
        }
    } else if (operation == 2) {
        if (width > 0 && height > 0) {
            // All four bytes of the texel at column 0, row 0 become the key, alpha included.
            int32_t xy[2] = {0, 0}, done = 0;
            if ((status = source->readRow(source, xy, 1, &done, key)))
                return status;
        }
    } else if (operation != 0) {
        return kTblOutOfRange;
    }
    if (width > 0 && height > 0) {
        auto* row = static_cast<uint8_t*>(getBytes(static_cast<size_t>(width) * 4));
        if (!row)
            return kTblNoMemory;
        for (int32_t y = 0; y < height && !status; ++y) {
            int32_t xy[2] = {0, y}, done = 0;
            if ((status = source->readRow(source, xy, width, &done, row)))
                break;
            for (int32_t x = 0; x < width; ++x) {
                // Operation 0 stores the truncated mean: 10, 20 and 40 give alpha 23. The key test
                // compares all four bytes, so a texel of the key's colour with another alpha
                // stays, while a match becomes four zeros.
                uint8_t* t = row + 4 * static_cast<size_t>(x);
                if (operation == 0)
                    t[3] = static_cast<uint8_t>((t[0] + t[1] + t[2]) / 3);
                else if (std::memcmp(t, key, 4) == 0)
                    std::memset(t, 0, 4);
            }
            xy[0] = 0;
            xy[1] = y;
            status = destination->writeRow(destination, xy, width, &done, row);
        }
        freeBytes(row);
        if (status)
            return status;
    }
    if ((status = copyTableAttributes(source, destination)))
        return status;
    if (operation == 0)
        destination->flags |= kTblAlphaFromIntensity;
    // Cleared after the attributes are copied, so that no flag taken from the source can bring it
    // back.
    destination->flags &= ~uint32_t(kTblNoAlpha);
    return finishTable(destination);
}
