// SAVEIMG's writers of 8-bit shots: colour-mapped TGA (optionally run-length
// coded), palette TIFF through the module's TIFF library (optionally
// PackBits or LZW) and uncompressed 8-bit BMP. Each takes the shot's
// palette and the part's rows from the held screen shot; TGA and BMP go
// through a file write stream (a temporary renamed at the end), TIFF
// through the TIFF library, which replaces a file only at its close.
#include <cstdint>
#include <cstring>
#include <string>

#include "output/outputstage.h"
#include "output/saveimage.h"
#include "output/screenshot.h"
#include "output/tiff.h"
#include "shell/filewrite.h"
#include "shell/memory.h"
#include "shell/msgprint.h"
#include "shell/report.h"

namespace {

constexpr int paletteEntries = 256;
constexpr std::size_t bmpBufferSize = 8192;
// 14-byte file header, 40-byte information header, 256 four-byte entries.
constexpr std::uint32_t bmpPixelOffset = 14 + 40 + 4 * paletteEntries;
constexpr std::int32_t bmpPixelsPerMetre = 2048;
// Colour-mapped, and run-length coded colour-mapped.
constexpr unsigned char tgaColourMapped = 1, tgaColourMappedRle = 9;
// Origin at the top left; no attribute bits, since an 8-bit index has none.
constexpr unsigned char tgaTopLeftDescriptor = 0x20;
constexpr char tgaSignature[] = "TRUEVISION-XFILE";

void alert(int number)
{
    std::string text = msgFormat(81, number);
    printAlert(text.c_str());
}

void alertName(int number, const char* name)
{
    std::string text = msgFormat(81, number, name);
    printAlert(text.c_str());
}

void fail(int number)
{
    saveImageRequest().failure = 1;
    alert(number);
}

// Row r (from the top) of the shot from column x, width bytes, or null
// when the shot has no such part.
const unsigned char* partRow(int x, int r, int width)
{
    int shotWidth = 0, shotHeight = 0;
    screenShotDimensions(&shotWidth, &shotHeight);
    if (x < 0 || x + width > shotWidth)
        return nullptr;
    return screenShotGetRow(x, r);
}

// The name with the type's extension, in the request's name field.
void appendExtension(char* name, const char* extension)
{
    std::size_t n = std::strlen(name);
    std::size_t e = std::strlen(extension);
    if (n + e < sizeof saveImageRequest().fileName)
        std::memcpy(name + n, extension, e + 1);
}

// Opens the request's file for a writer: false after 81/61.
bool openRequestFile(const char* name)
{
    SaveImageRequest& request = saveImageRequest();
    if (request.openFile != nullptr) {
        fileWriteAbandon(request.openFile);
        request.openFile = nullptr;
    }
    std::string why;
    request.openFile = fileWriteBegin(name, &why);
    if (request.openFile == nullptr) {
        request.failure = 1;
        alertName(61, name);
        return false;
    }
    return true;
}

bool put(const void* bytes, std::size_t count) { return fileWriteBytes(saveImageRequest().openFile, bytes, count); }
bool putByte(unsigned v)
{
    unsigned char b = static_cast<unsigned char>(v);
    return put(&b, 1);
}
bool putU16(unsigned v)
{
    unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
    return put(b, 2);
}
bool putU32(std::uint32_t v)
{
    unsigned char b[4] = {static_cast<unsigned char>(v),
                          static_cast<unsigned char>(v >> 8),
                          static_cast<unsigned char>(v >> 16),
                          static_cast<unsigned char>(v >> 24)};
    return put(b, 4);
}

// The BMP writer's output buffer: bytes collect up to a whole block before
// they go to the file.
struct BmpBuffer {
    unsigned char* bytes;
    std::size_t used;
};
BmpBuffer bmp = {nullptr, 0};

void bmpPut(std::size_t count, const void* data)
{
    const unsigned char* from = static_cast<const unsigned char*>(data);
    while (count > 0) {
        std::size_t room = bmpBufferSize - bmp.used;
        std::size_t n = count < room ? count : room;
        std::memcpy(bmp.bytes + bmp.used, from, n);
        bmp.used += n;
        from += n;
        count -= n;
        if (bmp.used == bmpBufferSize) {
            put(bmp.bytes, bmpBufferSize);
            bmp.used = 0;
        }
    }
}
void bmpPutByte(unsigned v)
{
    unsigned char b = static_cast<unsigned char>(v);
    bmpPut(1, &b);
}
void bmpPutU16(unsigned v)
{
    bmpPutByte(v & 0xFF);
    bmpPutByte((v >> 8) & 0xFF);
}
void bmpPutU32(std::uint32_t v)
{
    bmpPutU16(v & 0xFFFF);
    bmpPutU16(v >> 16);
}

}  // namespace

void tgaRleEncodeRow(int count, int, const unsigned char* row, unsigned char* packets, int* length)
{
    int pos = 0;
    if (count <= 0) {
        *length = 0;
        return;
    }
    unsigned char pending = row[0];
    int n = 1;
    bool run = true;
    int header = -1;
    for (int i = 1; i < count; ++i) {
        unsigned char p = row[i];
        if (p == pending) {
            if (run) {
                if (++n == 129) {
                    packets[pos++] = 255;
                    packets[pos++] = pending;
                    n = 1;
                }
            } else {
                // The raw packet holds the n - 1 pixels before the pending
                // one; with none it is given back.
                if (n > 1)
                    packets[header] = static_cast<unsigned char>(n - 2);
                else
                    --pos;
                run = true;
                n = 2;
            }
        } else if (run) {
            packets[pos++] = static_cast<unsigned char>(128 + n - 1);
            packets[pos++] = pending;
            header = pos++;
            run = false;
            n = 1;
            pending = p;
        } else {
            packets[pos++] = pending;
            pending = p;
            if (++n == 129) {
                packets[header] = 127;
                header = pos++;
                n = 1;
            }
        }
    }
    if (run) {
        packets[pos++] = static_cast<unsigned char>(128 + n - 1);
        packets[pos++] = pending;
    } else {
        packets[header] = static_cast<unsigned char>(n - 1);
        packets[pos++] = pending;
    }
    *length = pos;
}

void saveTga8(char* name, int x, int y, int width, int height)
{
    SaveImageRequest& request = saveImageRequest();
    bool rle = std::strncmp(request.compression, "rle", 3) == 0;
    appendExtension(name, ".tga");
    if (!openRequestFile(name))
        return;
    printLine(msgFormat(81, 7).c_str());
    bool header = putByte(0) && putByte(1) && putByte(rle ? tgaColourMappedRle : tgaColourMapped) && putU16(0) &&
                  putU16(paletteEntries) && putByte(24) && putU16(0) && putU16(0) && putU16(width) && putU16(height) &&
                  putByte(8) && putByte(tgaTopLeftDescriptor);
    if (!header) {
        fail(50);
        return;
    }
    unsigned char palette[4 * paletteEntries] = {};
    screenShotGetPalette(palette);
    for (int i = 0; i < paletteEntries; ++i)
        if (!(putByte(palette[4 * i]) && putByte(palette[4 * i + 1]) && putByte(palette[4 * i + 2]))) {
            fail(50);
            return;
        }
    std::string packets(rle ? 2 * static_cast<std::size_t>(width) : 0, '\0');
    int viewportHeight = viewportOutputState().height;
    for (int r = viewportHeight - y - height; r < viewportHeight - y; ++r) {
        const unsigned char* row = partRow(x, r, width);
        bool written = row != nullptr;
        if (written && rle) {
            int length = 0;
            tgaRleEncodeRow(width, 1, row, reinterpret_cast<unsigned char*>(packets.data()), &length);
            written = put(packets.data(), static_cast<std::size_t>(length));
        } else if (written) {
            written = put(row, static_cast<std::size_t>(width));
        }
        if (!written) {
            fail(52);
            return;
        }
    }
    if (!(putU32(0) && putU32(0) && put(tgaSignature, 16) && putByte('.') && putByte(0)))
        fail(53);
}

void saveTiff8(char* name, int x, int y, int width, int height)
{
    SaveImageRequest& request = saveImageRequest();
    printLine(msgFormat(81, 13).c_str());
    appendExtension(name, ".tif");
    // The TIFF library replaces a file only when its close succeeds, so an
    // earlier file is not removed first.
    tiff::TIFF* file = tiff::TIFFOpen(name, "w");
    if (file == nullptr) {
        alertName(63, name);
        request.failure = 1;
        return;
    }
    unsigned char palette[4 * paletteEntries] = {};
    screenShotGetPalette(palette);
    std::uint16_t red[paletteEntries], green[paletteEntries], blue[paletteEntries];
    for (int i = 0; i < paletteEntries; ++i) {
        red[i] = static_cast<std::uint16_t>(palette[4 * i + 2] * 257);
        green[i] = static_cast<std::uint16_t>(palette[4 * i + 1] * 257);
        blue[i] = static_cast<std::uint16_t>(palette[4 * i] * 257);
    }
    int compression = tiff::COMPRESSION_NONE;
    if (std::strcmp(request.compression, "pack") == 0)
        compression = tiff::COMPRESSION_PACKBITS;
    else if (std::strcmp(request.compression, "lzw") == 0)
        compression = tiff::COMPRESSION_LZW;
    using namespace tiff;
    TIFFSetField(file, TIFFTAG_SUBFILETYPE, std::uint32_t(0));
    TIFFSetField(file, TIFFTAG_PHOTOMETRIC, int(PHOTOMETRIC_PALETTE));
    TIFFSetField(file, TIFFTAG_IMAGEWIDTH, std::uint32_t(width));
    TIFFSetField(file, TIFFTAG_IMAGELENGTH, std::uint32_t(height));
    TIFFSetField(file, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(file, TIFFTAG_COMPRESSION, compression);
    TIFFSetField(file, TIFFTAG_ORIENTATION, 1);
    TIFFSetField(file, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(file, TIFFTAG_PLANARCONFIG, int(PLANARCONFIG_CONTIG));
    TIFFSetField(file, TIFFTAG_XPOSITION, 0.0);
    TIFFSetField(file, TIFFTAG_YPOSITION, 0.0);
    TIFFSetField(file, TIFFTAG_ROWSPERSTRIP, std::uint32_t(1));
    TIFFSetField(file, TIFFTAG_COLORMAP, red, green, blue);
    int viewportHeight = viewportOutputState().height;
    int first = viewportHeight - y - height;
    for (int r = first; r < viewportHeight - y; ++r) {
        const unsigned char* row = partRow(x, r, width);
        if (row == nullptr || TIFFWriteScanline(file, row, static_cast<std::uint32_t>(r - first), 0) < 0) {
            // Part of the picture is no picture: the earlier file stays.
            discardTiff(file);
            fail(16);
            return;
        }
    }
    // The file is written only at the close, which reports why it failed:
    // a save that wrote nothing is not answered as saved.
    if (TIFFClose(file) == 0)
        request.failure = 1;
}

void saveBmp8(char* name, int x, int y, int width, int height)
{
    SaveImageRequest& request = saveImageRequest();
    printLine(msgFormat(81, 72).c_str());
    std::uint32_t rowSize = ((8 * static_cast<std::uint32_t>(width) + 31) / 32) * 4;
    std::uint32_t imageSize = rowSize * static_cast<std::uint32_t>(height);
    std::uint32_t padding = rowSize - static_cast<std::uint32_t>(width);
    bmp.bytes = static_cast<unsigned char*>(rendMalloc(bmpBufferSize));
    bmp.used = 0;
    appendExtension(name, ".bmp");
    if (!openRequestFile(name)) {
        rendFreeNull(&bmp.bytes);
        return;
    }
    bmpPut(2, "BM");
    bmpPutU32(imageSize + bmpPixelOffset);
    bmpPutU16(0);
    bmpPutU16(0);
    bmpPutU32(bmpPixelOffset);
    bmpPutU32(40);
    bmpPutU32(static_cast<std::uint32_t>(width));
    bmpPutU32(static_cast<std::uint32_t>(height));
    bmpPutU16(1);
    bmpPutU16(8);
    bmpPutU32(0);
    bmpPutU32(imageSize);
    bmpPutU32(bmpPixelsPerMetre);
    bmpPutU32(bmpPixelsPerMetre);
    bmpPutU32(0);
    bmpPutU32(0);
    unsigned char palette[4 * paletteEntries] = {};
    screenShotGetPalette(palette);
    for (int i = 0; i < paletteEntries; ++i) {
        bmpPutByte(palette[4 * i]);
        bmpPutByte(palette[4 * i + 1]);
        bmpPutByte(palette[4 * i + 2]);
        bmpPutByte(0);
    }
    const unsigned char zeros[4] = {};
    int viewportHeight = viewportOutputState().height;
    for (int r = viewportHeight - y - 1; r >= viewportHeight - y - height; --r) {
        const unsigned char* row = partRow(x, r, width);
        if (row == nullptr) {
            request.failure = 1;
            alert(52);
            break;
        }
        bmpPut(static_cast<std::size_t>(width), row);
        bmpPut(padding, zeros);
    }
    if (bmp.used > 0)
        put(bmp.bytes, bmp.used);
    rendFreeNull(&bmp.bytes);
    // The stream keeps the first failed write; SAVEIMG's close then keeps
    // the earlier file and says so.
    if (fileWriteFailed(request.openFile) && request.failure == 0)
        fail(52);
}
