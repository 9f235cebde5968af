// Byte streams, file wrappers and row streams. Stream errors set mode bits
// that stay set: once a stream is in error, fetches, reads and seeks fail
// until it is closed.
#include "kit/core/system/stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "kit/core/system/status.h"

namespace {

// The largest piece one system read or write is asked to move.
constexpr int64_t kMaxPiece = INT32_MAX;

// Writes all n bytes, in pieces; false on a short or failed write.
bool writeAll(int fd, const char* data, int64_t n)
{
    // write may take fewer bytes than asked, so the loop goes on from where it stopped. An answer
    // of 0 counts as failure, which keeps the loop from spinning.
    while (n > 0) {
        ssize_t w = ::write(fd, data, static_cast<size_t>(std::min(n, kMaxPiece)));
        if (w <= 0)
            return false;
        data += w;
        n -= w;
    }
    return true;
}

// Both bits together mark a failure such as a record cut short; kStreamEnd alone marks input that
// ended with nothing left over. Fetches, reads and seeks are blocked by kStreamError only.
constexpr uint32_t kErrorBits = kStreamError | kStreamEnd;

}  // namespace

VlStream* openStreamFd(int fd, int64_t bufferSize, uint32_t mode)
{
    if (fd == -1 || bufferSize < 1 || (mode & (kStreamRead | kStreamWrite)) == 0)
        return nullptr;
    VlStream* s = static_cast<VlStream*>(newObject(sizeof(VlStream)));
    if (s == nullptr)
        return nullptr;
    // newObject clears nothing behind the header, so both openers set the fields one by one; a new
    // field of VlStream needs a value in each.
    s->buffer = static_cast<char*>(getBytes(static_cast<size_t>(bufferSize)));
    if (s->buffer == nullptr) {
        freeBytes(s);
        return nullptr;
    }
    s->destroy = closeStream;
    s->mode = (mode & (kStreamRead | kStreamWrite)) | kStreamDescriptor | kStreamOwnsBuffer;
    s->position = s->buffer;
    s->size = bufferSize;
    // available means free room to a writer but unread bytes to a reader, so a reader starts at 0
    // and its first fetch fills the buffer.
    s->available = (s->mode & kStreamWrite) ? bufferSize : 0;
    // A threshold no larger than the buffer ensures that whatever takes the buffered path in
    // storeStream or readStream fits the buffer.
    s->threshold = std::min(bufferSize, kStreamDirectLimit);
    s->fd = fd;
    s->count = 0;
    return s;
}

VlStream* openStreamMem(void* buffer, int64_t size, uint32_t mode)
{
    if (size < 0 || (buffer == nullptr && size < 1))
        return nullptr;
    VlStream* s = static_cast<VlStream*>(newObject(sizeof(VlStream)));
    if (s == nullptr)
        return nullptr;
    s->mode = (mode & (kStreamRead | kStreamWrite)) | kStreamMemory;
    if (buffer == nullptr) {
        buffer = getBytes(static_cast<size_t>(size));
        if (buffer == nullptr) {
            freeBytes(s);
            return nullptr;
        }
        s->mode |= kStreamOwnsBuffer;
    }
    s->destroy = closeStream;
    s->buffer = static_cast<char*>(buffer);
    s->position = s->buffer;
    s->size = size;
    s->available = size;
    s->threshold = size;
    s->fd = -1;
    s->count = 0;
    return s;
}

int32_t closeStream(void* object)
{
    VlStream* s = static_cast<VlStream*>(object);
    if (s == nullptr)
        return 0;
    int32_t status = 0;
    // The flush needs the buffer, so it comes before the frees. A failed flush shows in the
    // status, yet the stream is freed all the same. The descriptor stays open; closing it is left
    // to the caller.
    if ((s->mode & kStreamDescriptor) && (s->mode & kStreamWrite))
        status = flushStream(s);
    if (s->mode & kStreamOwnsBuffer)
        freeBytes(s->buffer);
    freeBytes(s);
    return status;
}

int32_t flushStream(VlStream* s)
{
    if (s->mode & kStreamError) {
        s->mode |= kStreamEnd;
        return kVlFlushFailed;
    }
    if (!(s->mode & kStreamWrite)) {
        s->mode |= kErrorBits;
        return kVlFlushFailed;
    }
    if (s->mode & kStreamMemory)
        return 0;
    // position and available are reset before the write, so bytes that fail to reach the
    // descriptor are dropped and not tried again.
    int64_t pending = s->position - s->buffer;
    s->position = s->buffer;
    s->available = s->size;
    if (!writeAll(s->fd, s->buffer, pending)) {
        s->mode |= kErrorBits;
        return kVlFlushFailed;
    }
    return 0;
}

// The caller must fill all n bytes before its next call on the stream: they count as stored at
// once, and a later flush writes them out.
void* reserveStream(VlStream* s, int64_t n)
{
    if (n <= 0)
        return nullptr;
    if (!(s->mode & kStreamWrite)) {
        s->mode |= kStreamError;
        return nullptr;
    }
    if (s->available < n) {
        if (s->mode & kStreamMemory)
            return nullptr;
        flushStream(s);
        if (s->available < n) {
            s->mode |= kStreamError;
            return nullptr;
        }
    }
    void* room = s->position;
    s->position += n;
    s->available -= n;
    s->count += n;
    return room;
}

int32_t storeStream(VlStream* s, const void* data, int64_t n)
{
    if (n == 0)
        return 0;
    if (n < 0) {
        s->mode |= kStreamError;
        return kVlStoreFailed;
    }
    if ((s->mode & kStreamDescriptor) && n > s->threshold) {
        // A large block goes straight to the descriptor, after what is
        // buffered, so the bytes reach the file in the order they were stored.
        if (flushStream(s) != 0 || !writeAll(s->fd, static_cast<const char*>(data), n)) {
            s->mode |= kStreamError;
            return kVlStoreFailed;
        }
        s->count += n;
        return 0;
    }
    void* room = reserveStream(s, n);
    if (room == nullptr) {
        // reserveStream answers null for a full memory stream without setting an error bit, so it
        // is set here: with 6 of 16 bytes left, storing 8 copies nothing and fails.
        s->mode |= kStreamError;
        return kVlStoreFailed;
    }
    std::memcpy(room, data, static_cast<size_t>(n));
    return 0;
}

int64_t readFd(VlStream* s, void* buffer, int64_t n)
{
    if (!(s->mode & kStreamRead) || s->fd < 0) {
        s->mode |= kStreamError;
        return -1;
    }
    char* out = static_cast<char*>(buffer);
    int64_t done = 0;
    // Pipes and terminals may deliver less than asked; the loop ends only with all n bytes, the
    // end of input or a failure. A result from 0 to n - 1 therefore means that the input ended.
    while (done < n) {
        ssize_t r = ::read(s->fd, out + done, static_cast<size_t>(std::min(n - done, kMaxPiece)));
        if (r < 0) {
            s->mode |= kStreamError;
            return -1;
        }
        if (r == 0)
            break;
        done += r;
    }
    if (done == 0 && n > 0)
        s->mode |= kStreamEnd;
    return done;
}

// The answer points into the stream's buffer; on a descriptor stream it holds only until a later
// fetch moves or refills the bytes. n may not exceed the buffer size, as the bytes must lie in one
// piece.
void* fetchStream(VlStream* s, int64_t n)
{
    if (s->mode & kStreamError)
        return nullptr;
    if (!(s->mode & kStreamRead) || n > s->size || n < 0) {
        s->mode |= kStreamError;
        return nullptr;
    }
    if (s->available < n) {
        if (s->mode & kStreamMemory) {
            s->mode |= s->available == 0 ? kStreamEnd : kErrorBits;
            return nullptr;
        }
        // Move the unread rest to the front and fill up behind it.
        std::memmove(s->buffer, s->position, static_cast<size_t>(s->available));
        s->position = s->buffer;
        // Asks for all the free space, not just the missing bytes: with a size of 4096, 100 unread
        // and 300 wanted, it requests 3996. On a pipe this waits until that much has come or the
        // input ends.
        int64_t got = readFd(s, s->buffer + s->available, s->size - s->available);
        if (got < 0)
            return nullptr;
        s->mode &= ~kStreamEnd;
        bool nothing = s->available == 0 && got == 0;
        s->available += got;
        if (s->available < n) {
            s->mode |= nothing ? kStreamEnd : kErrorBits;
            return nullptr;
        }
    }
    void* bytes = s->position;
    s->position += n;
    s->available -= n;
    s->count += n;
    return bytes;
}

int32_t readStream(VlStream* s, void* buffer, int64_t n)
{
    if (s->mode & kStreamError)
        return kVlReadFailed;
    if (n <= 0)
        return 0;
    char* out = static_cast<char*>(buffer);
    if ((s->mode & kStreamDescriptor) && n > s->threshold) {
        // Take what is buffered, then the rest straight from the descriptor.
        int64_t have = std::min(s->available, n);
        std::memcpy(out, s->position, static_cast<size_t>(have));
        s->position += have;
        s->available -= have;
        // With 300 bytes buffered and 10000 wanted, 9700 come from the descriptor. The buffer is
        // then empty, so the next fetch continues at the right byte.
        int64_t got = have < n ? readFd(s, out + have, n - have) : 0;
        if (got < 0 || have + got < n) {
            s->mode |= kErrorBits;
            s->count += have + std::max<int64_t>(got, 0);
            return kVlReadFailed;
        }
        s->count += n;
        return 0;
    }
    void* bytes = fetchStream(s, n);
    if (bytes == nullptr)
        return kVlReadFailed;
    std::memcpy(out, bytes, static_cast<size_t>(n));
    return 0;
}

int64_t skipStream(VlStream* s, int64_t n, int whence)
{
    if (whence != 1 || n < 0 || (s->mode & kStreamError)) {
        s->mode |= kStreamError;
        return -1;
    }
    while (n > 0) {
        // fetchStream refuses more than the buffer size at once, so a long skip goes in pieces:
        // 10000 bytes through a 4096-byte buffer take 4096, 4096 and 1808.
        int64_t piece = std::min(n, s->size);
        if (fetchStream(s, piece) == nullptr)
            return -1;
        n -= piece;
    }
    return s->count;
}

int64_t seekStream(VlStream* s, int64_t offset, int whence)
{
    if (s->mode & kStreamError)
        return -1;
    if (whence != 0 && whence != 1) {
        s->mode |= kStreamError;
        return -1;
    }
    if (s->mode & kStreamMemory) {
        int64_t target = whence == 0 ? offset : s->count + offset;
        if (target < 0 || target > s->size) {
            s->mode |= kStreamError;
            return -1;
        }
        s->position = s->buffer + target;
        s->available = s->size - target;
        s->count = target;
        return target;
    }
    if (s->fd == 0 || s->fd == 1) {
        // Standard input and output cannot seek: only forward, by reading.
        int64_t skip = whence == 0 ? offset - s->count : offset;
        // A backward target gives a negative skip, which skipStream turns into a stream error: at
        // count 100, offset 150 skips 50 and offset 80 fails.
        return skipStream(s, skip, 1);
    }
    if (s->mode & kStreamWrite) {
        if (flushStream(s) != 0)
            return -1;
    } else {
        // The descriptor is ahead of the reader by the bytes still buffered.
        if (whence == 1)
            offset -= s->available;
        // The buffered bytes belong to the old position and are dropped. A relative offset has
        // been corrected by now: with the descriptor at 4096, 1000 unread and a move of 100, it is
        // -900, which leads to 3196.
        s->position = s->buffer;
        s->available = 0;
    }
    off_t at = ::lseek(s->fd, static_cast<off_t>(offset), whence == 0 ? SEEK_SET : SEEK_CUR);
    if (at < 0) {
        s->mode |= kStreamError;
        return -1;
    }
    s->mode &= ~kStreamEnd;
    s->count = at;
    return at;
}

int32_t copyStream(VlStream* from, VlStream* to, int64_t n)
{
    while (n > 0) {
        int64_t piece = std::min(n, from->size);
        void* bytes = fetchStream(from, piece);
        if (bytes == nullptr || storeStream(to, bytes, piece) != 0)
            return kVlCopyFailed;
        n -= piece;
    }
    return 0;
}

// ---- Files ------------------------------------------------------------------

namespace {

bool isStandardName(const char* name) { return name == nullptr || std::strcmp(name, "-") == 0; }

}  // namespace

int ourOpen(const char* path, int flags, int permission) { return ::open(path, flags & ~kOpenBinary, permission); }

int ourCreat(const char* path, int flags)
{
    // flags holds the new file's permission bits here, not open flags; an existing file is
    // emptied.
    return ::open(path, O_WRONLY | O_CREAT | O_TRUNC, flags & ~kOpenBinary & 07777);
}

int openNamed(const char* directory, const char* name, int flags)
{
    if (isStandardName(name)) {
        int plain = flags & ~kOpenBinary;
        // The low two bits hold the access mode. One standard stream cannot serve both directions,
        // so 2, read and write, is refused.
        if ((plain & 3) == 2)
            return -1;
        return plain == 0 ? 0 : 1;
    }
    int fd = ourOpen(name, flags, 0666);
    if (fd < 0 && name[0] != '/' && directory != nullptr) {
        // Two extra bytes for the slash and the terminator: "maps" and "a.tif" need 4 + 5 + 2 =
        // 11.
        size_t n = std::strlen(directory) + std::strlen(name) + 2;
        char* path = static_cast<char*>(getBytes(n));
        if (path == nullptr)
            return -1;
        std::snprintf(path, n, "%s/%s", directory, name);
        fd = ourOpen(path, flags, 0666);
        freeBytes(path);
    }
    return fd;
}

int creatNamed(const char* name, int flags)
{
    if (isStandardName(name))
        return 1;
    return ourCreat(name, flags);
}

FILE* fopenNamed(const char* directory, const char* name, const char* mode)
{
    if (isStandardName(name))
        return mode[0] == 'r' ? stdin : stdout;
    FILE* f = std::fopen(name, mode);
    if (f == nullptr && name[0] != '/' && directory != nullptr) {
        size_t n = std::strlen(directory) + std::strlen(name) + 2;
        char* path = static_cast<char*>(getBytes(n));
        if (path == nullptr)
            return nullptr;
        std::snprintf(path, n, "%s/%s", directory, name);
        f = std::fopen(path, mode);
        freeBytes(path);
    }
    return f;
}

// ---- Row streams -------------------------------------------------------------

namespace {

void* readRows(VlFileStream* s)
{
    if (s->fd < 0)
        return nullptr;
    int64_t want = s->itemsPerBuffer;
    // Without a positive total the rows are unlimited. With one, the last request is cut to the
    // rows that remain, so bytes behind them stay unread in the descriptor.
    if (s->totalItems > 0)
        want = std::min(want, s->totalItems - s->itemsMoved);
    if (want <= 0)
        return nullptr;
    int64_t wantBytes = want * s->itemSize;
    int64_t have = s->partialCount;
    if (have > 0 && s->partial != s->buffer)
        std::memmove(s->buffer, s->partial, static_cast<size_t>(have));
    s->partialCount = 0;
    // Read until at least one whole item is there.
    while (have < s->itemSize && have < wantBytes) {
        ssize_t r = ::read(s->fd, s->buffer + have, static_cast<size_t>(std::min(wantBytes - have, kMaxPiece)));
        if (r <= 0) {
            s->partial = s->buffer;
            s->partialCount = static_cast<int32_t>(have);
            return nullptr;
        }
        have += r;
    }
    // With 12-byte items, 100 bytes make 8 rows, and the other 4 bytes wait in partial to begin
    // the next buffer.
    int64_t whole = have / s->itemSize;
    s->partial = s->buffer + whole * s->itemSize;
    s->partialCount = static_cast<int32_t>(have - whole * s->itemSize);
    if (s->filter != nullptr)
        s->filter(s->buffer, static_cast<int32_t>(whole));
    s->itemsMoved += whole;
    // The first row is the answer itself, so the cursor already stands on the second and itemsLeft
    // leaves the first out.
    s->cursor = s->buffer + s->itemSize;
    s->itemsLeft = static_cast<int32_t>(whole - 1);
    return s->buffer;
}

void* writeRows(VlFileStream* s, int32_t flush)
{
    if (s->fd < 0)
        return nullptr;
    // A row counts as filled once the cursor is past it. Right after attachFileStream the cursor
    // is at the buffer's start, so the first call writes nothing and only hands out a row.
    int64_t filled = (s->cursor - s->buffer) / s->itemSize;
    // Rows beyond the total are dropped: with a total of 100 and 96 moved, a buffer of 8 writes 4.
    if (s->totalItems > 0)
        filled = std::min(filled, std::max<int64_t>(s->totalItems - s->itemsMoved, 0));
    if (filled > 0) {
        if (s->filter != nullptr)
            s->filter(s->buffer, static_cast<int32_t>(filled));
        if (!writeAll(s->fd, s->buffer, filled * s->itemSize))
            return nullptr;
        s->itemsMoved += filled;
    }
    // A flush hands out no row, so the whole buffer becomes free again and null is answered even
    // on success.
    if (flush == 1) {
        s->cursor = s->buffer;
        s->itemsLeft = s->itemsPerBuffer;
        return nullptr;
    }
    s->cursor = s->buffer + s->itemSize;
    s->itemsLeft = s->itemsPerBuffer - 1;
    return s->buffer;
}

}  // namespace

VlFileStream* newFileStream(int32_t itemsPerBuffer, int32_t itemSize)
{
    if (itemsPerBuffer < 1 || itemSize < 1)
        return nullptr;
    VlFileStream* s = static_cast<VlFileStream*>(newObject(sizeof(VlFileStream)));
    if (s == nullptr)
        return nullptr;
    s->buffer = static_cast<char*>(getBytesArray(static_cast<size_t>(itemsPerBuffer), static_cast<size_t>(itemSize)));
    if (s->buffer == nullptr) {
        freeBytes(s);
        return nullptr;
    }
    s->destroy = destroyFileStream;
    s->itemsPerBuffer = itemsPerBuffer;
    s->itemSize = itemSize;
    s->read = readRows;
    s->write = writeRows;
    s->filter = nullptr;
    s->fd = -1;
    attachFileStream(s, -1, 0);
    return s;
}

int32_t attachFileStream(VlFileStream* s, int fd, int64_t totalItems)
{
    s->fd = fd;
    s->totalItems = totalItems;
    s->itemsMoved = 0;
    s->cursor = s->buffer;
    s->itemsLeft = 0;
    s->partial = s->buffer;
    s->partialCount = 0;
    return 0;
}

// Rows still in the buffer are not written and the descriptor is not closed, so a writer must
// flush first.
int32_t destroyFileStream(void* object)
{
    VlFileStream* s = static_cast<VlFileStream*>(object);
    if (s == nullptr)
        return 0;
    freeBytes(s->buffer);
    freeBytes(s);
    return 0;
}
