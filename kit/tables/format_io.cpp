/*
 * Reads, writes and seeks on a raw descriptor while remembering the file position, so that a seek
 * to the current place costs no system call. A position of -1 means unknown: a failed seek, read
 * or write sets it, and the next formatSeek then really seeks. Code that uses the descriptor
 * directly must set it too. Separate helpers convert floats in either byte order and keep a
 * reusable scratch block.
 */
#include "kit/tables/format_io.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "kit/core/system/memory.h"
#include "kit/tables/table_status.h"

int32_t formatSeek(FormatFile* f, int64_t offset, int32_t failCode)
{
    if (f->position == offset)
        return 0;
    if (f->fd < 0 || ::lseek(f->fd, static_cast<off_t>(offset), SEEK_SET) < 0) {
        f->position = -1;
        return failCode;
    }
    f->position = offset;
    return 0;
}

int32_t formatRead(FormatFile* f, void* buffer, int64_t n)
{
    auto* p = static_cast<uint8_t*>(buffer);
    int64_t got = 0;
    while (got < n) {
        ssize_t r = ::read(f->fd, p + got, static_cast<size_t>(n - got));
        if (r < 0 && errno == EINTR)
            continue;
        // End of file before n bytes is a failure, so success means the buffer is full.
        if (r <= 0) {
            f->position = -1;
            return kTblReadFailed;
        }
        got += r;
    }
    // An unknown position stays unknown; adding to -1 would make it look valid.
    if (f->position >= 0)
        f->position += n;
    return 0;
}

int32_t formatWrite(FormatFile* f, const void* buffer, int64_t n)
{
    const auto* p = static_cast<const uint8_t*>(buffer);
    int64_t put = 0;
    while (put < n) {
        ssize_t w = ::write(f->fd, p + put, static_cast<size_t>(n - put));
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0) {
            f->position = -1;
            return kTblWriteFailed;
        }
        put += w;
    }
    if (f->position >= 0)
        f->position += n;
    return 0;
}

int32_t formatClose(FormatFile* f)
{
    if (f->fd >= 0)
        ::close(f->fd);
    f->fd = -1;
    f->position = -1;
    return 0;
}

float getF32(const uint8_t* p, bool big)
{
    uint32_t bits = getU32(p, big);
    float v;
    // Copying the bits avoids an aliasing or alignment problem that a pointer cast could bring.
    std::memcpy(&v, &bits, 4);
    return v;
}

void putF32(uint8_t* p, float v, bool big)
{
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    putU32(p, bits, big);
}

uint8_t* formatScratch(uint8_t** block, size_t* capacity, size_t n)
{
    if (n <= *capacity && *block)
        return *block;
    size_t want = n < 64 ? 64 : n;
    auto* grown = static_cast<uint8_t*>(*block ? reGetBytes(*block, want) : getBytes(want));
    // *block and *capacity are not written on failure.
    if (!grown)
        return nullptr;
    *block = grown;
    *capacity = want;
    return grown;
}
