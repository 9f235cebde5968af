// TIFF through libtiff, from and to memory. Read: the first directory;
// strips of 8-bit RGB and RGBA, grey (1 or 8 bits) and palettes (1 to 8
// bits) are read as they are, any other layout through libtiff's RGBA
// conversion. Written: RGBA, 8 bits a sample, unassociated alpha, one row
// a strip, uncompressed. libtiff reports through handlers, not jumps; its
// messages are kept from the terminal, and no single allocation of it may
// pass the engine's largest image.
#include <tiffio.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "ie70/engine.h"

namespace tvie {

namespace {

// Reads and writes TIFF by giving libtiff callbacks over memory instead of a file. Memory is the
// state the callbacks share: a non-null out marks a writer, otherwise the bytes of in are read,
// and at is the one position that reads, writes and seeks move. Decoding settles the size and
// layout from the tags, then fills the picture line by line or through libtiff's RGBA conversion.
// Encoding turns each row to RGBA and writes the directory last. The Memory must outlive its TIFF
// handle, as closing may still call back.
struct Memory {
    std::string* out = nullptr;  // writing
    Bytes in;                    // reading
    toff_t at = 0;
};

// Gives at most the bytes left and moves on by that many; at the end, or on a writer, it gives 0.
// With 100 bytes and at = 96, a request for 10 copies 4.
tmsize_t readProc(thandle_t h, void* buffer, tmsize_t n)
{
    auto* m = static_cast<Memory*>(h);
    if (m->out || n < 0 || m->at >= m->in.size())
        return 0;
    size_t take = std::min(static_cast<size_t>(n), static_cast<size_t>(m->in.size() - m->at));
    std::memcpy(buffer, m->in.data() + m->at, take);
    m->at += take;
    return static_cast<tmsize_t>(take);
}

// Writes at the current position, over bytes already there or past the end, since libtiff goes
// back to fill in the header's directory offset.
tmsize_t writeProc(thandle_t h, void* buffer, tmsize_t n)
{
    auto* m = static_cast<Memory*>(h);
    if (!m->out || n < 0)
        return 0;
    // Grows only when the write ends past the string; resize fills any gap left by a seek with
    // zeros.
    if (m->out->size() < m->at + n)
        m->out->resize(m->at + n);
    std::memcpy(m->out->data() + m->at, buffer, static_cast<size_t>(n));
    m->at += n;
    return n;
}

toff_t seekProc(thandle_t h, toff_t offset, int whence)
{
    auto* m = static_cast<Memory*>(h);
    toff_t size = m->out ? m->out->size() : m->in.size();
    // toff_t is unsigned, so a backward move works by wrapping: size 100 and offset -4 from the
    // end give 96. On a reader, a move to before the start wraps to a huge value and is refused
    // below.
    toff_t to = whence == SEEK_SET ? offset : whence == SEEK_CUR ? m->at + offset : size + offset;
    // A reader may not seek past its bytes; a writer grows its file.
    if (!m->out && to > size)
        return static_cast<toff_t>(-1);
    m->at = to;
    return to;
}

// Nothing to close: the bytes belong to the caller.
int closeProc(thandle_t) { return 0; }

toff_t sizeProc(thandle_t h)
{
    auto* m = static_cast<Memory*>(h);
    return m->out ? m->out->size() : m->in.size();
}

// A non-zero result tells libtiff the message is dealt with, so its global handler, which prints,
// isn't called.
int quiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

TIFF* openMemory(Memory* m, const char* mode)
{
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options)
        return nullptr;
    TIFFOpenOptionsSetErrorHandlerExtR(options, quiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, quiet, nullptr);
    // 2^26 pixels of 4 bytes: 268435456 bytes.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(ieMostPixels * 4));
    TIFF* tif = TIFFClientOpenExt(
        "image", mode, m, readProc, writeProc, seekProc, closeProc, sizeProc, nullptr, nullptr, options);
    // libtiff copies the options while opening, so they can go whether or not the open worked.
    TIFFOpenOptionsFree(options);
    return tif;
}

// Closes the handle on every return path. Declare it after the Memory: locals are destroyed in
// reverse order, so the callbacks still have their state during TIFFClose.
struct Closer {
    TIFF* tif;
    ~Closer()
    {
        if (tif)
            TIFFClose(tif);
    }
};

// Strips of samples libtiff hands as they are.
bool readPlain(TIFF* tif, IeDecoded* d, uint16_t photometric, uint16_t bits, uint16_t samples, bool alpha)
{
    uint32_t w = static_cast<uint32_t>(d->width), h = static_cast<uint32_t>(d->height);
    std::vector<uint8_t> line(static_cast<size_t>(TIFFScanlineSize(tif)));
    // Bytes the loop below will index, rounded up: 10 pixels of 4 bits need 5, 10 pixels of 1 bit
    // need 2. A shorter line, or the 0 libtiff gives on failure, is refused before any pixel is
    // read.
    size_t need = (static_cast<size_t>(w) * bits * samples + 7) / 8;
    if (line.size() < need)
        return ieDecodedFail(d, "TIFF: a line of %zu bytes", line.size());
    bool white = photometric == PHOTOMETRIC_MINISWHITE;
    // Lines are asked for in ascending order, as compressed strips can only be decoded forwards.
    for (uint32_t y = 0; y < h; ++y) {
        if (TIFFReadScanline(tif, line.data(), y, 0) < 0)
            return ieDecodedFail(d, "TIFF: line %u can't be read", y);
        uint8_t* to = d->pixels + static_cast<size_t>(y) * d->bytesPerRow;
        for (uint32_t x = 0; x < w; ++x) {
            if (samples >= 3) {
                const uint8_t* p = &line[static_cast<size_t>(samples) * x];
                to[4 * x] = p[0];
                to[4 * x + 1] = p[1];
                to[4 * x + 2] = p[2];
                to[4 * x + 3] = alpha ? p[3] : 255;
                continue;
            }
            uint32_t v = bits == 8 ? line[x] : (line[x * bits / 8] >> (8 - bits - (x * bits) % 8)) & ((1u << bits) - 1);
            if (photometric == PHOTOMETRIC_PALETTE)
                to[x] = static_cast<uint8_t>(v);
            else if (bits == 1)
                to[x] = static_cast<uint8_t>(white ? !v : v);
            else
                to[x] = static_cast<uint8_t>(white ? 255 - v : v);
        }
    }
    return true;
}

}  // namespace

// The lengths are explicit because the marks contain a zero byte. II is little-endian, MM
// big-endian; 8 bytes is the size of the header.
bool recogniseTiff(Bytes b)
{
    return b.size() >= 8 &&
           (b.substr(0, 4) == std::string_view("II*\0", 4) || b.substr(0, 4) == std::string_view("MM\0*", 4));
}

bool decodeTiff(Bytes b, IeDecoded* d)
{
    Memory m;
    m.in = b;
    TIFF* tif = openMemory(&m, "rm");
    if (!tif)
        return ieDecodedFail(d, "TIFF: not a TIFF file libtiff opens");
    Closer closer{tif};
    // TIFFGetField leaves its variable alone when the tag is absent, so these starting values then
    // stand.
    uint32_t w = 0, h = 0;
    uint16_t bits = 1, samples = 1, photometric = PHOTOMETRIC_MINISWHITE, planar = PLANARCONFIG_CONTIG;
    uint16_t extras = 0;
    uint16_t* extraKinds = nullptr;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extras, &extraKinds);
    if (!sizeAllowed(w, h))
        return ieDecodedFail(d, "TIFF: %u x %u pixels is past the engine's largest image", w, h);
    bool contig = planar == PLANARCONFIG_CONTIG && !TIFFIsTiled(tif);
    // A fourth sample is taken as alpha only when the file declares exactly one extra sample.
    bool alpha = samples == 4 && extras == 1;
    bool rgb = photometric == PHOTOMETRIC_RGB && bits == 8 && (samples == 3 || alpha);
    bool greyLevels = (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE) &&
                      samples == 1 && (bits == 1 || bits == 8);
    bool palette = photometric == PHOTOMETRIC_PALETTE && samples == 1 && bits >= 1 && bits <= 8;
    if (contig && (rgb || greyLevels || palette)) {
        // One-bit grey gives type 1, while a one-bit palette gives type 2, as its pixels are
        // indices.
        int type = rgb ? (alpha ? 4 : 3) : greyLevels && bits == 1 ? 1 : 2;
        if (!ieDecodedAllocate(d, w, h, type))
            return false;
        d->spaceKind = rgb ? csKindRgb : palette ? csKindPalette : bits == 1 ? csKindPalette : csKindGrey;
        if (palette) {
            uint16_t *r = nullptr, *g = nullptr, *bl = nullptr;
            if (!TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &bl)) {
                ieDecodedFree(d);
                return ieDecodedFail(d, "TIFF: a palette picture without its colour map");
            }
            for (int i = 0; i < 256; ++i) {
                uint8_t* e = d->palette + 4 * i;
                // The colour map has only 1 << bits entries: with 4 bits, 16 are read and the rest
                // only get their alpha. Its values are 16 bits wide, so the high byte is kept:
                // 65535 gives 255.
                if (i < (1 << bits)) {
                    e[0] = static_cast<uint8_t>(r[i] >> 8);
                    e[1] = static_cast<uint8_t>(g[i] >> 8);
                    e[2] = static_cast<uint8_t>(bl[i] >> 8);
                }
                e[3] = 255;
            }
        }
        if (!readPlain(tif, d, photometric, bits, samples, alpha)) {
            ieDecodedFree(d);
            return false;
        }
        return true;
    }
    // Tiles, separate planes, 16-bit samples and the like come here.
    if (!ieDecodedAllocate(d, w, h, extras > 0 ? 4 : 3))
        return false;
    d->spaceKind = csKindRgb;
    std::vector<uint32_t> raster(static_cast<size_t>(w) * h);
    // Top-left orientation puts the top row first in the raster; the final 0 lets libtiff carry on
    // after a read error.
    if (!TIFFReadRGBAImageOriented(tif, w, h, raster.data(), ORIENTATION_TOPLEFT, 0)) {
        ieDecodedFree(d);
        return ieDecodedFail(d, "TIFF: libtiff can't convert the picture");
    }
    for (size_t i = 0; i < raster.size(); ++i) {
        // Pixels are stored as one run, which relies on rows of exactly 4 * w bytes.
        uint8_t* p = d->pixels + 4 * i;
        p[0] = static_cast<uint8_t>(TIFFGetR(raster[i]));
        p[1] = static_cast<uint8_t>(TIFFGetG(raster[i]));
        p[2] = static_cast<uint8_t>(TIFFGetB(raster[i]));
        p[3] = extras > 0 ? static_cast<uint8_t>(TIFFGetA(raster[i])) : 255;
    }
    return true;
}

// On false, out may hold part of a file.
bool encodeTiff(IeImgRep* image, std::string* out)
{
    // Writing starts at position 0 and never shortens the string, so old bytes would otherwise
    // remain.
    out->clear();
    Memory m;
    m.out = out;
    TIFF* tif = openMemory(&m, "w");
    if (!tif)
        return false;
    Closer closer{tif};
    IeSize s = image->size();
    uint16_t extra = EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(s.width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(s.height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 4);
    // RGB accounts for three samples; the fourth has to be declared, here as alpha not multiplied
    // into the colours.
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 1);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    std::vector<uint8_t> line(4 * static_cast<size_t>(s.width));
    for (int32_t y = 0; y < s.height; ++y) {
        const uint8_t* row = image->row(y);
        for (int32_t x = 0; x < s.width; ++x)
            pixelToRgba(image->pixTyp(), image->colorSpace(), row, x, &line[4 * x]);
        if (TIFFWriteScanline(tif, line.data(), static_cast<uint32_t>(y), 0) < 0)
            return false;
    }
    // Written explicitly because TIFFClose returns nothing, so a failure there would go unseen.
    if (!TIFFWriteDirectory(tif))
        return false;
    return true;
}

}  // namespace tvie
