// Run tables in memory and the run builders. A memory run table holds the
// runs of all rows back to back in a block sized for one run per texel, with
// an index of each row's first run that grows as rows are written or read.
// Runs never cross a row end, and a run of count 0 covers nothing, so
// neither is ever stored: both would break the walk along a row.
#include "kit/tables/runs.h"

#include <cstring>

#include "kit/tables/table.h"
#include "kit/tables/table_status.h"

constexpr int32_t kRunMax = 0xFFFF;

int64_t runIndexWords(int32_t height) { return kRunIndexFirstRow + static_cast<int64_t>(height < 1 ? 1 : height); }

static int64_t runCapacity(const Table* table)
{
    int64_t height = table->dims >= 1 ? table->sizes[1] : 1;
    return static_cast<int64_t>(table->sizes[0]) * height;
}

static int32_t runHeight(const Table* table) { return table->dims >= 1 ? table->sizes[1] : 1; }

static Run* runAt(Table* table, int64_t index) { return reinterpret_cast<Run*>(table->texels) + index; }

static int64_t rowStart(const Table* table, int32_t y)
{
    return table->runIndex[kRunIndexFirstRow + y] / static_cast<int64_t>(sizeof(Run));
}

static void raiseHighWater(Table* table, int64_t mark)
{
    if (mark > table->runIndex[kRunIndexHigh])
        table->runIndex[kRunIndexHigh] = static_cast<uint32_t>(mark);
}

int32_t indexRunRows(Table* table, int32_t y)
{
    uint32_t* index = table->runIndex;
    const int32_t width = table->sizes[0];
    const int64_t capacity = runCapacity(table);
    if (y >= runHeight(table))
        return kTblOutOfRange;
    while (static_cast<int32_t>(index[kRunIndexRows]) < y) {
        int32_t row = static_cast<int32_t>(index[kRunIndexRows]);
        int64_t p = rowStart(table, row);
        for (int32_t sum = 0; sum < width; ++p) {
            if (p >= capacity || runAt(table, p)->count == 0)
                return kTblRowOrder;  // the row was never written whole
            sum += runAt(table, p)->count;
        }
        index[kRunIndexFirstRow + row + 1] = static_cast<uint32_t>(p * sizeof(Run));
        index[kRunIndexRows] = static_cast<uint32_t>(row + 1);
    }
    return 0;
}

int32_t writeRuns(Table* table, int32_t x, int32_t y, int32_t count, int32_t* done, const Run* runs)
{
    *done = 0;
    uint32_t* index = table->runIndex;
    const int32_t width = table->sizes[0];
    const int32_t height = runHeight(table);
    const int64_t capacity = runCapacity(table);
    if (!index || !table->texels || x < 0 || y < 0 || y >= height || x >= width || count < 0)
        return kTblOutOfRange;
    int64_t position = static_cast<int64_t>(width) * y + x;
    if (position > index[kRunIndexHigh] || y > static_cast<int32_t>(index[kRunIndexRows]))
        return kTblRowOrder;

    int64_t p = rowStart(table, y);
    for (int32_t sum = 0; sum < x; ++p) {
        if (p >= capacity || runAt(table, p)->count == 0)
            return kTblRunBoundary;
        sum += runAt(table, p)->count;
        if (sum > x)
            return kTblRunBoundary;
    }

    int32_t column = x, row = y, written = 0;
    for (int32_t i = 0; i < count; ++i) {
        const Run& run = runs[i];
        if (run.count == 0)
            continue;
        if (column + run.count > width)
            return kTblRunBoundary;
        if (row >= height || p >= capacity)
            return kTblOutOfRange;
        *runAt(table, p++) = run;
        written += run.count;
        column += run.count;
        if (column == width) {
            column = 0;
            ++row;
            if (row < height && static_cast<int32_t>(index[kRunIndexRows]) < row) {
                index[kRunIndexFirstRow + row] = static_cast<uint32_t>(p * sizeof(Run));
                index[kRunIndexRows] = static_cast<uint32_t>(row);
            }
        }
    }
    *done = written;
    raiseHighWater(table, position + written);
    return 0;
}

int32_t readRuns(Table* table, int32_t x, int32_t y, int32_t count, int32_t* done, Run* runs)
{
    *done = 0;
    const int32_t width = table->sizes[0];
    const int64_t capacity = runCapacity(table);
    if (!table->runIndex || !table->texels || x < 0 || y < 0 || x >= width || count < 0)
        return kTblOutOfRange;
    int32_t status = indexRunRows(table, y);
    if (status)
        return status;

    int64_t p = rowStart(table, y);
    int32_t sum = 0;
    for (;; ++p) {
        if (p >= capacity || runAt(table, p)->count == 0)
            return kTblRowOrder;
        if (sum + runAt(table, p)->count > x)
            break;
        sum += runAt(table, p)->count;
    }
    int32_t first = x - sum;  // texels of the first run that lie before x
    int32_t covered = 0, delivered = 0;
    while (covered < count) {
        if (p >= capacity || runAt(table, p)->count == 0)
            return kTblRowOrder;
        Run run = *runAt(table, p++);
        int32_t n = run.count - first;
        first = 0;
        if (n > count - covered)
            n = count - covered;
        run.count = static_cast<uint16_t>(n);
        runs[delivered++] = run;
        covered += n;
    }
    *done = delivered;
    raiseHighWater(table, static_cast<int64_t>(width) * y + x + count);
    return 0;
}

// Both builders cut a run that reaches the largest count a run can hold.
template <int Bytes> static int32_t texelsToRuns(const uint8_t* texels, int32_t n, Run* runs, int32_t* runCount)
{
    int32_t k = 0;
    runs[0].count = 0;
    std::memcpy(runs[0].rgba, texels, Bytes);
    if (Bytes == 3)
        runs[0].rgba[3] = 255;
    for (int32_t i = 0; i < n; ++i) {
        const uint8_t* t = texels + static_cast<size_t>(i) * Bytes;
        Run& run = runs[k];
        if (std::memcmp(run.rgba, t, Bytes) == 0 && run.count < kRunMax) {
            ++run.count;
            continue;
        }
        Run& next = runs[++k];
        next.count = 1;
        std::memcpy(next.rgba, t, Bytes);
        if (Bytes == 3)
            next.rgba[3] = 255;
    }
    *runCount = k + 1;
    return 0;
}

int32_t rgbsbrn(const uint8_t* texels, int32_t n, Run* runs, int32_t* runCount)
{
    if (n <= 0) {
        runs[0] = Run{0, {0, 0, 0, 255}};
        *runCount = 1;
        return 0;
    }
    return texelsToRuns<3>(texels, n, runs, runCount);
}

int32_t rgbasbrn(const uint8_t* texels, int32_t n, Run* runs, int32_t* runCount)
{
    if (n <= 0) {
        runs[0] = Run{0, {0, 0, 0, 0}};
        *runCount = 1;
        return 0;
    }
    return texelsToRuns<4>(texels, n, runs, runCount);
}

int32_t compactSBrun(Run* runs, int32_t* runCount)
{
    if (*runCount < 2)
        return 0;
    int32_t kept = 0;
    for (int32_t i = 1; i < *runCount; ++i) {
        Run& last = runs[kept];
        if (std::memcmp(last.rgba, runs[i].rgba, 4) == 0 && last.count + runs[i].count <= kRunMax)
            last.count = static_cast<uint16_t>(last.count + runs[i].count);
        else
            runs[++kept] = runs[i];
    }
    *runCount = kept + 1;
    return 0;
}
