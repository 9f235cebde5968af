// Adaptive anti-aliasing blocks: the state of modes 6 to 8 (a ring of k + 1
// sample rows with their coverage, the filter's output and two rows of pixel
// caches), the span drawing that samples each column a visible piece
// touches, and the row step that filters the window into an output row.
#include "kit/core/scan/adaptive.h"

#include <cmath>
#include <cstring>

#include "kit/core/render/renderer.h"
#include "kit/core/render/renderers.h"
#include "kit/core/render/view.h"
#include "kit/core/scan/output_desc.h"
#include "kit/core/scan/output_run.h"
#include "kit/core/scan/skeleton.h"
#include "kit/core/system/memory.h"
#include "kit/core/system/status.h"

namespace {

// The colours of flag 0x100 by a pixel's shaded samples, 6 or more white.
constexpr float kCountColours[7][4] = {
    {1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1}, {1, 0, 1, 1}, {0, 1, 1, 1}, {1, 1, 1, 1}};
// Must stay the last index of kCountColours, since counts are clamped to it before the lookup.
constexpr int32_t kMostCounted = 6;

// Returns null when the allocation fails; otherwise the zero bytes serve as null pointers, zero
// counts and zero colours.
template <typename T> T* clearedArray(size_t count)
{
    void* p = getBytesArray(count, sizeof(T));
    if (p != nullptr)
        std::memset(p, 0, count * sizeof(T));
    return static_cast<T*>(p);
}

// The empty column range is stored inverted, first above last, so an untouched row never widens
// the minimum and maximum taken in adaptiveRowStep.
inline void clearWindowRow(VlAdaptiveState* st, int32_t i)
{
    std::memset(st->colourRows[i], 0, sizeof(float) * 4 * static_cast<size_t>(st->sampleWidth));
    std::memset(st->coverageRows[i], 0, sizeof(float) * static_cast<size_t>(st->sampleWidth));
    st->firstColumn[i] = st->sampleWidth + 1;
    st->lastColumn[i] = 0;
}

inline void clearCache(VlAdaptiveState* st, int32_t which)
{
    std::memset(st->caches[which], 0, sizeof(VlSampleCacheEntry) * static_cast<size_t>(st->width + 1));
}

// A byte of the composite, held to the byte's range.
inline uint8_t toByte(double v)
{
    // The negated test also sends NaN to 0. Values in range are truncated, not rounded: 254.9
    // gives 254.
    if (!(v > 0.0))
        return 0;
    return v >= 255.0 ? 255 : static_cast<uint8_t>(v);
}

}  // namespace

// Builds the state from the sizes the filter reports. A mode without a filter is no failure: it
// returns 0 and leaves the output null, which callers must expect.
int32_t newAdaptiveState(VlAdaptiveState** out, const VlRenderView* view, uint16_t flags, float contrastTolerance)
{
    *out = nullptr;
    const VlPixelFilter* filter = pixelFilterOf(view->aaMode);
    if (filter == nullptr)
        return 0;
    VlAdaptiveState* st = clearedArray<VlAdaptiveState>(1);
    if (st == nullptr)
        return kVlNoMemory;
    st->filter = filter;
    st->flags = kAdaptiveOn | kAdaptiveReuse;
    int32_t status = filter->size(&st->overlap, &st->n, &st->filterThird);
    // The row arrays have kAdaptiveRows fixed slots, and the overlap must be below n so that the
    // step, used later as a divisor, is at least 1.
    if (status != 0 || st->n < 2 || st->n > kAdaptiveRows || st->overlap < 0 || st->overlap >= st->n) {
        freeAdaptiveState(st);
        return status != 0 ? status : kVlBadAAMode;
    }
    st->step = st->n - st->overlap;
    st->width = view->width;
    st->height = view->height;
    // Neighbouring pixels share the overlap columns, so it is added once per row: 640 pixels at
    // step 4 with overlap 1 need 2561 columns.
    st->sampleWidth = st->width * st->step + st->overlap;
    st->sampleHeight = st->height * st->step + st->overlap;
    st->firstPiece = 1;
    st->arraysValues = -1;
    st->contrastTolerance = contrastTolerance;
    if (flags & kScanAdaptive100)
        st->flags |= kAdaptiveShowCounts;
    if (flags & kScanAdaptive200)
        st->flags |= kAdaptiveSkipContrast;
    if (view->flags & kViewSubRegion) {
        st->flags |= kAdaptiveSubRegion;
        st->subRegion[0] = view->subX;
        st->subRegion[1] = view->subX + view->subW;
        st->subRegion[2] = view->subX * st->step;
        // The end column includes the last pixel's shared column. With subX 10, subW 5, step 2 and
        // overlap 1, pixels 10 to 14 use sample columns 20 to 30, and the end is 31.
        st->subRegion[3] = (view->subX + view->subW) * st->step + st->overlap;
    }
    const size_t sw = static_cast<size_t>(st->sampleWidth);
    bool ok = true;
    // The loop stops at the first failed allocation; the remaining pointers are still null from
    // the cleared state when it is freed.
    for (int32_t i = 0; i < st->n && ok; ++i) {
        st->colourRows[i] = clearedArray<float>(4 * sw);
        st->coverageRows[i] = clearedArray<float>(sw);
        ok = st->colourRows[i] != nullptr && st->coverageRows[i] != nullptr;
        st->firstColumn[i] = st->sampleWidth + 1;
    }
    if (ok) {
        st->pixelColours = clearedArray<float>(4 * static_cast<size_t>(st->width));
        st->pixelCoverage = clearedArray<float>(static_cast<size_t>(st->width));
        st->caches[0] = clearedArray<VlSampleCacheEntry>(static_cast<size_t>(st->width) + 1);
        st->caches[1] = clearedArray<VlSampleCacheEntry>(static_cast<size_t>(st->width) + 1);
        ok = st->pixelColours != nullptr && st->pixelCoverage != nullptr && st->caches[0] != nullptr &&
             st->caches[1] != nullptr;
    }
    if (!ok) {
        freeAdaptiveState(st);
        return kVlNoMemory;
    }
    *out = st;
    return 0;
}

void freeAdaptiveState(VlAdaptiveState* st)
{
    if (st == nullptr)
        return;
    // Goes over all slots instead of n, because newAdaptiveState also calls this when the filter's
    // n was rejected.
    for (int32_t i = 0; i < kAdaptiveRows; ++i) {
        freeBytes(st->colourRows[i]);
        freeBytes(st->coverageRows[i]);
    }
    freeBytes(st->pixelColours);
    freeBytes(st->pixelCoverage);
    freeBytes(st->caches[0]);
    freeBytes(st->caches[1]);
    freeBytes(st);
}

// Keeps the buffers, sizes and flags and clears what a frame accumulates, so one state serves many
// frames of the same view.
void resetAdaptiveState(VlAdaptiveState* st)
{
    if (st == nullptr)
        return;
    for (int32_t i = 0; i < st->n; ++i)
        clearWindowRow(st, i);
    clearCache(st, 0);
    clearCache(st, 1);
    st->ringSlot = 0;
    st->rowsDone = 0;
    st->column = 0;
    st->firstPiece = 1;
    st->outputRows = 0;
    st->shaded = 0;
    st->reused = 0;
    st->arraysValues = -1;
}

// Splits the piece into a first column, a run of whole columns and a last partial column. From
// 2.25 to 5.5, column 2 is sampled at 2.5 with cover 0.75, columns 3 and 4 at their centres, and
// column 5 at 5.5 with cover 0.5: firstColumn 2, count 4.
bool layoutAdaptivePiece(int32_t x0, int32_t x1, int32_t sampleWidth, bool sub, int32_t left, int32_t right,
                         VlAdaptivePiece* p)
{
    double a = x0 / 65536.0, b = x1 / 65536.0;
    if (a < 0.0)
        a = 0.0;
    if (b > sampleWidth)
        b = sampleWidth;
    // A sub-region [left, right) of sample columns takes only the part of
    // the piece inside it.
    if (sub) {
        if (b < left || a >= right)
            return false;
        if (a < left)
            a = left;
        if (b > right)
            b = right;
    }
    // Clamping can leave the ends equal or reversed when the piece lies outside the row or the
    // region.
    if (!(b > a))
        return false;
    // Truncation acts as floor here because a is no longer negative. A start exactly on a boundary
    // gives fa = 1, so that whole column is handled as the first one with full cover.
    const int32_t i0 = static_cast<int32_t>(a) + 1;  // the first column boundary after a
    const int32_t i1 = static_cast<int32_t>(b);
    const double fa = i0 - a, fb = b - i1;
    p->hasFirst = p->hasLast = p->interior = 0;
    p->firstCover = p->lastCover = 0.0f;
    if (i1 < i0) {
        // Within one column: at its centre when the piece covers it, else at
        // the end nearest to it.
        const int32_t c = i0 - 1;
        p->hasFirst = 1;
        // In column 2, a piece from 2.1 to 2.7 is sampled at 2.5, one from 2.1 to 2.3 at 2.3, and
        // one from 2.6 to 2.9 at 2.6.
        p->x[0] = static_cast<float>(fa > 0.5 && fb >= 0.5 ? c + 0.5 : (fa > 0.5 ? b : a));
        p->firstCover = static_cast<float>(b - a);
        p->firstColumn = c;
        p->count = 1;
        return true;
    }
    if (fa > 0.0) {
        p->hasFirst = 1;
        p->x[0] = static_cast<float>(fa > 0.5 ? (i0 - 1) + 0.5 : a);
        p->firstCover = static_cast<float>(fa);
    }
    p->interior = i1 - i0;
    p->x[1] = static_cast<float>(i0 + 0.5);
    if (fb > 0.0 && i1 < sampleWidth) {
        p->hasLast = 1;
        p->x[2] = static_cast<float>(fb < 0.5 ? b : i1 + 0.5);
        p->lastCover = static_cast<float>(fb);
    }
    p->firstColumn = p->hasFirst ? i0 - 1 : i0;
    p->count = p->hasFirst + p->interior + p->hasLast;
    return p->count > 0;
}

// Adds one visible piece to the ring row now being filled. The row's first column is taken from
// its first piece and its last column from the latest one, so pieces must arrive from left to
// right.
int32_t drawAdaptiveSpans(VlRenderer* renderer, VlOutputDesc*, VlSpan* front, int32_t x0, int32_t x1)
{
    VlAdaptiveState* st = renderer->skeleton->adaptive;
    if (st == nullptr || x1 <= x0)
        return 0;
    VlAdaptivePiece piece;
    if (!layoutAdaptivePiece(
            x0, x1, st->sampleWidth, (st->flags & kAdaptiveSubRegion) != 0, st->subRegion[2], st->subRegion[3], &piece))
        return 0;
    const int32_t slot = st->ringSlot;
    float* colours = st->colourRows[slot];
    float* coverage = st->coverageRows[slot];
    // Set before any sampling, since sample() reads the working column from the state; it then
    // advances by one after every sample.
    st->column = piece.firstColumn;
    if (st->firstPiece) {
        st->firstColumn[slot] = piece.firstColumn;
        st->firstPiece = 0;
    }
    float c[8];
    int32_t status = 0;
    // A partial column adds its share; a piece that covers the column
    // alone sets it.
    auto partial = [&](float x, float cover) {
        status = sample(renderer, st, front, x, c);
        if (status != 0)
            return;
        // Pieces sharing a column accumulate: covers of 0.25 and 0.75 sum to 1, with their colours
        // weighted in the same proportion.
        float* to = colours + 4 * st->column;
        for (int k = 0; k < 4; ++k)
            to[k] += cover * c[k];
        coverage[st->column] += cover;
        ++st->column;
    };
    if (piece.hasFirst)
        partial(piece.x[0], piece.firstCover);
    for (int32_t i = 0; i < piece.interior && status == 0; ++i) {
        status = sample(renderer, st, front, piece.x[1] + static_cast<float>(i), c);
        if (status != 0)
            break;
        std::memcpy(colours + 4 * st->column, c, 4 * sizeof(float));
        coverage[st->column] = 1.0f;
        ++st->column;
    }
    if (status == 0 && piece.hasLast)
        partial(piece.x[2], piece.lastCover);
    st->lastColumn[slot] = st->column - 1;
    return status;
}

// Finishes the current sample row and, once the window is full, filters it, writes the output row
// and slides the window. With n = 5 and overlap 1 the first output comes after 5 rows, later ones
// after every 4.
int32_t adaptiveRowStep(VlAdaptiveState* st, uint8_t* outputRow)
{
    if (st == nullptr || st->flags == 0)
        return 0;
    // A partly covered column holds the colour of its covered part.
    {
        float* colours = st->colourRows[st->ringSlot];
        const float* coverage = st->coverageRows[st->ringSlot];
        for (int32_t x = 0; x < st->sampleWidth; ++x) {
            const float cv = coverage[x];
            // Undoes the weighting by cover: a colour added at 0.25 cover is divided by 0.25. The
            // coverage itself is kept for the filter. Zero is excluded, as nothing was sampled
            // there.
            if (cv > 0.0f && cv < 1.0f)
                for (int k = 0; k < 4; ++k)
                    colours[4 * x + k] /= cv;
        }
    }
    ++st->ringSlot;
    ++st->rowsDone;
    st->firstPiece = 1;
    if (st->ringSlot < st->n)
        return 0;

    const int32_t n = st->n, o = st->overlap, k = st->step;
    int32_t lo = st->sampleWidth + 1, hi = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (st->firstColumn[i] < lo)
            lo = st->firstColumn[i];
        if (st->lastColumn[i] > hi)
            hi = st->lastColumn[i];
    }
    // A window no piece touched skips the filter and leaves the output row as it was, but the
    // counters, ring and caches below still advance.
    if (lo <= hi) {
        // The pixels whose windows hold a touched column: a column shared
        // by two windows (a multiple of k) belongs to the right one too.
        int32_t p0 = (lo - o > 0 ? lo - o : 0) / k;
        // With k = 4 and overlap 1, a touched column 8 gives p0 = 7 / 4 = 1 and p1 = 8 / 4 = 2,
        // the two pixels that share it.
        int32_t p1 = hi / k;
        if (st->flags & kAdaptiveSubRegion) {
            if (p0 < st->subRegion[0])
                p0 = st->subRegion[0];
            if (p1 > st->subRegion[1] - 1)
                p1 = st->subRegion[1] - 1;
        }
        // The last sample column is a multiple of k, so dividing it gives width, one past the last
        // pixel.
        if (p1 > st->width - 1)
            p1 = st->width - 1;
        int32_t status = st->filter->apply(st->colourRows,
                                           n,
                                           o,
                                           st->pixelColours,
                                           st->width,
                                           st->filterThird,
                                           p0,
                                           p1,
                                           st->pixelCoverage,
                                           st->coverageRows);
        if (status != 0)
            return status;
        // Replaces the filtered colours but not the coverage, so pixels without coverage still
        // show the destination. Clamping the stored count does no harm because this cache is
        // cleared below.
        if (st->flags & kAdaptiveShowCounts) {
            for (int32_t p = 0; p < st->width; ++p) {
                VlSampleCacheEntry& e = st->caches[0][p];
                if (e.storeCount > kMostCounted)
                    e.storeCount = kMostCounted;
                std::memcpy(st->pixelColours + 4 * p, kCountColours[e.storeCount], 4 * sizeof(float));
            }
        }
        if (outputRow != nullptr)
            writeAdaptiveRow(st->pixelColours, st->pixelCoverage, outputRow, st->width);
    }
    ++st->outputRows;

    // The shared rows move to the top of the window by exchanging buffers.
    for (int32_t i = 0; i < o; ++i) {
        // With n = 3 and overlap 1, rows 0 and 2 trade places. Exchanging pointers instead of
        // copying one over the other keeps every buffer owned by exactly one slot, which
        // freeAdaptiveState relies on.
        const int32_t from = n - o + i;
        float* c = st->colourRows[i];
        float* v = st->coverageRows[i];
        st->colourRows[i] = st->colourRows[from];
        st->coverageRows[i] = st->coverageRows[from];
        st->colourRows[from] = c;
        st->coverageRows[from] = v;
        st->firstColumn[i] = st->firstColumn[from];
        st->lastColumn[i] = st->lastColumn[from];
    }
    // Must follow the exchange: the old top buffers now sit in these slots and still hold samples
    // already filtered.
    for (int32_t i = o; i < n; ++i)
        clearWindowRow(st, i);
    // The rows before this slot already hold the shared samples, so filling resumes after them.
    st->ringSlot = o;
    // The next output row's cache becomes the current one, and the spent one is emptied to serve
    // as the new next.
    VlSampleCacheEntry* spent = st->caches[0];
    st->caches[0] = st->caches[1];
    st->caches[1] = spent;
    clearCache(st, 1);
    return 0;
}

int32_t closeAdaptiveRow(VlSkeleton* sk, VlOutputDesc* od)
{
    if (sk->adaptive == nullptr || od->rowHolder == nullptr)
        return 0;
    // A quiet row still steps the window, so the ring stays aligned with the sample rows. The row
    // address is read through the holder on each call, so a changed buffer is picked up.
    return adaptiveRowStep(sk->adaptive, sk->quietRow ? nullptr : *od->rowHolder);
}

// Blends in place, so the row must already hold the background. An opaque, fully covered pixel
// replaces it; the other cases mix by alpha and coverage.
void writeAdaptiveRow(const float* colours, const float* coverage, uint8_t* row, int32_t width)
{
    for (int32_t x = 0; x < width; ++x) {
        const float* c = colours + 4 * x;
        uint8_t* d = row + 4 * x;
        const double cv = coverage[x];
        double s[3];
        for (int k = 0; k < 3; ++k) {
            const double v = c[k];
            s[k] = v > 1.0 ? 255.0 : (v < 0.0 ? 0.0 : v * 255.0);
            // NaN fails both comparisons above and would come through the multiplication, so it is
            // turned to 0 here.
            if (std::isnan(v))
                s[k] = 0.0;
        }
        double a = c[3];
        a = a > 1.0 ? 1.0 : (a < 0.0 || std::isnan(a) ? 0.0 : a);
        if (a >= 1.0 && cv >= 1.0) {
            for (int k = 0; k < 3; ++k)
                d[k] = toByte(s[k]);
            d[3] = 255;
        } else if (a < 1.0) {
            // The colours are premultiplied: the source goes over the
            // destination as it is, blended with it by the coverage.
            for (int k = 0; k < 3; ++k)
                d[k] = toByte(d[k] * (1.0 - cv) + (s[k] + (1.0 - a) * d[k]) * cv);
            // An opaque destination stays opaque; leaving it alone avoids a rounding error being
            // truncated to 254. Over alpha 0, a source alpha of 0.5 at full coverage gives 127.5,
            // stored as 127.
            if (d[3] != 255)
                d[3] = toByte(((1.0 - a) * (d[3] - 255.0) + 255.0) * cv + (1.0 - cv) * d[3]);
        } else {
            for (int k = 0; k < 3; ++k)
                d[k] = toByte(d[k] * (1.0 - cv) + s[k] * cv);
            // The small addition keeps a sum that lands just under a whole number, such as 255,
            // from being truncated to the one below.
            d[3] = toByte((1.0 - cv) * d[3] + cv * 255.0 + 0.0001);
        }
    }
}

const VlAdaptiveState* adaptiveStateOf(const VlRenderer* renderer)
{
    return renderer != nullptr && renderer->skeleton != nullptr ? renderer->skeleton->adaptive : nullptr;
}
