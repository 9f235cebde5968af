// The catalogue's file operations over a POSIX descriptor. Seeks from the
// start or by an amount only move the logical position; the buffer is
// refilled lazily by the next read that falls outside it.
#include "shell/xmffile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <unistd.h>

struct XmfHandle {
    int fd = -1;
    std::int64_t position = 0;  // logical position
    std::int64_t bufStart = 0;  // file offset of buf[0]
    std::size_t bufLen = 0;     // valid bytes in buf
    unsigned char buf[xmfBufferSize];
};

namespace {

std::size_t readAt(int fd, std::int64_t offset, unsigned char* dst, std::size_t n)
{
    std::size_t done = 0;
    while (done < n) {
        ssize_t r = ::pread(fd, dst + done, n - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        done += static_cast<std::size_t>(r);
    }
    return done;
}

XmfHandle* xmfOpen(const char* path)
{
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    auto* h = new (std::nothrow) XmfHandle;
    if (h == nullptr) {
        ::close(fd);
        return nullptr;
    }
    h->fd = fd;
    return h;
}

void xmfClose(XmfHandle* h)
{
    if (h == nullptr)
        return;
    ::close(h->fd);
    delete h;
}

std::size_t xmfRead(XmfHandle* h, void* dst, std::size_t size, std::size_t count)
{
    if (h == nullptr || size == 0 || count == 0 || h->position < 0)
        return 0;
    if (count > SIZE_MAX / size)
        return 0;
    std::size_t bytes = size * count;
    auto* out = static_cast<unsigned char*>(dst);
    std::size_t got;
    if (bytes > xmfDirectReadAbove) {
        got = readAt(h->fd, h->position, out, bytes);
    } else {
        bool inside = h->position >= h->bufStart && h->position + static_cast<std::int64_t>(bytes) <=
                                                        h->bufStart + static_cast<std::int64_t>(h->bufLen);
        if (!inside) {
            h->bufStart = h->position & ~static_cast<std::int64_t>(xmfBufferAlign - 1);
            h->bufLen = readAt(h->fd, h->bufStart, h->buf, xmfBufferSize);
        }
        std::int64_t from = h->position - h->bufStart;
        std::size_t avail =
            from < static_cast<std::int64_t>(h->bufLen) ? h->bufLen - static_cast<std::size_t>(from) : 0;
        got = std::min(avail, bytes);
        std::memcpy(out, h->buf + from, got);
    }
    h->position += static_cast<std::int64_t>(got);
    return got / size;
}

std::size_t xmfWrite(XmfHandle*, const void*, std::size_t, std::size_t)
{
    return 0;  // the catalogue is read only
}

int xmfSeek(XmfHandle* h, std::int64_t offset, int whence)
{
    if (h == nullptr)
        return -1;
    switch (whence) {
    case 0:
        if (offset < 0)
            return -1;
        h->position = offset;
        return 0;
    case 1:
        if (h->position + offset < 0)
            return -1;
        h->position += offset;
        return 0;
    case 2: {
        off_t at = ::lseek(h->fd, static_cast<off_t>(offset), SEEK_END);
        if (at < 0)
            return -1;
        h->position = at;
        return 0;
    }
    default: return -1;
    }
}

std::int64_t xmfTell(XmfHandle* h) { return h != nullptr ? h->position : -1; }

const XmfFileOps ops = {xmfOpen, xmfClose, xmfRead, xmfWrite, xmfSeek, xmfTell};

}  // namespace

const XmfFileOps& xmfFileOps() { return ops; }
