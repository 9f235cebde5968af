// Truevision TGA: eight bits through a 256-entry colour map, or 16, 24 or
// 32 bits of true colour; rows bottom-up or top-down, optionally
// interlaced and run-length packed (packets never cross a row).
#include <cstring>
#include <vector>

#include "output/rasterwriters.h"

namespace {

// Writes one image front to back into an ExportOutput: header, colour map for depths up to 8, then
// the rows. For each file row, exportWriteTga asks tgaInterlacedRow which row belongs there, flips
// it for bottom-up files, gathers its pixels into a buffer and sends that raw or through packRow.
constexpr int headerBytes = 18;
constexpr int longestPacket = 128;
constexpr unsigned char runPacket = 0x80;
constexpr unsigned char topDownBit = 0x20;
constexpr unsigned char alphaBits = 8;
constexpr int interleaveShift = 6;

void putPixel(unsigned char* at, std::uint32_t v, int bytes)
{
    // 16-bit pixels go least significant byte first on every machine.
    for (int i = 0; i < bytes; ++i)
        at[i] = static_cast<unsigned char>(v >> (8 * i));
}

// Splits a row into run and raw packets, both holding their pixel count less one. One-byte pixels
// A A A B C C become 0x82 A, 0x00 B, 0x81 C.
void packRow(ExportOutput* out, const unsigned char* row, int w, int bytes)
{
    auto same = [&](int a, int b) { return std::memcmp(row + a * bytes, row + b * bytes, bytes) == 0; };
    int x = 0;
    while (x < w) {
        int run = 1;
        while (x + run < w && run < longestPacket && same(x, x + run))
            ++run;
        if (run >= 2) {
            exportPutByte(out, runPacket | static_cast<unsigned>(run - 1));
            exportBufferedWrite(out, static_cast<std::size_t>(bytes), row + x * bytes);
            x += run;
            continue;
        }
        // A stretch of pixels that start no run.
        int n = 1;
        // Stops before a pixel that equals its successor, so that the pair opens the next run
        // packet.
        while (x + n < w && n < longestPacket && !(x + n + 1 < w && same(x + n, x + n + 1)))
            ++n;
        exportPutByte(out, static_cast<unsigned>(n - 1));
        exportBufferedWrite(out, static_cast<std::size_t>(n * bytes), row + x * bytes);
        x += n;
    }
}

}  // namespace

// Maps file position k to a row by walking the phases and subtracting each one's row count. With
// height 10 and interlace 2 the order is 0, 4, 8, 1, 5, 9, 2, 6, 3, 7, so k = 4 gives row 5.
int tgaInterlacedRow(int k, int height, int interlace)
{
    if (interlace != 1 && interlace != 2)
        return k;
    const int step = interlace == 1 ? 2 : 4;
    for (int phase = 0; phase < step; ++phase) {
        int rows = height > phase ? (height - phase + step - 1) / step : 0;
        if (k < rows)
            return phase + k * step;
        k -= rows;
    }
    return height - 1;
}

void exportWriteTga(ExportOutput* out, const ExportImage& image)
{
    const int w = image.width, h = image.height, d = image.depth;
    const bool mapped = d <= 8;
    const bool topDown = image.orientation != 0;
    // Other values count as no interlace, which keeps the descriptor bits in step with the row
    // order.
    const int interlace = image.interlace == 1 || image.interlace == 2 ? image.interlace : 0;
    const int bytes = (d + 7) / 8;
    unsigned char header[headerBytes] = {};
    header[1] = mapped ? 1 : 0;
    header[2] = static_cast<unsigned char>((mapped ? 1 : 2) + (image.compression ? 8 : 0));
    if (mapped) {
        header[5] = 0;  // 256 entries
        header[6] = 1;
        header[7] = 24;
    }
    header[12] = static_cast<unsigned char>(w);
    header[13] = static_cast<unsigned char>(w >> 8);
    header[14] = static_cast<unsigned char>(h);
    header[15] = static_cast<unsigned char>(h >> 8);
    header[16] = static_cast<unsigned char>(d);
    // A top-down 32-bit image with interlace 2 gives 0x80 | 0x20 | 8 = 0xA8.
    header[17] = static_cast<unsigned char>(interlace << interleaveShift | (topDown ? topDownBit : 0) |
                                            (d == 32 ? alphaBits : 0));
    exportBufferedWrite(out, headerBytes, header);
    if (mapped) {
        for (int i = 0; i < 256; ++i) {
            unsigned char e[3] = {image.blue[i], image.green[i], image.red[i]};
            exportBufferedWrite(out, 3, e);
        }
    }
    std::vector<unsigned char> row(static_cast<std::size_t>(w) * bytes);
    for (int k = 0; k < h; ++k) {
        int r = tgaInterlacedRow(k, h, interlace);
        // Interlacing orders the file's rows, and the flip comes after it: bottom-up with h = 10,
        // r = 5 reads picture row 4.
        int y = topDown ? r : h - 1 - r;
        y = y < 0 ? 0 : y >= h ? h - 1 : y;
        for (int x = 0; x < w; ++x)
            putPixel(row.data() + x * bytes, image.pixel(image.source, x, y), bytes);
        if (image.compression)
            packRow(out, row.data(), w, bytes);
        else
            exportBufferedWrite(out, row.size(), row.data());
    }
}
