// The file-output driver's TIFF: little-endian, one strip per row, rows
// byte-aligned, uncompressed or LZW. One bit and eight bits are palette
// images; 24 bits are RGB and 32 bits RGB with an extra sample. The strip
// arrays are written first with nothing in them and filled in once the
// strips are out.
#include <vector>

#include "output/lzwencode.h"
#include "output/rasterwriters.h"
#include "output/tiff.h"

namespace {

using namespace tiff;

// Writes one picture as a TIFF with a single directory, in file order: header, directory, the
// tables too big for an entry, then the strips. The offsets of the tables are worked out before
// the first byte goes out, so the tables must be written in the order in which they were given
// their places. Rows are fetched pixel by pixel through the image's callback, packed, compressed
// if asked and written, while their offsets and sizes are gathered. At the end the writer seeks
// back and puts those numbers over the zeros it left. A separate check tells which depths an
// output format takes.
enum TagType { typeShort = 3, typeLong = 4 };
// The library keeps no extra samples; the fourth sample here is the
// picture's coverage, an alpha not premultiplied.
constexpr unsigned tagExtraSamples = 338;
constexpr unsigned extraUnassociatedAlpha = 2;
constexpr std::uint32_t headerBytes = 8;
constexpr std::size_t smallestStripBuffer = 8192;

struct Entry {
    unsigned tag, type;
    // The value is the datum itself when it fits in the entry's four bytes, otherwise the file
    // offset of a table after the directory.
    std::uint32_t count, value;
};

}  // namespace

void exportWriteTiff(ExportOutput* out, const ExportImage& image)
{
    const int w = image.width, h = image.height, d = image.depth;
    const bool palette = d <= 8;
    // 24 bits give three samples and 32 bits four; a palette pixel is one sample whatever its
    // depth.
    const std::uint32_t samples = palette ? 1 : static_cast<std::uint32_t>((d + 7) / 8);
    const std::uint32_t colours = palette ? 1u << d : 0;
    const std::uint32_t rows = static_cast<std::uint32_t>(h);
    const bool oneRow = rows == 1;

    // Where the values that do not fit an entry go: after the directory.
    const std::uint32_t entryCount = 14 + (palette ? 1 : 0) + (d == 32 ? 1 : 0);
    // A two-byte entry count, twelve bytes an entry and a four-byte link to the next directory.
    // Fifteen entries take 186 bytes, so the first table of an 8-bit picture starts at 194.
    const std::uint32_t directoryBytes = 2 + 12 * entryCount + 4;
    std::uint32_t at = headerBytes + directoryBytes;
    // Hands out the next free offset and moves on by the size rounded up to even, since TIFF wants
    // values on word boundaries. With 256 colours the map sits at 194 and takes 1536 bytes, so the
    // strip offsets follow at 1730.
    auto place = [&](std::uint32_t bytes) {
        std::uint32_t here = at;
        at += (bytes + 1) & ~1u;
        return here;
    };
    const std::uint32_t mapAt = palette ? place(6 * colours) : 0;
    const std::uint32_t perSampleAt = samples > 1 ? place(2 * samples) : 0;  // BitsPerSample
    const std::uint32_t minAt = samples > 1 ? place(2 * samples) : 0;
    const std::uint32_t maxAt = samples > 1 ? place(2 * samples) : 0;
    // A single offset or byte count fits in its entry, so a one-row file has no strip tables.
    const std::uint32_t offsetsAt = oneRow ? 0 : place(4 * rows);
    const std::uint32_t countsAt = oneRow ? 0 : place(4 * rows);
    const std::uint32_t maxSample = d <= 8 ? (1u << d) - 1 : 255;

    // TIFF requires ascending tag numbers, so a new entry goes in by its number. entryCount must
    // change with the list, because the table offsets rest on it.
    std::vector<Entry> entries = {
        {TIFFTAG_SUBFILETYPE, typeLong, 1, 0},
        {TIFFTAG_IMAGEWIDTH, typeShort, 1, static_cast<std::uint32_t>(w)},
        {TIFFTAG_IMAGELENGTH, typeShort, 1, rows},
        {TIFFTAG_BITSPERSAMPLE, typeShort, samples, samples > 1 ? perSampleAt : static_cast<std::uint32_t>(d)},
        {TIFFTAG_COMPRESSION,
         typeShort,
         1,
         static_cast<std::uint32_t>(image.compression ? COMPRESSION_LZW : COMPRESSION_NONE)},
        {TIFFTAG_PHOTOMETRIC,
         typeShort,
         1,
         static_cast<std::uint32_t>(palette ? PHOTOMETRIC_PALETTE : PHOTOMETRIC_RGB)},
        {TIFFTAG_STRIPOFFSETS, typeLong, rows, offsetsAt},
        {TIFFTAG_ORIENTATION, typeShort, 1, 1},
        {TIFFTAG_SAMPLESPERPIXEL, typeShort, 1, samples},
        {TIFFTAG_ROWSPERSTRIP, typeShort, 1, 1},
        {TIFFTAG_STRIPBYTECOUNTS, typeLong, rows, countsAt},
        {TIFFTAG_MINSAMPLEVALUE, typeShort, samples, samples > 1 ? minAt : 0},
        {TIFFTAG_MAXSAMPLEVALUE, typeShort, samples, samples > 1 ? maxAt : maxSample},
        {TIFFTAG_PLANARCONFIG, typeShort, 1, 1},
    };
    if (palette)
        entries.push_back({TIFFTAG_COLORMAP, typeShort, 3 * colours, mapAt});
    if (d == 32)
        entries.push_back({tagExtraSamples, typeShort, 1, extraUnassociatedAlpha});

    exportBufferedWrite(out, 2, "II");
    exportPutU16(out, 42);
    exportPutU32(out, headerBytes);
    exportPutU16(out, entryCount);
    // The strip entries of a one-row file hold their value; they are
    // written again once it is known.
    long stripEntryAt[2] = {0, 0};
    for (const Entry& e : entries) {
        // The value lies eight bytes into an entry, past the tag, the type and the count.
        if (e.tag == TIFFTAG_STRIPOFFSETS)
            stripEntryAt[0] = exportTell(out) + 8;
        if (e.tag == TIFFTAG_STRIPBYTECOUNTS)
            stripEntryAt[1] = exportTell(out) + 8;
        exportPutU16(out, e.tag);
        exportPutU16(out, e.type);
        exportPutU32(out, e.count);
        if (e.type == typeShort && e.count == 1) {
            exportPutU16(out, e.value);
            exportPutU16(out, 0);
        } else {
            exportPutU32(out, e.value);
        }
    }
    exportPutU32(out, 0);
    auto padTo = [&](std::uint32_t offset) {
        // Padding only moves forward. The failure test ends the loop when a failed output stops
        // advancing.
        while (static_cast<std::uint32_t>(exportTell(out)) < offset && !exportFailed(out))
            exportPutByte(out, 0);
    };
    if (palette) {
        padTo(mapAt);
        // The map holds all the reds, then the greens, then the blues, in 16 bits each.
        // Multiplying by 257 spreads a byte over the full range: 128 becomes 32896 and 255 becomes
        // 65535.
        for (const unsigned char* table : {image.red, image.green, image.blue})
            for (std::uint32_t i = 0; i < colours; ++i)
                exportPutU16(out, table[i] * 257u);
    }
    if (samples > 1) {
        padTo(perSampleAt);
        for (std::uint32_t s = 0; s < samples; ++s)
            exportPutU16(out, 8);
        padTo(minAt);
        for (std::uint32_t s = 0; s < samples; ++s)
            exportPutU16(out, 0);
        padTo(maxAt);
        for (std::uint32_t s = 0; s < samples; ++s)
            exportPutU16(out, 255);
    }
    if (!oneRow) {
        padTo(offsetsAt);
        // One run of zeros covers both strip tables, which lie back to back.
        for (std::uint32_t i = 0; i < 2 * rows; ++i)
            exportPutU32(out, 0);
    }
    padTo(at);

    // Bits are rounded up to whole bytes: ten one-bit pixels take 2 bytes.
    const std::size_t rowBytes = (static_cast<std::size_t>(w) * static_cast<std::size_t>(d) + 7) / 8;
    std::vector<unsigned char> row(rowBytes);
    std::vector<unsigned char> strip;
    strip.reserve(rowBytes > smallestStripBuffer ? rowBytes : smallestStripBuffer);
    std::vector<std::uint32_t> offsets(rows), counts(rows);
    LzwEncoder* encoder = image.compression ? new LzwEncoder : nullptr;
    std::uint32_t stripAt = at;
    for (std::uint32_t y = 0; y < rows && !exportFailed(out); ++y) {
        // The one-bit branch only sets bits, so without this the black and white rows would
        // collect the bits of the rows above.
        std::fill(row.begin(), row.end(), 0);
        for (int x = 0; x < w; ++x) {
            std::uint32_t v = image.pixel(image.source, x, static_cast<int>(y));
            if (d == 1) {
                // The leftmost pixel is the top bit: x = 10 sets 0x20 in byte 1.
                if (v & 1)
                    row[static_cast<std::size_t>(x) >> 3] |= static_cast<unsigned char>(0x80 >> (x & 7));
            } else if (d == 8) {
                row[static_cast<std::size_t>(x)] = static_cast<unsigned char>(v);
            } else {
                unsigned char* p = row.data() + static_cast<std::size_t>(x) * samples;
                p[0] = static_cast<unsigned char>(v >> 16);
                p[1] = static_cast<unsigned char>(v >> 8);
                p[2] = static_cast<unsigned char>(v);
                if (samples == 4)
                    p[3] = static_cast<unsigned char>(v >> 24);
            }
        }
        offsets[y] = stripAt;
        if (encoder) {
            // Each strip has to decode by itself, so the encoder starts afresh for every row.
            strip.clear();
            lzwEncodeStart(encoder, &strip);
            lzwEncodeBytes(encoder, row.data(), row.size());
            lzwEncodeFinish(encoder);
            exportBufferedWrite(out, strip.size(), strip.data());
            counts[y] = static_cast<std::uint32_t>(strip.size());
        } else {
            exportBufferedWrite(out, row.size(), row.data());
            counts[y] = static_cast<std::uint32_t>(row.size());
        }
        // Strips follow each other without padding, so the next one starts where this one's bytes
        // end.
        stripAt += counts[y];
    }
    delete encoder;
    if (oneRow) {
        exportSeek(out, stripEntryAt[0]);
        exportPutU32(out, offsets[0]);
        exportSeek(out, stripEntryAt[1]);
        exportPutU32(out, counts[0]);
    } else {
        // One seek is enough, as the counts table begins where the offsets table ends.
        exportSeek(out, static_cast<long>(offsetsAt));
        for (std::uint32_t v : offsets)
            exportPutU32(out, v);
        for (std::uint32_t v : counts)
            exportPutU32(out, v);
    }
    exportSeekEnd(out);
}

// Formats 1 and 2 share a rule, 16 bits pass for format 4 alone among the numbered cases, and
// format 0 takes any depth. Other numbers take none.
bool exportDepthWritable(int format, int depth)
{
    switch (format) {
    case 1:
    case 2: return depth == 1 || depth == 8;
    case 3: return depth == 1 || depth == 8 || depth == 24;
    case 4: return depth == 8 || depth == 16 || depth == 24 || depth == 32;
    case 5: return depth == 1 || depth == 8 || depth == 24 || depth == 32;
    default: return format == 0;
    }
}
