// PIX: a headerless file of RGBA texels, row 0 first; its size comes from
// the "resolution" option alone.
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

// Reads and writes raw RGBA texels by turning a table position straight into a file offset, with
// no cache between. pixCreate builds this state, takes the size from the options and opens the
// file; pixGet and pixPut then seek once per call and convert between RGBA and the table's own
// type, using the scratch block for the conversion. pixClose releases everything, also after a
// creation that stopped halfway.
struct PixState {
    FormatFile file;
    int32_t mode;
    uint8_t* scratch;
    size_t scratchBytes;
};

PixState* stateOf(Table* t) { return static_cast<PixState*>(t->formatState); }

int32_t pixCreate(Table* table, const char* searchPath, const char* name, int32_t mode, const char* options)
{
    if (!name)
        return kTblBadValue;
    auto* s = static_cast<PixState*>(getBytes(sizeof(PixState)));
    if (!s)
        return kTblNoMemory;
    std::memset(s, 0, sizeof(PixState));
    // Zero is a valid descriptor number, so the cleared state needs -1 to say that nothing is open
    // yet.
    s->file.fd = -1;
    // Attached before the first step that can fail after it, so that pixClose finds the state and
    // can free it.
    table->formatState = s;
    int32_t resolution[2] = {0, 0}, aspect[2] = {-1, -1};
    TableOption templates[] = {
        {"resolution", resolution, kOptInt2}, {"aspect", aspect, kOptInt2}, {nullptr, nullptr, 0}};
    int32_t status = parseTableOptions(templates, options);
    if (status)
        return status;
    // Without a "resolution" option both values are still 0 and the table is refused here.
    if (resolution[0] < 1 || resolution[1] < 1)
        return kTblBadValue;
    // The product is taken in 64 bits: 65536 by 65536 would wrap to 0 in 32 bits and pass. 16384
    // by 16384 is exactly the limit and is accepted.
    if (static_cast<int64_t>(resolution[0]) * resolution[1] > kTblMaxTexels)
        return kTblNoMemory;
    table->sizes[0] = resolution[0];
    table->sizes[1] = resolution[1];
    // The starting value -1 marks an aspect that was not given; it then follows the resolution.
    table->aspect[0] = aspect[0] >= 0 ? aspect[0] : resolution[0];
    table->aspect[1] = aspect[1] >= 0 ? aspect[1] : resolution[1];
    s->mode = mode;
    if ((status = openAlongPath(name, mode, searchPath, &s->file.fd)))
        return status;
    s->file.position = 0;
    return 0;
}

int32_t pixCheck(Table* table)
{
    if (!stateOf(table) || table->sizes[0] < 1 || table->sizes[1] < 1)
        return kTblBadValue;
    return 0;
}

int32_t pixClose(Table* table)
{
    if (PixState* s = stateOf(table)) {
        formatClose(&s->file);
        freeBytes(s->scratch);
        freeBytes(s);
    }
    table->formatState = nullptr;
    return 0;
}

// In a table 100 wide, texel (5, 2) is number 205 and starts at byte 820. The sum is made in 64
// bits because the offset can pass the 32-bit range.
int32_t seekTexel(Table* table, PixState* s, int32_t x, int32_t y)
{
    return formatSeek(&s->file, (static_cast<int64_t>(table->sizes[0]) * y + x) * 4, kTblSeekFailed);
}

int32_t pixGet(Table* table, int32_t xy[2], int32_t count, int32_t* done, void* buffer)
{
    *done = 0;
    PixState* s = stateOf(table);
    if (!s)
        return kTblBadValue;
    if (xy[0] < 0 || xy[1] < 0 || count < 0)
        return kTblOutOfRange;
    // The extra 4 bytes keep the request above zero when count is 0.
    uint8_t* rgba = formatScratch(&s->scratch, &s->scratchBytes, static_cast<size_t>(count) * 4 + 4);
    if (!rgba)
        return kTblNoMemory;
    int32_t status = seekTexel(table, s, xy[0], xy[1]);
    if (status || (status = formatRead(&s->file, rgba, static_cast<int64_t>(count) * 4)))
        return status;
    auto* out = static_cast<uint8_t*>(buffer);
    if (table->type == kTblTypeRGBA8) {
        std::memcpy(out, rgba, static_cast<size_t>(count) * 4);
        *done = count;
    } else if (table->type == kTblTypeRGB8) {
        for (int32_t i = 0; i < count; ++i)
            std::memcpy(out + 3 * static_cast<size_t>(i), rgba + 4 * static_cast<size_t>(i), 3);
        *done = count;
    } else {
        // Runs, cut at each row end.
        const int32_t w = table->sizes[0];
        Run* runs = static_cast<Run*>(buffer);
        int32_t delivered = 0;
        for (int32_t covered = 0; covered < count;) {
            // With a width of 10, a start at x 7 and 15 texels, the pieces are 3, 10 and 2 long,
            // so no run reaches over a row end.
            int32_t n = w - (xy[0] + covered) % w;
            if (n > count - covered)
                n = count - covered;
            int32_t made = 0;
            rgbasbrn(rgba + 4 * static_cast<size_t>(covered), n, runs + delivered, &made);
            // For a run table the caller is told the number of runs made, not the number of texels
            // covered.
            delivered += made;
            covered += n;
        }
        *done = delivered;
    }
    return 0;
}

int32_t pixPut(Table* table, int32_t xy[2], int32_t count, int32_t* done, void* buffer)
{
    *done = 0;
    PixState* s = stateOf(table);
    if (!s)
        return kTblBadValue;
    if (xy[0] < 0 || xy[1] < 0 || count < 0)
        return kTblOutOfRange;
    int32_t status = seekTexel(table, s, xy[0], xy[1]);
    if (status)
        return status;
    const auto* in = static_cast<const uint8_t*>(buffer);
    if (table->type == kTblTypeRGBA8) {
        status = formatWrite(&s->file, in, static_cast<int64_t>(count) * 4);
    } else if (table->type == kTblTypeRGB8) {
        uint8_t* rgba = formatScratch(&s->scratch, &s->scratchBytes, static_cast<size_t>(count) * 4 + 4);
        if (!rgba)
            return kTblNoMemory;
        for (int32_t i = 0; i < count; ++i) {
            std::memcpy(rgba + 4 * static_cast<size_t>(i), in + 3 * static_cast<size_t>(i), 3);
            // RGB input carries no alpha, so the file gets full opacity.
            rgba[4 * i + 3] = 255;
        }
        status = formatWrite(&s->file, rgba, static_cast<int64_t>(count) * 4);
    } else {
        const Run* runs = static_cast<const Run*>(buffer);
        // Here count is a number of runs. Each is expanded and written directly behind the one
        // before, so the single seek above serves them all.
        for (int32_t i = 0; i < count && !status; ++i) {
            uint8_t* rgba = formatScratch(&s->scratch, &s->scratchBytes, static_cast<size_t>(runs[i].count) * 4 + 4);
            if (!rgba)
                return kTblNoMemory;
            for (int32_t k = 0; k < runs[i].count; ++k)
                std::memcpy(rgba + 4 * static_cast<size_t>(k), runs[i].rgba, 4);
            status = formatWrite(&s->file, rgba, static_cast<int64_t>(runs[i].count) * 4);
        }
    }
    // The count is reported only when everything was written; after a failure it stays 0 even if
    // some runs reached the file.
    if (!status)
        *done = count;
    return status;
}

}  // namespace

int32_t pixRegister(Table* table)
{
    if (table->type != kTblTypeRGBA8 && table->type != kTblTypeRGB8 && table->type != kTblTypeRun)
        return kTblUnsupported;
    // There is no flush function because pixPut leaves nothing gathered in memory.
    return setFormatOps(table, pixGet, pixPut, nullptr, pixCreate, pixCheck, pixCheck, pixClose);
}
