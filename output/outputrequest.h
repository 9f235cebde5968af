// The request record of the output driver protocol: its codes, the fixed
// offsets of its fields and the bits of its flags word, with readers and
// writers that take every field little-endian at its offset. One record
// serves every request to every driver; a field's meaning depends on the
// request code, so several names share an offset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "output/output.h"

enum OutputRequestCode : std::uint16_t {
    requestHostPalette = 77,
    requestDescribe = 2001,
    requestOpenImage = 2002,
    requestCloseShow = 2003,
    requestCloseDriver = 2004,
    requestDescribeRender = 2005,
    requestClear = 2006,
    requestPaletteStart = 2007,
    requestPaletteEntry = 2008,
    requestPaletteRealise = 2009,
    requestFillPolygon = 2010,
    requestOpenFile = 2011,
    requestBackground = 2012,
    requestWritePixels = 2014,
    requestReadPixels = 2015,
    requestReadPalette = 2016,
    requestExtended = 2057,
    requestFileOptions = 2059,
};

// Field offsets in bytes.
enum OutputRequestOffset : std::size_t {
    reqCode = 0,
    reqSubCode = 2,        // 77
    reqPaletteHandle = 4,  // 77
    reqFlags = 8,          // describe: device flags; 2011: control word
    reqIndex = 8,          // 2008, 2016: palette index
    reqMode = 8,           // 2014: always 2
    reqMerge = 8,          // 2002: 1 when merging with the previous picture
    reqWidth = 10,         // describe answer
    reqX = 10,             // 2014, 2015
    reqRed = 10,           // 2008, 2016
    reqFileName = 10,      // 2011
    reqHeight = 12,        // describe answer
    reqY = 12,             // 2014, 2015: counted from the bottom line
    reqGreen = 12,         // 2008, 2016
    reqOptions = 13,       // 2059: a whole file-output options record
    reqAspectNumerator = 14,
    reqRepeat = 14,  // 2014
    reqBlue = 14,    // 2008, 2016
    reqAspectDenominator = 16,
    reqByteCount = 16,      // 2014, 2015
    reqPaletteKind = 16,    // 2007, 2016: always 2
    reqColours = 18,        // describe answer
    reqPixels = 18,         // 2014, 2015
    reqMaxIntensity = 20,   // describe answer
    reqCapability = 20,     // 2057 answer
    reqLevels = 22,         // describe answer
    reqDeviceName = 24,     // describe answer
    reqBackgroundRgb = 32,  // 2012: three doubles
    reqFailureText = 80,    // 2011 answer
    reqDescription = 160,   // 2011 answer
};

inline constexpr std::size_t reqMaxPixelBytes = 1536;
inline constexpr std::size_t reqDeviceNameSize = 70;
inline constexpr std::size_t reqFailureTextSize = reqDescription - reqFailureText;
inline constexpr std::size_t reqDescriptionSize = 71;
// The file name runs up to the end of the record; the sender writes the
// description first, so that a long name stays whole.
inline constexpr std::size_t reqFileNameSize = outputRequestSize - reqFileName;
inline constexpr int reqPaletteKindValue = 2;
inline constexpr int reqWriteModeValue = 2;

// Device flags (describe answers and the descriptor's first field).
enum DeviceFlag : std::uint16_t {
    deviceCannotOpen = 0x0004,
    deviceHasName = 0x0010,
    deviceHardcopy = 0x0020,
    deviceRenderTime = 0x0040,
    devicePixelFormat = 0x0700,
    // The pixel formats under devicePixelFormat.
    pixelNone = 0x0000,
    pixelBits1 = 0x0100,
    pixelBytes1 = 0x0200,
    pixelBytes3 = 0x0300,
    pixelBytes4 = 0x0400,
};

// Control word of request 2011.
enum OpenFileControl : std::uint16_t {
    openAskDescription = 0x01,
    openNotConfirmed = 0x02,
    openHasDescription = 0x08,
    openFailed = 0x10,
};

inline std::uint16_t reqU16(const OutputRequest* r, std::size_t at)
{
    return static_cast<std::uint16_t>(r->bytes[at] | r->bytes[at + 1] << 8);
}
inline std::int16_t reqI16(const OutputRequest* r, std::size_t at) { return static_cast<std::int16_t>(reqU16(r, at)); }
inline std::uint32_t reqU32(const OutputRequest* r, std::size_t at)
{
    return static_cast<std::uint32_t>(reqU16(r, at)) | static_cast<std::uint32_t>(reqU16(r, at + 2)) << 16;
}
inline void reqPutU16(OutputRequest* r, std::size_t at, unsigned v)
{
    r->bytes[at] = static_cast<unsigned char>(v & 0xFF);
    r->bytes[at + 1] = static_cast<unsigned char>(v >> 8 & 0xFF);
}
inline void reqPutU32(OutputRequest* r, std::size_t at, std::uint32_t v)
{
    reqPutU16(r, at, v & 0xFFFF);
    reqPutU16(r, at + 2, v >> 16);
}
inline double reqF64(const OutputRequest* r, std::size_t at)
{
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = bits << 8 | r->bytes[at + static_cast<std::size_t>(i)];
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}
inline void reqPutF64(OutputRequest* r, std::size_t at, double d)
{
    std::uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    for (int i = 0; i < 8; ++i)
        r->bytes[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(bits >> (8 * i) & 0xFF);
}
// Copies the text into the field, cut to size - 1 characters and
// terminated.
inline void reqPutText(OutputRequest* r, std::size_t at, std::size_t size, const char* text)
{
    std::size_t n = text != nullptr ? std::strlen(text) : 0;
    if (n > size - 1)
        n = size - 1;
    if (n > 0)
        std::memcpy(r->bytes + at, text, n);
    r->bytes[at + n] = '\0';
}
// The length of the field's text, never past its size.
inline std::size_t reqTextLength(const OutputRequest* r, std::size_t at, std::size_t size)
{
    const void* end = std::memchr(r->bytes + at, '\0', size);
    return end != nullptr ? static_cast<std::size_t>(static_cast<const unsigned char*>(end) - (r->bytes + at)) : size;
}
inline const char* reqText(const OutputRequest* r, std::size_t at)
{
    return reinterpret_cast<const char*>(r->bytes + at);
}
