// TGA, read and written by the engine itself. Read: types 1 (over a
// colour map), 2 (true colour: 15, 16, 24 or 32 bits), 3 (grey) and their
// run-length forms 9, 10, 11, from the bottom or the top, right to left
// or left to right as the descriptor says; runs may cross rows. 32 bits
// give RGBA when the descriptor counts alpha bits, RGBx otherwise; 5-bit
// channels become v * 255 / 31. The file has no signature: a header is
// taken only when every field is one TGA allows. Written: type 2, 32 bits
// with 8 alpha bits, rows from the top.
#include <cstring>

#include "ie70/engine.h"

namespace tvie {

namespace {

constexpr size_t header = 18;
enum { mapped = 1, trueColour = 2, grey = 3, runLength = 8 };
constexpr uint8_t topOrigin = 0x20, rightOrigin = 0x10, alphaBits = 0x0F;

// One pixel of depth bits at p as red, green, blue, alpha.
void colourOf(const uint8_t* p, int depth, bool withAlpha, uint8_t* out)
{
    if (depth == 15 || depth == 16) {
        uint32_t v = p[0] | p[1] << 8;
        out[0] = static_cast<uint8_t>(((v >> 10) & 31) * 255 / 31);
        out[1] = static_cast<uint8_t>(((v >> 5) & 31) * 255 / 31);
        out[2] = static_cast<uint8_t>((v & 31) * 255 / 31);
        out[3] = 255;
        return;
    }
    out[0] = p[2];
    out[1] = p[1];
    out[2] = p[0];
    out[3] = depth == 32 && withAlpha ? p[3] : 255;
}

}  // namespace

bool recogniseTga(Bytes b)
{
    if (b.size() < header)
        return false;
    uint8_t mapType = static_cast<uint8_t>(b[1]), type = static_cast<uint8_t>(b[2]);
    uint8_t entryBits = static_cast<uint8_t>(b[7]), depth = static_cast<uint8_t>(b[16]);
    int base = type & ~runLength;
    if (mapType > 1 || (type != 1 && type != 2 && type != 3 && type != 9 && type != 10 && type != 11))
        return false;
    if (le16(b, 12) == 0 || le16(b, 14) == 0)
        return false;
    if (base == mapped)
        return mapType == 1 && depth == 8 && (entryBits == 15 || entryBits == 16 || entryBits == 24 || entryBits == 32);
    if (mapType == 1 && entryBits != 15 && entryBits != 16 && entryBits != 24 && entryBits != 32)
        return false;
    if (base == grey)
        return depth == 8;
    return depth == 15 || depth == 16 || depth == 24 || depth == 32;
}

bool decodeTga(Bytes b, IeDecoded* d)
{
    uint8_t idLength = static_cast<uint8_t>(b[0]), mapType = static_cast<uint8_t>(b[1]);
    uint8_t type = static_cast<uint8_t>(b[2]);
    uint32_t mapFirst = le16(b, 3), mapLength = le16(b, 5);
    uint8_t entryBits = static_cast<uint8_t>(b[7]);
    uint32_t width = le16(b, 12), height = le16(b, 14);
    uint8_t depth = static_cast<uint8_t>(b[16]), descriptor = static_cast<uint8_t>(b[17]);
    int base = type & ~runLength;
    bool rle = (type & runLength) != 0;
    bool withAlpha = (descriptor & alphaBits) != 0;
    size_t at = header + idLength;
    size_t entryBytes = (entryBits + 7) / 8;
    size_t mapBytes = mapType == 1 ? mapLength * entryBytes : 0;
    if (at + mapBytes > b.size())
        return ieDecodedFail(d, "TGA: the colour map runs past the file");
    const uint8_t* data = reinterpret_cast<const uint8_t*>(b.data());
    int pixTyp = base == mapped || base == grey ? 2 : depth == 32 && withAlpha ? 4 : 3;
    if (base == mapped) {
        bool mapAlpha = entryBits == 32 && withAlpha;
        for (uint32_t i = 0; i < 256; ++i) {
            uint8_t* e = d->palette + 4 * i;
            e[3] = 255;
            if (i >= mapFirst && i - mapFirst < mapLength)
                colourOf(data + at + (i - mapFirst) * entryBytes, entryBits, mapAlpha, e);
        }
        d->spaceKind = mapAlpha ? csKindPaletteAlpha : csKindPalette;
    } else {
        d->spaceKind = base == grey ? csKindGrey : csKindRgb;
    }
    at += mapBytes;
    if (!ieDecodedAllocate(d, width, height, pixTyp))
        return false;
    size_t pixelBytes = (depth + 7) / 8;
    size_t total = static_cast<size_t>(width) * height;
    if (!rle && at + total * pixelBytes > b.size()) {
        ieDecodedFree(d);
        return ieDecodedFail(d, "TGA: %zu bytes of pixels, the file has %zu", total * pixelBytes, b.size() - at);
    }
    bool fromTop = descriptor & topOrigin, fromRight = descriptor & rightOrigin;
    auto store = [&](size_t n, const uint8_t* p) {
        uint32_t r = static_cast<uint32_t>(n / width), c = static_cast<uint32_t>(n % width);
        uint32_t y = fromTop ? r : height - 1 - r, x = fromRight ? width - 1 - c : c;
        uint8_t* to = d->pixels + static_cast<size_t>(y) * d->bytesPerRow;
        if (pixTyp == 2)
            to[x] = p[0];
        else
            colourOf(p, depth, withAlpha, to + 4 * x);
    };
    size_t n = 0;
    if (!rle) {
        for (; n < total; ++n)
            store(n, data + at + n * pixelBytes);
        return true;
    }
    // Packets: a header byte, then one pixel repeated (high bit set) or
    // that many pixels. A file that ends early leaves the rest blank.
    while (n < total && at < b.size()) {
        uint8_t h = data[at++];
        size_t count = (h & 0x7F) + 1;
        if (h & 0x80) {
            if (at + pixelBytes > b.size())
                break;
            for (size_t i = 0; i < count && n < total; ++i)
                store(n++, data + at);
            at += pixelBytes;
        } else {
            for (size_t i = 0; i < count && n < total; ++i) {
                if (at + pixelBytes > b.size())
                    return true;
                store(n++, data + at);
                at += pixelBytes;
            }
        }
    }
    return true;
}

bool encodeTga(IeImgRep* image, std::string* out)
{
    IeSize s = image->size();
    if (s.width > 0xFFFF || s.height > 0xFFFF)
        return false;
    out->clear();
    out->reserve(header + 4 * static_cast<size_t>(s.width) * s.height + 26);
    out->push_back(0);  // no id
    out->push_back(0);  // no colour map
    out->push_back(trueColour);
    out->append(5, '\0');  // colour map fields
    put16(out, 0);         // origin
    put16(out, 0);
    put16(out, static_cast<uint32_t>(s.width));
    put16(out, static_cast<uint32_t>(s.height));
    out->push_back(32);
    out->push_back(static_cast<char>(topOrigin | 8));
    for (int32_t y = 0; y < s.height; ++y) {
        const uint8_t* row = image->row(y);
        for (int32_t x = 0; x < s.width; ++x) {
            uint8_t rgba[4];
            pixelToRgba(image->pixTyp(), image->colorSpace(), row, x, rgba);
            const char bgra[4] = {static_cast<char>(rgba[2]),
                                  static_cast<char>(rgba[1]),
                                  static_cast<char>(rgba[0]),
                                  static_cast<char>(rgba[3])};
            out->append(bgra, 4);
        }
    }
    return true;
}

}  // namespace tvie
