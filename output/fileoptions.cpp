// File-output options and the export frame buffer. The options are per
// drawing (kept with the output state); the frame buffer is one per module
// and is reused while the options keep its size.
#include "output/fileoptions.h"

#include <cstring>
#include <numeric>

#include "output/output.h"
#include "shell/memory.h"

namespace {

// A row of the format table: the shown name and the extension without its dot.
struct FormatRow {
    const char* name;
    const char* extension;
};
// Indexed by the FileFormat code, so the rows must stay in the enum's order. A code added to the
// enum without a row here would leave null pointers in its place.
const FormatRow formats[fileFormatCount] = {
    {"NONE", "nul"},
    {"Windows BMP", "bmp"},
    {"PCX", "pcx"},
    {"PostScript", "eps"},
    {"TGA", "tga"},
    {"TIFF", "tif"},
};

// Sizes the descriptor's 16-bit fields can carry.
constexpr std::int32_t largestSide = 32767;

// The buffer and its byte count change together: null with 0, or a live block with its exact size.
// allocExportRows compares the count to decide on reuse.
unsigned char* frameBuffer = nullptr;
std::size_t frameBufferBytes = 0;

// Writes the low byte first whatever the host's byte order, so 640 (0x280) becomes 80 02 00 00.
void put32(unsigned char* at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<unsigned char>(v >> (8 * i) & 0xFF);
}
void put16(unsigned char* at, std::uint16_t v)
{
    at[0] = static_cast<unsigned char>(v & 0xFF);
    at[1] = static_cast<unsigned char>(v >> 8);
}
// Each byte is widened to unsigned before its shift; a top byte of 128 or more shifted as a plain
// int would run into the sign bit.
std::uint32_t get32(const unsigned char* at)
{
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
           static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}
// The cast back to 16 signed bits restores negative values: FF FF reads as -1, not 65535.
std::int16_t get16(const unsigned char* at) { return static_cast<std::int16_t>(at[0] | at[1] << 8); }

const FormatRow& formatRow(int format)
{
    return formats[format >= 0 && format < fileFormatCount ? format : fileFormatNone];
}

}  // namespace

// Fields not set here are zero from the braces, so the default is uncompressed and not grey. The
// marker is what makes fileOutputExtension take these options as filled in.
FileOutputOptions fileOptionsDefaults()
{
    FileOutputOptions o{};
    o.format = fileFormatBmp;
    o.width = 640;
    o.height = 480;
    o.pixelAspect = squarePixelAspect;
    o.reserved1 = 1;
    o.frameDepth = 8;
    o.fileDepth = 8;
    std::strcpy(o.description, "BMP default");
    o.marker = fileOptionsMarker;
    return o;
}

// Hands out the live options, not a copy: a write through the reference changes what the next
// allocExportRows works with.
FileOutputOptions& fileOutputOptions() { return outputData.fileOptions; }

// Layout: eight 32-bit words at 0, six 16-bit halves at 32, the description at 44 and the marker
// at 76, ending at 80. fileOptionsUnpack reads the same offsets and field order, so both must
// change together.
void fileOptionsPack(const FileOutputOptions& o, unsigned char r[fileOptionsRecordSize])
{
    std::memset(r, 0, fileOptionsRecordSize);
    const std::int32_t words[8] = {
        o.format, o.width, o.height, o.pixelAspect, o.reserved1, o.frameDepth, o.fileDepth, o.grey};
    for (int i = 0; i < 8; ++i)
        put32(r + 4 * i, static_cast<std::uint32_t>(words[i]));
    const std::int16_t halves[6] = {
        o.reserved2, o.reserved3, o.compression, o.orientation, o.interlace, o.postScriptSize};
    for (int i = 0; i < 6; ++i)
        put16(r + 32 + 2 * i, static_cast<std::uint16_t>(halves[i]));
    std::memcpy(r + 44, o.description, sizeof o.description);
    // The last byte is forced to zero, which leaves 31 characters of text; unpacking does the same
    // in case the record came without a terminator.
    r[44 + sizeof o.description - 1] = '\0';
    put32(r + 76, o.marker);
}

// Copies the marker and the numbers without judging them; a caller that needs filled-in options
// compares the marker itself.
FileOutputOptions fileOptionsUnpack(const unsigned char r[fileOptionsRecordSize])
{
    FileOutputOptions o{};
    std::int32_t* words[8] = {
        &o.format, &o.width, &o.height, &o.pixelAspect, &o.reserved1, &o.frameDepth, &o.fileDepth, &o.grey};
    for (int i = 0; i < 8; ++i)
        *words[i] = static_cast<std::int32_t>(get32(r + 4 * i));
    std::int16_t* halves[6] = {
        &o.reserved2, &o.reserved3, &o.compression, &o.orientation, &o.interlace, &o.postScriptSize};
    for (int i = 0; i < 6; ++i)
        *halves[i] = get16(r + 32 + 2 * i);
    std::memcpy(o.description, r + 44, sizeof o.description);
    o.description[sizeof o.description - 1] = '\0';
    o.marker = get32(r + 76);
    return o;
}

// An aspect of 12500 over 10000 has the common divisor 2500 and gives 5/4.
void fileAspectFraction(std::int32_t pixelAspect, std::uint16_t* numerator, std::uint16_t* denominator)
{
    unsigned long n = pixelAspect > 0 ? static_cast<unsigned long>(pixelAspect) : 10000UL;
    unsigned long d = 10000UL;
    unsigned long common = std::gcd(n, d);
    n /= common;
    d /= common;
    // Halving both sides keeps the ratio nearly the same, and rounding up keeps either side from
    // reaching 0: 100001/10000 becomes 50001/5000.
    while (n > 0xFFFF || d > 0xFFFF) {
        n = (n + 1) / 2;
        d = (d + 1) / 2;
    }
    *numerator = static_cast<std::uint16_t>(n);
    *denominator = static_cast<std::uint16_t>(d);
}

const char* fileFormatName(int format) { return formatRow(format).name; }

const char* fileFormatExtension(int format) { return formatRow(format).extension; }

const char* fileOutputExtension()
{
    // Options without their marker are none yet: the defaults' format.
    const FileOutputOptions& o = fileOutputOptions();
    return fileFormatExtension(o.marker == fileOptionsMarker ? o.format : fileFormatBmp);
}

// At depth 24 a pixel takes four bytes, as at 32. Ten pixels at depth 1 need 2 bytes and give 4;
// at depth 4 they need 5 and give 8.
std::size_t exportRowBytes(int width, int frameDepth)
{
    if (width <= 0)
        return 0;
    auto w = static_cast<std::size_t>(width);
    std::size_t bytes = 0;
    switch (frameDepth) {
    case 1: bytes = (w + 7) / 8; break;
    case 4: bytes = (w + 1) / 2; break;
    case 8: bytes = w; break;
    case 16: bytes = 2 * w; break;
    case 24:
    case 32: bytes = 4 * w; break;
    default: return 0;
    }
    return (bytes + 3) / 4 * 4;
}

int allocExportRows()
{
    const FileOutputOptions& o = fileOutputOptions();
    if (o.width <= 0 || o.height <= 0 || o.width > largestSide || o.height > largestSide)
        return 0;
    std::size_t row = exportRowBytes(o.width, o.frameDepth);
    if (row == 0)
        return 0;
    // Four spare rows follow the picture's own: 640 x 480 at depth 8 takes 640 * 484 = 309760
    // bytes.
    std::size_t total = row * (static_cast<std::size_t>(o.height) + 4);
    // A buffer of the same byte count is kept with its old contents; only a new one is zeroed.
    if (frameBuffer != nullptr && frameBufferBytes == total)
        return 1;
    // Freeing first means the two buffers are not held at once, and a failed allocation leaves
    // null and 0 behind.
    freeExportRows();
    frameBuffer = static_cast<unsigned char*>(mallocChecked(total));
    if (frameBuffer == nullptr)
        return 0;
    std::memset(frameBuffer, 0, total);
    frameBufferBytes = total;
    return 1;
}

void freeExportRows()
{
    if (frameBuffer != nullptr)
        rendFree(frameBuffer);
    frameBuffer = nullptr;
    frameBufferBytes = 0;
}

// Null until allocExportRows succeeds; the pointer goes stale when the options' size changes and
// the rows are allocated again.
unsigned char* exportFrameBuffer() { return frameBuffer; }
