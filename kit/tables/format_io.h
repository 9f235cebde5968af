// What the table file formats share: reading and writing whole byte ranges
// of a descriptor at a known position (the position is kept by the caller,
// so that a seek is made only when a transfer does not follow the last one),
// numbers in either byte order, and the size checks every header reader
// makes before it trusts a file's sizes.
#pragma once

#include <cstddef>
#include <cstdint>

// The largest table a file may describe: texel products above it are refused
// before anything is allocated.
constexpr int64_t kTblMaxTexels = int64_t(1) << 28;

// A descriptor with the position its next transfer starts at (-1: unknown).
struct FormatFile {
    int fd;
    int64_t position;
};

// Moves the file to offset unless it is there; 0 or the code given.
int32_t formatSeek(FormatFile* f, int64_t offset, int32_t failCode);
// Reads exactly n bytes at the current position; 0x80067 when fewer come.
int32_t formatRead(FormatFile* f, void* buffer, int64_t n);
// Writes exactly n bytes; 0x80066 when the write is short.
int32_t formatWrite(FormatFile* f, const void* buffer, int64_t n);
// Closes the descriptor (when open); answers 0.
int32_t formatClose(FormatFile* f);

inline uint16_t getU16(const uint8_t* p, bool big)
{
    return big ? static_cast<uint16_t>(p[0] << 8 | p[1]) : static_cast<uint16_t>(p[0] | p[1] << 8);
}
inline uint32_t getU32(const uint8_t* p, bool big)
{
    return big ? (uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3])
               : (uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
}
inline void putU16(uint8_t* p, uint16_t v, bool big)
{
    if (big) {
        p[0] = static_cast<uint8_t>(v >> 8);
        p[1] = static_cast<uint8_t>(v);
    } else {
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(v >> 8);
    }
}
inline void putU32(uint8_t* p, uint32_t v, bool big)
{
    for (int i = 0; i < 4; ++i)
        p[big ? 3 - i : i] = static_cast<uint8_t>(v >> (8 * i));
}
float getF32(const uint8_t* p, bool big);
void putF32(uint8_t* p, float v, bool big);

// Grows a scratch block of the kit allocator to at least n bytes; null when
// memory runs out (the old block is kept).
uint8_t* formatScratch(uint8_t** block, size_t* capacity, size_t n);
