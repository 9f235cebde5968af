// The scan loop and the row runs. The loop walks the sample rows from the top
// of the grid to the bottom: edges advance and enter, the row is drawn
// (spans, visibility, shading, runs) and the application hears of every
// finished output row through its lines callback.
#include "kit/core/scan/scan_loop.h"

#include "kit/core/render/renderer.h"
#include "kit/core/scan/adaptive.h"
#include "kit/core/scan/edges.h"
#include "kit/core/scan/run_builders.h"
#include "kit/core/scan/skeleton.h"
#include "kit/core/scan/span_shading.h"
#include "kit/core/system/status.h"

namespace {

const float kBackground[4] = {0.0f, 0.0f, 0.0f, 0.0f};

// Which sample rows an interlaced frame draws and delivers. Output rows are
// counted from the top (k); the wanted ones are the even or the odd rows.
struct Interlace {
    bool on;
    bool even, odd;
    int32_t s, t, n;

    bool wanted(int32_t k) const { return k >= 0 && k < n && ((k & 1) ? odd : even); }

    // In modes 1 and 2 a sample row is an output row. In the filtered modes
    // output row k is made from the s + t sample rows from s (n - k - 1) up;
    // a row is drawn when it lies in the window of a wanted output row, so
    // that the vertical filter never mixes in a row that was not drawn.
    bool drawn(int32_t r, int32_t sampleHeight) const
    {
        if (!on)
            return true;
        if (r >= sampleHeight - t)
            return true;  // context rows on top
        const int32_t k0 = n - r / s - 1;
        if (t == 0)
            return wanted(k0);
        return wanted(k0) || (r - s * (n - k0 - 1) <= t - 1 && wanted(k0 + 1));
    }
};

}  // namespace

int32_t aascan(VlRenderer* renderer)
{
    VlSkeleton* sk = renderer->skeleton;
    VlOutputDesc* od = sk->od;
    VlRenderView* view = renderer->view;
    const int32_t sampleHeight = od->sampleHeight;
    const VlModeRows mr = modeRows(od->aaMode);
    const int32_t s = mr.subRows, t = mr.contextRows;
    const int32_t n = (sampleHeight - t) / s;
    Interlace il{(view->flags & (kViewOddRows | kViewEvenRows)) != 0,
                 (view->flags & kViewEvenRows) != 0,
                 (view->flags & kViewOddRows) != 0,
                 s,
                 t,
                 n};
    const bool sub = (view->flags & kViewSubRegion) != 0;
    const int32_t subY = renderer->subRegion[0], subH = renderer->subRegion[1];

    // Edges that outlived the last frame (one that stopped early, or edges
    // ending on the bottom row line) let their primitives go now.
    releaseBandEntries(sk, sk->active);
    releaseBandEntries(sk, sk->entered);
    sk->rowY = sk->viewport->extentY;
    sk->row = sampleHeight;
    sk->quietRow = 0;
    // The vertical filters start a fresh set on the first row this frame draws.
    sk->runState.topRow = (sub ? sampleHeight - subY : sampleHeight) - 1;

    if (renderer->outBegin != nullptr) {
        int32_t answer = renderer->outBegin(view);
        if (answer != 0)
            return answer;
    }
    int32_t status = od->beginFrame(renderer, od);
    if (status != 0)
        return status;

    for (int32_t r = sampleHeight - 1; r >= 0; --r) {
        sk->row = r;
        sk->rowY -= sk->viewport->rowStep;
        advanceBands(sk->active, sk);
        status = enterYSortBucket(renderer, &sk->ysort->buckets[r], sk);
        if (status != 0)
            break;

        // Output row of this sample row (0 from the top), when it is one
        // that the row delivers.
        const bool filtered = s > 1;
        const int32_t rowsDone = filtered ? (sampleHeight - r - 1) / s : sampleHeight - r;
        const bool delivers = !filtered || (r % s == 0 && rowsDone > 0);
        const bool wantedRow = !il.on || il.wanted(rowsDone - 1);

        // A row that is not drawn, or lies outside the sub-region's output
        // rows, ends here: nothing is delivered for it.
        bool finished = !il.drawn(r, sampleHeight);
        const int32_t fromTop = sampleHeight - 1 - r;
        const bool inSubRows = !sub || (fromTop >= subY && fromTop < subY + subH);
        if (!finished) {
            // A row drawn only for a neighbour's filter window must not put
            // the unwanted output row into the application's buffer.
            sk->quietRow = delivers && !wantedRow;
            if (inSubRows) {
                status = od->drawRow(renderer, od);
                if (status == 0 && !sk->depthMode)
                    finishRowRuns(sk, od);
            }
            sk->quietRow = 0;
            if (status != 0)
                break;
            if (sub && !(view->flags & kViewFlag32)) {
                const int32_t index = filtered ? (sampleHeight - r - 1) / s : sampleHeight - r;
                finished = index <= view->subY || index > view->subY + view->subH;
            }
        } else if (inSubRows && sk->adaptive != nullptr) {
            // The adaptive window moves on by every sample row, drawn or not.
            sk->quietRow = 1;
            status = closeAdaptiveRow(sk, od);
            sk->quietRow = 0;
            if (status != 0)
                break;
        }
        // Entries may still land on this row until it is done.
        sk->ysort->topRow -= 1;

        if (!finished && delivers && wantedRow && renderer->outLines != nullptr) {
            const int32_t total = filtered ? (sampleHeight - 1) / s : sampleHeight;
            int32_t answer = renderer->outLines(view, rowsDone, total);
            if (answer != 0) {
                status = answer | kVlStop;
                break;
            }
        }
        if ((status = pollAbort(renderer)) != 0)
            break;
    }

    od->endFrame(renderer, od);
    if (renderer->outEnd != nullptr)
        renderer->outEnd(view);
    return status;
}

// ---- Row runs -------------------------------------------------------------------

int32_t beginRowRuns(VlSkeleton* sk)
{
    sk->emittedX = 0;
    return sk->od->runInit != nullptr ? sk->od->runInit(&sk->runState) : 0;
}

void emitRowRuns(VlSkeleton* sk, VlOutputDesc* od, int32_t count, int32_t xStart, const VlBlockEntry* entries)
{
    VlRunDriver driver = od->runDriver;
    const int32_t row = sk->row;
    if (xStart != sk->emittedX)
        driver(od, sk, kBackground, row, sk->emittedX, xStart);
    int32_t x = xStart;
    const bool sub = (sk->renderer->view->flags & kViewSubRegion) != 0;
    if (!sub && driver == bldRunNHNV) {
        bldRunsNHNV(od, sk, entries, count, row, x);
        for (int32_t i = 0; i < count; ++i)
            x += entries[i].width;
    } else if (!sub) {
        for (int32_t i = 0; i < count; ++i) {
            const int32_t end = x + entries[i].width;
            driver(od, sk, entries[i].colour, row, x, end);
            x = end;
        }
    } else {
        // Outside the sub-region's columns every record becomes background.
        const int32_t L = sk->renderer->subRegion[2], R = sk->renderer->subRegion[3];
        for (int32_t i = 0; i < count; ++i) {
            const int32_t end = x + entries[i].width;
            const int32_t lo = x > L ? x : L;
            const int32_t hi = end < R ? end : R;
            if (lo >= hi) {
                driver(od, sk, kBackground, row, x, end);
            } else {
                if (x < lo)
                    driver(od, sk, kBackground, row, x, lo);
                driver(od, sk, entries[i].colour, row, lo, hi);
                if (hi < end)
                    driver(od, sk, kBackground, row, hi, end);
            }
            x = end;
        }
    }
    sk->emittedX = x;
}

void finishRowRuns(VlSkeleton* sk, VlOutputDesc* od)
{
    const int32_t end = od->sampleWidth * kFixOne;
    if (sk->emittedX < end)
        od->runDriver(od, sk, kBackground, sk->row, sk->emittedX, end);
    sk->emittedX = 0;
}

int32_t endRowRuns(VlSkeleton* sk)
{
    if (sk->od->runEnd != nullptr)
        sk->od->runEnd(sk->od, sk);
    return 0;
}
