// Spans from polygon and line edges, and the advance of both edge kinds from
// one sample row to the next. Edge values are 16.16; spans carry floats, with
// texture and solid coordinates brought back from their x 256 scale.
#include "kit/core/scan/span_edges.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "kit/core/prims/polygon.h"
#include "kit/core/render/clip_interp.h"
#include "kit/core/render/renderer.h"
#include "kit/core/render/vertex.h"
#include "kit/core/scan/adaptive.h"
#include "kit/core/scan/edges.h"
#include "kit/core/scan/skeleton.h"
#include "kit/core/scan/span.h"
#include "kit/core/system/memory.h"
#include "kit/core/system/numeric.h"
#include "kit/procs/proc.h"

namespace {

constexpr int32_t kUnpairedEdge = 0x1005B;
constexpr int32_t kNoSpan = 0x10029;

// A span narrower than this (1/256 pixel) is not kept.
constexpr int32_t kSliverWidth = 256;

constexpr float kFix = 1.0f / 65536.0f;

inline int32_t surfaceIdOf(const VlPrim* prim)
{
    const VlPolyRender* r = static_cast<const VlPolyRender*>(prim->renderData);
    return r != nullptr ? static_cast<int32_t>(r->surfaceId) : 0;
}

inline float fix(int32_t v) { return static_cast<float>(v) * kFix; }
inline float fixDiff(int32_t a, int32_t b)
{
    return static_cast<float>(fixToDouble(static_cast<double>(a) - static_cast<double>(b)));
}

// The footprint terms of a span from a three-point plane through the edge
// without deltas (its upper vertex and its point on the row) and the other
// edge's point on the row.
void planeFit(VlSpan* s, const PassiveEdge* e, const int32_t* eRow, const int32_t* oRow, int32_t k)
{
    const double x1 = fixToDouble(e->start[0]), y1 = fixToDouble(e->start[1]);
    const double x2 = fixToDouble(oRow[0]), y2 = fixToDouble(oRow[1]);
    const double x3 = fixToDouble(eRow[0]), y3 = fixToDouble(eRow[1]);
    double det = (x2 - x1) * y3 + (x1 - x3) * y2 + (x3 - x2) * y1;
    if (det > -1e-6 && det < 1e-6)
        det = 1e-6;
    auto plane = [&](int32_t i, double px, double py) {
        const double q1 = fixToDouble(e->start[i]), q2 = fixToDouble(oRow[i]), q3 = fixToDouble(eRow[i]);
        const double gx = (q3 * (y1 - y2) + q2 * (y3 - y1) + q1 * (y2 - y3)) / det;
        const double gy = (q3 * (x2 - x1) + q2 * (x1 - x3) + q1 * (x3 - x2)) / det;
        const double g0 = ((x1 * y2 - x2 * y1) * q3 + (y1 * x3 - x1 * y3) * q2 + (x2 * y3 - y2 * x3) * q1) / det;
        return gx * px + gy * py + g0;
    };
    for (int32_t j = 0; j < 2; ++j) {
        const double start = plane(k + j, x1, y1 + 1.0);
        s->upStart[j] = static_cast<float>(start);
        s->upDelta[j] = static_cast<float>(plane(k + j, x2, y2 + 1.0) - start);
    }
    const double zStart = plane(2, x1, y1 + 1.0);
    s->upDepthStart = static_cast<float>(zStart);
    s->upDepthDelta = static_cast<float>(plane(2, x2, y2 + 1.0) - zStart);
    s->leftStep = s->rightStep = 0;
}

inline void scaleValues(float* v, int32_t from, int32_t count, float f)
{
    for (int32_t i = from; i < from + count; ++i)
        v[i] *= f;
}

}  // namespace

namespace {

// Values a flat span carries: x, row and depth.
constexpr int32_t kFlatSpanValues = 3;

bool gFlatSpans = true;
int64_t gFlatSpansMade = 0;

// A drawn span's first three values, x, row and depth, with their deltas
// from the left edge's values av to the right edge's bv.
inline void startSpanValues(const VlSkeleton* sk, VlSpan* s, int32_t left, const int32_t* av, const int32_t* bv)
{
    s->flags = kSpanDeltasPending | kSpanSlopeUnset;
    s->flags2 = 0;
    s->leftStep = s->rightStep = 0;
    s->S[0] = fix(left);
    s->D[0] = fixDiff(bv[0], left);
    s->S[1] = static_cast<float>(sk->row);
    s->D[1] = 0.0f;
    s->S[2] = fix(av[2]);
    s->D[2] = fixDiff(bv[2], av[2]);
}

// Whether two edges give a flat span: x, y and z on both, both with deltas,
// and a mask that scales nothing (most spans of a mesh).
inline bool makesFlatSpan(const PassiveEdge* a, const PassiveEdge* b)
{
    return a->n == kFlatSpanValues && b->n == kFlatSpanValues && !((a->flags | b->flags) & kPenNoDeltas) &&
           !(a->mask & (kMaskTexture | kMaskMipMapped | kMaskSolid)) && gFlatSpans;
}

// spanPEN for a flat span: the same fields and values, without the general
// road's value loops, footprint and scaling.
inline int32_t flatSpanPEN(VlSkeleton* sk, VlOutputDesc* od, VlSpan* s, PassiveEdge* a, PassiveEdge* b)
{
    const int32_t* av = a->start;
    const int32_t* bv = b->start;
    s->mask = a->mask;
    s->surfaceId = od->aaMode >= 6 ? surfaceIdOf(a->prim) : 0;
    s->edgeX = av[0];
    const int32_t left = a->carry ? a->carryX : av[0];
    a->carry = 0;
    b->carry = 0;
    s->xStart = left;
    s->startDepth = av[2];
    s->xEnd = bv[0];
    s->endDepth = bv[2];
    s->n = static_cast<int16_t>(kFlatSpanValues);
    ++gFlatSpansMade;
    if (left >= bv[0])
        return 0;
    startSpanValues(sk, s, left, av, bv);
    s->texIndex = 0;
    std::memset(s->S + kFlatSpanValues, 0, sizeof(float) * kSpanLanes);
    std::memset(s->D + kFlatSpanValues, 0, sizeof(float) * kSpanLanes);
    return 1;
}

}  // namespace

void setFlatSpans(bool on)
{
    gFlatSpans = on;
    gFlatSpansMade = 0;
}
int64_t flatSpansMade() { return gFlatSpansMade; }

int32_t spanPEN(VlSkeleton* sk, VlOutputDesc* od, VlSpan* s, PassiveEdge* a, PassiveEdge* b)
{
    if (makesFlatSpan(a, b))
        return flatSpanPEN(sk, od, s, a, b);
    const int32_t n = a->n;
    const uint32_t mask = a->mask;
    s->mask = mask;
    int32_t aRow[kPenMaxValues], bRow[kPenMaxValues];
    const int32_t* av = a->start;
    const int32_t* bv = b->start;
    if (a->flags & kPenNoDeltas) {
        edgeValuesAtRow(a->start, a->delta, sk->rowY, n, aRow);
        av = aRow;
    }
    if (b->flags & kPenNoDeltas) {
        edgeValuesAtRow(b->start, b->delta, sk->rowY, b->n, bRow);
        bv = bRow;
    }
    // Surface ids serve the adaptive modes only; elsewhere the span keeps 0
    // and the primitive's record is not touched.
    s->surfaceId = od->aaMode >= 6 ? surfaceIdOf(a->prim) : 0;
    s->edgeX = av[0];
    const int32_t left = a->carry ? a->carryX : av[0];
    s->xStart = left;
    s->startDepth = av[2];
    s->xEnd = bv[0];
    s->endDepth = bv[2];
    s->n = static_cast<int16_t>(n);
    if (left >= bv[0] || n <= 2) {
        a->carry = 0;
        b->carry = 0;
        return 0;
    }
    startSpanValues(sk, s, left, av, bv);
    // A right edge of another polygon sharing the id may carry fewer values:
    // what it lacks does not change along the span.
    const int32_t nb = std::min<int32_t>(n, b->n);
    for (int32_t i = 3; i < nb; ++i) {
        s->S[i] = fix(av[i]);
        s->D[i] = fix(bv[i]) - s->S[i];
    }
    for (int32_t i = nb; i < n; ++i) {
        s->S[i] = fix(av[i]);
        s->D[i] = 0.0f;
    }
    clearSpanTail(s);

    int32_t k = 0;
    if (mask & (kMaskTexture | kMaskMipMapped))
        k = getVarOffset(mask, kMaskTexture);
    s->texIndex = static_cast<int16_t>(k);
    if ((mask & kMaskMipMapped) && k + 1 < nb) {
        if (!(a->flags & kPenNoDeltas) && !(b->flags & kPenNoDeltas)) {
            s->leftStep = a->delta[0];
            s->rightStep = b->delta[0];
            for (int32_t j = 0; j < 2; ++j) {
                s->upStart[j] = s->S[k + j] - fix(a->delta[k + j]);
                s->upDelta[j] = fixDiff(bv[k + j], b->delta[k + j]) - s->upStart[j];
            }
            s->upDepthStart = s->S[2] - fix(a->delta[2]);
            s->upDepthDelta = fixDiff(bv[2], b->delta[2]) - s->upDepthStart;
        } else if (a->flags & kPenNoDeltas) {
            planeFit(s, a, av, bv, k);
        } else {
            planeFit(s, b, bv, av, k);
        }
    }
    if (mask & kMaskTexture)
        scaleValues(s->S, k, 2, 1.0f / 256.0f), scaleValues(s->D, k, 2, 1.0f / 256.0f);
    if (mask & kMaskMipMapped)
        scaleValues(s->upStart, 0, 2, 1.0f / 256.0f), scaleValues(s->upDelta, 0, 2, 1.0f / 256.0f);
    if (mask & kMaskSolid) {
        const int32_t o = getVarOffset(mask, kMaskSolid);
        scaleValues(s->S, o, 3, 1.0f / 256.0f);
        scaleValues(s->D, o, 3, 1.0f / 256.0f);
    }
    a->carry = 0;
    b->carry = 0;
    return 1;
}

int32_t spanLEN(VlSkeleton* sk, VlOutputDesc* od, VlSpan* s, LineEdge* l)
{
    s->mask = kMaskPositions;
    const int32_t* p0 = l->cur[0] <= l->prev[0] ? l->cur : l->prev;
    const int32_t* p1 = p0 == l->cur ? l->prev : l->cur;
    s->surfaceId = od->aaMode >= 6 ? surfaceIdOf(l->prim) : 0;
    s->edgeX = s->xStart = p0[0];
    s->startDepth = p0[2];
    int64_t end = p1[0];
    // A line covers at least one pixel, and nothing right of the grid.
    if (end - p0[0] < kFixOne)
        end = static_cast<int64_t>(p0[0]) + kFixOne;
    if (end > sk->viewport->extentX)
        end = sk->viewport->extentX;
    s->xEnd = static_cast<int32_t>(end);
    s->endDepth = p1[2];
    s->flags = kSpanDeltasPending | kSpanSlopeUnset;
    s->flags2 = 0;
    s->leftStep = s->rightStep = 0;
    s->n = 3;
    s->texIndex = 0;
    s->S[0] = fix(s->xStart);
    s->D[0] = fixDiff(s->xEnd, s->xStart);
    s->S[1] = static_cast<float>(sk->row);
    s->D[1] = 0.0f;
    s->S[2] = fix(s->startDepth);
    s->D[2] = fixDiff(s->endDepth, s->startDepth);
    clearSpanTail(s);
    return 1;
}

namespace {

// reconsPEN from the partner search on: for an entry whose passive edge has
// not ended nor closed a span on the row. It runs for every span, so it is
// built into its two callers (reconsPEN and the row's walk below).
[[gnu::always_inline]] inline int32_t pairPEN(VlRenderer* renderer, VlOutputDesc* od, EdgeTableEntry* e)
{
    VlSkeleton* sk = renderer->skeleton;
    // The partner: the next edge of the same primitive id running the other
    // way round the outline, not ended and not taken on this row. When the
    // id has two unfinished edges on the list, this one and one more, that
    // other one is it: had it come first it would have taken this one.
    const int32_t id = e->primId;
    const uint32_t side = e->side;
    EdgeTableEntry* q = nullptr;
    if (e->mateKnown) {
        EdgeTableEntry* other = e->mate;
        if (other != nullptr && other->side != side)
            q = other;
    } else {
        for (q = e->next; q != nullptr; q = q->next) {
            if (q->primId == id && q->side != side && q->methods == &kPenMethods &&
                !(q->flags & (kEtFinished | kEtRightTaken)))
                break;
        }
    }
    if (q == nullptr)
        return reportError(kUnpairedEdge, renderer->rc.kit, 0);
    q->flags |= kEtRightTaken;
    PassiveEdge* p = static_cast<PassiveEdge*>(e->payload);
    PassiveEdge* partner = static_cast<PassiveEdge*>(q->payload);

    VlSpan* s = static_cast<VlSpan*>(allocBlockItem(sk->spanPool));
    if (s == nullptr)
        return reportError(kNoSpan, renderer->rc.kit, 0);
    s->prim = p->prim;
    s->primMask = p->primMask;
    s->surface = p->surface;
    s->owner = p->owner;
    if (!(makesFlatSpan(p, partner) ? flatSpanPEN(sk, od, s, p, partner) : spanPEN(sk, od, s, p, partner))) {
        returnBlockItem(sk->spanPool, s);
        return 0;
    }
    if (s->xEnd - s->xStart >= kSliverWidth) {
        if (p->flags & kPenBackFacing)
            s->flags |= kSpanBackFacing;
        if (p->flags & kPenShadow)
            s->flags2 |= kSpanShadow;
        return od->visAddSpan(renderer, od, s, p->prim);
    }
    // Too narrow to keep: the edge that continues at its right end takes its
    // left x, so that the next span there reaches over the sliver.
    const uint32_t shadow = partner->flags & kPenShadow;
    for (EdgeTableEntry* r = q->next; r != nullptr && r->key <= s->xEnd; r = r->next) {
        if (r->methods != &kPenMethods || r->key != s->xEnd)
            continue;
        PassiveEdge* c = static_cast<PassiveEdge*>(r->payload);
        if ((c->flags & kPenShadow) == shadow) {
            c->carryX = s->xStart;
            c->carry = 1;
            break;
        }
    }
    returnBlockItem(sk->spanPool, s);
    return 0;
}

// A passive edge's part of the row once its surface id is settled: nothing
// for an ended edge (an entry is finished exactly when its edge has ended)
// or for one already taken as the right edge of a span, else its span.
[[gnu::always_inline]] inline int32_t pairUnlessDone(VlRenderer* renderer, VlOutputDesc* od, EdgeTableEntry* e)
{
    if (e->flags & (kEtFinished | kEtRightTaken)) {
        if (!(e->flags & kEtFinished))
            e->flags &= ~kEtRightTaken;
        return 0;
    }
    return pairPEN(renderer, od, e);
}

}  // namespace

int32_t reconsPEN(VlRenderer* renderer, VlOutputDesc* od, EdgeTableEntry* e)
{
    VlSkeleton* sk = renderer->skeleton;
    if (od->aaMode >= 6) {
        PassiveEdge* p = static_cast<PassiveEdge*>(e->payload);
        if ((p->flags & (kPenFirstRow | kPenUpward | kPenIdDone)) == (kPenFirstRow | kPenUpward)) {
            inheritSurfaceId(sk, p, e);
            p->flags |= kPenIdDone;
        }
    }
    return pairUnlessDone(renderer, od, e);
}

int32_t reconsLEN(VlRenderer* renderer, VlOutputDesc* od, EdgeTableEntry* e)
{
    VlSkeleton* sk = renderer->skeleton;
    LineEdge* l = static_cast<LineEdge*>(e->payload);
    VlSpan* s = static_cast<VlSpan*>(allocBlockItem(sk->spanPool));
    if (s == nullptr)
        return reportError(kNoSpan, renderer->rc.kit, 0);
    s->prim = l->prim;
    s->primMask = l->prim->mask;
    s->surface = l->prim->surface;
    s->owner = l->prim->owner;
    spanLEN(sk, od, s, l);
    if (s->xEnd <= s->xStart) {
        // A point on the grid's right edge covers nothing of the row.
        returnBlockItem(sk->spanPool, s);
        return 0;
    }
    return od->visAddSpan(renderer, od, s, l->prim);
}

// An active edge's part of the row: its span, if it makes one.
[[gnu::always_inline]] inline int32_t makeRowPiece(VlRenderer* renderer, VlOutputDesc* od, EdgeTableEntry* e,
                                                   bool idsWanted)
{
    return !idsWanted && e->methods == &kPenMethods ? pairUnlessDone(renderer, od, e)
                                                    : e->methods->recons(renderer, od, e);
}

// Every active edge hands in its span pieces, left to right; then the
// visibility sweep draws what is left of the row. A row without edges has
// nothing to draw (its background comes from the row runs); in the adaptive
// modes it still closes its sample row.
int32_t recons(VlRenderer* renderer, VlOutputDesc* od)
{
    VlSkeleton* sk = renderer->skeleton;
    EdgeTableEntry* e = sk->active->head;
    if (e == nullptr)
        return closeAdaptiveRow(sk, od);
    // Outside the adaptive modes a passive edge that has ended, or that
    // closed a span already, makes nothing on the row: that answer needs
    // only the entry (about two edges in three).
    const bool idsWanted = od->aaMode >= 6;
    if (!sk->rowEdgesLost) {
        EdgeTableEntry* const* a = sk->rowEdges;
        const int32_t n = sk->rowEdgeCount;
        for (int32_t i = 0; i < n; ++i) {
            if (int32_t status = makeRowPiece(renderer, od, a[i], idsWanted))
                return status;
        }
        return od->visFlushRow(renderer, od);
    }
    for (; e != nullptr; e = e->next) {
        // The band entries and their edges lie apart: what the next entry
        // will read is fetched while this one makes its span.
        if (EdgeTableEntry* next = e->next) {
            __builtin_prefetch(next->payload);
            if (next->mate != nullptr)
                __builtin_prefetch(next->mate);
            if (next->next != nullptr)
                __builtin_prefetch(next->next);
        }
        if (int32_t status = makeRowPiece(renderer, od, e, idsWanted))
            return status;
    }
    return od->visFlushRow(renderer, od);
}

void bumpPEN(VlSkeleton* sk, void* edge, uint32_t* entryFlags, int32_t* key)
{
    if (stepPassiveEdge(static_cast<PassiveEdge*>(edge), sk->rowY, sk->viewport, key))
        *entryFlags |= kEtFinished;
}

namespace {

// v + mulFix1616 (d, f), saturated, for f in [0, 65536]: there the double
// product is exact (below 2^48) and its 16.16 part lies between 0 and d, so
// integers give the same truncation without the saturation tests.
inline int32_t addPartOfStep(int32_t v, int32_t d, int32_t f)
{
    const int64_t sum = static_cast<int64_t>(v) + static_cast<int64_t>(d) * f / kFixOne;
    return static_cast<int32_t>(sum < INT32_MIN ? INT32_MIN : sum > INT32_MAX ? INT32_MAX : sum);
}

}  // namespace

void endPassiveEdge(PassiveEdge* p, int32_t rowY, const ViewPort* vp)
{
    int32_t* v = p->start;
    const int32_t* d = p->delta;
    const int32_t n = p->n;
    p->flags |= kPenEnded;
    if (p->flags & kPenNoDeltas) {
        for (int32_t i = 0; i < n; ++i)
            v[i] = d[i];
        return;
    }
    // Only the part of the last row step that lies on the edge: it lands on
    // the bottom vertex. (That part times one in 16.16 is itself.) An edge
    // that was on the row before ends within one row step.
    const int32_t f = vp->rowStep - p->bottomY + rowY;
    if (f >= 0 && f <= kFixOne) {
        v[0] = addPartOfStep(v[0], d[0], f);
        v[1] = p->bottomY;
        // z, which every edge has, then the rest of the vertex.
        if (n > 2)
            v[2] = addPartOfStep(v[2], d[2], f);
        for (int32_t i = 3; i < n; ++i)
            v[i] = addPartOfStep(v[i], d[i], f);
        return;
    }
    v[0] = saturateToInt32(static_cast<double>(v[0]) + mulFix1616(d[0], f));
    v[1] = p->bottomY;
    for (int32_t i = 2; i < n; ++i)
        v[i] = saturateToInt32(static_cast<double>(v[i]) + mulFix1616(d[i], f));
}

void bumpLEN(VlSkeleton* sk, void* edge, uint32_t* entryFlags, int32_t* key)
{
    LineEdge* l = static_cast<LineEdge*>(edge);
    l->prev[0] = l->cur[0];
    l->prev[1] = l->cur[1];
    l->prev[2] = l->cur[2];
    const int32_t rowY = sk->rowY;
    if (rowY >= l->bottomY) {
        l->cur[0] = saturateToInt32(static_cast<double>(l->cur[0]) + l->delta[0]);
        l->cur[2] = saturateToInt32(static_cast<double>(l->cur[2]) + l->delta[2]);
    } else {
        l->flags |= kLenPoint;
        *entryFlags |= kEtFinished;
        const int32_t f = mulFix1616(sk->viewport->rowStep - l->bottomY + rowY, kFixOne);
        l->cur[0] = saturateToInt32(static_cast<double>(l->cur[0]) + mulFix1616(l->delta[0], f));
        l->cur[1] = l->bottomY;
        l->cur[2] = saturateToInt32(static_cast<double>(l->cur[2]) + mulFix1616(l->delta[2], f));
    }
    *key = std::min(l->prev[0], l->cur[0]);
}

void inheritSurfaceId(VlSkeleton* sk, PassiveEdge* p, EdgeTableEntry* e)
{
    if (sk->od == nullptr || sk->od->aaMode < 6)
        return;
    VlPolyRender* r = static_cast<VlPolyRender*>(p->prim->renderData);
    if (r == nullptr || r->surfaceId != 0)
        return;
    // The top vertex: an edge with deltas is stepped back from its first row.
    int32_t top[3];
    if (p->flags & kPenNoDeltas) {
        top[0] = p->start[0], top[1] = p->start[1], top[2] = p->start[2];
    } else {
        const int32_t d = p->topY - static_cast<int32_t>((static_cast<int64_t>(p->topY) - 1) & ~int64_t(0xFFFF));
        top[0] = saturateToInt32(static_cast<double>(p->start[0]) - mulFix1616(p->delta[0], d));
        top[1] = p->topY;
        top[2] = saturateToInt32(static_cast<double>(p->start[2]) - mulFix1616(p->delta[2], d));
    }
    float v[3] = {fix(top[0]), fix(top[1]), fix(top[2])};
    unDoPoint(sk->clip, v);
    const float sign = (r->state & kPolyBackFacing) ? -1.0f : 1.0f;
    const float nx = r->normal[0] * sign, ny = r->normal[1] * sign, nz = r->normal[2] * sign;
    const float s = nx * v[0] + ny * v[1] + nz * v[2];
    float best = -1.0f;
    auto look = [&](EdgeTableEntry* q) {
        if (q->methods->kind != 0)
            return true;
        const PassiveEdge* c = static_cast<const PassiveEdge*>(q->payload);
        if ((c->flags & (kPenEnded | kPenUpward)) != (kPenEnded | kPenUpward))
            return true;
        const VlPolyRender* rq = static_cast<const VlPolyRender*>(c->prim->renderData);
        if (rq == nullptr || rq->surfaceId == 0)
            return true;
        if (std::abs(static_cast<int64_t>(c->start[0]) - top[0]) > 100)
            return false;
        if (std::abs(static_cast<int64_t>(c->start[1]) - top[1]) > 100 ||
            std::abs(static_cast<int64_t>(c->start[2]) - top[2]) > 100)
            return true;
        const float qs = (rq->state & kPolyBackFacing) ? -1.0f : 1.0f;
        const float mx = rq->normal[0] * qs, my = rq->normal[1] * qs, mz = rq->normal[2] * qs;
        const float t = mx * v[0] + my * v[1] + mz * v[2];
        if (!((s > 0.0f && t > 0.0f) || (s < 0.0f && t < 0.0f)))
            return true;
        const float g = std::fabs(mx * nx + my * ny + mz * nz);
        if (g > best) {
            r->surfaceId = rq->surfaceId;
            best = g;
        }
        return true;
    };
    for (EdgeTableEntry* q = e->next; q != nullptr && look(q); q = q->next) {}
    for (EdgeTableEntry* q = e->prev; q != nullptr && look(q); q = q->prev) {}
}
