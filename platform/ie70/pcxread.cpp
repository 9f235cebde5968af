// PCX, read by the engine itself: 1 bit (black and white), 8 bits over
// the 256-colour palette that ends the file (a grey ramp without one),
// and 24 bits as three 8-bit planes a line. The run-length code (a byte
// of 0xC0 and up counts the next byte's repeats) may cross lines; a file
// that ends early leaves the rest blank.
#include "ie70/engine.h"

namespace tvie {

namespace {

constexpr size_t header = 128;
constexpr uint8_t maker = 0x0A, runMark = 0xC0, paletteMark = 0x0C;
constexpr size_t paletteBytes = 768;

}  // namespace

bool recognisePcx(Bytes b)
{
    if (b.size() < header || static_cast<uint8_t>(b[0]) != maker || b[2] != 1)
        return false;
    uint8_t version = static_cast<uint8_t>(b[1]), bits = static_cast<uint8_t>(b[3]);
    return (version == 0 || version == 2 || version == 3 || version == 4 || version == 5) &&
           (bits == 1 || bits == 2 || bits == 4 || bits == 8);
}

bool decodePcx(Bytes b, IeDecoded* d)
{
    uint8_t bits = static_cast<uint8_t>(b[3]), planes = static_cast<uint8_t>(b[65]);
    int64_t width = static_cast<int64_t>(le16(b, 8)) - le16(b, 4) + 1;
    int64_t height = static_cast<int64_t>(le16(b, 10)) - le16(b, 6) + 1;
    size_t perLine = le16(b, 66);
    int pixTyp;
    if (bits == 1 && planes == 1)
        pixTyp = 1;
    else if (bits == 8 && planes == 1)
        pixTyp = 2;
    else if (bits == 8 && planes == 3)
        pixTyp = 3;
    else
        return ieDecodedFail(d, "PCX: %u bits in %u planes", bits, planes);
    if (width < 1 || perLine < static_cast<size_t>((width * bits + 7) / 8))
        return ieDecodedFail(d, "PCX: %zu bytes a line for %lld pixels", perLine, static_cast<long long>(width));
    const uint8_t* data = reinterpret_cast<const uint8_t*>(b.data());
    size_t end = b.size();
    if (pixTyp == 2) {
        // The palette ends the file after its mark; without it, greys.
        bool hasPalette = b.size() >= header + paletteBytes + 1 && data[b.size() - paletteBytes - 1] == paletteMark;
        for (int i = 0; i < 256; ++i) {
            uint8_t* e = d->palette + 4 * i;
            for (int c = 0; c < 3; ++c)
                e[c] = hasPalette ? data[b.size() - paletteBytes + 3 * i + c] : static_cast<uint8_t>(i);
            e[3] = 255;
        }
        d->spaceKind = hasPalette ? csKindPalette : csKindGrey;
        if (hasPalette)
            end = b.size() - paletteBytes - 1;
    } else {
        d->spaceKind = pixTyp == 1 ? csKindPalette : csKindRgb;
    }
    if (!ieDecodedAllocate(d, width, height, pixTyp))
        return false;
    size_t lineBytes = perLine * planes;
    std::string line(lineBytes, '\0');
    size_t at = header, filled = 0;
    uint8_t repeat = 0;
    size_t left = 0;
    for (int64_t y = 0; y < height; ++y) {
        for (filled = 0; filled < lineBytes;) {
            if (left > 0) {
                line[filled++] = static_cast<char>(repeat);
                --left;
                continue;
            }
            if (at >= end)
                return true;
            uint8_t v = data[at++];
            if (v >= runMark) {
                if (at >= end)
                    return true;
                left = v & 0x3F;
                repeat = data[at++];
            } else {
                line[filled++] = static_cast<char>(v);
            }
        }
        uint8_t* to = d->pixels + static_cast<size_t>(y) * d->bytesPerRow;
        const uint8_t* from = reinterpret_cast<const uint8_t*>(line.data());
        for (int64_t x = 0; x < width; ++x) {
            if (pixTyp == 1) {
                to[x] = (from[x / 8] >> (7 - x % 8)) & 1;
            } else if (pixTyp == 2) {
                to[x] = from[x];
            } else {
                to[4 * x] = from[x];
                to[4 * x + 1] = from[perLine + x];
                to[4 * x + 2] = from[2 * perLine + x];
                to[4 * x + 3] = 255;
            }
        }
    }
    return true;
}

}  // namespace tvie
