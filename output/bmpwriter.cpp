// Windows BMP, one or eight bits per pixel through the colour tables; the
// bottom line first, rows padded to four bytes.
#include <vector>

#include "output/rasterwriters.h"

namespace {
// Writes the headers, the colour table and then the pixel rows straight to the export output,
// asking the image for one pixel at a time. Sizes are worked out first because the header states
// the file length before any pixel is written.
constexpr int fileHeaderBytes = 14;
constexpr int infoHeaderBytes = 40;
constexpr int pixelsPerMetre = 2048;
}  // namespace

void exportWriteBmp(ExportOutput* out, const ExportImage& image)
{
    const int w = image.width, h = image.height, d = image.depth;
    const std::uint32_t colours = 1u << d;
    // Rounds the row's bits up to whole 32-bit words: 10 pixels of 1 bit take 4 bytes, 5 pixels of
    // 8 bits take 8.
    const std::uint32_t rowSize = static_cast<std::uint32_t>((static_cast<long>(w) * d + 31) / 32 * 4);
    // The pixels follow both headers and a table of four bytes a colour: 62 at depth 1, 1078 at
    // depth 8.
    const std::uint32_t offset = fileHeaderBytes + infoHeaderBytes + 4 * colours;
    exportBufferedWrite(out, 2, "BM");
    exportPutU32(out, offset + rowSize * static_cast<std::uint32_t>(h));
    exportPutU16(out, 0);
    exportPutU16(out, 0);
    exportPutU32(out, offset);
    exportPutU32(out, infoHeaderBytes);
    exportPutU32(out, static_cast<std::uint32_t>(w));
    exportPutU32(out, static_cast<std::uint32_t>(h));
    exportPutU16(out, 1);
    exportPutU16(out, static_cast<unsigned>(d));
    exportPutU32(out, 0);
    exportPutU32(out, rowSize * static_cast<std::uint32_t>(h));
    exportPutU32(out, pixelsPerMetre);
    exportPutU32(out, pixelsPerMetre);
    exportPutU32(out, 0);
    exportPutU32(out, 0);
    for (std::uint32_t i = 0; i < colours; ++i) {
        // Table entries are stored blue first with a zero fourth byte.
        unsigned char entry[4] = {image.blue[i], image.green[i], image.red[i], 0};
        exportBufferedWrite(out, 4, entry);
    }
    std::vector<unsigned char> row(rowSize);
    for (int y = h - 1; y >= 0; --y) {
        // Needed for each line, as packed pixels are ORed in and padding must not keep old bits.
        std::fill(row.begin(), row.end(), 0);
        for (int x = 0; x < w; ++x) {
            std::uint32_t v = image.pixel(image.source, x, y);
            if (d == 1) {
                if (v & 1)
                    row[x >> 3] |= static_cast<unsigned char>(0x80 >> (x & 7));
            } else if (d == 4) {
                // The even pixel takes the high half of the byte, the odd one the low half.
                row[x >> 1] |= static_cast<unsigned char>((v & 15) << (x & 1 ? 0 : 4));
            } else {
                row[x] = static_cast<unsigned char>(v);
            }
        }
        exportBufferedWrite(out, rowSize, row.data());
    }
}
