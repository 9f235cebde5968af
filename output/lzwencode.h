// The LZW encoder of the TIFF files the module writes: the raster file
// writer's and the TIFF library's. One code stream per strip, codes of 9
// to 12 bits packed most significant bit first, a clear code first and
// the end-of-information code last. The string table is hashed; it starts
// again when full and when the compression ratio stops improving.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr int lzwClearCode = 256;
inline constexpr int lzwEndCode = 257;
inline constexpr int lzwFirstFree = 258;
inline constexpr int lzwMinBits = 9;
inline constexpr int lzwMaxBits = 12;
inline constexpr int lzwHashSize = 5003;

struct LzwEncoder {
    std::int32_t hashKey[lzwHashSize];  // (byte << 12) + prefix, -1 empty
    std::uint16_t hashCode[lzwHashSize];
    int prefix;  // the code of the string read so far, -1 none
    int nextFree;
    int bits;
    std::uint32_t accumulator;
    int pending;  // bits waiting in the accumulator
    long inputBytes;
    long outputBits;
    long checkpoint;
    long ratio;
    std::vector<unsigned char>* out;  // the strip's bytes are appended here
};

// Starts a strip: clears the table and writes the clear code.
void lzwEncodeStart(LzwEncoder* encoder, std::vector<unsigned char>* out);
void lzwEncodeBytes(LzwEncoder* encoder, const unsigned char* bytes, std::size_t count);
// Ends the strip: the last string, the end code, the bits padded to a byte.
void lzwEncodeFinish(LzwEncoder* encoder);
