// Buffered byte streams over file descriptors or memory, the open and create
// wrappers that take "-" for the standard streams, and the row stream that
// reads and writes a file as fixed-size items (table rows).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "kit/core/system/memory.h"

// ---- Byte streams ------------------------------------------------------------

enum : uint32_t {
    kStreamMemory = 1,
    kStreamDescriptor = 2,
    kStreamError = 4,
    kStreamEnd = 8,
    kStreamRead = 16,
    kStreamWrite = 32,
    kStreamOwnsBuffer = 64,
};

// A descriptor stream moves blocks larger than this (or its buffer size, when
// smaller) straight between the caller and the descriptor.
constexpr int64_t kStreamDirectLimit = 256;

struct VlStream : VlObject {
    uint32_t mode;
    char* buffer;
    char* position;     // next byte to read or write
    int64_t size;       // buffer size
    int64_t available;  // bytes left to read, or room left to write
    int64_t threshold;  // direct-transfer threshold
    int fd;             // -1 for a memory stream
    int64_t count;      // bytes moved through the stream: its position in the file
};

// A descriptor stream that owns a buffer of the given size; null for
// descriptor -1, a size below 1, a mode with neither reading nor writing, or
// no memory. Its destroy method is closeStream.
VlStream* openStreamFd(int fd, int64_t bufferSize, uint32_t mode);
// A memory stream over the caller's buffer, or over a new one that it owns;
// the whole buffer can be read or written.
VlStream* openStreamMem(void* buffer, int64_t size, uint32_t mode);
// Flushes a writing descriptor stream, frees an owned buffer and the stream.
// The descriptor stays open. Answers the flush's status, else 0.
int32_t closeStream(void* stream);

// Stores n bytes: 0, or 164 with the error bit set. n = 0 does nothing.
int32_t storeStream(VlStream* stream, const void* data, int64_t n);
// n bytes of room in the buffer (flushing once when short), counted as
// stored; null for n = 0, for a full memory stream, or with the error bit
// when the room is still short after the flush.
void* reserveStream(VlStream* stream, int64_t n);
// Writes the buffered bytes; 161 when the stream is in error, not writing, or
// the write is short.
int32_t flushStream(VlStream* stream);
// The address of the next n bytes, refilling from the descriptor; null in the
// error state, when n exceeds the buffer (error bit), or at the end of the
// data (end bit, with the error bit too after a partial read).
void* fetchStream(VlStream* stream, int64_t n);
// Reads up to n bytes from the descriptor in pieces; answers the bytes read
// (end bit when none) or -1 with the error bit.
int64_t readFd(VlStream* stream, void* buffer, int64_t n);
// Copies n bytes out of the stream; 163 when it is in error or the data ends.
int32_t readStream(VlStream* stream, void* buffer, int64_t n);
// whence 0 absolute, 1 relative. Answers the new position, or -1 with the
// error bit. Standard input and output skip forward by reading instead.
int64_t seekStream(VlStream* stream, int64_t offset, int whence);
// Reads and drops n bytes (relative skips only); the new position or -1.
int64_t skipStream(VlStream* stream, int64_t n, int whence);
// Moves n bytes between streams; 162 when the source ends or the destination
// fails.
int32_t copyStream(VlStream* from, VlStream* to, int64_t n);

// ---- Files ------------------------------------------------------------------

// The binary flag of the open and create wrappers; it is never handed to the
// system, which has no text mode.
constexpr int kOpenBinary = 0x8000;

// A null name or "-" gives standard input for read-only flags and standard
// output otherwise (read-write answers -1). Other names are opened as they
// stand and, when that fails for a relative name, along the directory.
int openNamed(const char* directory, const char* name, int flags);
// A null name or "-" gives standard output; other names ourCreat.
int creatNamed(const char* name, int flags);
// The same rule for standard-library streams ("r..." reads standard input).
FILE* fopenNamed(const char* directory, const char* name, const char* mode);
// The system's descriptor open (the binary flag removed).
int ourOpen(const char* path, int flags, int permission);
// Opens for writing with create and truncate; the flag bits other than the
// binary flag are the permission.
int ourCreat(const char* path, int flags);

// ---- Row streams -------------------------------------------------------------

struct VlFileStream;
typedef void (*VlRowFilter)(void* items, int32_t count);
typedef void* (*VlRowRead)(VlFileStream* stream);
typedef void* (*VlRowWrite)(VlFileStream* stream, int32_t flush);

struct VlFileStream : VlObject {
    int32_t itemsPerBuffer;
    char* buffer;
    char* cursor;       // next item
    int32_t itemsLeft;  // items left in the buffer (to read, or free to fill)
    int32_t itemSize;
    int64_t totalItems;  // items of the file; 0 means no limit
    int64_t itemsMoved;
    VlRowRead read;    // refills the buffer; the first item, or null
    VlRowWrite write;  // writes the buffer; the first free item, or null
    int fd;            // -1 until attached
    char* partial;     // bytes of a partial item carried to the next read
    int32_t partialCount;
    VlRowFilter filter;  // optional, run over every buffer read or written
};

// A row stream with a buffer of n items and no descriptor; null for a count
// or size below 1 or no memory.
VlFileStream* newFileStream(int32_t itemsPerBuffer, int32_t itemSize);
// Binds the stream to a descriptor and clears its counters.
int32_t attachFileStream(VlFileStream* stream, int fd, int64_t totalItems);
// Frees buffer and stream without flushing; answers 0.
int32_t destroyFileStream(void* stream);

// The next item to read: from the buffer, else through the read method.
inline void* nextRowItem(VlFileStream* s)
{
    if (s->itemsLeft > 0) {
        void* item = s->cursor;
        s->cursor += s->itemSize;
        --s->itemsLeft;
        return item;
    }
    return s->read(s);
}
// The next free item to fill: from the buffer, else through the write method.
inline void* nextRowSlot(VlFileStream* s)
{
    if (s->itemsLeft > 0) {
        void* item = s->cursor;
        s->cursor += s->itemSize;
        --s->itemsLeft;
        return item;
    }
    return s->write(s, 0);
}
