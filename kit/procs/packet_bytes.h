// Payload bytes of the packet log, built and read field by field in
// little-endian order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "kit/core/system/kit_allocator.h"

// Appends numbers, text and raw bytes to a growing buffer, numbers with the least significant byte
// first whatever the machine's own order; the free functions read and write such fields in place.
// Since fields are added at the end, the order of calls is the layout of the payload.
struct PacketBytes {
    KitVector<uint8_t> bytes;

    void u8(uint8_t v) { bytes.push_back(v); }
    void u16(uint16_t v)
    {
        bytes.push_back(static_cast<uint8_t>(v));
        bytes.push_back(static_cast<uint8_t>(v >> 8));
    }
    void u32(uint32_t v)
    {
        for (int k = 0; k < 4; ++k)
            bytes.push_back(static_cast<uint8_t>(v >> (8 * k)));
    }
    void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
    void f32(float v)
    {
        uint32_t bits;
        // Takes the bit pattern, not the value: 1.0f is 0x3f800000 and is stored as 00 00 80 3f.
        std::memcpy(&bits, &v, 4);
        u32(bits);
    }
    void floats(const float* v, size_t n)
    {
        for (size_t i = 0; i < n; ++i)
            f32(v[i]);
    }
    // n bytes of the text, zero-filled past its end.
    void text(const char* s, size_t n)
    {
        // A null text counts as empty. A text longer than n is cut and then has no closing zero.
        size_t len = s ? std::strlen(s) : 0;
        for (size_t i = 0; i < n; ++i)
            bytes.push_back(i < len ? static_cast<uint8_t>(s[i]) : 0);
    }
    void raw(const void* p, size_t n)
    {
        const auto* c = static_cast<const uint8_t*>(p);
        // p must not point into bytes itself, whose storage may move as it grows.
        bytes.insert(bytes.end(), c, c + n);
    }
    void pad4()
    {
        // Counts from the start of the buffer: 5 bytes become 8, and 8 stay 8.
        while (bytes.size() % 4)
            bytes.push_back(0);
    }
    uint32_t size() const { return static_cast<uint32_t>(bytes.size()); }
};

inline uint32_t getLE32(const uint8_t* p)
{
    // Widened before the shift, so a top byte of 0x80 or more does not run into a sign bit.
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
inline uint16_t getLE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline void putLE32(uint8_t* p, uint32_t v)
{
    for (int k = 0; k < 4; ++k)
        p[k] = static_cast<uint8_t>(v >> (8 * k));
}
