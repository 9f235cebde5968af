// BMP, read only: 1, 4, 8 and 24 bits per pixel, uncompressed in any row
// order, run-length coded (RLE8 for 8 bits, RLE4 for 4 bits) in file order
// only. Rows are stored bottom-up unless the height is negative.
#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "kit/core/system/memory.h"
#include "kit/tables/format_io.h"
#include "kit/tables/formats.h"
#include "kit/tables/runs.h"
#include "kit/tables/table.h"
#include "kit/tables/table_io.h"
#include "kit/tables/table_status.h"

namespace {

// The 14-byte file header plus the 40-byte info header, the smallest that bmpOpen accepts.
constexpr int32_t kBmpHeaderBytes = 54;
constexpr int32_t kBmpFileHeaderBytes = 14;
constexpr int32_t kBmpReadBuffer = 4096;

// bmpCreate allocates this zeroed, bmpOpen fills it from the headers and bmpClose frees it.
// Uncompressed rows are read through file, run-length data through buffer; both end up in the one
// cached row.
struct BmpState {
    FormatFile file;
    int32_t width, height;
    uint16_t bits;
    uint32_t compression;
    uint32_t pixelOffset;
    int64_t rowBytes;
    uint8_t palette[256][3];  // red, green, blue
    uint8_t* row;             // the last decoded row: one palette index or BGR triple per pixel
    int32_t rowIndex;         // its file row, -1 none
    // Run-length decoding.
    int64_t texelsRead;
    bool eolPending;  // the last row ended at its width: an end-of-line may follow
    uint8_t buffer[kBmpReadBuffer];
    // Bytes from bufferAt up to bufferLength are still unread; equal values, as at the start, make
    // nextByte read a new block.
    int32_t bufferLength, bufferAt;
};

BmpState* stateOf(Table* t) { return static_cast<BmpState*>(t->formatState); }

int32_t nextByte(BmpState* s, uint8_t* b)
{
    if (s->bufferAt >= s->bufferLength) {
        int32_t n = kBmpReadBuffer;
        // Read what is there; a short final block is fine.
        ssize_t got;
        do
            got = ::read(s->file.fd, s->buffer, static_cast<size_t>(n));
        while (got < 0 && errno == EINTR);
        // End of file counts as a failure too, because the caller still needs a byte.
        if (got <= 0)
            return kTblReadFailed;
        s->bufferLength = static_cast<int32_t>(got);
        s->bufferAt = 0;
        // The descriptor has run ahead of the bytes handed out and past what formatSeek remembers,
        // so the position is marked unknown.
        s->file.position = -1;
    }
    *b = s->buffer[s->bufferAt++];
    return 0;
}

void putIndex(BmpState* s, int32_t x, uint8_t index) { s->row[x] = index; }

// Decodes the next file row of a run-length file into s->row (indexes).
int32_t decodeRleRow(BmpState* s)
{
    const int32_t w = s->width;
    const bool four = s->compression == 2;
    int32_t x = 0;
    // True only until the row's first pair has been handled, the one place where a leftover
    // end-of-line can stand.
    bool first = true;
    while (x < w) {
        uint8_t count, value;
        int32_t status = nextByte(s, &count);
        if (status || (status = nextByte(s, &value)))
            return status;
        if (count > 0) {
            // A run may not cross into the next row: with two pixels left, a count of 3 is
            // refused.
            if (count > w - x)
                return kTblNotKitFile;
            // RLE4 alternates the two halves of the byte, high half first: count 5 with value 0x12
            // gives 1, 2, 1, 2, 1.
            for (int32_t k = 0; k < count; ++k)
                putIndex(s, x++, four ? static_cast<uint8_t>((k & 1) ? value & 15 : value >> 4) : value);
        } else if (value == 0) {
            // End of line: the rest of the row is index 0. Right after a row
            // that filled its width it closes that row instead.
            if (first && s->eolPending && x == 0) {
                // For width 4, the bytes 4 7 0 0 fill a row and then close it, but the 0 0 is only
                // seen when the next row is decoded. It is skipped here once; a second 0 0 would
                // blank the new row.
                first = false;
                s->eolPending = false;
                continue;
            }
            while (x < w)
                putIndex(s, x++, 0);
            // This row has used up its own marker, so a 0 0 at the start of the next one means an
            // empty row.
            s->eolPending = false;
            return 0;
        } else if (value == 1) {
            return kTblNotKitFile;  // end of bitmap inside a row
        } else if (value == 2) {
            return kTblUnsupported;  // delta
        } else {
            // From 3 upwards, value counts literal pixels that follow.
            if (value > w - x)
                return kTblNotKitFile;
            const int32_t bytes = four ? (value + 1) / 2 : value;
            uint8_t b = 0;
            for (int32_t k = 0; k < value; ++k) {
                // RLE4 fetches a byte for every second pixel, RLE8 for each one.
                if (!four || !(k & 1))
                    if ((status = nextByte(s, &b)))
                        return status;
                putIndex(s, x++, four ? static_cast<uint8_t>((k & 1) ? b & 15 : b >> 4) : b);
            }
            // Literal data is padded to an even length: five RLE4 pixels take 3 bytes and one byte
            // of padding.
            if (bytes & 1)
                if ((status = nextByte(s, &b)))
                    return status;
        }
        first = false;
    }
    s->eolPending = true;
    return 0;
}

int32_t loadRow(BmpState* s, int32_t fileRow)
{
    if (s->rowIndex == fileRow)
        return 0;
    // Dropping the cached row first keeps a failed load from passing for a valid row on the next
    // call.
    s->rowIndex = -1;
    if (s->compression) {
        // Run-length rows have no computable offset, so this decodes whichever row comes next in
        // the file. It is the right one only because bmpGet insists on file order.
        int32_t status = decodeRleRow(s);
        if (status)
            return status;
        s->rowIndex = fileRow;
        return 0;
    }
    // Unpacking writes one byte per pixel from the start of row, so the packed source must lie
    // beyond those bytes or it would be overwritten.
    uint8_t* raw = s->row + (s->bits == 24 ? 0 : s->width);  // packed bits after the indexes
    int32_t status = formatSeek(&s->file, s->pixelOffset + static_cast<int64_t>(fileRow) * s->rowBytes, kTblSeekFailed);
    if (status || (status = formatRead(&s->file, raw, s->rowBytes)))
        return status;
    if (s->bits < 8) {
        const int32_t perByte = 8 / s->bits, mask = (1 << s->bits) - 1;
        for (int32_t x = 0; x < s->width; ++x) {
            // The leftmost pixel sits in the highest bits: at 4 bits, x = 0 shifts by 4 and x = 1
            // by 0.
            int32_t shift = 8 - s->bits * (x % perByte + 1);
            s->row[x] = static_cast<uint8_t>((raw[x / perByte] >> shift) & mask);
        }
    } else if (s->bits == 8) {
        std::memmove(s->row, raw, static_cast<size_t>(s->width));
    }
    s->rowIndex = fileRow;
    return 0;
}

// File triples are blue, green, red and are swapped here; the palette was already swapped when
// bmpOpen loaded it.
void pixelAt(const BmpState* s, int32_t x, uint8_t* rgb)
{
    if (s->bits == 24) {
        const uint8_t* p = s->row + 3 * static_cast<size_t>(x);
        rgb[0] = p[2], rgb[1] = p[1], rgb[2] = p[0];
    } else {
        std::memcpy(rgb, s->palette[s->row[x]], 3);
    }
}

int32_t bmpCreate(Table* table, const char* searchPath, const char* name, int32_t, const char*)
{
    table->flags |= kTblRowsReversed;
    auto* s = static_cast<BmpState*>(getBytes(sizeof(BmpState)));
    if (!s)
        return kTblNoMemory;
    std::memset(s, 0, sizeof(BmpState));
    // After the zeroing, fd would be 0, a real descriptor that formatClose would close.
    s->file.fd = -1;
    s->rowIndex = -1;
    // The state is attached before the file is opened, so bmpClose can find and free it if opening
    // fails.
    table->formatState = s;
    int32_t status = openAlongPath(name, kKitOpenRead, searchPath, &s->file.fd);
    if (status)
        return status;
    s->file.position = 0;
    return 0;
}

int32_t bmpOpen(Table* table)
{
    BmpState* s = stateOf(table);
    if (!s)
        return kTblBadValue;
    uint8_t h[kBmpHeaderBytes];
    int32_t status = formatSeek(&s->file, 0, kTblSeekFailed);
    if (status || (status = formatRead(&s->file, h, kBmpHeaderBytes)))
        return status;
    if (h[0] != 'B' || h[1] != 'M')
        return kTblNotKitFile;
    // BMP fields are little-endian, hence the false in each of these calls.
    s->pixelOffset = getU32(h + 10, false);
    const uint32_t infoSize = getU32(h + 14, false);
    const int32_t width = static_cast<int32_t>(getU32(h + 18, false));
    const int32_t height = static_cast<int32_t>(getU32(h + 22, false));
    s->bits = getU16(h + 28, false);
    s->compression = getU32(h + 30, false);
    const uint32_t used = getU32(h + 46, false);
    if (infoSize < 40 || infoSize > 0x10000)
        return kTblNotKitFile;
    if (s->bits != 1 && s->bits != 4 && s->bits != 8 && s->bits != 24)
        return kTblNotKitFile;
    if (!(s->compression == 0 || (s->compression == 1 && s->bits == 8) || (s->compression == 2 && s->bits == 4)))
        return kTblNotKitFile;
    // INT32_MIN has no positive counterpart, so negating it below would overflow.
    if (width <= 0 || height == 0 || height == INT32_MIN)
        return kTblBadFormat;
    const bool topDown = height < 0;
    if (topDown && s->compression)
        return kTblNotKitFile;
    s->width = width;
    s->height = topDown ? -height : height;
    if (static_cast<int64_t>(s->width) * s->height > kTblMaxTexels)
        return kTblBadFormat;
    // Rows are padded to whole 32-bit words: 5 pixels of 24 bits are 120 bits, which round up to
    // 16 bytes.
    s->rowBytes = ((static_cast<int64_t>(s->width) * s->bits + 31) / 32) * 4;
    if (s->bits <= 8) {
        const uint32_t full = 1u << s->bits;
        // A count of 0 stands for a full palette, and a larger one is cut to it, so raw can never
        // overflow.
        const uint32_t entries = used == 0 || used > full ? full : used;
        uint8_t raw[256 * 4];
        // The palette follows the info header, whose length varies, so its place comes from
        // infoSize.
        if ((status = formatSeek(&s->file, kBmpFileHeaderBytes + static_cast<int64_t>(infoSize), kTblSeekFailed)) ||
            (status = formatRead(&s->file, raw, static_cast<int64_t>(entries) * 4)))
            return status;
        // Pixels may use indexes beyond the stored entries; those come out black.
        std::memset(s->palette, 0, sizeof s->palette);
        for (uint32_t i = 0; i < entries; ++i)
            s->palette[i][0] = raw[4 * i + 2], s->palette[i][1] = raw[4 * i + 1], s->palette[i][2] = raw[4 * i];
    }
    // One row of indexes (or BGR) and, for packed pixels, the packed row after it.
    const size_t rowRoom = static_cast<size_t>(s->bits == 24 ? s->rowBytes : s->width + s->rowBytes);
    if (!(s->row = static_cast<uint8_t*>(getBytes(rowRoom))))
        return kTblNoMemory;
    table->sizes[0] = table->aspect[0] = s->width;
    table->sizes[1] = table->aspect[1] = s->height;
    table->dims = 1;
    if (s->compression) {
        table->flags |= kTblRunLength | kTblReadInOrder | kTblWriteInOrder;
        // nextByte reads on from wherever the descriptor stands, so it must be at the pixel data
        // before the first row is decoded.
        if ((status = formatSeek(&s->file, s->pixelOffset, kTblSeekFailed)))
            return status;
    }
    if (topDown)
        table->flags |= kTblRowsForward;
    table->flags |= kTblNoAlpha;
    return 0;
}

// Delivers count texels in table order from xy, crossing row ends where needed. An error leaves
// *done at 0 even if earlier rows have already reached the buffer.
int32_t bmpGet(Table* table, int32_t xy[2], int32_t count, int32_t* done, void* buffer)
{
    *done = 0;
    BmpState* s = stateOf(table);
    if (!s || !s->row)
        return kTblBadValue;
    const int32_t w = s->width;
    // For a 10 by 2 image, 5 texels from (5, 1) end exactly at 20 and pass; 6 are refused.
    if (xy[0] < 0 || xy[1] < 0 || count < 0 || xy[0] >= w ||
        static_cast<int64_t>(xy[1]) * w + xy[0] + count > static_cast<int64_t>(w) * s->height)
        return kTblOutOfRange;
    auto* out = static_cast<uint8_t*>(buffer);
    int32_t delivered = 0;
    for (int32_t covered = 0; covered < count;) {
        const int64_t at = static_cast<int64_t>(xy[1]) * w + xy[0] + covered;
        const int32_t y = static_cast<int32_t>(at / w), x = static_cast<int32_t>(at % w);
        // In a bottom-up file of height 4, table row 0 is file row 3.
        const int32_t fileRow = (table->flags & kTblRowsForward) ? y : s->height - y - 1;
        if (s->compression) {
            const int64_t index = static_cast<int64_t>(w) * fileRow + x;
            // Only the next undelivered texel can be asked for. Compressed files are bottom-up, so
            // reading starts at the last table row and works back. A request may cover part of a
            // row, but one that runs on into the next table row fails there.
            if (index != s->texelsRead)
                return kTblBmpOrder;
        }
        int32_t status = loadRow(s, fileRow);
        if (status)
            return status;
        const int32_t n = w - x < count - covered ? w - x : count - covered;
        if (table->type == kTblTypeRun) {
            uint8_t rgb[3];
            Run* runs = static_cast<Run*>(buffer);
            for (int32_t k = 0; k < n; ++k) {
                pixelAt(s, x + k, rgb);
                // Runs join only within one row's stretch, since k restarts at 0 for each, and a
                // run stops growing at 0xFFFF. Red, red, blue gives counts 2 and 1. With no equal
                // neighbours there is one run per texel, so the buffer needs room for count runs.
                if (k > 0 && std::memcmp(runs[delivered - 1].rgba, rgb, 3) == 0 && runs[delivered - 1].count < 0xFFFF) {
                    ++runs[delivered - 1].count;
                } else {
                    runs[delivered] = Run{1, {rgb[0], rgb[1], rgb[2], 255}};
                    ++delivered;
                }
            }
        } else {
            const int bpt = table->type == kTblTypeRGB8 ? 3 : 4;
            for (int32_t k = 0; k < n; ++k) {
                uint8_t* o = out + static_cast<size_t>(covered + k) * bpt;
                pixelAt(s, x + k, o);
                if (bpt == 4)
                    o[3] = 255;
            }
        }
        // Counted only after the texels are delivered, so the order check above matches what the
        // caller has received.
        if (s->compression)
            s->texelsRead += n;
        covered += n;
    }
    *done = table->type == kTblTypeRun ? delivered : count;
    return 0;
}

int32_t bmpRefuse(Table*, int32_t*, int32_t, int32_t* done, void*)
{
    *done = 0;
    return kTblUnsupported;
}

int32_t bmpNoFinish(Table*) { return kTblUnsupported; }

// Copes with a table whose create or open stopped early, and clearing formatState makes a second
// call do nothing.
int32_t bmpClose(Table* table)
{
    if (BmpState* s = stateOf(table)) {
        formatClose(&s->file);
        freeBytes(s->row);
        freeBytes(s);
    }
    table->formatState = nullptr;
    return 0;
}

}  // namespace

int32_t bmpRegister(Table* table)
{
    // These are the only texel layouts bmpGet can write.
    if (table->type != kTblTypeRGBA8 && table->type != kTblTypeRGB8 && table->type != kTblTypeRun)
        return kTblUnsupported;
    return setFormatOps(table, bmpGet, bmpRefuse, nullptr, bmpCreate, bmpOpen, bmpNoFinish, bmpClose);
}
