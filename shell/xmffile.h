// Buffered read access to the compiled message catalogue, as a table of six
// file operations installed when the catalogue opens. Reads go through one
// 4096-byte buffer refilled from the 512-byte boundary at or below the
// logical position, so any read of up to 3584 bytes is served by a single
// refill; larger reads go straight to the file.
#pragma once

#include <cstddef>
#include <cstdint>

struct XmfHandle;

struct XmfFileOps {
    XmfHandle* (*open)(const char* path);
    void (*close)(XmfHandle* handle);
    std::size_t (*read)(XmfHandle* handle, void* dst, std::size_t size, std::size_t count);
    std::size_t (*write)(XmfHandle* handle, const void* src, std::size_t size, std::size_t count);
    // whence: 0 from the start, 1 relative, 2 from the end; answers 0 or -1.
    int (*seek)(XmfHandle* handle, std::int64_t offset, int whence);
    std::int64_t (*tell)(XmfHandle* handle);
};

const XmfFileOps& xmfFileOps();

inline constexpr std::size_t xmfBufferSize = 4096;
inline constexpr std::size_t xmfBufferAlign = 512;
inline constexpr std::size_t xmfDirectReadAbove = xmfBufferSize - xmfBufferAlign;
