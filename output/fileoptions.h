// What the render takes of the file output before the file driver and the
// raster writers exist: the file-output options with their defaults and
// marker, the names and extensions of the formats, and the export frame
// buffer that holds a render to a file until it is written.
#pragma once

#include <cstddef>
#include <cstdint>

// The options as the module keeps them; fileOptionsPack gives the 80-byte
// record that travels in request 2059.
struct FileOutputOptions {
    std::int32_t format;  // 0 none, 1 BMP, 2 PCX, 3 EPS, 4 TGA, 5 TIFF
    std::int32_t width;
    std::int32_t height;
    std::int32_t pixelAspect;  // aspect x 10000; 10000 square pixels
    std::int32_t reserved1;
    std::int32_t frameDepth;  // 1, 8, 16 or 32 bits
    std::int32_t fileDepth;   // 1, 8, 16, 24 or 32 bits
    std::int32_t grey;        // 8-bit grey written from a 32-bit frame buffer
    std::int16_t reserved2;
    std::int16_t reserved3;
    std::int16_t compression;
    std::int16_t orientation;
    std::int16_t interlace;
    std::int16_t postScriptSize;
    char description[32];
    std::uint32_t marker;
};

inline constexpr std::uint32_t fileOptionsMarker = 0x7E1A7E1A;
inline constexpr std::size_t fileOptionsRecordSize = 80;
inline constexpr std::int32_t squarePixelAspect = 10000;

enum FileFormat {
    fileFormatNone = 0,
    fileFormatBmp = 1,
    fileFormatPcx = 2,
    fileFormatEps = 3,
    fileFormatTga = 4,
    fileFormatTiff = 5,
    fileFormatCount = 6,
};

FileOutputOptions fileOptionsDefaults();
// The module's options (of the current drawing).
FileOutputOptions& fileOutputOptions();

void fileOptionsPack(const FileOutputOptions& options, unsigned char record[fileOptionsRecordSize]);
FileOutputOptions fileOptionsUnpack(const unsigned char record[fileOptionsRecordSize]);

// The pixel aspect as a fraction that fits the descriptor's 16-bit
// fields and is never 0: aspect x 10000 over 10000 (an aspect of 0 or
// below reads as square), reduced.
void fileAspectFraction(std::int32_t pixelAspect, std::uint16_t* numerator, std::uint16_t* denominator);

// The format's name ("Windows BMP") and extension without the dot ("bmp");
// a code outside 0..5 reads as none.
const char* fileFormatName(int format);
const char* fileFormatExtension(int format);

// The export frame buffer for the current options: 1 when it exists, 0
// when memory is short or the options' size is none the buffer can hold.
int allocExportRows();
void freeExportRows();
// Bytes per buffer row for a width and frame-buffer depth (rounded up to
// 4); 0 for a depth the buffer does not know.
std::size_t exportRowBytes(int width, int frameDepth);
unsigned char* exportFrameBuffer();
