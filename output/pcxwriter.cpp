// PCX version 5, one plane of one or eight bits, run-length packed line by
// line; the 256-colour palette follows the image at depth 8.
#include <algorithm>
#include <vector>

#include "output/rasterwriters.h"

namespace {

// Writes a header, the packed lines from the top down and, at depth 8, a palette. Each line is
// first gathered from the pixel reader into a byte buffer, then cut into runs that putRun encodes.
// Runs end with their line, so no packing state passes from one line to the next.
constexpr int headerBytes = 128;
constexpr int longestRun = 63;
constexpr unsigned char runMark = 0xC0;
constexpr unsigned char paletteMark = 0x0C;

// A byte with both top bits set would read as a count, so even a single one gets a count byte:
// 0xC5 becomes 0xC1 0xC5, while a single 5 stays 5. The count must fit the six bits beside the
// mark.
void putRun(ExportOutput* out, int count, unsigned char value)
{
    if (count > 1 || (value & runMark) == runMark)
        exportPutByte(out, runMark | static_cast<unsigned>(count));
    exportPutByte(out, value);
}

}  // namespace

void exportWritePcx(ExportOutput* out, const ExportImage& image)
{
    const int w = image.width, h = image.height, d = image.depth;
    // Rounded up to whole bytes: ten pixels at depth 1 take 2.
    const int bytesPerLine = static_cast<int>((static_cast<long>(w) * d + 7) / 8);
    unsigned char header[headerBytes] = {};
    header[0] = 10;
    header[1] = 5;
    header[2] = 1;
    header[3] = static_cast<unsigned char>(d);
    auto put16 = [&](int at, int v) {
        header[at] = static_cast<unsigned char>(v);
        header[at + 1] = static_cast<unsigned char>(v >> 8);
    };
    put16(8, w - 1);
    put16(10, h - 1);
    put16(12, w);
    put16(14, h);
    for (int i = 0; i < 16; ++i) {
        unsigned char* e = header + 16 + 3 * i;
        if (d == 8) {
            e[0] = image.red[i], e[1] = image.green[i], e[2] = image.blue[i];
        } else if (i < 2) {
            e[0] = e[1] = e[2] = image.red[i];
        }
    }
    header[65] = 1;
    put16(66, bytesPerLine);
    exportBufferedWrite(out, headerBytes, header);

    const int runLimit = std::min(longestRun, bytesPerLine);
    std::vector<unsigned char> line(static_cast<std::size_t>(bytesPerLine));
    for (int y = 0; y < h; ++y) {
        // Depth 1 only sets bits, so those of the line before must go first.
        std::fill(line.begin(), line.end(), 0);
        for (int x = 0; x < w; ++x) {
            std::uint32_t v = image.pixel(image.source, x, y);
            if (d == 1) {
                // The leftmost pixel is the highest bit: x 10 sets 0x20 in byte 1.
                if (v & 1)
                    line[x >> 3] |= static_cast<unsigned char>(0x80 >> (x & 7));
            } else {
                line[x] = static_cast<unsigned char>(v);
            }
        }
        for (int at = 0; at < bytesPerLine;) {
            int n = 1;
            while (at + n < bytesPerLine && n < runLimit && line[at + n] == line[at])
                ++n;
            putRun(out, n, line[at]);
            at += n;
        }
    }
    if (d == 8) {
        exportPutByte(out, paletteMark);
        for (int i = 0; i < 256; ++i) {
            unsigned char e[3] = {image.red[i], image.green[i], image.blue[i]};
            exportBufferedWrite(out, 3, e);
        }
    }
}
