// BMP, read and written by the engine itself. Read: the core (12-byte)
// and the 40- to 124-byte headers, 1, 4 and 8 bits over a palette
// (uncompressed, RLE4, RLE8), 16 and 32 bits by their masks (5-5-5 without
// them), 24 bits; rows from the bottom, or from the top when the height is
// negative. A 1-bit picture over black and white is a 1-bit image, other
// palettes give bytes over the palette; masked channels become 8 bits as
// v * 255 / max. Every size and offset is checked against the file
// before it is used. Written: 24 bits, rows from the bottom.
#include <cstring>

#include "ie70/engine.h"

namespace tvie {

namespace {

// Turns BMP bytes into an IeDecoded and an image back into BMP bytes. decodeBmp works in a fixed
// order: header fields, channel masks, palette, allocation, then pixels, with rle taking over for
// the compressed kinds and the loop at its end for the rest. Indexed pictures keep one index byte
// a pixel beside the palette in the result; the others become four bytes, red, green, blue and
// alpha, through Channel where masks apply. encodeBmp shares only the header constants and writes
// any pixel type by way of pixelToRgba.
enum Compression { bmpRgb = 0, bmpRle8 = 1, bmpRle4 = 2, bmpBitfields = 3 };
constexpr size_t fileHeader = 14;
constexpr uint32_t coreHeader = 12, infoHeader = 40, largestHeader = 124;

// Takes one colour out of a masked pixel. The mask 0x7C00 gives shift 10 and max 31, so a field of
// 16 becomes 16 * 255 / 31 = 131. An empty mask has max 0, and of then answers 0 instead of
// dividing by it.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t max = 0;
    void set(uint32_t m)
    {
        mask = m;
        shift = 0;
        max = 0;
        if (!m)
            return;
        while (!((m >> shift) & 1))
            ++shift;
        max = m >> shift;
    }
    uint8_t of(uint32_t v) const { return max ? static_cast<uint8_t>(((v & mask) >> shift) * 255 / max) : 0; }
};

// Decodes pairs of a count and a value; a count of 0 makes the value a command. Data that ends
// early is no failure: the rows decoded so far are kept and the result is true.
bool rle(Bytes b, size_t at, IeDecoded* d, int bits, bool topDown, const uint8_t* palette)
{
    int32_t x = 0, y = 0;
    // x moves on even when nothing is stored, so pixels beyond the right edge are dropped and do
    // not spill into the next row.
    auto put = [&](uint8_t index) {
        if (x < d->width && y < d->height) {
            int32_t row = topDown ? y : d->height - 1 - y;
            d->pixels[static_cast<size_t>(row) * d->bytesPerRow + x] = index;
        }
        ++x;
    };
    (void)palette;
    while (at + 2 <= b.size() && y < d->height) {
        uint8_t count = static_cast<uint8_t>(b[at]), value = static_cast<uint8_t>(b[at + 1]);
        at += 2;
        if (count > 0) {
            // Four-bit runs alternate the two halves of the byte, high half first: count 5 with
            // value 0x12 gives 1, 2, 1, 2, 1.
            for (int i = 0; i < count && x < d->width; ++i)
                put(bits == 8 ? value : (i & 1) ? value & 0x0F : value >> 4);
            continue;
        }
        if (value == 0) {  // the end of a line
            x = 0;
            ++y;
        } else if (value == 1) {  // the end of the picture
            return true;
        } else if (value == 2) {  // a move right and up
            if (at + 2 > b.size())
                return true;
            x += static_cast<uint8_t>(b[at]);
            y += static_cast<uint8_t>(b[at + 1]);
            at += 2;
        } else {  // value pixels as they are, padded to a word
            // Five 4-bit pixels take 3 bytes, and the step below moves on by 4 to stay on an even
            // count.
            size_t bytes = bits == 8 ? value : (value + 1) / 2;
            if (at + bytes > b.size())
                return true;
            for (int i = 0; i < value; ++i) {
                uint8_t byte = static_cast<uint8_t>(b[at + (bits == 8 ? i : i / 2)]);
                put(bits == 8 ? byte : (i & 1) ? byte & 0x0F : byte >> 4);
            }
            at += (bytes + 1) & ~size_t(1);
        }
    }
    return true;
}

}  // namespace

// The 18 bytes take in the header size at offset 14, which decodeBmp reads first.
bool recogniseBmp(Bytes b) { return b.size() >= fileHeader + 4 && b[0] == 'B' && b[1] == 'M'; }

bool decodeBmp(Bytes b, IeDecoded* d)
{
    uint32_t headerSize = le32(b, fileHeader);
    if (headerSize != coreHeader && (headerSize < infoHeader || headerSize > largestHeader))
        return ieDecodedFail(d, "BMP: a header of %u bytes", headerSize);
    // This must pass before the fields are read: the core header ends at byte 26 and the 40-byte
    // one at 54, past the last field taken from each.
    if (fileHeader + headerSize > b.size())
        return ieDecodedFail(d, "BMP: the header runs past the file");
    uint32_t offset = le32(b, 10);
    int64_t width, height;
    uint32_t bits, compression = bmpRgb, used = 0;
    size_t entrySize = 4;
    if (headerSize == coreHeader) {
        width = le16(b, 18);
        height = static_cast<int16_t>(le16(b, 20));
        bits = le16(b, 24);
        entrySize = 3;
    } else {
        width = static_cast<int32_t>(le32(b, 18));
        height = static_cast<int32_t>(le32(b, 22));
        bits = le16(b, 28);
        compression = le32(b, 30);
        used = le32(b, 46);
    }
    bool topDown = height < 0;
    // Height is 64 bits wide, so even the lowest 32-bit value can be negated without overflow.
    if (topDown)
        height = -height;
    Channel red, green, blue, alpha;
    size_t palette = fileHeader + headerSize;
    if (compression == bmpBitfields) {
        size_t masks = fileHeader + infoHeader;
        if (headerSize == infoHeader)
            palette += 12;
        if (masks + 12 > b.size())
            return ieDecodedFail(d, "BMP: the masks run past the file");
        red.set(le32(b, masks));
        green.set(le32(b, masks + 4));
        blue.set(le32(b, masks + 8));
        // The fourth mask lies inside the header only from 56 bytes on. Without it alpha.mask
        // stays 0 and the pixels come out opaque.
        if (headerSize >= infoHeader + 16)
            alpha.set(le32(b, masks + 12));
        if (bits != 16 && bits != 32)
            return ieDecodedFail(d, "BMP: masks for %u bits", bits);
    } else if (bits == 16) {
        red.set(0x7C00);
        green.set(0x03E0);
        blue.set(0x001F);
    } else if (bits == 32) {
        red.set(0x00FF0000);
        green.set(0x0000FF00);
        blue.set(0x000000FF);
    }
    if (!(compression == bmpRgb || compression == bmpBitfields || (compression == bmpRle8 && bits == 8) ||
          (compression == bmpRle4 && bits == 4)))
        return ieDecodedFail(d, "BMP: compression %u with %u bits", compression, bits);
    bool indexed = bits == 1 || bits == 4 || bits == 8;
    if (!indexed && bits != 16 && bits != 24 && bits != 32)
        return ieDecodedFail(d, "BMP: %u bits a pixel", bits);
    if (offset >= b.size())
        return ieDecodedFail(d, "BMP: the pixels start past the file");
    if (indexed) {
        uint32_t most = 1u << bits;
        // A count of 0, or one too large for the depth, means the full palette: 8 bits with a
        // count of 16 reads 16 entries, with 0 reads 256.
        uint32_t entries = used && used < most ? used : most;
        if (palette + entries * entrySize > offset || palette + entries * entrySize > b.size())
            return ieDecodedFail(d, "BMP: the palette runs into the pixels");
        for (uint32_t i = 0; i < 256; ++i) {
            uint8_t* e = d->palette + 4 * i;
            if (i < entries) {
                e[0] = static_cast<uint8_t>(b[palette + i * entrySize + 2]);
                e[1] = static_cast<uint8_t>(b[palette + i * entrySize + 1]);
                e[2] = static_cast<uint8_t>(b[palette + i * entrySize]);
            }
            e[3] = 255;
        }
    }
    // Only black at index 0 and white at index 1 count; the reverse order stays type 2 and keeps
    // its palette.
    bool blackWhite = bits == 1 && std::memcmp(d->palette, "\0\0\0\xFF\xFF\xFF\xFF\xFF", 8) == 0;
    int type = indexed ? (blackWhite ? 1 : 2) : alpha.mask ? 4 : 3;
    if (!ieDecodedAllocate(d, width, height, type))
        return false;
    d->spaceKind = indexed ? csKindPalette : csKindRgb;
    // Compressed data has no length that follows from the size, so it leaves before the stride
    // test and rle checks its own reads.
    if (compression == bmpRle8 || compression == bmpRle4)
        return rle(b, offset, d, static_cast<int>(bits), topDown, d->palette);
    // Rows are padded to 4 bytes: 5 pixels of 24 bits are 15 bytes and take 16.
    size_t stride = ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
    if (offset + stride * static_cast<size_t>(height) > b.size()) {
        // The pixels were allocated above, so they are given back before the failure is reported.
        ieDecodedFree(d);
        return ieDecodedFail(d, "BMP: %zu bytes of pixels, the file has %zu", stride * height, b.size() - offset);
    }
    for (int64_t r = 0; r < height; ++r) {
        const uint8_t* from = reinterpret_cast<const uint8_t*>(b.data()) + offset + stride * r;
        int64_t y = topDown ? r : height - 1 - r;
        uint8_t* to = d->pixels + static_cast<size_t>(y) * d->bytesPerRow;
        for (int64_t x = 0; x < width; ++x) {
            switch (bits) {
            // The highest bit is the leftmost pixel.
            case 1: to[x] = (from[x / 8] >> (7 - x % 8)) & 1; break;
            case 4: to[x] = (from[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F; break;
            case 8: to[x] = from[x]; break;
            case 24:
                to[4 * x] = from[3 * x + 2];
                to[4 * x + 1] = from[3 * x + 1];
                to[4 * x + 2] = from[3 * x];
                to[4 * x + 3] = 255;
                break;
            default: {
                // The fourth byte is widened to unsigned before the shift, as 128 or more moved up
                // 24 places would not fit an int.
                uint32_t v = bits == 16 ? from[2 * x] | from[2 * x + 1] << 8
                                        : from[4 * x] | from[4 * x + 1] << 8 | from[4 * x + 2] << 16 |
                                              static_cast<uint32_t>(from[4 * x + 3]) << 24;
                to[4 * x] = red.of(v);
                to[4 * x + 1] = green.of(v);
                to[4 * x + 2] = blue.of(v);
                to[4 * x + 3] = alpha.mask ? alpha.of(v) : 255;
            }
            }
        }
    }
    return true;
}

// Returns false, with out untouched, when the file's length would not fit its 32-bit size field.
// The 54 bytes are the 14-byte file header and the 40-byte one after it.
bool encodeBmp(IeImgRep* image, std::string* out)
{
    IeSize s = image->size();
    size_t stride = (3 * static_cast<size_t>(s.width) + 3) & ~size_t(3);
    size_t pixels = stride * static_cast<size_t>(s.height);
    if (pixels > 0xFFFFFFFFu - 54)
        return false;
    out->clear();
    out->reserve(54 + pixels);
    out->append("BM");
    put32(out, static_cast<uint32_t>(54 + pixels));
    put32(out, 0);
    put32(out, 54);
    put32(out, infoHeader);
    put32(out, static_cast<uint32_t>(s.width));
    put32(out, static_cast<uint32_t>(s.height));
    put16(out, 1);
    put16(out, 24);
    put32(out, bmpRgb);
    put32(out, static_cast<uint32_t>(pixels));
    put32(out, 2835);  // 72 dots an inch
    put32(out, 2835);
    put32(out, 0);
    put32(out, 0);
    // The height is written as positive, which tells readers that the bottom row comes first, so
    // the loop must run upwards from the last row.
    for (int32_t y = s.height - 1; y >= 0; --y) {
        const uint8_t* row = image->row(y);
        size_t start = out->size();
        for (int32_t x = 0; x < s.width; ++x) {
            uint8_t rgba[4];
            pixelToRgba(image->pixTyp(), image->colorSpace(), row, x, rgba);
            out->push_back(static_cast<char>(rgba[2]));
            out->push_back(static_cast<char>(rgba[1]));
            out->push_back(static_cast<char>(rgba[0]));
        }
        // Fills the row up to the stride with zeros; a width of 5 needs one byte.
        out->append(stride - (out->size() - start), '\0');
    }
    return true;
}

}  // namespace tvie
