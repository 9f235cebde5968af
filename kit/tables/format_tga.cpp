// TGA: true-colour, grey and colour-mapped images, plain or run-length
// coded, read through a cache of up to ten decoded rows taken in file order;
// written as 32-bit (or 24- or 16-bit) true colour, plain or run-length
// coded in packets that never cross a row. The file's first row is the
// table's last, unless the image says its origin is at the top.
#include <cstring>

#include "kit/core/system/memory.h"
#include "kit/tables/format_io.h"
#include "kit/tables/formats.h"
#include "kit/tables/runs.h"
#include "kit/tables/table.h"
#include "kit/tables/table_io.h"
#include "kit/tables/table_options.h"
#include "kit/tables/table_status.h"

namespace {

// Turns TGA files into table texels and back. For reading, tgaCreate opens the file, tgaOpen
// checks the header and sets up the cache, and tgaGet copies from decoded rows that loadBlock
// fills on demand. For writing, tgaCreate prepares the state and leaves room for the header,
// tgaPut encodes texels directly or gathers them into rows for writePackets, and tgaFinish puts
// the header in front. All of them share the TgaState hung on the table, and fileRowOf is the one
// place where table rows and file rows are matched.
constexpr int32_t kTgaHeaderBytes = 18;
constexpr int32_t kTgaCacheRows = 10;
constexpr uint8_t kTgaOriginTop = 0x20;

// Where decoding of a run-length file stands at the start of a row.
struct RowStart {
    // Position of the next unread byte, which can lie in the middle of a packet when left is not
    // 0.
    int64_t offset;
    int32_t left;  // pixels left in the packet that runs into the row
    uint8_t repeat;
    // Kept as file bytes rather than RGBA, so a repeat packet that spans rows can go on without
    // reading its pixel again.
    uint8_t value[4];  // the repeated pixel's bytes
};

// One zeroed block serves both directions. A non-null cache marks a table that tgaOpen prepared
// for reading, a non-null pending one that tgaCreate prepared for writing; tgaGet and tgaPut
// refuse a state without theirs.
struct TgaState {
    // Header.
    uint8_t idLength, mapType, imageType, mapBits, depth, descriptor;
    uint16_t mapFirst, mapLength, width, height;
    uint8_t* map;  // mapLength entries decoded to RGBA
    int64_t dataStart;
    FormatFile file;
    int32_t mode;
    char* options;
    // Reading.
    int32_t pixelBytes;
    uint8_t* cache;  // cacheRows decoded rows of RGBA
    // File rows, not table rows; a cacheFirst of -1 means that the cache holds nothing valid.
    int32_t cacheFirst, cacheRows;
    RowStart* rows;  // run-length files
    // Entries 0 to rowsKnown - 1 of rows are filled. The list grows in file order only, since a
    // row's start is found by decoding the row before it.
    int32_t rowsKnown;
    // Writing.
    uint8_t* pending;  // the file row being gathered, RGBA
    int32_t pendingCount;
    // Texels accepted so far for a run-length file, which is also the file position, in texels,
    // that the next tgaPut must start at.
    int64_t written;
    uint8_t* scratch;
    size_t scratchBytes;
};

TgaState* stateOf(Table* t) { return static_cast<TgaState*>(t->formatState); }

bool runLength(const TgaState* s) { return s->imageType >= 9; }
bool grey(const TgaState* s) { return s->imageType == 3 || s->imageType == 11; }
bool mapped(const TgaState* s) { return s->imageType == 1 || s->imageType == 9; }

// Filling the low bits with ones lets full intensity reach 255 (31 * 8 + 7) while 0 stays 0; a
// value of 1 becomes 15.
uint8_t five(int v) { return v ? static_cast<uint8_t>(v * 8 + 7) : 0; }
uint8_t two(int v) { return v ? static_cast<uint8_t>(v * 64 + 63) : 0; }

// A true-colour value of that many bits into RGBA.
void decodeColour(const uint8_t* p, int32_t bits, uint8_t* o)
{
    switch (bits) {
    case 8: o[0] = two((p[0] >> 4) & 3), o[1] = two((p[0] >> 3) & 1), o[2] = two(p[0] & 3), o[3] = 255; break;
    case 15:
    case 16: {
        const uint8_t lo = p[0], hi = p[1];
        // Five bits per colour, green split over both bytes: E0 03 gives green (3 << 3) | 7 = 31,
        // thus 255, with red and blue 0. The top bit of the second byte is ignored and the pixel
        // is opaque.
        o[0] = five((hi & 0x7C) >> 2), o[1] = five(((hi & 3) << 3) | (lo >> 5)), o[2] = five(lo & 31), o[3] = 255;
        break;
    }
    case 24: o[0] = p[2], o[1] = p[1], o[2] = p[0], o[3] = 255; break;
    default: o[0] = p[2], o[1] = p[1], o[2] = p[0], o[3] = p[3];
    }
}

int32_t decodePixel(const TgaState* s, const uint8_t* p, uint8_t* o)
{
    if (grey(s)) {
        o[0] = o[1] = o[2] = p[0], o[3] = 255;
    } else if (mapped(s)) {
        int32_t value = s->depth == 16 ? (p[0] | p[1] << 8) : p[0];
        // The map may begin at an index other than 0: with mapFirst 16, a pixel value of 20 picks
        // entry 4. Values outside the stored entries are an error, as they would read beyond the
        // map.
        int32_t entry = value - s->mapFirst;
        if (entry < 0 || entry >= s->mapLength)
            return kTblBadFormat;
        std::memcpy(o, s->map + 4 * static_cast<size_t>(entry), 4);
    } else {
        decodeColour(p, s->depth, o);
    }
    return 0;
}

// Rounds up to whole bytes, so that 15 bits take 2.
int32_t bitsBytes(int32_t bits) { return (bits + 7) / 8; }

// Also takes a state that was only partly built: what was not reached is still null from the
// clearing in tgaCreate, and the descriptor is -1.
int32_t tgaFreeState(TgaState* s)
{
    if (!s)
        return 0;
    formatClose(&s->file);
    freeBytes(s->map);
    freeBytes(s->options);
    freeBytes(s->cache);
    freeBytes(s->rows);
    freeBytes(s->pending);
    freeBytes(s->scratch);
    freeBytes(s);
    return 0;
}

int32_t tgaCreate(Table* table, const char* searchPath, const char* name, int32_t mode, const char* options)
{
    if (!name)
        return kTblBadValue;
    auto* s = static_cast<TgaState*>(getBytes(sizeof(TgaState)));
    if (!s)
        return kTblNoMemory;
    std::memset(s, 0, sizeof(TgaState));
    s->file.fd = -1;
    // Attached this early so that tgaClose can release the state whichever later step fails.
    table->formatState = s;
    // A copy is kept because tgaOpen and tgaFinish parse the options again in later calls.
    if (options) {
        size_t n = std::strlen(options) + 1;
        if (!(s->options = static_cast<char*>(getBytes(n))))
            return kTblNoMemory;
        std::memcpy(s->options, options, n);
    }
    s->mode = mode;
    int32_t status = openAlongPath(name, mode, searchPath, &s->file.fd);
    if (status)
        return status;
    s->file.position = 0;
    // A file opened for reading is left here; its header is tgaOpen's work.
    if (!(mode & kKitOpenCreate))
        return 0;
    // Writing.
    uint8_t depth = 32;
    int32_t compress = 0;
    TableOption templates[] = {{"pixeldepth", &depth, kOptByte},
                               {"compress", &compress, kOptInt},
                               {"aspect", table->aspect, kOptInt2},
                               {nullptr, nullptr, 0}};
    if ((status = parseTableOptions(templates, options)))
        return status;
    // Packets have no fixed length, so a row's place is known only once the rows before it are
    // written; hence the demand for order.
    if (compress)
        table->flags |= kTblRunLength | kTblWriteInOrder;
    // The header stores width and height in 16 bits each.
    if (table->sizes[0] > 0xFFFF || table->sizes[1] > 0xFFFF)
        return kTblOutOfRange;
    // A depth other than 16 or 24 falls back to 32.
    s->depth = (depth == 16 || depth == 24) ? depth : 32;
    // The low four bits of the descriptor hold the number of alpha bits, 8 for 32-bit pixels;
    // tgaFinish clears them for the other depths.
    s->descriptor = 8;
    s->imageType = compress ? 10 : 2;
    s->width = static_cast<uint16_t>(table->sizes[0]);
    s->height = static_cast<uint16_t>(table->sizes[1]);
    s->pixelBytes = s->depth / 8;
    s->dataStart = kTgaHeaderBytes;
    if (s->width >= 1) {
        if (!(s->pending = static_cast<uint8_t*>(getBytesArray(s->width, 4))))
            return kTblNoMemory;
        // writePackets does not seek, so the file must already stand behind the space that
        // tgaFinish fills with the header.
        if ((status = formatSeek(&s->file, kTgaHeaderBytes, kTblSeekFailed)))
            return status;
    }
    return 0;
}

int32_t tgaOpen(Table* table)
{
    TgaState* s = stateOf(table);
    if (!s)
        return kTblBadValue;
    uint8_t h[kTgaHeaderBytes];
    int32_t status = formatSeek(&s->file, 0, kTblSeekFailed);
    if (status || (status = formatRead(&s->file, h, kTgaHeaderBytes)))
        return status;
    s->idLength = h[0], s->mapType = h[1], s->imageType = h[2];
    s->mapFirst = getU16(h + 3, false), s->mapLength = getU16(h + 5, false), s->mapBits = h[7];
    s->width = getU16(h + 12, false), s->height = getU16(h + 14, false);
    s->depth = h[16], s->descriptor = h[17];
    const uint8_t t = s->imageType;
    if (t != 1 && t != 2 && t != 3 && t != 9 && t != 10 && t != 11)
        return kTblBadFormat;
    // Sizes of 0 and depths no decoder knows are refused before anything is read.
    if (s->width == 0 || s->height == 0)
        return kTblBadFormat;
    // Checked before the cache and the row list are allocated, as both grow with these sizes.
    if (static_cast<int64_t>(s->width) * s->height > kTblMaxTexels)
        return kTblBadFormat;
    if (grey(s) && s->depth != 8)
        return kTblBadFormat;
    if (mapped(s) && ((s->depth != 8 && s->depth != 16) || s->mapType != 1 || s->mapLength == 0))
        return kTblBadFormat;
    if (!grey(s) && !mapped(s) && s->depth != 8 && s->depth != 15 && s->depth != 16 && s->depth != 24 && s->depth != 32)
        return kTblBadFormat;
    // A true-colour or grey file may carry a map too. It is read like any other, so its entry size
    // must be one that decodeColour knows.
    if (s->mapType == 1 && s->mapBits != 8 && s->mapBits != 15 && s->mapBits != 16 && s->mapBits != 24 &&
        s->mapBits != 32)
        return kTblBadFormat;
    s->pixelBytes = bitsBytes(s->depth);
    // The image id becomes the name.
    if ((status = setTableName(table, "")))
        return status;
    if (s->idLength) {
        // The length is one byte, at most 255, which leaves room for the terminator.
        char id[256];
        if ((status = formatRead(&s->file, id, s->idLength)))
            return status;
        id[s->idLength] = '\0';
        if ((status = setTableName(table, id)))
            return status;
    }
    int64_t mapBytes = 0;
    if (s->mapType == 1) {
        const int32_t entry = bitsBytes(s->mapBits);
        mapBytes = static_cast<int64_t>(s->mapLength) * entry;
        uint8_t* raw = static_cast<uint8_t*>(getBytes(static_cast<size_t>(mapBytes)));
        s->map = static_cast<uint8_t*>(getBytesArray(s->mapLength, 4));
        if (!raw || !s->map) {
            freeBytes(raw);
            return kTblNoMemory;
        }
        status = formatRead(&s->file, raw, mapBytes);
        // The loop is skipped after a failed read, so raw is freed at one place for both outcomes.
        for (int32_t i = 0; !status && i < s->mapLength; ++i)
            decodeColour(raw + static_cast<size_t>(i) * entry, s->mapBits, s->map + 4 * static_cast<size_t>(i));
        freeBytes(raw);
        if (status)
            return status;
    }
    // With an id of 10 bytes and 256 map entries of 24 bits, the pixels start at 18 + 10 + 768 =
    // 796.
    s->dataStart = kTgaHeaderBytes + s->idLength + mapBytes;
    table->sizes[0] = table->aspect[0] = s->width;
    table->sizes[1] = table->aspect[1] = s->height;
    table->dims = 1;
    if (runLength(s))
        table->flags |= kTblRunLength | kTblWriteInOrder;
    else
        table->flags &= ~uint32_t(kTblRunLength | kTblWriteInOrder);
    // With this flag fileRowOf uses table rows as file rows unchanged; without it the rows are
    // counted from the bottom.
    if (s->descriptor & kTgaOriginTop)
        table->flags |= kTblRowsForward;
    // Decides whether tgaGet may leave alpha out of the runs it makes. A 32-bit image is taken to
    // have alpha without looking at its pixels; a colour-mapped one with 32-bit entries counts as
    // opaque only if each entry has alpha 255.
    bool opaque;
    if (s->depth == 32)
        opaque = false;
    else if (!mapped(s))
        opaque = true;
    else if (s->mapBits != 32)
        opaque = true;
    else {
        opaque = true;
        for (int32_t i = 0; i < s->mapLength && opaque; ++i)
            opaque = s->map[4 * i + 3] == 255;
    }
    if (opaque)
        table->flags |= kTblNoAlpha;
    else
        table->flags &= ~uint32_t(kTblNoAlpha);
    // An image lower than ten rows gets a cache of just its own height.
    const int32_t rows = s->height < kTgaCacheRows ? s->height : kTgaCacheRows;
    if (!(s->cache = static_cast<uint8_t*>(getBytesArray(static_cast<size_t>(rows) * s->width, 4))))
        return kTblNoMemory;
    s->cacheFirst = -1;
    if (runLength(s)) {
        if (!(s->rows = static_cast<RowStart*>(getBytesArray(s->height, sizeof(RowStart)))))
            return kTblNoMemory;
        // The only start known without decoding: the first row begins at the pixel data with no
        // packet open.
        s->rows[0] = RowStart{s->dataStart, 0, 0, {0, 0, 0, 0}};
        s->rowsKnown = 1;
    }
    // Parsed into a copy, so the table's aspect changes only when the options are valid.
    int32_t aspect[2] = {table->aspect[0], table->aspect[1]};
    TableOption templates[] = {{"aspect", aspect, kOptInt2}, {nullptr, nullptr, 0}};
    if ((status = parseTableOptions(templates, s->options)))
        return status | kTableModule;
    table->aspect[0] = aspect[0], table->aspect[1] = aspect[1];
    return 0;
}

// Decodes one file row of a run-length file from the decoder state at its
// start into out (RGBA, may be null to skip), leaving the state at the next
// row's start. A packet that runs past the image's last pixel is an overrun.
int32_t decodeRunRow(TgaState* s, RowStart* at, int32_t fileRow, uint8_t* out)
{
    // Needed because the caller may resume at any known row; when the file already stands there,
    // no real seek is made.
    int32_t status = formatSeek(&s->file, at->offset, kTblReadFailed);
    if (status)
        return status;
    const int32_t w = s->width, pb = s->pixelBytes;
    // Counted from the start of this row. In the last row of an image 100 wide it is 100, so at x
    // 90 a packet of 10 fits and one of 11 is refused.
    const int64_t pixelsAfter = static_cast<int64_t>(s->height - fileRow) * w;  // this row's and the rest
    for (int32_t x = 0; x < w;) {
        // When left is not 0, a packet from the row before is still running and no head byte may
        // be read.
        if (at->left == 0) {
            uint8_t head;
            if ((status = formatRead(&s->file, &head, 1)))
                return status;
            at->offset += 1;
            at->repeat = head & 0x80;
            // The low seven bits hold the length less one: a head of 0x85 is a repeat packet of 6
            // pixels.
            at->left = (head & 0x7F) + 1;
            if (static_cast<int64_t>(x) + at->left > pixelsAfter)
                return kTblReadFailed;  // the packet runs past the image
            if (at->repeat) {
                if ((status = formatRead(&s->file, at->value, pb)))
                    return status;
                at->offset += pb;
            }
        }
        // Cuts the packet at the row end: at x 95 of 100 with 20 pixels left, 5 are used now and
        // 15 stay in left for the next row.
        int32_t n = at->left < w - x ? at->left : w - x;
        if (at->repeat) {
            uint8_t rgba[4];
            if ((status = decodePixel(s, at->value, rgba)))
                return status;
            for (int32_t k = 0; k < n && out; ++k)
                std::memcpy(out + 4 * static_cast<size_t>(x + k), rgba, 4);
        } else {
            // Raw pixels are read even when the row is skipped, which keeps the file position
            // equal to offset; only the decoding is left out.
            uint8_t* raw = formatScratch(&s->scratch, &s->scratchBytes, static_cast<size_t>(n) * pb);
            if (!raw)
                return kTblNoMemory;
            if ((status = formatRead(&s->file, raw, static_cast<int64_t>(n) * pb)))
                return status;
            at->offset += static_cast<int64_t>(n) * pb;
            for (int32_t k = 0; k < n && out; ++k)
                if ((status = decodePixel(s, raw + static_cast<size_t>(k) * pb, out + 4 * static_cast<size_t>(x + k))))
                    return status;
        }
        at->left -= n;
        x += n;
    }
    return 0;
}

// Loads the block of rows that holds file row r into the cache.
int32_t loadBlock(TgaState* s, int32_t r)
{
    // Blocks start at multiples of ten: file row 27 lies in the block from 20. In an image of 25
    // rows that block holds only 5.
    const int32_t first = r / kTgaCacheRows * kTgaCacheRows;
    const int32_t count = s->height - first < kTgaCacheRows ? s->height - first : kTgaCacheRows;
    const int32_t w = s->width, pb = s->pixelBytes;
    // Marked empty first, so that a load failing halfway does not leave a mix of old and new rows
    // that tgaGet would take for valid.
    s->cacheFirst = -1;
    int32_t status = 0;
    if (!runLength(s)) {
        const size_t bytes = static_cast<size_t>(count) * w * pb;
        uint8_t* raw = formatScratch(&s->scratch, &s->scratchBytes, bytes);
        if (!raw)
            return kTblNoMemory;
        if ((status = formatSeek(&s->file, s->dataStart + static_cast<int64_t>(first) * w * pb, kTblReadFailed)) ||
            (status = formatRead(&s->file, raw, static_cast<int64_t>(bytes))))
            return status;
        for (int64_t i = 0; i < static_cast<int64_t>(count) * w; ++i)
            if ((status = decodePixel(s, raw + i * pb, s->cache + 4 * i)))
                return status;
    } else {
        // Walks forward from the last known row, without storing pixels, until the start of the
        // block is known. On a fresh file, a block starting at 20 first decodes rows 0 to 19 this
        // way; later loads use the stored starts.
        while (s->rowsKnown <= first) {
            // Works on a copy, so an error leaves the stored start as it was and the row can be
            // tried again.
            RowStart at = s->rows[s->rowsKnown - 1];
            if ((status = decodeRunRow(s, &at, s->rowsKnown - 1, nullptr)))
                return status;
            s->rows[s->rowsKnown++] = at;
        }
        RowStart at = s->rows[first];
        for (int32_t k = 0; k < count; ++k) {
            if ((status = decodeRunRow(s, &at, first + k, s->cache + 4 * static_cast<size_t>(k) * w)))
                return status;
            // Adds a start only if it is the next one missing, so loading a block a second time
            // adds nothing; the last row has no successor to store.
            if (first + k + 1 < s->height && s->rowsKnown == first + k + 1)
                s->rows[s->rowsKnown++] = at;
        }
    }
    s->cacheFirst = first;
    s->cacheRows = count;
    return 0;
}

// In an image 50 rows high with its origin at the bottom, table row 0 is file row 49. The same
// formula serves reading and writing.
int32_t fileRowOf(const Table* table, const TgaState* s, int32_t y)
{
    return (table->flags & kTblRowsForward) ? y : s->height - y - 1;
}

int32_t tgaGet(Table* table, int32_t xy[2], int32_t count, int32_t* done, void* buffer)
{
    *done = 0;
    TgaState* s = stateOf(table);
    if (!s || !s->cache)
        return kTblBadValue;
    const int32_t w = s->width;
    // Only the start must lie inside a row; the span may run on over following rows, so its end is
    // checked as a linear texel number in 64 bits.
    if (xy[0] < 0 || xy[1] < 0 || count < 0 || xy[0] >= w ||
        static_cast<int64_t>(xy[1]) * w + xy[0] + count > static_cast<int64_t>(w) * s->height)
        return kTblOutOfRange;
    auto* out = static_cast<uint8_t*>(buffer);
    int32_t delivered = 0;
    for (int32_t covered = 0; covered < count;) {
        // At width 100, a request for 25 texels from (90, 2) starts at number 290 and gives 10
        // texels of row 2, then 15 from the start of row 3.
        const int64_t at = static_cast<int64_t>(xy[1]) * w + xy[0] + covered;
        const int32_t y = static_cast<int32_t>(at / w), x = static_cast<int32_t>(at % w);
        const int32_t r = fileRowOf(table, s, y);
        // Reading the table downwards may move upwards through the file. As a whole block is
        // decoded at once, neighbouring rows mostly come from the cache in either direction.
        if (s->cacheFirst < 0 || r < s->cacheFirst || r >= s->cacheFirst + s->cacheRows) {
            int32_t status = loadBlock(s, r);
            if (status)
                return status;
        }
        const uint8_t* row = s->cache + 4 * static_cast<size_t>(r - s->cacheFirst) * w;
        int32_t n = w - x < count - covered ? w - x : count - covered;
        if (table->type == kTblTypeRGBA8) {
            std::memcpy(
                out + 4 * static_cast<size_t>(covered), row + 4 * static_cast<size_t>(x), static_cast<size_t>(n) * 4);
        } else if (table->type == kTblTypeRGB8) {
            for (int32_t k = 0; k < n; ++k)
                std::memcpy(out + 3 * static_cast<size_t>(covered + k), row + 4 * static_cast<size_t>(x + k), 3);
        } else {
            int32_t made = 0;
            if (table->flags & kTblNoAlpha) {
                // The scratch block may be overwritten here: the decoded rows live in the cache,
                // and loadBlock has finished with its raw bytes.
                uint8_t* rgb = formatScratch(&s->scratch, &s->scratchBytes, static_cast<size_t>(n) * 3);
                if (!rgb)
                    return kTblNoMemory;
                for (int32_t k = 0; k < n; ++k)
                    std::memcpy(rgb + 3 * k, row + 4 * static_cast<size_t>(x + k), 3);
                rgbsbrn(rgb, n, static_cast<Run*>(buffer) + delivered, &made);
            } else {
                rgbasbrn(row + 4 * static_cast<size_t>(x), n, static_cast<Run*>(buffer) + delivered, &made);
            }
            // Each row piece is coded by its own call, so runs do not join across row ends; the
            // count given back is in runs.
            delivered += made;
        }
        covered += n;
    }
    *done = table->type == kTblTypeRun ? delivered : count;
    return 0;
}

// ---- Writing ------------------------------------------------------------------

void encodePixel(const TgaState* s, const uint8_t* rgba, uint8_t* o)
{
    if (s->depth == 16) {
        // The reverse of the 16-bit case in decodeColour. Pure red gives 00 7C, pure green E0 03;
        // the low three bits of each colour are lost.
        o[0] = static_cast<uint8_t>((rgba[2] >> 3) | (((rgba[1] >> 3) & 7) << 5));
        o[1] = static_cast<uint8_t>(((rgba[0] & 0xF8) >> 1) | (rgba[1] >> 6));
    } else {
        o[0] = rgba[2], o[1] = rgba[1], o[2] = rgba[0];
        if (s->depth == 32)
            o[3] = rgba[3];
    }
}

// Writes n gathered pixels of one file row as packets of at most 128.
int32_t writePackets(TgaState* s, const uint8_t* p, int32_t n)
{
    const int32_t pb = s->pixelBytes;
    // Each packet holds at least one pixel, so head bytes cannot outnumber pixels and n * (pb + 1)
    // is enough even in the worst case.
    uint8_t* out = formatScratch(&s->scratch, &s->scratchBytes, static_cast<size_t>(n) * (pb + 1) + 8);
    if (!out)
        return kTblNoMemory;
    size_t used = 0;
    // Compares all four RGBA bytes before encoding, so pixels that differ only in alpha end a
    // repeat even at a depth that drops alpha.
    auto same = [&](int32_t a, int32_t b) { return std::memcmp(p + 4 * a, p + 4 * b, 4) == 0; };
    for (int32_t i = 0; i < n;) {
        // A single pixel left at the end is also written as a repeat packet, of length 1 with head
        // 0x80.
        if (i == n - 1 || same(i, i + 1)) {
            int32_t k = 1;
            while (i + k < n && k < 128 && same(i, i + k))
                ++k;
            out[used++] = static_cast<uint8_t>(0x80 | (k - 1));
            encodePixel(s, p + 4 * static_cast<size_t>(i), out + used);
            used += pb;
            i += k;
        } else {
            // Raw pixels are gathered until an equal pair is met, and the first pixel of that pair
            // still joins the raw packet. The row A B B B C becomes raw A B, repeat B twice,
            // repeat C once.
            int32_t k = i, count = 0;
            for (;;) {
                ++count;
                if (count == 128 || k == n - 1)
                    break;
                // At k == i the two pixels are already known to differ, so the comparison starts
                // with the next one.
                if (k != i && same(k, k + 1))
                    break;
                ++k;
            }
            out[used++] = static_cast<uint8_t>(count - 1);
            for (int32_t j = 0; j < count; ++j, used += pb)
                encodePixel(s, p + 4 * static_cast<size_t>(i + j), out + used);
            i += count;
        }
    }
    return formatWrite(&s->file, out, static_cast<int64_t>(used));
}

// Plain files gather nothing, so for them, and for a table without a state, this does nothing.
int32_t tgaFlush(Table* table)
{
    TgaState* s = stateOf(table);
    if (!s || !s->pendingCount)
        return 0;
    int32_t n = s->pendingCount;
    // Cleared before the write, so that after a failure tgaClose does not write the same pixels
    // again.
    s->pendingCount = 0;
    return writePackets(s, s->pending, n);
}

// Pixels in RGBA of a table row piece, whatever the table type.
const uint8_t* rgbaOf(Table* table, TgaState* s, const void* buffer, int32_t count, int32_t* texels)
{
    const auto* in = static_cast<const uint8_t*>(buffer);
    // The caller's own buffer is returned as it is; tgaPut compares the pointers to know whether
    // there is a copy to free.
    if (table->type == kTblTypeRGBA8) {
        *texels = count;
        return in;
    }
    int64_t n = count;
    // For runs count is a number of runs, and the texels are their lengths added up: runs of 3 and
    // 5 give 8.
    if (table->type == kTblTypeRun) {
        n = 0;
        for (int32_t i = 0; i < count; ++i)
            n += static_cast<const Run*>(buffer)[i].count;
    }
    // Not taken from the scratch block, because tgaPut and writePackets use that block for encoded
    // bytes while these texels are still being read.
    uint8_t* rgba = static_cast<uint8_t*>(getBytes(static_cast<size_t>(n) * 4 + 4));
    if (!rgba)
        return nullptr;
    if (table->type == kTblTypeRGB8) {
        for (int64_t i = 0; i < n; ++i) {
            std::memcpy(rgba + 4 * i, in + 3 * i, 3);
            rgba[4 * i + 3] = 255;
        }
    } else {
        int64_t k = 0;
        for (int32_t i = 0; i < count; ++i)
            for (int32_t j = 0; j < static_cast<const Run*>(buffer)[i].count; ++j, ++k)
                std::memcpy(rgba + 4 * k, static_cast<const Run*>(buffer)[i].rgba, 4);
    }
    (void)s;
    *texels = static_cast<int32_t>(n);
    return rgba;
}

int32_t tgaPut(Table* table, int32_t xy[2], int32_t count, int32_t* done, void* buffer)
{
    *done = 0;
    TgaState* s = stateOf(table);
    if (!s || !s->pending)
        return kTblBadValue;
    const int32_t w = s->width;
    if (xy[0] < 0 || xy[1] < 0 || count < 0 || xy[0] >= w || xy[1] >= s->height)
        return kTblOutOfRange;
    int32_t texels = 0;
    const uint8_t* rgba = rgbaOf(table, s, buffer, count, &texels);
    if (!rgba)
        return kTblNoMemory;
    const bool owned = rgba != buffer;
    int32_t status = 0;
    const int32_t fileRow = fileRowOf(table, s, xy[1]);
    if (runLength(s)) {
        // A row-coded file takes texels strictly in file order. With the origin at the bottom and
        // 50 rows, the first call must therefore be for table row 49, x 0.
        if (static_cast<int64_t>(w) * fileRow + xy[0] != s->written)
            status = kTblRowOrder;
        for (int32_t i = 0; !status && i < texels; ++i) {
            std::memcpy(s->pending + 4 * static_cast<size_t>(s->pendingCount++), rgba + 4 * static_cast<size_t>(i), 4);
            ++s->written;
            // A full row goes out at once, which also empties pending before the next texel would
            // be stored past its end.
            if (s->pendingCount == w)
                status = tgaFlush(table);
        }
    } else {
        const int32_t pb = s->pixelBytes;
        uint8_t* out = formatScratch(&s->scratch, &s->scratchBytes, static_cast<size_t>(texels) * pb + 4);
        if (!out)
            status = kTblNoMemory;
        for (int32_t i = 0; !status && i < texels; ++i)
            encodePixel(s, rgba + 4 * static_cast<size_t>(i), out + static_cast<size_t>(i) * pb);
        // Plain pixels have a fixed size, so pieces may come in any order and each finds its own
        // place.
        if (!status)
            status =
                formatSeek(&s->file, s->dataStart + (static_cast<int64_t>(w) * fileRow + xy[0]) * pb, kTblSeekFailed);
        if (!status)
            status = formatWrite(&s->file, out, static_cast<int64_t>(texels) * pb);
    }
    // Reached on failure as well: the steps above record a status instead of returning, so the
    // copy is not lost.
    if (owned)
        freeBytes(const_cast<uint8_t*>(rgba));
    // Given in the caller's units, thus runs for a run table, and left at 0 after an error.
    if (!status)
        *done = count;
    return status;
}

// Writes the header last, into the space left free at the start of the file. It takes the image
// type from the kept options, and the depth from the state that the pixels were encoded with.
int32_t tgaFinish(Table* table)
{
    TgaState* s = stateOf(table);
    if (!s)
        return kTblBadValue;
    uint8_t depth = 32;
    int32_t compress = 0;
    TableOption templates[] = {{"pixeldepth", &depth, kOptByte},
                               {"compress", &compress, kOptInt},
                               {"aspect", table->aspect, kOptInt2},
                               {nullptr, nullptr, 0}};
    int32_t status = parseTableOptions(templates, s->options);
    if (status)
        return status;
    s->imageType = compress ? 10 : 2;
    uint8_t descriptor = s->depth == 32 ? s->descriptor : static_cast<uint8_t>(s->descriptor & 0xF0);
    // The zeros stand for no image id, no colour map and an origin of 0, 0.
    uint8_t h[kTgaHeaderBytes] = {};
    h[2] = s->imageType;
    putU16(h + 12, static_cast<uint16_t>(table->sizes[0]), false);
    putU16(h + 14, static_cast<uint16_t>(table->sizes[1]), false);
    h[16] = s->depth;
    h[17] = descriptor;
    if ((status = formatSeek(&s->file, 0, kTblSeekFailed)) || (status = formatWrite(&s->file, h, kTgaHeaderBytes)))
        return status;
    s->dataStart = kTgaHeaderBytes;
    return 0;
}

// Pixels still gathered must go out before the descriptor is closed. The state is freed even if
// that write fails, and the failure is what the caller gets back.
int32_t tgaClose(Table* table)
{
    int32_t status = tgaFlush(table);
    tgaFreeState(stateOf(table));
    table->formatState = nullptr;
    return status;
}

}  // namespace

int32_t tgaRegister(Table* table)
{
    // Tells the table's users that the file's first row is the table's last, so that they can
    // deliver rows in the order a run-length file needs.
    table->flags |= kTblRowsReversed;
    if (table->type != kTblTypeRGBA8 && table->type != kTblTypeRGB8 && table->type != kTblTypeRun)
        return kTblUnsupported;
    return setFormatOps(table, tgaGet, tgaPut, tgaFlush, tgaCreate, tgaOpen, tgaFinish, tgaClose);
}
