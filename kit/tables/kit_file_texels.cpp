// Texels of the kit table file: positioning at a texel of the current level,
// and the conversions between the table's texel type and the file's (runs
// of a run-length file, depth as grey, RGB without alpha). A run-length file
// is reached by row through the file offsets recorded while decoding.
#include <cstring>

#include "kit/tables/kit_file.h"
#include "kit/tables/table_status.h"

// Moves texels between a caller's buffer and the file, converting where the table's type and the
// file's differ. vxrTexelGet and vxrTexelPut check the request and choose a path by those two
// types. Fixed-size texels are placed by arithmetic in texelOffset, while run-length reads go
// through seekRunTexel and takeRun, which share the cursor and leftover run in the state.
// Run-length writes go through putRunTexels, which gathers a pending run and accepts texels only
// in file order. Both sides need the state that vxrCreate attached, and reading relies on what
// vxrOpen filled in.
int32_t vxrTexelGet(Table* table, int32_t xy[2], int32_t count, int32_t* done, void* buffer);
int32_t vxrTexelPut(Table* table, int32_t xy[2], int32_t count, int32_t* done, void* buffer);

namespace {

VxrState* stateOf(Table* t) { return static_cast<VxrState*>(t->formatState); }

// Files of these types hold plain colour bytes, so their texels are read and written without
// regard to s->big.
bool fourByteType(int32_t t)
{
    return t == kVxrImage || t == kVxrImageOld || t == kVxrMip22 || t == kVxr1D || t == kVxrMip27 || t == kVxrMip28;
}

// Width of the current level, and the file offset of texel (x, y) in it.
int64_t levelWidth(const Table* table, const VxrState* s)
{
    if ((table->flags & kTblMipMapped) && (s->fileType == kVxrMip22 || s->fileType == kVxrMip27 ||
                                           s->fileType == kVxrMip28 || s->fileType == kVxrMipBump)) {
        // A level outside the array falls back to the table's own width rather than indexing past
        // the end.
        int level = s->dir.currentLevel;
        if (level >= 0 && level < kMipMaxLevels)
            return s->dir.levels[level].width;
    }
    return table->sizes[0];
}

// x is not limited to the row: at width 4, texel (5, 0) lands on the same place as (1, 1), so a
// transfer may run on over row ends. Run-length files are not placed this way, as their records
// have no fixed position.
int64_t texelOffset(const Table* table, const VxrState* s, int32_t x, int32_t y)
{
    const int32_t bytes = vxrFileTexelBytes(s->fileType);
    switch (s->fileType) {
    case kVxr1D:
    case kVxr1DByte: return kVxrHeaderBytes + static_cast<int64_t>(x) * bytes;
    case kVxrMip22:
    case kVxrMip27:
    case kVxrMip28:
    case kVxrMipBump: {
        // The level's place follows from the sides of the levels before it at
        // the file's texel size, whatever the table's own texel size.
        int level = s->dir.currentLevel;
        int64_t base = 0;
        for (int i = 0; i < level && i < kMipMaxLevels; ++i)
            base += static_cast<int64_t>(s->dir.levels[i].width) * s->dir.levels[i].height * bytes;
        // For level 1 of a 4x4 table at 4 bytes, base is 64 and the level's width 2, so texel (1,
        // 0) sits at 1156 + 64 + 4 = 1224.
        return kVxrMipDataStart + base + (levelWidth(table, s) * y + x) * bytes;
    }
    default: return kVxrHeaderBytes + (static_cast<int64_t>(table->sizes[0]) * y + x) * bytes;
    }
}

// Holds texels in the file's layout. It must stay apart from s->convert, because both buffers are
// in use at once when a converted read goes through readAsRgba.
uint8_t* scratch(VxrState* s, size_t n) { return formatScratch(&s->scratch, &s->scratchBytes, n); }

// ---- Run-length files --------------------------------------------------------

// The next record at the cursor, zero counts dropped; 0x800da for a record
// that crosses the end of its row (column is the cursor's column).
int32_t nextRecord(VxrState* s, int32_t width, int32_t column, Run* run)
{
    for (;;) {
        uint8_t r[6];
        // cursorOffset, not the file's own position, says where the next record lies, so other
        // transfers may move the position in between.
        int32_t status = formatSeek(&s->file, s->cursorOffset, kTblReadFailed);
        if (status || (status = formatRead(&s->file, r, 6)))
            return status;
        s->cursorOffset += 6;
        // The count is low byte first in files of either byte order.
        run->count = static_cast<uint16_t>(r[4] | r[5] << 8);
        std::memcpy(run->rgba, r, 4);
        // The offset has already moved on, so skipping makes progress. Callers can therefore count
        // on at least one texel per record, which their column loops need to end.
        if (run->count == 0)
            continue;
        // At width 8, a record of 3 at column 6 would reach 9 and is refused. Rows start on record
        // boundaries, and the row offsets depend on that.
        if (column + run->count > width)
            return kTblNotKitFile;
        return 0;
    }
}

// Puts the reading cursor at texel x of row y.
int32_t seekRunTexel(Table* table, VxrState* s, int32_t x, int32_t y)
{
    const int32_t width = table->sizes[0];
    const int64_t target = static_cast<int64_t>(width) * y + x;
    // Sequential reads end here without touching the file. The leftover run still belongs to this
    // position and is kept.
    if (target == s->cursorTexel)
        return 0;
    if (y < 0 || y >= table->sizes[1] || x < 0 || x >= width)
        return kTblOutOfRange;
    // Records vary in what they cover, so a row's start is found only by decoding the rows before
    // it. Decoding resumes at the last known row, and each row passed is remembered for later
    // seeks. The range test above keeps y below the height, and so the index within rowOffsets.
    while (s->rowsKnown <= y) {
        s->cursorOffset = s->rowOffsets[s->rowsKnown - 1];
        for (int32_t column = 0; column < width;) {
            Run run;
            int32_t status = nextRecord(s, width, column, &run);
            if (status) {
                // The offset now lies somewhere inside a row, so the cursor is marked unknown and
                // the next request starts again from a recorded row.
                s->cursorTexel = -1;
                return status;
            }
            column += run.count;
        }
        // With the row's columns filled, the cursor's offset is where the next row begins.
        s->rowOffsets[s->rowsKnown++] = static_cast<uint32_t>(s->cursorOffset);
    }
    s->cursorOffset = s->rowOffsets[y];
    s->cursorTexel = static_cast<int64_t>(width) * y;
    // The leftover belonged to the old position and would otherwise be delivered as the texels at
    // the new one.
    s->leftover.count = 0;
    for (int32_t column = 0; column < x;) {
        Run run;
        int32_t status = nextRecord(s, width, column, &run);
        if (status) {
            s->cursorTexel = -1;
            return status;
        }
        // The target lies inside this record, so its remainder is kept. For x = 5, a record of 4
        // texels starting at column 3 leaves 3 + 4 - 5 = 2.
        if (column + run.count > x) {
            s->leftover = run;
            s->leftover.count = static_cast<uint16_t>(column + run.count - x);
            column = x;
        } else {
            column += run.count;
        }
    }
    s->cursorTexel = target;
    return 0;
}

// The next piece of at most want texels at the cursor, never crossing a row.
int32_t takeRun(Table* table, VxrState* s, int32_t want, Run* out)
{
    // Callers must have placed the cursor with seekRunTexel first, since row and column are
    // derived from cursorTexel.
    const int32_t width = table->sizes[0];
    if (s->leftover.count == 0) {
        int32_t column = static_cast<int32_t>(s->cursorTexel % width);
        int32_t status = nextRecord(s, width, column, &s->leftover);
        if (status)
            return status;
        int32_t row = static_cast<int32_t>(s->cursorTexel / width);
        // A record that ends its row shows where the next row starts, so plain reading fills the
        // table of offsets without extra decoding. The test on rowsKnown keeps entries free of
        // gaps and repeats, and the height test keeps the index inside the array.
        if (column + s->leftover.count == width && row + 1 < table->sizes[1] && s->rowsKnown == row + 1)
            s->rowOffsets[s->rowsKnown++] = static_cast<uint32_t>(s->cursorOffset);
    }
    *out = s->leftover;
    // With 10 texels left and 4 wanted, 4 go out and 6 stay as the leftover for the next call.
    if (out->count > want)
        out->count = static_cast<uint16_t>(want);
    s->leftover.count = static_cast<uint16_t>(s->leftover.count - out->count);
    s->cursorTexel += out->count;
    return 0;
}

// ---- Reading ------------------------------------------------------------------

void depthTexel(const uint8_t* p, bool big, float* depth, int16_t* gx, int16_t* gy)
{
    *depth = getF32(p, big);
    *gx = static_cast<int16_t>(getU16(p + 4, big));
    *gy = static_cast<int16_t>(getU16(p + 6, big));
}

// Reads count texels of the file's own layout at (x, y) into rgba texels
// (4 bytes each), whatever the file type; depth files become grey.
int32_t readAsRgba(Table* table, VxrState* s, int32_t x, int32_t y, int32_t count, uint8_t* out)
{
    if (s->fileType == kVxrRuns) {
        int32_t status = seekRunTexel(table, s, x, y);
        // takeRun hands out no more than count - i texels, so out is never overrun, and the loop
        // carries on into following rows by itself.
        for (int32_t i = 0; !status && i < count;) {
            Run run;
            if ((status = takeRun(table, s, count - i, &run)))
                break;
            for (int32_t k = 0; k < run.count; ++k, ++i)
                std::memcpy(out + 4 * static_cast<size_t>(i), run.rgba, 4);
        }
        return status;
    }
    const int32_t bytes = vxrFileTexelBytes(s->fileType);
    int32_t status = formatSeek(&s->file, texelOffset(table, s, x, y), kTblSeekFailed);
    if (status)
        return status;
    // The file's layout is already the wanted one, so the bytes go straight to the caller without
    // a second buffer.
    if (fourByteType(s->fileType))
        return formatRead(&s->file, out, static_cast<int64_t>(count) * 4);
    // out may itself be s->convert, as it is for RGB8 tables and for getRuns, so the raw texels
    // have to go into the other buffer.
    uint8_t* raw = scratch(s, static_cast<size_t>(count) * bytes);
    if (!raw)
        return kTblNoMemory;
    if ((status = formatRead(&s->file, raw, static_cast<int64_t>(count) * bytes)))
        return status;
    for (int32_t i = 0; i < count; ++i) {
        uint8_t* o = out + 4 * static_cast<size_t>(i);
        if (s->fileType == kVxr1DByte) {
            // The single value fills alpha as well as the three colours.
            o[0] = o[1] = o[2] = o[3] = raw[i];
        } else if (s->fileType == kVxrDepth) {
            float depth;
            int16_t gx, gy;
            depthTexel(raw + 8 * static_cast<size_t>(i), s->big, &depth, &gx, &gy);
            // Only the depth counts for the grey; the two 16-bit values beside it are dropped, and
            // alpha is opaque.
            o[0] = o[1] = o[2] = vxrDepthGrey(depth, s->depth);
            o[3] = 255;
        } else {
            return kTblUnsupported;
        }
    }
    return 0;
}

// count is in texels, but done receives the number of runs. A run may cover a single texel, so out
// should have room for as many as count runs.
int32_t getRuns(Table* table, VxrState* s, int32_t x, int32_t y, int32_t count, int32_t* done, Run* out)
{
    const int32_t width = table->sizes[0];
    int32_t delivered = 0;
    if (s->fileType == kVxrRuns) {
        int32_t status = seekRunTexel(table, s, x, y);
        for (int32_t covered = 0; !status && covered < count;) {
            Run run;
            if ((status = takeRun(table, s, count - covered, &run)))
                break;
            out[delivered++] = run;
            covered += run.count;
        }
        *done = delivered;
        return status;
    }
    // The width is a divisor below, so a table without columns is turned away here.
    if (s->fileType == kVxrMipBump || width < 1)
        return kTblUnsupported;
    // Other files: texels read row piece by row piece and made into runs.
    int32_t covered = 0;
    while (covered < count) {
        // Splits the request at row ends. At width 8, 5 texels from x = 6 become 2 at columns 6
        // and 7 and then 3 from column 0 of the next row, so no run spans two rows.
        int32_t column = (x + covered) % width, row = y + (x + covered) / width;
        int32_t n = width - column;
        if (n > count - covered)
            n = count - covered;
        uint8_t* rgba = formatScratch(&s->convert, &s->convertBytes, static_cast<size_t>(n) * 4);
        if (!rgba)
            return kTblNoMemory;
        int32_t status = 0;
        // Depth files are read here rather than through readAsRgba, because the raw depth is
        // needed to tell an exact 0 from a depth that merely maps to black.
        if (s->fileType == kVxrDepth) {
            // A depth of exactly 0 (nothing drawn) shows red in run form.
            uint8_t* raw = scratch(s, static_cast<size_t>(n) * 8);
            if (!raw)
                return kTblNoMemory;
            if ((status = formatSeek(&s->file, texelOffset(table, s, column, row), kTblSeekFailed)) ||
                (status = formatRead(&s->file, raw, static_cast<int64_t>(n) * 8)))
                return status;
            for (int32_t i = 0; i < n; ++i) {
                float depth = getF32(raw + 8 * static_cast<size_t>(i), s->big);
                uint8_t* o = rgba + 4 * static_cast<size_t>(i);
                if (depth == 0.0f) {
                    o[0] = 255, o[1] = 0, o[2] = 0;
                } else {
                    o[0] = o[1] = o[2] = vxrDepthGrey(depth, s->depth);
                }
                o[3] = 255;
            }
        } else if ((status = readAsRgba(table, s, column, row, n, rgba))) {
            return status;
        }
        int32_t made = 0;
        // The runs of each piece are appended after those already made, so equal colours on both
        // sides of a row end remain separate runs.
        rgbasbrn(rgba, n, out + delivered, &made);
        delivered += made;
        covered += n;
    }
    *done = delivered;
    return 0;
}

// ---- Writing ------------------------------------------------------------------

int32_t putRunTexels(Table* table, VxrState* s, int32_t x, int32_t y, const Run* runs, int32_t runCount, int32_t* done)
{
    // Appends runs to the file. Records have no fixed place, so texels can neither be skipped nor
    // rewritten, and x and y serve only to check the order.
    const int32_t width = table->sizes[0];
    // At width 8, a call for (2, 1) is accepted only when exactly 10 texels have gone before.
    // Texels still held in the pending run are part of that number.
    if (static_cast<int64_t>(width) * y + x != s->texelsWritten)
        return kTblRowOrder;
    // A new state starts with the offset at 0. The first record must leave room for the header,
    // which vxrFinish writes at the start of the file.
    if (s->cursorOffset < kVxrHeaderBytes)
        s->cursorOffset = kVxrHeaderBytes;
    int32_t written = 0;
    for (int32_t i = 0; i < runCount; ++i) {
        // A copy, because its count is used up below while the caller's runs stay as they are.
        Run run = runs[i];
        while (run.count > 0) {
            int32_t column = static_cast<int32_t>(s->texelsWritten % width);
            int32_t n = run.count;
            // Cuts the run at the row end: at width 8 and column 6, a run of 5 is taken as 2 and
            // then 3.
            if (n > width - column)
                n = width - column;
            // The pending run can grow only while the colour is the same and the sum fits the
            // record's 16-bit count; otherwise it is written out and a new one begun.
            if (s->pending.count && (std::memcmp(s->pending.rgba, run.rgba, 4) != 0 || s->pending.count + n > 0xFFFF)) {
                int32_t status = vxrFlush(table);
                if (status)
                    return status;
            }
            if (!s->pending.count)
                std::memcpy(s->pending.rgba, run.rgba, 4);
            s->pending.count = static_cast<uint16_t>(s->pending.count + n);
            s->texelsWritten += n;
            written += n;
            run.count = static_cast<uint16_t>(run.count - n);
            // Closing the run at each row end keeps every record inside one row. nextRecord
            // refuses a record that crosses, so a file written otherwise could not be read back.
            if (column + n == width) {
                int32_t status = vxrFlush(table);
                if (status)
                    return status;
            }
        }
    }
    *done = written;
    return 0;
}

}  // namespace

// Reads count texels starting at xy from the current level. For a run table count is still in
// texels while done counts runs. For the other types done is either 0 or the whole count, as a
// failed transfer reports nothing delivered.
int32_t vxrTexelGet(Table* table, int32_t xy[2], int32_t count, int32_t* done, void* buffer)
{
    *done = 0;
    VxrState* s = stateOf(table);
    if (!s)
        return kTblBadValue;
    // Tables of one side have dims 0, and xy[1] is then not read at all.
    const int32_t x = xy[0], y = table->dims >= 1 ? xy[1] : 0;
    if (x < 0 || y < 0 || count < 0)
        return kTblOutOfRange;
    if (count == 0)
        return 0;
    auto* out = static_cast<uint8_t*>(buffer);
    int32_t status = 0;
    switch (table->type) {
    case kTblTypeRGBA8:
        // Bump texels are pairs of floats with no rule here for turning them into colours.
        if (s->fileType == kVxrMipBump)
            return kTblUnsupported;
        status = readAsRgba(table, s, x, y, count, out);
        break;
    case kTblTypeRGB8: {
        if (s->fileType == kVxrMipBump)
            return kTblUnsupported;
        // readAsRgba writes 4 bytes per texel, while the caller's buffer is filled with 3, so the
        // texels pass through a buffer of their own before alpha is dropped.
        uint8_t* rgba = formatScratch(&s->convert, &s->convertBytes, static_cast<size_t>(count) * 4);
        if (!rgba)
            return kTblNoMemory;
        status = readAsRgba(table, s, x, y, count, rgba);
        if (!status)
            for (int32_t i = 0; i < count; ++i)
                std::memcpy(out + 3 * static_cast<size_t>(i), rgba + 4 * static_cast<size_t>(i), 3);
        break;
    }
    case kTblTypeRun: return getRuns(table, s, x, y, count, done, static_cast<Run*>(buffer));
    case kTblTypeByte:
    case kTblTypeBump:
    case kTblTypeDepth: {
        // These three types have no conversion on reading: each needs the one file type with the
        // same texel layout.
        const int32_t want = table->type == kTblTypeByte   ? kVxr1DByte
                             : table->type == kTblTypeBump ? kVxrMipBump
                                                           : kVxrDepth;
        if (s->fileType != want)
            return kTblUnsupported;
        const int32_t bytes = vxrFileTexelBytes(want);
        // The file's bytes land directly in the caller's buffer and are put into the machine's
        // byte order in place. Single-byte texels need no such step.
        if ((status = formatSeek(&s->file, texelOffset(table, s, x, y), kTblSeekFailed)) ||
            (status = formatRead(&s->file, out, static_cast<int64_t>(count) * bytes)))
            return status;
        if (table->type == kTblTypeBump) {
            // Each bump texel is two floats, hence 2 * count values.
            for (int32_t i = 0; i < 2 * count; ++i) {
                float v = getF32(out + 4 * static_cast<size_t>(i), s->big);
                std::memcpy(out + 4 * static_cast<size_t>(i), &v, 4);
            }
        } else if (table->type == kTblTypeDepth) {
            for (int32_t i = 0; i < count; ++i) {
                uint8_t* p = out + 8 * static_cast<size_t>(i);
                float depth = getF32(p, s->big);
                int16_t gx = static_cast<int16_t>(getU16(p + 4, s->big)),
                        gy = static_cast<int16_t>(getU16(p + 6, s->big));
                std::memcpy(p, &depth, 4);
                // memcpy is used for each field because the caller's buffer arrives as bytes and
                // need not be aligned for wider types.
                std::memcpy(p + 4, &gx, 2);
                std::memcpy(p + 6, &gy, 2);
            }
        }
        break;
    }
    default: return kTblUnsupported;
    }
    if (!status)
        *done = count;
    return status;
}

// Writes count elements starting at xy: texels for most tables, runs for a run table. Run-length
// files take them strictly in order; the other files are written in place at the computed offset.
// Header and directory are not touched here.
int32_t vxrTexelPut(Table* table, int32_t xy[2], int32_t count, int32_t* done, void* buffer)
{
    *done = 0;
    VxrState* s = stateOf(table);
    if (!s)
        return kTblBadValue;
    const int32_t x = xy[0], y = table->dims >= 1 ? xy[1] : 0;
    if (x < 0 || y < 0 || count < 0)
        return kTblOutOfRange;
    if (count == 0)
        return 0;
    const auto* in = static_cast<const uint8_t*>(buffer);
    const int32_t ft = s->fileType;
    // Turns away a state whose file type has no texel layout, before an offset is worked out with
    // a texel size of 0.
    if (vxrFileTexelBytes(ft) == 0)
        return kTblNotKitFile;

    if (ft == kVxrRuns) {
        if (table->type == kTblTypeRun) {
            const Run* runs = static_cast<const Run*>(buffer);
            return putRunTexels(table, s, x, y, runs, count, done);
        }
        if (table->type != kTblTypeRGBA8 && table->type != kTblTypeRGB8)
            return kTblUnsupported;
        // Texels become runs piece by piece (a run never spans more than one piece).
        const int32_t bpt = table->type == kTblTypeRGB8 ? 3 : 4;
        int32_t written = 0;
        while (written < count) {
            // Pieces of 256 bound the array on the stack. Equal colours on both sides of a piece
            // boundary are joined again by the pending run in putRunTexels.
            int32_t n = count - written < 256 ? count - written : 256;
            Run runs[256];
            int32_t made = 0;
            const uint8_t* t = in + static_cast<size_t>(written) * bpt;
            if (bpt == 3)
                rgbsbrn(t, n, runs, &made);
            else
                rgbasbrn(t, n, runs, &made);
            // Turns the start of each piece back into a column and a row. At width 100, starting
            // from (90, 2) with 256 texels written, the index is 546, which is column 46 of row 5.
            int64_t at = static_cast<int64_t>(table->sizes[0]) * y + x + written;
            int32_t piece = 0;
            int32_t status = putRunTexels(table,
                                          s,
                                          static_cast<int32_t>(at % table->sizes[0]),
                                          static_cast<int32_t>(at / table->sizes[0]),
                                          runs,
                                          made,
                                          &piece);
            if (status)
                return status;
            written += n;
        }
        *done = written;
        return 0;
    }

    int32_t status = formatSeek(&s->file, texelOffset(table, s, x, y), kTblSeekFailed);
    if (status)
        return status;
    if (fourByteType(ft)) {
        switch (table->type) {
        case kTblTypeRGBA8: status = formatWrite(&s->file, in, static_cast<int64_t>(count) * 4); break;
        case kTblTypeRGB8: {
            // The file keeps 4 bytes per texel, so RGB is widened here and stored as opaque.
            uint8_t* out = scratch(s, static_cast<size_t>(count) * 4);
            if (!out)
                return kTblNoMemory;
            for (int32_t i = 0; i < count; ++i) {
                std::memcpy(out + 4 * static_cast<size_t>(i), in + 3 * static_cast<size_t>(i), 3);
                out[4 * i + 3] = 255;
            }
            status = formatWrite(&s->file, out, static_cast<int64_t>(count) * 4);
            break;
        }
        case kTblTypeRun: {
            const Run* runs = static_cast<const Run*>(buffer);
            int32_t texels = 0;
            // The single seek above serves all runs: each write leaves the file position where the
            // next run's texels belong.
            for (int32_t i = 0; i < count && !status; ++i) {
                // The extra 4 bytes keep the request above zero for a run with no texels.
                uint8_t* out = scratch(s, static_cast<size_t>(runs[i].count) * 4 + 4);
                if (!out)
                    return kTblNoMemory;
                for (int32_t k = 0; k < runs[i].count; ++k)
                    std::memcpy(out + 4 * static_cast<size_t>(k), runs[i].rgba, 4);
                status = formatWrite(&s->file, out, static_cast<int64_t>(runs[i].count) * 4);
                texels += runs[i].count;
            }
            if (!status)
                *done = count;
            return status;
        }
        default: return kTblUnsupported;
        }
    } else if ((table->type == kTblTypeByte && ft == kVxr1DByte)) {
        status = formatWrite(&s->file, in, count);
    } else if ((table->type == kTblTypeBump && ft == kVxrMipBump) ||
               (table->type == kTblTypeDepth && ft == kVxrDepth)) {
        // Converted in scratch rather than in place, so the caller's texels keep the machine's
        // byte order.
        uint8_t* out = scratch(s, static_cast<size_t>(count) * 8);
        if (!out)
            return kTblNoMemory;
        for (int32_t i = 0; i < count; ++i) {
            const uint8_t* p = in + 8 * static_cast<size_t>(i);
            uint8_t* o = out + 8 * static_cast<size_t>(i);
            float a;
            std::memcpy(&a, p, 4);
            // s->big is the order the file was opened in, so texels rewritten in an existing file
            // match those around them.
            putF32(o, a, s->big);
            if (table->type == kTblTypeBump) {
                float b;
                std::memcpy(&b, p + 4, 4);
                putF32(o + 4, b, s->big);
            } else {
                // The two values are moved as unsigned bit patterns, which keeps negative ones
                // intact.
                uint16_t gx, gy;
                std::memcpy(&gx, p + 4, 2);
                std::memcpy(&gy, p + 6, 2);
                putU16(o + 4, gx, s->big);
                putU16(o + 6, gy, s->big);
            }
        }
        status = formatWrite(&s->file, out, static_cast<int64_t>(count) * 8);
    } else {
        return kTblUnsupported;
    }
    if (!status)
        *done = count;
    return status;
}
