// The visibility sweep of a sample row. The depth order of the active spans
// changes only at events (a span's right end, or the point where a span
// comes in front of the one before it); between events the front span is
// drawn over the whole interval. The order is kept by local moves, and a
// span hidden behind an opaque span that covers it is dropped on arrival.
#include "kit/core/scan/visibility.h"

#include <cmath>

#include "kit/core/prims/polygon.h"
#include "kit/core/prims/primitives.h"
#include "kit/core/render/renderer.h"
#include "kit/core/scan/adaptive.h"
#include "kit/core/scan/skeleton.h"
#include "kit/core/scan/span.h"
#include "kit/core/scan/span_shading.h"
#include "kit/core/system/memory.h"
#include "kit/core/system/numeric.h"
#include "kit/procs/proc.h"

namespace {

// a lies in front of b: nearer at the current x, or as near and not rising
// faster. Of two spans that tie completely, the one tested first wins, so a
// span inserted later lies in front.
inline bool inFront(const VlSpan* a, const VlSpan* b)
{
    return a->curDepth < b->curDepth || (a->curDepth == b->curDepth && a->slopeRatio <= b->slopeRatio);
}
inline bool strictlyInFront(const VlSpan* a, const VlSpan* b)
{
    return a->curDepth < b->curDepth || (a->curDepth == b->curDepth && a->slopeRatio < b->slopeRatio);
}

// s lies wholly behind f: f's far end is nearer than s's near end.
inline bool whollyBehind(const VlSpan* s, const VlSpan* f)
{
    int32_t fFar = f->startDepth > f->endDepth ? f->startDepth : f->endDepth;
    int32_t sNear = s->startDepth < s->endDepth ? s->startDepth : s->endDepth;
    return fFar < sNear;
}

inline bool isOpaque(const VlSpan* s) { return (s->flags & kSpanOpaque) != 0; }

inline void unlinkSpan(VlVisState* vis, VlSpan* s)
{
    if (s->prev != nullptr)
        s->prev->next = s->next;
    else
        vis->front = s->next;
    if (s->next != nullptr)
        s->next->prev = s->prev;
    s->prev = s->next = nullptr;
}

// Links s in front of before (null: at the back, after last).
inline void linkBefore(VlVisState* vis, VlSpan* s, VlSpan* before, VlSpan* last)
{
    if (before != nullptr) {
        s->next = before;
        s->prev = before->prev;
        if (before->prev != nullptr)
            before->prev->next = s;
        else
            vis->front = s;
        before->prev = s;
        return;
    }
    s->next = nullptr;
    s->prev = last;
    if (last != nullptr)
        last->next = s;
    else
        vis->front = s;
}

// Surface ids of the adaptive modes: a span that continues a spent span of
// the same surface (abutting at the same depth, facing the same way) takes
// its id; otherwise a new one, negative for surfaces facing the viewer.
void visSurfaceId(VlSkeleton* sk, VlSpan* s)
{
    if (s->surfaceId != 0)
        return;
    VlPolyRender* r = static_cast<VlPolyRender*>(s->prim->renderData);
    float facing = 0.0f;
    if (r != nullptr && r->vertices != nullptr)
        facing = r->normal[0] * r->vertices[0] + r->normal[1] * r->vertices[1] + r->normal[2] * r->vertices[2];
    if (r != nullptr && (r->state & kPolyBackFacing))
        facing = -facing;
    VlVisState* vis = &sk->vis;
    int32_t id = 0;
    VlSpan** link = &vis->spent;
    while (VlSpan* p = *link) {
        if (static_cast<int64_t>(p->xEnd) < static_cast<int64_t>(s->xStart) - 100) {
            *link = p->next;
            returnBlockItem(sk->spanPool, p);
            continue;
        }
        if (id == 0 && p->xEnd == s->xStart && p->endDepth == s->leftDepth &&
            ((facing > 0.0f && p->surfaceId < 0) || (facing < 0.0f && p->surfaceId > 0)))
            id = p->surfaceId;
        link = &p->next;
    }
    if (id == 0)
        id = facing >= 0.0f ? vis->negativeId-- : vis->positiveId++;
    s->surfaceId = id;
    if (r != nullptr)
        r->surfaceId = static_cast<uint32_t>(id);
}

// Insert, advance and resort run for nearly every span and event (a few
// spans on the list at a time): they are built into each caller, without
// the calls and the saved registers.
[[gnu::always_inline]] inline void visInsert(VlSkeleton* sk, VlOutputDesc* od, VlSpan* s)
{
    VlVisState* vis = &sk->vis;
    const int64_t width = static_cast<int64_t>(s->xEnd) - s->xStart;
    s->leftDepth = floatToFix1616(s->S[2]);
    if (od->aaMode >= 6)
        visSurfaceId(sk, s);
    s->curDepth = s->leftDepth;
    const int32_t total = floatToFix1616(s->D[2]);
    double slope = (total != 0 && width > 0) ? static_cast<double>(total) / static_cast<double>(width) : 0.0;
    if (slope < -32767.0 || slope > 32767.0)
        slope = 0.0;
    s->slopeRatio = static_cast<float>(slope);
    s->depthSlope = floatToFix1616(slope);
    s->flags &= static_cast<uint8_t>(~kSpanSlopeUnset);
    s->eventX = s->xEnd;

    VlSpan* last = nullptr;
    VlSpan* f = vis->front;
    while (f != nullptr && !inFront(s, f)) {
        last = f;
        f = f->next;
    }
    linkBefore(vis, s, f, last);
    if (f != nullptr)
        f->flags |= kSpanRecross;
    if (s->prev != nullptr)
        s->flags |= kSpanRecross;
}

[[gnu::always_inline]] inline void visAdvance(VlSkeleton* sk, int32_t x)
{
    VlVisState* vis = &sk->vis;
    vis->x = x;
    vis->nextEvent = kVisNoEvent;
    // Only the adaptive modes look at the spent spans of the row again (for
    // surface ids); elsewhere a spent span goes back to its pool at once, so
    // that the next span reuses a record still in the cache.
    const bool keepSpent = sk->od != nullptr && sk->od->aaMode >= 6;
    VlSpan* s = vis->front;
    while (s != nullptr) {
        VlSpan* next = s->next;
        if (s->xEnd <= x) {
            if (next != nullptr)
                next->flags |= kSpanRecross;
            unlinkSpan(vis, s);
            if (keepSpent) {
                s->next = vis->spent;
                vis->spent = s;
            } else {
                returnBlockItem(sk->spanPool, s);
            }
            s = next;
            continue;
        }
        if (s->slopeRatio != 0.0f)
            s->curDepth = saturateToInt32(static_cast<double>(s->leftDepth) +
                                          (static_cast<double>(x) - s->xStart) * static_cast<double>(s->slopeRatio));
        // A span of constant depth comes in front too, when the span before
        // it rises past it: the crossing found for it is due here.
        VlSpan* p = s->prev;
        if (p != nullptr && strictlyInFront(s, p)) {
            while (p->prev != nullptr && strictlyInFront(s, p->prev))
                p = p->prev;
            // The span that followed s now follows another span, and
            // s has new neighbours: all their crossings are due again.
            if (next != nullptr)
                next->flags |= kSpanRecross;
            unlinkSpan(vis, s);
            linkBefore(vis, s, p, nullptr);
            s->flags |= kSpanRecross;
            p->flags |= kSpanRecross;
            s = next;
            continue;
        }
        if (s->eventX == x)
            s->eventX += 256;
        s = next;
    }
}

[[gnu::always_inline]] inline void visResort(VlVisState* vis)
{
    int32_t nextEvent = kVisNoEvent;
    for (VlSpan* s = vis->front; s != nullptr; s = s->next) {
        if (s->flags & kSpanRecross) {
            s->flags &= static_cast<uint8_t>(~kSpanRecross);
            s->eventX = s->xEnd;
            int32_t cx;
            if (s->prev != nullptr && a_X_b(s->prev, s, &cx, vis->x) && cx < s->eventX)
                s->eventX = cx;
        }
        if (s->eventX < nextEvent)
            nextEvent = s->eventX;
    }
    vis->nextEvent = nextEvent;
}

inline int32_t drawInterval(VlRenderer* renderer, VlOutputDesc* od, VlVisState* vis, int32_t x1)
{
    if (x1 <= vis->x)
        return 0;
    return od->spanDraw(renderer, od, vis->front, vis->x, x1);
}

// Sweeps the row from the current x to the next event and resorts there.
inline int32_t stepToNextEvent(VlRenderer* renderer, VlOutputDesc* od, VlSkeleton* sk)
{
    VlVisState* vis = &sk->vis;
    int32_t status = drawInterval(renderer, od, vis, vis->nextEvent);
    if (status != 0)
        return status;
    visAdvance(sk, vis->nextEvent);
    visResort(vis);
    return 0;
}

inline void startWith(VlSkeleton* sk, VlOutputDesc* od, VlSpan* s)
{
    visInsert(sk, od, s);
    sk->vis.x = s->xStart;
    sk->vis.nextEvent = s->xEnd;
}

}  // namespace

void initVisState(VlVisState* vis)
{
    vis->front = nullptr;
    vis->x = 0;
    vis->nextEvent = kVisNoEvent;
    vis->spent = nullptr;
    vis->positiveId = 1;
    vis->negativeId = -1;
}

int32_t visBegin(VlSkeleton* sk)
{
    VlVisState* vis = &sk->vis;
    vis->front = nullptr;
    vis->x = 0;
    vis->nextEvent = kVisNoEvent;
    return 0;
}

int32_t visEnd(VlSkeleton*) { return 0; }

int32_t visAddSpan(VlRenderer* renderer, VlOutputDesc* od, VlSpan* s, VlPrim*)
{
    VlSkeleton* sk = renderer->skeleton;
    VlVisState* vis = &sk->vis;
    if (s->xEnd <= vis->x) {
        returnBlockItem(sk->spanPool, s);
        return 0;
    }
    if (!(s->primMask & kMaskTransparent) && !(s->flags2 & kSpanShadow))
        s->flags |= kSpanOpaque;
    else
        s->flags &= static_cast<uint8_t>(~kSpanOpaque);
    s->prev = s->next = nullptr;

    if (vis->front == nullptr) {
        startWith(sk, od, s);
        return 0;
    }
    while (vis->nextEvent <= s->xStart) {
        int32_t status = stepToNextEvent(renderer, od, sk);
        if (status != 0) {
            returnBlockItem(sk->spanPool, s);
            return status;
        }
        if (vis->front == nullptr) {
            startWith(sk, od, s);
            return 0;
        }
    }
    if (!sk->depthMode) {
        VlSpan* f = vis->front;
        if (isOpaque(f) && whollyBehind(s, f)) {
            if (f->xEnd >= s->xEnd)
                returnBlockItem(sk->spanPool, s);
            else
                visInsert(sk, od, s);
            return 0;
        }
        bool hidden = false;
        for (; f != nullptr && whollyBehind(s, f); f = f->next) {
            if (!isOpaque(f))
                continue;
            if (f->xEnd >= s->xEnd) {
                returnBlockItem(sk->spanPool, s);
                return 0;
            }
            hidden = true;
        }
        if (hidden) {
            visInsert(sk, od, s);
            return 0;
        }
    }
    if (vis->x < s->xStart) {
        int32_t status = drawInterval(renderer, od, vis, s->xStart);
        if (status != 0) {
            returnBlockItem(sk->spanPool, s);
            return status;
        }
        visAdvance(sk, s->xStart);
    }
    visInsert(sk, od, s);
    visResort(vis);
    return 0;
}

int32_t visFlushRow(VlRenderer* renderer, VlOutputDesc* od)
{
    VlSkeleton* sk = renderer->skeleton;
    VlVisState* vis = &sk->vis;
    while (vis->front != nullptr) {
        int32_t status = stepToNextEvent(renderer, od, sk);
        if (status != 0)
            return status;
    }
    while (VlSpan* s = vis->spent) {
        vis->spent = s->next;
        returnBlockItem(sk->spanPool, s);
    }
    vis->x = 0;
    vis->nextEvent = kVisNoEvent;
    const int32_t status = sk->batch != nullptr ? flushShadeBatch(sk, od) : 0;
    return status != 0 ? status : closeAdaptiveRow(sk, od);
}

int32_t a_X_b(const VlSpan* f, const VlSpan* k, int32_t* x, int32_t curX)
{
    if (k->depthSlope >= f->depthSlope)
        return 0;
    const int32_t kNear = k->curDepth < k->endDepth ? k->curDepth : k->endDepth;
    const int32_t fFar = f->curDepth > f->endDepth ? f->curDepth : f->endDepth;
    if (kNear >= fFar)
        return 0;
    // Where the first of the two ends, f's depth less k's.
    const double d = static_cast<double>(f->xEnd) - k->xEnd;
    double g = static_cast<double>(f->endDepth) - k->endDepth;
    if (d > 0 && f->depthSlope != 0)
        g = std::trunc(g - d * f->slopeRatio);
    else if (d < 0 && k->depthSlope != 0)
        g = std::trunc(g - d * k->slopeRatio);
    if (g <= 0)
        return 0;
    // In double, and compared with k's end before it becomes 16.16: nearly
    // parallel spans cross far beyond any row.
    const double cx = static_cast<double>(curX) + 128.0 +
                      std::trunc((static_cast<double>(f->curDepth) - k->curDepth) /
                                 (static_cast<double>(k->slopeRatio) - static_cast<double>(f->slopeRatio)));
    if (!(cx < static_cast<double>(k->xEnd)))
        return 0;
    *x = cx <= static_cast<double>(curX) ? curX + 128 : static_cast<int32_t>(cx);
    return 1;
}
