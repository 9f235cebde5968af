// The run builders of modes 1 to 5: horizontal coverage to 1/16 pixel, then
// the vertical tent filters over run-length compressed accumulation sets.
#include "kit/core/scan/run_builders.h"

#include <cstring>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "kit/core/scan/output_run.h"
#include "kit/core/scan/skeleton.h"
#include "kit/core/scan/span_shading.h"
#include "kit/core/system/status.h"

namespace {

// ---- Output ---------------------------------------------------------------------

// count pixels of one colour at a column of the application's row, unless
// the row is only drawn for the vertical filter. The row buffer is read
// through its holder at every call: the application may change buffers
// between rows.
inline void put(const VlOutputDesc* od, const VlSkeleton* sk, int32_t column, const float* colour, int32_t count)
{
    if (sk->quietRow || od->rowHolder == nullptr || *od->rowHolder == nullptr)
        return;
    // Runs cover the row exactly; the bound only guards the application's buffer.
    if (column + count > od->sampleWidth)
        count = od->sampleWidth - column;
    if (count > 0)
        outputRun(*od->rowHolder + 4 * column, colour, count);
}

inline void startRow(VlRunState* rs, int32_t row)
{
    if (row != rs->currentRow) {
        rs->column = 0;
        rs->currentRow = row;
        rs->pending[0] = rs->pending[1] = rs->pending[2] = rs->pending[3] = 0.0f;
    }
}

// acc += colour x w, the four components together (each the same single
// product and sum as one at a time).
inline void addScaled(float* acc, const float* colour, float w)
{
#if defined(__SSE2__)
    _mm_storeu_ps(acc, _mm_add_ps(_mm_loadu_ps(acc), _mm_mul_ps(_mm_loadu_ps(colour), _mm_set1_ps(w))));
#else
    for (int c = 0; c < 4; ++c)
        acc[c] += colour[c] * w;
#endif
}

// ---- Vertical sets ----------------------------------------------------------------

// One accumulation set: the colours and the run lengths, both by sample
// column. At a run's first column the set holds the run's accumulated colour
// and its length; the other columns of the run are not read.
struct Set {
    float* c;  // 4 floats a column
    uint16_t* runs;
};

inline Set setOf(const VlOutputDesc* od, int32_t i) { return Set{od->rows.colours[i], od->rows.runs[i]}; }

inline void splitRun(Set& s, int32_t v, int32_t at)
{
    const int32_t L = s.runs[v];
    s.runs[v + at] = static_cast<uint16_t>(L - at);
    std::memcpy(s.c + 4 * (v + at), s.c + 4 * v, 4 * sizeof(float));
    s.runs[v] = static_cast<uint16_t>(at);
}

// Adds colour x w to the k columns from v, splitting the run where the
// piece ends inside it; answers the column after the piece. With an output
// scale, each run is written to the row once it is complete.
template <bool Output>
int32_t accumulate(const VlOutputDesc* od, const VlSkeleton* sk, Set& s, int32_t v, int32_t k, const float* colour,
                   float w, float scale)
{
    int32_t p = k;
    while (p > 0) {
        int32_t L = s.runs[v];
        // A length of 0 never stands in a set that rows have filled; taking
        // the piece whole keeps the walk finite whatever the buffer holds.
        if (L == 0) {
            s.runs[v] = static_cast<uint16_t>(p);
            L = p;
        }
        if (L > p) {
            splitRun(s, v, p);
            L = p;
        }
        float* acc = s.c + 4 * v;
        addScaled(acc, colour, w);
        if (Output) {
            const float out[4] = {acc[0] * scale, acc[1] * scale, acc[2] * scale, acc[3] * scale};
            put(od, sk, v, out, L);
        }
        v += L;
        p -= L;
    }
    return v;
}

// The run at column j becomes the colour itself for k columns.
inline int32_t start(Set& s, int32_t j, int32_t k, const float* colour)
{
    s.runs[j] = static_cast<uint16_t>(k);
    std::memcpy(s.c + 4 * j, colour, 4 * sizeof(float));
    return j + k;
}

inline void verticalRowChange(VlRunState* rs, int32_t row)
{
    if (row != rs->verticalRow) {
        rs->verticalRow = row;
        rs->verticalColumn[0] = rs->verticalColumn[1] = 0;
    }
}

// Modes 3 and 4: weights 1, 2, 1 (mode 3, period 2) or 1, 3, 3, 1 (mode 4,
// period 3); neighbouring output rows share the rows that are multiples of
// the period, which finish one output row and start the next.
template <int32_t Period, int32_t Weight>
void verticalShared(const VlOutputDesc* od, VlSkeleton* sk, const float* colour, int32_t row, int32_t j, int32_t k)
{
    // The two shared rows weigh 1, the Period - 1 rows between them Weight.
    constexpr float kScale = 1.0f / static_cast<float>(2 + (Period - 1) * Weight);
    VlRunState* rs = &sk->runState;
    verticalRowChange(rs, row);
    Set s = setOf(od, 0);
    int32_t& v = rs->verticalColumn[0];
    rs->boundary = row % Period == 0;
    if (!rs->boundary) {
        v = accumulate<false>(od, sk, s, v, k, colour, static_cast<float>(Weight), 0.0f);
    } else {
        if (row != rs->topRow)
            accumulate<true>(od, sk, s, v, k, colour, 1.0f, kScale);
        v = start(s, j, k, colour);
    }
}

// Mode 5: weights 1, 2, 3, 4, 3, 2, 1 over seven sample rows; the windows of
// neighbouring output rows overlap by three rows, so two sets are filled at
// once and exchange roles every four rows.
void vertical4(const VlOutputDesc* od, VlSkeleton* sk, const float* colour, int32_t row, int32_t j, int32_t k)
{
    VlRunState* rs = &sk->runState;
    const int32_t q = (row + 1) % 4;
    if (row != rs->verticalRow) {
        rs->verticalRow = row;
        rs->verticalColumn[0] = rs->verticalColumn[1] = 0;
        rs->firstRows = row > rs->topRow - 3;
        rs->lastRows = row < 3;
        if (q == 0)
            rs->toggle = static_cast<int16_t>(rs->toggle ^ 1);
    }
    const int32_t cur = rs->toggle, next = cur ^ 1;
    Set sc = setOf(od, cur), sn = setOf(od, next);
    int32_t& vc = rs->verticalColumn[cur];
    int32_t& vn = rs->verticalColumn[next];
    const bool F = rs->firstRows, G = rs->lastRows;
    switch (q) {
    case 0:
        if (!F)
            vc = accumulate<false>(od, sk, sc, vc, k, colour, 4.0f, 0.0f);
        break;
    case 3:
        if (!F)
            vc = accumulate<false>(od, sk, sc, vc, k, colour, 3.0f, 0.0f);
        if (!G)
            vn = start(sn, j, k, colour);
        break;
    case 2:
        if (!F)
            vc = accumulate<false>(od, sk, sc, vc, k, colour, 2.0f, 0.0f);
        if (!G)
            vn = accumulate<false>(od, sk, sn, vn, k, colour, 2.0f, 0.0f);
        break;
    default:
        if (!F)
            vc = accumulate<true>(od, sk, sc, vc, k, colour, 1.0f, 0.0625f);
        if (!G)
            vn = accumulate<false>(od, sk, sn, vn, k, colour, 3.0f, 0.0f);
        break;
    }
}

// ---- Horizontal coverage -------------------------------------------------------------

typedef void (*NextStage)(const VlOutputDesc* od, VlSkeleton* sk, const float* colour, int32_t row, int32_t j,
                          int32_t k);

inline void toRow(const VlOutputDesc* od, VlSkeleton* sk, const float* colour, int32_t, int32_t j, int32_t k)
{
    put(od, sk, j, colour, k);
}

// A run weighted by its coverage of each pixel, in sixteenths rounded down:
// whole pixels go on at once, the partial pixels at either end through the
// pending pixel, which the next run completes.
template <NextStage Next>
inline void coverageDriver(VlOutputDesc* od, VlSkeleton* sk, const float* colour, int32_t row, int32_t x0, int32_t x1)
{
    VlRunState* rs = &sk->runState;
    startRow(rs, row);
    const int32_t fa = (x0 >> 12) & 15;
    const int32_t fb = (x1 >> 12) & 15;
    int32_t n = (x1 >> 16) - (x0 >> 16);
    if (n == 0) {
        // Inside one pixel; a fraction that rounds below the start counts as none.
        if (fb > fa)
            addScaled(rs->pending, colour, rs->coverage[fb - fa]);
        return;
    }
    if (fa != 0) {
        addScaled(rs->pending, colour, rs->coverage[16 - fa]);
        std::memcpy(rs->emit, rs->pending, sizeof rs->emit);
        Next(od, sk, rs->emit, row, rs->column, 1);
        rs->pending[0] = rs->pending[1] = rs->pending[2] = rs->pending[3] = 0.0f;
        rs->column += 1;
        n -= 1;
    }
    if (n > 0) {
        Next(od, sk, colour, row, rs->column, n);
        rs->column += n;
    }
    if (fb != 0) {
        const float w = rs->coverage[fb];
        for (int c = 0; c < 4; ++c)
            rs->pending[c] = colour[c] * w;
    }
}

constexpr VlRunBuilder kBuilders[5] = {
    {runStateInit, bldRunNHNV, nullptr},
    {runStateInit, bldRunAHNV, nullptr},
    {runStateInit, bldRunAHSV, nullptr},
    {runStateInit, bldRun3, nullptr},
    {runStateInit, bldRun4, nullptr},
};

}  // namespace

int32_t runStateInit(VlRunState* rs)
{
    std::memset(rs, 0, sizeof *rs);
    rs->currentRow = -1;
    rs->verticalRow = -1;
    rs->verticalColumn[0] = rs->verticalColumn[1] = -1;
    for (int i = 0; i <= 16; ++i)
        rs->coverage[i] = static_cast<float>(i) / 16.0f;
    rs->topRow = -1;
    return 0;
}

// Whole pixels: a pixel takes the colour of the run in which its right edge lies.
void bldRunNHNV(VlOutputDesc* od, VlSkeleton* sk, const float* colour, int32_t row, int32_t x0, int32_t x1)
{
    VlRunState* rs = &sk->runState;
    startRow(rs, row);
    const int32_t n = (x1 >> 16) - (x0 >> 16);
    if (n != 0) {
        put(od, sk, rs->column, colour, n);
        rs->column += n;
    }
}

void bldRunsNHNV(VlOutputDesc* od, VlSkeleton* sk, const VlBlockEntry* entries, int32_t count, int32_t row, int32_t x)
{
    VlRunState* rs = &sk->runState;
    startRow(rs, row);
    uint8_t* dest = sk->quietRow || od->rowHolder == nullptr ? nullptr : *od->rowHolder;
    const int32_t width = od->sampleWidth;
    int32_t column = rs->column;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t end = x + entries[i].width;
        int32_t n = (end >> 16) - (x >> 16);
        x = end;
        if (n == 0)
            continue;
        if (dest != nullptr) {
            int32_t k = n;
            if (column + k > width)
                k = width - column;
            if (k > 0)
                outputRun(dest + 4 * column, entries[i].colour, k);
        }
        column += n;
    }
    rs->column = column;
}

void bldRunAHNV(VlOutputDesc* od, VlSkeleton* sk, const float* colour, int32_t row, int32_t x0, int32_t x1)
{
    coverageDriver<toRow>(od, sk, colour, row, x0, x1);
}
void bldRunAHSV(VlOutputDesc* od, VlSkeleton* sk, const float* colour, int32_t row, int32_t x0, int32_t x1)
{
    coverageDriver<verticalShared<2, 2>>(od, sk, colour, row, x0, x1);
}
void bldRun3(VlOutputDesc* od, VlSkeleton* sk, const float* colour, int32_t row, int32_t x0, int32_t x1)
{
    coverageDriver<verticalShared<3, 3>>(od, sk, colour, row, x0, x1);
}
void bldRun4(VlOutputDesc* od, VlSkeleton* sk, const float* colour, int32_t row, int32_t x0, int32_t x1)
{
    coverageDriver<vertical4>(od, sk, colour, row, x0, x1);
}

const VlRunBuilder* runBuilderOf(int32_t aaMode)
{
    return aaMode >= 1 && aaMode <= 5 ? &kBuilders[aaMode - 1] : nullptr;
}

void freeRowBuffers(VlRowBuffers* rows)
{
    for (int32_t s = 0; s < 2; ++s) {
        freeBytes(rows->colours[s]);
        freeBytes(rows->runs[s]);
        rows->colours[s] = nullptr;
        rows->runs[s] = nullptr;
    }
    rows->sets = 0;
}

int32_t allocRowBuffers(VlRowBuffers* rows, int32_t aaMode, int32_t width)
{
    std::memset(rows, 0, sizeof *rows);
    const int32_t sets = aaMode == 5 ? 2 : (aaMode == 3 || aaMode == 4) ? 1 : 0;
    const size_t columns = width > 0 ? static_cast<size_t>(width) : 1;
    for (int32_t s = 0; s < sets; ++s) {
        rows->colours[s] = static_cast<float*>(getBytesArray(columns, 4 * sizeof(float)));
        rows->runs[s] = static_cast<uint16_t*>(getBytesArray(columns, sizeof(uint16_t)));
        if (rows->colours[s] == nullptr || rows->runs[s] == nullptr) {
            freeRowBuffers(rows);
            return kVlNoMemory;
        }
        std::memset(rows->colours[s], 0, columns * 4 * sizeof(float));
        std::memset(rows->runs[s], 0, columns * sizeof(uint16_t));
    }
    rows->sets = sets;
    return 0;
}
