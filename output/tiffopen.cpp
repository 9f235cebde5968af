// Opening and closing TIFF files, their fields, and rows in and out of
// strips. The whole file is held in memory while it is open: every offset
// the file names is checked against it, and a file written is replaced
// only at the close, whole, through the module's file writer.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "output/tiffprivate.h"
#include "shell/filewrite.h"

namespace tiff {

namespace {

// Offsets in a TIFF file are 32 bits.
constexpr std::uintmax_t mostFileBytes = 0xFFFFFFFFu;
// The strip arrays of a contiguous image grow by this many entries at a time, so they may be
// longer than stripsPerImage and end in zeros.
constexpr std::uint32_t stripArrayStep = 20;
constexpr unsigned mostSamples = 4;
// Largest width or length TIFFSetField takes, and the most rows a contiguous image may grow to
// while rows are written.
constexpr std::uint32_t mostSide = 65535;

// False also when fewer bytes arrive than the size promised. An empty file passes here and is
// refused by the header check in TIFFOpen.
bool readWholeFile(const std::string& name, std::vector<unsigned char>* bytes)
{
    std::error_code ec;
    std::uintmax_t size = std::filesystem::file_size(name, ec);
    if (ec || size > mostFileBytes)
        return false;
    std::ifstream in(name, std::ios::binary);
    if (!in)
        return false;
    bytes->resize(static_cast<std::size_t>(size));
    in.read(reinterpret_cast<char*>(bytes->data()), static_cast<std::streamsize>(size));
    return static_cast<std::uintmax_t>(in.gcount()) == size;
}

// Lets the codec release its state. The codec pointer itself stays, so the caller either sets a
// new codec or deletes the handle.
void freeCodec(TIFF* tif)
{
    // The codec is null here when TIFFOpen gives up on a scheme that selectCodec refused.
    if (tif->codec && tif->codec->cleanup)
        tif->codec->cleanup(tif);
    tif->codecState = nullptr;
}

// Sets the handle to the first row of a strip for decoding. The bytes are not copied: rawPointer
// points into tif->file and holds only while that vector is not resized.
bool startStrip(TIFF* tif, std::uint32_t strip)
{
    const Directory& d = tif->dir;
    tif->rawPointer = tif->file.data() + d.stripOffset[strip];
    tif->rawLeft = d.stripByteCount[strip];
    tif->currentStrip = strip;
    // With separate planes the strips run plane after plane, so the remainder gives the strip's
    // place within its plane. With 4 strips per plane of 16 rows each, strip 6 is the third of its
    // plane and starts at row 32.
    tif->row = (strip % d.stripsPerImage) * d.rowsPerStrip;
    if (tif->codec == nullptr)
        return false;
    return tif->codec->preDecode == nullptr || tif->codec->preDecode(tif);
}

// Differences of horizontal differencing summed back from the left.
void undoDifferencing(const Directory& d, unsigned char* row, long size)
{
    // In contiguous rows the same sample of the pixel before lies samplesPerPixel places back, 3
    // for RGB; in a separate plane it is the direct neighbour.
    const long stride = d.planarConfig == PLANARCONFIG_CONTIG ? d.samplesPerPixel : 1;
    if (d.bitsPerSample == 8) {
        // Goes upward because each sum needs the neighbour already restored: 10, 3, 2 becomes 10,
        // 13, 15. Sums wrap at 256, which matches the wrap of the subtraction in makeDifferences.
        for (long i = stride; i < size; ++i)
            row[i] = static_cast<unsigned char>(row[i] + row[i - stride]);
    } else {
        // The size is in bytes, hence the half below. The samples must already be in the machine's
        // order, or carries would go into the wrong byte.
        auto* samples = reinterpret_cast<std::uint16_t*>(row);
        for (long i = stride; i < size / 2; ++i)
            samples[i] = static_cast<std::uint16_t>(samples[i] + samples[i - stride]);
    }
}

// The reverse of undoDifferencing, done in place just before a row is encoded.
void makeDifferences(const Directory& d, unsigned char* row, long size)
{
    const long stride = d.planarConfig == PLANARCONFIG_CONTIG ? d.samplesPerPixel : 1;
    if (d.bitsPerSample == 8) {
        // Goes downward so that the left neighbour still holds its original value: 10, 13, 15
        // becomes 10, 3, 2. Going upward would subtract from values already changed.
        for (long i = size - 1; i >= stride; --i)
            row[i] = static_cast<unsigned char>(row[i] - row[i - stride]);
    } else {
        auto* samples = reinterpret_cast<std::uint16_t*>(row);
        for (long i = size / 2 - 1; i >= stride; --i)
            samples[i] = static_cast<std::uint16_t>(samples[i] - samples[i - stride]);
    }
}

// Refuses predictor settings that the row functions could not carry out. Run once the directory is
// complete: after reading it in TIFFOpen, or before the first row is written.
bool predictorUsable(TIFF* tif)
{
    const Directory& d = tif->dir;
    // The predictor counts only with LZW; under another scheme its value is ignored here and in
    // the row functions alike.
    if (d.compression != COMPRESSION_LZW || d.predictor == 1)
        return true;
    if (d.predictor != 2) {
        TIFFError(tif->name.c_str(), 100, 2, static_cast<long>(d.predictor));
        return false;
    }
    if (d.bitsPerSample != 8 && d.bitsPerSample != 16) {
        TIFFError(tif->name.c_str(), 100, 1, static_cast<long>(d.bitsPerSample));
        return false;
    }
    return true;
}

// Ends the strip being encoded: its bytes go to the end of the file in memory and its offset and
// byte count into the directory. Called when a row falls in another strip and again at the close.
bool flushStrip(TIFF* tif)
{
    // No strip is open, so there is nothing to add and that counts as success.
    if (tif->currentStrip < 0)
        return true;
    // The codec may still hold output of its own; it has to come out before rawOut is measured and
    // copied.
    if (tif->codec->postEncode && !tif->codec->postEncode(tif)) {
        TIFFError(tif->name.c_str(), 106, 9, static_cast<long>(tif->currentStrip));
        return false;
    }
    Directory& d = tif->dir;
    std::size_t at = tif->file.size();
    // Keeps the offset and the byte count below within 32 bits. On failure neither the file nor
    // the directory has changed.
    if (at + tif->rawOut.size() > mostFileBytes) {
        TIFFError(tif->name.c_str(), 106, 10, static_cast<long>(tif->currentStrip));
        return false;
    }
    tif->file.insert(tif->file.end(), tif->rawOut.begin(), tif->rawOut.end());
    auto strip = static_cast<std::size_t>(tif->currentStrip);
    // The offset is the file's size before the insertion. In a new file the first strip lands at
    // 8, right after the header, and if it takes 500 bytes the next lands at 508.
    d.stripOffset[strip] = static_cast<std::uint32_t>(at);
    d.stripByteCount[strip] = static_cast<std::uint32_t>(tif->rawOut.size());
    tif->rawOut.clear();
    // Marks the strip as done, so that a further flush adds nothing.
    tif->currentStrip = -1;
    return true;
}

// Fixes the layout at the first row written. From then on TIFFSetField takes no kept field but
// ImageLength, because the strip arrays and the row size depend on the others.
bool setUpStrips(TIFF* tif)
{
    Directory& d = tif->dir;
    if (!(d.present & (1ull << fImageWidth))) {
        TIFFError(tif->name.c_str(), 106, 7, "ImageWidth");
        return false;
    }
    // The cap keeps the rounding sum below within 32 bits. With 0xFFFFFFFF rows per strip and a
    // length of 100 the sum would wrap to 98 and give no strips at all.
    if (d.rowsPerStrip == 0 || d.rowsPerStrip > 0xFFFFFFF)
        d.rowsPerStrip = 0xFFFFFFF;
    // A length not known yet counts as one row; a contiguous image gets more strips as its rows
    // arrive.
    std::uint32_t length = d.length > 0 ? d.length : 1;
    // Rounds up, so that a last, shorter strip is counted: 100 rows at 16 per strip make 7 strips,
    // and three separate planes make 21 below.
    d.stripsPerImage = (length + d.rowsPerStrip - 1) / d.rowsPerStrip;
    std::uint32_t strips = d.stripsPerImage * (d.planarConfig == PLANARCONFIG_SEPARATE ? d.samplesPerPixel : 1u);
    // Starts from zeros, dropping any strip places read from an existing file. A strip that is
    // never written keeps offset and count 0.
    d.stripOffset.assign(strips, 0);
    d.stripByteCount.assign(strips, 0);
    d.present |= 1ull << fStripOffsets | 1ull << fStripByteCounts;
    // Kept for TIFFWriteScanline, which copies this many bytes from the caller's buffer for each
    // row.
    tif->scanlineSize = scanlineSize(d);
    tif->flags |= flagStripsSetUp | flagDirty;
    tif->currentStrip = -1;
    return predictorUsable(tif);
}

}  // namespace

// The same two bytes 2A 00 give 42 in an "II" file and 10752 in an "MM" file.
std::uint16_t fileU16(const TIFF* tif, std::size_t at)
{
    const unsigned char* p = tif->file.data() + at;
    return static_cast<std::uint16_t>(tif->bigEndian ? p[0] << 8 | p[1] : p[1] << 8 | p[0]);
}

std::uint32_t fileU32(const TIFF* tif, std::size_t at)
{
    const unsigned char* p = tif->file.data() + at;
    // The casts come before the shifts because a plain unsigned char is promoted to a signed int,
    // where a top byte of 0x80 or more does not fit after a shift by 24.
    if (tif->bigEndian)
        return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
    return std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
}

// Overwrites bytes that must already exist; the vector is not grown. Bits of the value above the
// low 16 are dropped.
void putU16(std::vector<unsigned char>& bytes, std::size_t at, unsigned value)
{
    bytes[at] = static_cast<unsigned char>(value);
    bytes[at + 1] = static_cast<unsigned char>(value >> 8);
}

// As putU16 but for four bytes: 0x12345678 is stored as 78 56 34 12.
void putU32(std::vector<unsigned char>& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

// Gives a handle to be ended by TIFFClose or discardTiff, or null after a message. "r" and "r+"
// need an existing file and read its first directory; "a" on an existing file checks the header
// only; "w", or "a" without a file, starts an empty image in memory.
TIFF* TIFFOpen(const char* name, const char* mode)
{
    const char* module = name ? name : "";
    std::string m = mode ? mode : "";
    if (m != "r" && m != "r+" && m != "w" && m != "a") {
        TIFFError(module, 101, 1, m.c_str());
        return nullptr;
    }
    // The braces zero the plain members, so flags, offsets and pointers start at 0 or null.
    auto* tif = new TIFF{};
    tif->name = module;
    // "a" can write but not read, so TIFFReadScanline refuses such a handle.
    tif->readable = m == "r" || m == "r+";
    tif->writable = m != "r";
    tif->currentStrip = -1;
    directoryDefaults(&tif->dir);
    // Every failure after this point leaves through here, so the codec's state and the handle are
    // both released.
    auto refuse = [&]() -> TIFF* {
        freeCodec(tif);
        delete tif;
        return nullptr;
    };
    // A codec is in place from the start, so a new file whose Compression is never set can still
    // take rows.
    tif->codec = selectCodec(tif, COMPRESSION_NONE);
    bool exists = false;
    // "w" does not look at an old file of that name, which is left alone until the close.
    if (m != "w") {
        std::error_code ec;
        exists = std::filesystem::is_regular_file(tif->name, ec);
        if (!exists && m != "a") {
            TIFFError(module, 101, 2, module);
            return refuse();
        }
        if (exists && !readWholeFile(tif->name, &tif->file)) {
            TIFFError(module, 101, 2, module);
            return refuse();
        }
    }
    if (m == "w" || (m == "a" && !exists)) {
        // A new file: the header now, the image and its directory later.
        tif->file = {'I', 'I', 42, 0, 0, 0, 0, 0};
        // Dirty from the outset, so the close writes the file even if no field or row follows.
        tif->flags |= flagDirty;
        return tif;
    }
    // The header is 8 bytes: two for the byte order, two for the number 42, four for the offset of
    // the first directory.
    if (tif->file.size() < 8) {
        TIFFError(module, 101, 4, module);
        return refuse();
    }
    const unsigned char* h = tif->file.data();
    if (h[0] == 'I' && h[1] == 'I') {
        tif->bigEndian = false;
    } else if (h[0] == 'M' && h[1] == 'M') {
        tif->bigEndian = true;
        tif->flags |= flagSwab;
    } else {
        TIFFError(module, 101, 6, static_cast<long>(h[0]), static_cast<long>(h[1]));
        return refuse();
    }
    // Can be read only now, since fileU16 depends on the byte order found above.
    if (fileU16(tif, 2) != 42) {
        TIFFError(module, 101, 7, static_cast<long>(fileU16(tif, 2)));
        return refuse();
    }
    if (tif->writable && tif->bigEndian) {
        // The library writes little-endian values only.
        TIFFError(module, 101, 8, module);
        return refuse();
    }
    tif->firstDirectory = fileU32(tif, 4);
    // Appending keeps the default directory instead of the file's own; directoryOffset stays 0,
    // the mark of one not written yet.
    if (m == "a")
        return tif;
    if (!readDirectory(tif, tif->firstDirectory))
        return refuse();
    tif->directoryOffset = tif->firstDirectory;
    // The offset of the first directory is kept in bytes 4 to 7 of the header.
    tif->linkAt = 4;
    tif->scanlineSize = scanlineSize(tif->dir);
    // The scheme is known only after the directory has been read, so the codec set earlier is
    // replaced here.
    tif->codec = selectCodec(tif, tif->dir.compression);
    if (tif->codec == nullptr || !predictorUsable(tif))
        return refuse();
    return tif;
}

// The order matters: the last strip is flushed first because the directory records its place, and
// the file goes to disk only after both. If a step fails, the later ones are skipped and 0 is
// returned, but the handle is gone either way.
int TIFFClose(TIFF* tif)
{
    if (tif == nullptr)
        return 1;
    bool whole = true;
    // The flag tells a strip being encoded from one merely read: under "r+" reading sets
    // currentStrip too, and that strip must not be added to the file.
    if (tif->writable && (tif->flags & flagWriting))
        whole = flushStrip(tif);
    if (tif->writable && (tif->flags & flagDirty) && whole) {
        if (tif->dir.present != 0)
            whole = writeDirectory(tif);
        std::string error;
        if (whole &&
            !writeFileWhole(
                tif->name, std::string_view(reinterpret_cast<const char*>(tif->file.data()), tif->file.size()), &error)) {
            TIFFError(tif->name.c_str(), 106, 11, error.c_str());
            whole = false;
        }
    }
    freeCodec(tif);
    delete tif;
    return whole ? 1 : 0;
}

// Ends a handle without writing: strips and fields set since the open are lost, and the file on
// disk is not touched.
void discardTiff(TIFF* tif)
{
    if (tif == nullptr)
        return;
    freeCodec(tif);
    delete tif;
}

long TIFFScanlineSize(TIFF* tif) { return tif ? scanlineSize(tif->dir) : 0; }

// Gives 1, or -1 on failure. The buffer must hold TIFFScanlineSize bytes. The sample matters only
// with separate planes. Reading rows in ascending order decodes each once; going back within a
// strip decodes it again from its start.
int TIFFReadScanline(TIFF* tif, void* buffer, std::uint32_t row, int sample)
{
    const char* module = tif->name.c_str();
    if (!tif->readable || !(tif->flags & flagDirRead)) {
        TIFFError(module, 104, 1);
        return -1;
    }
    const Directory& d = tif->dir;
    if (row >= d.length) {
        TIFFError(module, 104, 2, static_cast<long>(row), static_cast<long>(d.length));
        return -1;
    }
    // With 16 rows per strip, row 40 is in strip 2; as sample 1 of separate planes with 4 strips
    // each, it is in strip 6.
    std::uint32_t strip = row / d.rowsPerStrip;
    if (d.planarConfig == PLANARCONFIG_SEPARATE) {
        if (sample < 0 || sample >= d.samplesPerPixel) {
            TIFFError(module, 104, 3, static_cast<long>(sample), static_cast<long>(d.samplesPerPixel));
            return -1;
        }
        strip += static_cast<std::uint32_t>(sample) * d.stripsPerImage;
    }
    // tif->row is the next row the codec will deliver. After row 40 it is 41, so asking for 40
    // again restarts the strip at row 32 and drops eight rows on the way.
    if (strip != tif->currentStrip || row < tif->row) {
        if (!startStrip(tif, strip)) {
            TIFFError(module, 104, 5, static_cast<long>(strip));
            tif->currentStrip = -1;
            return -1;
        }
    }
    const long size = scanlineSize(d);
    auto* out = static_cast<unsigned char*>(buffer);
    // Rows between are decoded and dropped: every codec here can.
    while (tif->row < row) {
        std::vector<unsigned char> skipped(static_cast<std::size_t>(size));
        if (!tif->codec->decodeRow(tif, skipped.data(), skipped.size())) {
            // The codec may have stopped in the middle of a row, so the strip is forgotten and the
            // next call starts it afresh.
            tif->currentStrip = -1;
            return -1;
        }
        ++tif->row;
    }
    if (!tif->codec->decodeRow(tif, out, static_cast<std::size_t>(size))) {
        tif->currentStrip = -1;
        return -1;
    }
    ++tif->row;
    // Samples of 16 bits are handed out in the machine's order.
    if (d.bitsPerSample == 16 && (tif->flags & flagSwab))
        for (long i = 0; i + 1 < size; i += 2)
            std::swap(out[i], out[i + 1]);
    // Must follow the byte swap, as the sums need true 16-bit values. Skipped rows need no
    // summing, because the differences start anew in each row.
    if (d.compression == COMPRESSION_LZW && d.predictor == 2)
        undoDifferencing(d, out, size);
    return 1;
}

// Gives 1, or -1 on failure. Within a strip the rows must come in order from its first; moving to
// another strip finishes the one before. The caller's buffer must hold a full row and is not
// changed.
int TIFFWriteScanline(TIFF* tif, const void* buffer, std::uint32_t row, int sample)
{
    const char* module = tif->name.c_str();
    if (!tif->writable) {
        TIFFError(module, 106, 1);
        return -1;
    }
    Directory& d = tif->dir;
    if (!(tif->flags & flagStripsSetUp) && !setUpStrips(tif))
        return -1;
    tif->flags |= flagWriting;
    // Separate planes cannot grow: a later plane's strip numbers start at multiples of
    // stripsPerImage, so a new length would move them. ImageLength must therefore be set before
    // the first row.
    if (d.planarConfig == PLANARCONFIG_SEPARATE) {
        if (row >= d.length) {
            TIFFError(module, 106, 2, static_cast<long>(row), static_cast<long>(d.length));
            return -1;
        }
        if (sample < 0 || sample >= d.samplesPerPixel) {
            TIFFError(module, 106, 3, static_cast<long>(sample));
            return -1;
        }
    } else if (row >= d.length) {
        // Row 65534 is the last one accepted, which brings the length to 65535.
        if (row >= mostSide) {
            TIFFError(module, 106, 2, static_cast<long>(row), static_cast<long>(mostSide));
            return -1;
        }
        // A contiguous image grows as rows come.
        d.length = row + 1;
        d.present |= 1ull << fImageLength;
        std::uint32_t strips = (d.length + d.rowsPerStrip - 1) / d.rowsPerStrip;
        if (strips > d.stripOffset.size()) {
            // Grows by the step, or further if a row lies far ahead: from 1 strip, needing 2 gives
            // 21 entries, while needing 50 gives 50.
            std::size_t grown = d.stripOffset.size() + stripArrayStep;
            d.stripOffset.resize(grown < strips ? strips : grown, 0);
            d.stripByteCount.resize(d.stripOffset.size(), 0);
        }
        d.stripsPerImage = strips;
    }
    std::uint32_t strip = row / d.rowsPerStrip;
    if (d.planarConfig == PLANARCONFIG_SEPARATE)
        strip += static_cast<std::uint32_t>(sample) * d.stripsPerImage;
    if (strip != tif->currentStrip) {
        // Has to come before currentStrip changes, since flushStrip records the old strip under
        // that number.
        if (!flushStrip(tif))
            return -1;
        tif->currentStrip = strip;
        tif->row = (strip % d.stripsPerImage) * d.rowsPerStrip;
        if (tif->codec->preEncode && !tif->codec->preEncode(tif)) {
            TIFFError(module, 106, 8, static_cast<long>(strip));
            return -1;
        }
    }
    // No row may be skipped or repeated within a strip: with 16 rows per strip, strip 2 takes row
    // 32 first, then 33.
    if (row != tif->row) {
        TIFFError(module, 106, 4, static_cast<long>(row));
        return -1;
    }
    // A copy, because the differencing below works in place and the caller's row is const.
    std::vector<unsigned char> bytes(static_cast<const unsigned char*>(buffer),
                                     static_cast<const unsigned char*>(buffer) + tif->scanlineSize);
    if (d.compression == COMPRESSION_LZW && d.predictor == 2)
        makeDifferences(d, bytes.data(), tif->scanlineSize);
    if (!tif->codec->encodeRow(tif, bytes.data(), bytes.size())) {
        TIFFError(module, 106, 9, static_cast<long>(strip));
        return -1;
    }
    ++tif->row;
    return 1;
}

// The arguments after the tag are pointers whose types must match the field exactly, as nothing
// can check them. A known field that is not set gives 0 without a message and leaves them
// untouched. Tables and texts are not copied: the pointers lead into the handle and end with it.
int TIFFGetField(TIFF* tif, unsigned tag, ...)
{
    const FieldInfo* f = findField(tag);
    if (f == nullptr || f->bit == fIgnored) {
        TIFFError(tif->name.c_str(), 98, 26, static_cast<long>(tag));
        return 0;
    }
    const Directory& d = tif->dir;
    // Each field has one bit in the set; fImageWidth is 1, so its mask is 2.
    if (!(d.present & (1ull << f->bit)))
        return 0;
    va_list ap;
    va_start(ap, tag);
    // These helpers share ap by reference, so each call takes the next argument. PageNumber thus
    // uses up two pointers and the colour tables three.
    auto u16 = [&](std::uint16_t v) { *va_arg(ap, std::uint16_t*) = v; };
    auto u32 = [&](std::uint32_t v) { *va_arg(ap, std::uint32_t*) = v; };
    auto real = [&](float v) { *va_arg(ap, float*) = v; };
    auto table = [&](const std::vector<std::uint16_t>& v) {
        *va_arg(ap, const std::uint16_t**) = v.empty() ? nullptr : v.data();
    };
    switch (f->bit) {
    case fSubfileType: u32(d.subfileType); break;
    case fImageWidth: u32(d.width); break;
    case fImageLength: u32(d.length); break;
    case fRowsPerStrip: u32(d.rowsPerStrip); break;
    case fGroup3Options: u32(d.group3Options); break;
    case fGroup4Options: u32(d.group4Options); break;
    case fBitsPerSample: u16(d.bitsPerSample); break;
    case fCompression: u16(d.compression); break;
    case fPhotometric: u16(d.photometric); break;
    case fThreshholding: u16(d.threshholding); break;
    case fOrientation: u16(d.orientation); break;
    case fSamplesPerPixel: u16(d.samplesPerPixel); break;
    case fMinSampleValue: u16(d.minSampleValue); break;
    case fMaxSampleValue: u16(d.maxSampleValue); break;
    case fPlanarConfig: u16(d.planarConfig); break;
    case fResolutionUnit: u16(d.resolutionUnit); break;
    case fGrayResponseUnit: u16(d.grayResponseUnit); break;
    case fColorResponseUnit: u16(d.colorResponseUnit); break;
    case fPredictor: u16(d.predictor); break;
    case fMatteing: u16(d.matteing); break;
    case fPageNumber:
        u16(d.pageNumber[0]);
        u16(d.pageNumber[1]);
        break;
    case fXResolution: real(d.xResolution); break;
    case fYResolution: real(d.yResolution); break;
    case fXPosition: real(d.xPosition); break;
    case fYPosition: real(d.yPosition); break;
    case fGrayResponseCurve: table(d.grayResponseCurve); break;
    case fColorResponseCurve:
        for (const auto& t : d.colorResponseCurve)
            table(t);
        break;
    case fColorMap:
        for (const auto& t : d.colorMap)
            table(t);
        break;
    case fStripOffsets: *va_arg(ap, const std::uint32_t**) = d.stripOffset.data(); break;
    case fStripByteCounts: *va_arg(ap, const std::uint32_t**) = d.stripByteCount.data(); break;
    default:
        if (int t = textFieldOf(f->bit); t >= 0)
            *va_arg(ap, const char**) = d.text[t].c_str();
        break;
    }
    va_end(ap);
    return 1;
}

// Gives 1 when the value is taken or the tag is not kept, 0 when it is refused; a refused value
// leaves the field as it was.
int TIFFSetField(TIFF* tif, unsigned tag, ...)
{
    const char* module = tif->name.c_str();
    const FieldInfo* f = findField(tag);
    // Tags the library does not keep are taken and left out.
    if (f == nullptr || f->bit == fIgnored)
        return 1;
    if ((tif->flags & flagStripsSetUp) && f->bit != fImageLength) {
        TIFFError(module, 98, 22, f->name);
        return 0;
    }
    Directory& d = tif->dir;
    va_list ap;
    va_start(ap, tag);
    // A short passed through "..." arrives as an int, and a float as a double, so they must be
    // fetched as such and narrowed.
    auto u16 = [&]() { return static_cast<std::uint16_t>(va_arg(ap, int)); };
    auto tables = [&](std::vector<std::uint16_t>* out, int count) {
        // The table length follows from BitsPerSample, 256 entries for 8 bits, so that field must
        // be set before any table. Each caller's array must hold that many; they are copied.
        const std::uint32_t n = 1u << d.bitsPerSample;
        for (int t = 0; t < count; ++t) {
            const std::uint16_t* v = va_arg(ap, const std::uint16_t*);
            out[t].assign(v, v + n);
        }
    };
    bool ok = true;
    switch (f->bit) {
    case fSubfileType: d.subfileType = va_arg(ap, std::uint32_t); break;
    case fImageWidth:
    case fImageLength: {
        std::uint32_t v = va_arg(ap, std::uint32_t);
        if (v > mostSide) {
            TIFFError(module, 98, 14, static_cast<long>(v), static_cast<long>(mostSide));
            ok = false;
        } else {
            (f->bit == fImageWidth ? d.width : d.length) = v;
        }
        break;
    }
    case fRowsPerStrip: {
        std::uint32_t v = va_arg(ap, std::uint32_t);
        if (v == 0) {
            TIFFError(module, 98, 24, f->name);
            ok = false;
        } else {
            d.rowsPerStrip = v;
        }
        break;
    }
    case fGroup3Options: d.group3Options = va_arg(ap, std::uint32_t); break;
    case fGroup4Options: d.group4Options = va_arg(ap, std::uint32_t); break;
    case fBitsPerSample: {
        std::uint16_t v = u16();
        if (v == 0 || v > 16) {
            TIFFError(module, 98, 15, static_cast<long>(v));
            ok = false;
        } else {
            d.bitsPerSample = v;
        }
        break;
    }
    case fCompression: {
        std::uint16_t v = u16();
        // The new codec is looked up before the old one is released, so a refused scheme leaves
        // the handle with its codec and compression unchanged.
        const Codec* c = selectCodec(tif, v);
        if (c == nullptr) {
            ok = false;
        } else {
            freeCodec(tif);
            tif->codec = c;
            d.compression = v;
        }
        break;
    }
    case fSamplesPerPixel: {
        std::uint16_t v = u16();
        if (v > mostSamples) {
            TIFFError(module, 98, 23, static_cast<long>(v));
            ok = false;
        } else if (v == 0) {
            TIFFError(module, 98, 24, f->name);
            ok = false;
        } else {
            d.samplesPerPixel = v;
        }
        break;
    }
    case fPhotometric: d.photometric = u16(); break;
    case fThreshholding: d.threshholding = u16(); break;
    case fOrientation: d.orientation = u16(); break;
    case fMinSampleValue: d.minSampleValue = u16(); break;
    case fMaxSampleValue: d.maxSampleValue = u16(); break;
    case fPlanarConfig: d.planarConfig = u16(); break;
    case fResolutionUnit: d.resolutionUnit = u16(); break;
    case fGrayResponseUnit: d.grayResponseUnit = u16(); break;
    case fColorResponseUnit: d.colorResponseUnit = u16(); break;
    case fPredictor: d.predictor = u16(); break;
    case fMatteing: d.matteing = u16(); break;
    case fPageNumber:
        d.pageNumber[0] = u16();
        d.pageNumber[1] = u16();
        break;
    case fXResolution: d.xResolution = static_cast<float>(va_arg(ap, double)); break;
    case fYResolution: d.yResolution = static_cast<float>(va_arg(ap, double)); break;
    case fXPosition: d.xPosition = static_cast<float>(va_arg(ap, double)); break;
    case fYPosition: d.yPosition = static_cast<float>(va_arg(ap, double)); break;
    case fGrayResponseCurve: tables(&d.grayResponseCurve, 1); break;
    case fColorResponseCurve: tables(d.colorResponseCurve, 3); break;
    case fColorMap: tables(d.colorMap, 3); break;
    case fStripOffsets:
    case fStripByteCounts: ok = false; break;  // the library keeps them
    default:
        if (int t = textFieldOf(f->bit); t >= 0) {
            const char* text = va_arg(ap, const char*);
            // A null text is kept as an empty one and the field still counts as present.
            d.text[t] = text ? text : "";
        }
        break;
    }
    va_end(ap);
    if (ok) {
        // Being in the set is what lets TIFFGetField return the field, and the dirty flag is what
        // makes the close write the file.
        d.present |= 1ull << f->bit;
        tif->flags |= flagDirty;
    }
    return ok ? 1 : 0;
}

}  // namespace tiff
