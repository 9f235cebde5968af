// Table I/O: the search-path open and the row functions. A memory table's
// rows are one contiguous block (all mip levels back to back), so a transfer
// may run on into the following rows; it is refused only when it would leave
// the block.
#include "kit/tables/table_io.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "kit/core/system/stream.h"
#include "kit/tables/runs.h"
#include "kit/tables/table.h"
#include "kit/tables/table_status.h"

int kitOpenFlags(int32_t kitFlags)
{
    int flags = O_RDONLY;
    if (kitFlags & kKitOpenReadWrite)
        flags = O_RDWR;
    else if (kitFlags & kKitOpenWrite)
        flags = O_WRONLY;
    if (kitFlags & kKitOpenTruncate)
        flags |= O_TRUNC;
    if (kitFlags & kKitOpenCreate)
        flags |= O_CREAT;
    if (kitFlags & kKitOpenExclusive)
        flags |= O_EXCL;
    return flags;
}

static int openRetrying(const char* path, int flags, mode_t mode)
{
    int fd;
    do
        fd = ::open(path, flags, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

int32_t openAlongPath(const char* name, int32_t kitFlags, const char* searchPath, int* descriptor)
{
    *descriptor = -1;
    if (!name || !*name)
        return (kitFlags & kKitOpenCreate) ? kTblNotCreated : kTblNotFound;
    int flags = kitOpenFlags(kitFlags);
    if (kitFlags & kKitOpenCreate) {
        // A created file is made where it is named, open for reading and
        // writing; the path is for finding.
        if ((flags & O_ACCMODE) == O_RDONLY)
            flags = (flags & ~O_ACCMODE) | O_RDWR;
        int fd = openRetrying(name, flags, 0666);
        if (fd < 0)
            return kTblNotCreated;
        *descriptor = fd;
        return 0;
    }
    int fd = openRetrying(name, flags, 0);
    if (fd < 0 && searchPath) {
        const char* p = searchPath;
        while (fd < 0 && *p) {
            while (*p == ' ')
                ++p;
            const char* end = p;
            while (*end && *end != ' ')
                ++end;
            if (end > p) {
                std::string path(p, end);
                path += '/';
                path += name;
                fd = openRetrying(path.c_str(), flags, 0);
            }
            p = end;
        }
    }
    if (fd < 0)
        return kTblNotFound;
    *descriptor = fd;
    return 0;
}

// Bytes held by a memory table's texel block.
static int64_t memoryTableBytes(const Table* table)
{
    if ((table->flags & kTblMipMapped) && table->mipInfo.mip)
        return table->mipInfo.mip->totalBytes;
    int64_t n = table->sizes[0];
    if (table->dims >= 1)
        n *= table->sizes[1];
    return n * table->bytesPerTexel;
}

// The byte offset of texel (x, y) of the current level, or -1 when the
// transfer of count texels would leave the block.
static int64_t texelOffset(const Table* table, int32_t x, int32_t y, int32_t count)
{
    if (x < 0 || y < 0 || count < 0)
        return -1;
    int64_t width = table->sizes[0];
    int64_t base = 0;
    if ((table->flags & kTblMipMapped) && table->mipInfo.mip) {
        const MipDirectory* dir = table->mipInfo.mip;
        int level = dir->currentLevel;
        if (level < 0 || level >= kMipMaxLevels)
            return -1;
        width = dir->levels[level].width;
        base = dir->levels[level].offset;
    }
    int64_t offset = base + (y * width + x) * table->bytesPerTexel;
    if (offset + static_cast<int64_t>(count) * table->bytesPerTexel > memoryTableBytes(table))
        return -1;
    return offset;
}

static int32_t transferRow(Table* table, int32_t x, int32_t y, int32_t count, int32_t* done, void* buffer, bool writing)
{
    *done = 0;
    if (table->storage == kTblFile) {
        TableRowFn op = writing ? table->ops.put : table->ops.get;
        if (!op)
            return kTblUnsupported;
        int32_t xy[2] = {x, y};
        if (writing)
            table->flags |= kTblUnflushed;
        return op(table, xy, count, done, buffer);
    }
    if (table->storage != kTblMemory)
        return kTblUnsupported;
    if (table->type == kTblTypeRun)
        return writing ? writeRuns(table, x, y, count, done, static_cast<const Run*>(buffer))
                       : readRuns(table, x, y, count, done, static_cast<Run*>(buffer));
    if (!table->texels)
        return kTblBadValue;
    int64_t offset = texelOffset(table, x, y, count);
    if (offset < 0)
        return kTblOutOfRange;
    size_t bytes = static_cast<size_t>(count) * static_cast<size_t>(table->bytesPerTexel);
    if (writing)
        std::memcpy(table->texels + offset, buffer, bytes);
    else
        std::memcpy(buffer, table->texels + offset, bytes);
    *done = count;
    return 0;
}

int32_t readRow1D(Table* table, int32_t xy[2], int32_t count, int32_t* done, void* buffer)
{
    return transferRow(table, xy[0], 0, count, done, buffer, false);
}

int32_t writeRow1D(Table* table, int32_t xy[2], int32_t count, int32_t* done, void* buffer)
{
    return transferRow(table, xy[0], 0, count, done, buffer, true);
}

int32_t readRow2D(Table* table, int32_t xy[2], int32_t count, int32_t* done, void* buffer)
{
    return transferRow(table, xy[0], xy[1], count, done, buffer, false);
}

int32_t writeRow2D(Table* table, int32_t xy[2], int32_t count, int32_t* done, void* buffer)
{
    return transferRow(table, xy[0], xy[1], count, done, buffer, true);
}

int32_t emptyRow(Table*, int32_t*, int32_t, int32_t* done, void*)
{
    *done = 0;
    return 0;
}

// Positions the descriptor under a reading row stream; what the stream had
// buffered belongs to the old position and is dropped.
int32_t streamSeekRead(int descriptor, VlFileStream* stream, int64_t offset)
{
    if (::lseek(descriptor, static_cast<off_t>(offset), SEEK_SET) < 0)
        return kTblReadFailed;
    stream->itemsLeft = 0;
    stream->cursor = stream->buffer;
    stream->partialCount = 0;
    return 0;
}

// Writes out what a writing row stream holds, then positions the descriptor.
int32_t streamSeekWrite(int descriptor, VlFileStream* stream, int64_t offset)
{
    if (stream->write)
        stream->write(stream, 1);
    if (::lseek(descriptor, static_cast<off_t>(offset), SEEK_SET) < 0)
        return kTblSeekFailed;
    return 0;
}
