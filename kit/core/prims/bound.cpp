// Bound records and their operations.
#include "kit/core/prims/bound.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "kit/core/prims/primitives.h"
#include "kit/core/render/clip.h"
#include "kit/core/render/clip_interp.h"
#include "kit/core/render/clip_lanes.h"
#include "kit/core/render/renderer.h"
#include "kit/core/system/memory.h"
#include "kit/core/system/status.h"
#include "kit/core/system/vector.h"

extern const uint8_t kBoxFaces[6][5] = {
    {0, 1, 3, 2, 0},
    {4, 5, 7, 6, 4},
    {1, 5, 7, 3, 1},
    {0, 4, 6, 2, 0},
    {0, 4, 5, 1, 0},
    {3, 7, 6, 2, 3},
};

namespace {

inline void setEverything(VlBound* b)
{
    b->kind = kBoundEverything;
    for (float& f : b->v)
        f = 0.0f;
}

// The eight corners of a box, through the matrix when there is one. Under an
// affine matrix without a w scale each corner is the sum, in xformPoint's
// order, of products that the corners share: computed four components at a
// time, the results are xformPoint's to the bit.
void transformedCorners(const Matrix4f* matrix, const float box[6], float corners[8][3])
{
#if defined(__SSE2__)
    const float* m = matrix != nullptr ? matrix->m : nullptr;
    if (m != nullptr && m[3] == 0.0f && m[7] == 0.0f && m[11] == 0.0f && m[15] == 1.0f) {
        const __m128 c0 = _mm_loadu_ps(m), c1 = _mm_loadu_ps(m + 4), c2 = _mm_loadu_ps(m + 8),
                     c3 = _mm_loadu_ps(m + 12);
        // Index 1 of each pair is the box's minimum, as boxCorner takes it.
        const __m128 xs[2] = {_mm_mul_ps(_mm_set1_ps(box[3]), c0), _mm_mul_ps(_mm_set1_ps(box[0]), c0)};
        const __m128 ys[2] = {_mm_mul_ps(_mm_set1_ps(box[4]), c1), _mm_mul_ps(_mm_set1_ps(box[1]), c1)};
        const __m128 zs[2] = {_mm_mul_ps(_mm_set1_ps(box[5]), c2), _mm_mul_ps(_mm_set1_ps(box[2]), c2)};
        for (int32_t c = 0; c < 8; ++c) {
            const __m128 r = _mm_add_ps(_mm_add_ps(_mm_add_ps(xs[c & 1], ys[(c >> 1) & 1]), zs[(c >> 2) & 1]), c3);
            float out[4];
            _mm_storeu_ps(out, r);
            std::memcpy(corners[c], out, 3 * sizeof(float));
        }
        return;
    }
#endif
    for (int32_t c = 0; c < 8; ++c) {
        boxCorner(box, c, corners[c]);
        if (matrix != nullptr)
            xformPoint(matrix, corners[c], corners[c]);
    }
}

inline void project(const VlViewBox* view, float* p) { divideByWRun(p, 0, 0, view); }

// The y of the eight corners on the sample grid, as project gives it (a
// corner at depth 0 keeps its own), and the classification codes of the
// corners' z against the depth range and of their grid x and y against the
// window, ORed over the eight. Four corners at a time: the same quotient,
// products and sums in the same order, so the same floats to the bit.
struct ProjectedCorners {
    float y[8];
    int32_t cx, cy, cz;
};

#if defined(__SSE2__)
// The eight corners through the matrix as rows of four lanes: x, y and z of
// corners 0 to 3, then of 4 to 7. Under an affine matrix without a w scale
// each lane is made directly with xformPoint's products and sums in its
// order; any other matrix goes through transformedCorners.
struct CornerLanes {
    __m128 x[2], y[2], z[2];
};
void cornerLanes(const Matrix4f* matrix, const float box[6], CornerLanes* out)
{
    // Lane c of a row is corner c (or c + 4): bit 0 picks the minimum x,
    // bit 1 the minimum y, bit 2 (the row) the minimum z.
    const __m128 bx = _mm_setr_ps(box[3], box[0], box[3], box[0]);
    const __m128 by = _mm_setr_ps(box[4], box[4], box[1], box[1]);
    const __m128 bz[2] = {_mm_set1_ps(box[5]), _mm_set1_ps(box[2])};
    const float* m = matrix != nullptr ? matrix->m : nullptr;
    if (m == nullptr) {
        for (int32_t h = 0; h < 2; ++h)
            out->x[h] = bx, out->y[h] = by, out->z[h] = bz[h];
        return;
    }
    if (isAffinePointMatrix(matrix)) {
        // The two rows share their x and y products and first sum.
        __m128* rows[3] = {out->x, out->y, out->z};
        for (int32_t k = 0; k < 3; ++k) {
            const __m128 xy = _mm_add_ps(_mm_mul_ps(bx, _mm_set1_ps(m[k])), _mm_mul_ps(by, _mm_set1_ps(m[4 + k])));
            for (int32_t h = 0; h < 2; ++h)
                rows[k][h] =
                    _mm_add_ps(_mm_add_ps(xy, _mm_mul_ps(bz[h], _mm_set1_ps(m[8 + k]))), _mm_set1_ps(m[12 + k]));
        }
        return;
    }
    float c[8][3];
    transformedCorners(matrix, box, c);
    for (int32_t h = 0; h < 2; ++h) {
        const float(*q)[3] = c + 4 * h;
        out->x[h] = _mm_setr_ps(q[0][0], q[1][0], q[2][0], q[3][0]);
        out->y[h] = _mm_setr_ps(q[0][1], q[1][1], q[2][1], q[3][1]);
        out->z[h] = _mm_setr_ps(q[0][2], q[1][2], q[2][2], q[3][2]);
    }
}
// The corners one by one, for the rare tests that clip them.
void cornersOfLanes(const CornerLanes* lanes, float corners[8][3])
{
    for (int32_t h = 0; h < 2; ++h) {
        float x[4], y[4], z[4];
        _mm_storeu_ps(x, lanes->x[h]);
        _mm_storeu_ps(y, lanes->y[h]);
        _mm_storeu_ps(z, lanes->z[h]);
        for (int32_t c = 0; c < 4; ++c)
            corners[4 * h + c][0] = x[c], corners[4 * h + c][1] = y[c], corners[4 * h + c][2] = z[c];
    }
}

void projectCorners(const VlViewBox* view, const CornerLanes* lanes, ProjectedCorners* out)
{
    const VlWindow w = viewWindow(view);
    __m128 px[2], py[2];
    for (int32_t h = 0; h < 2; ++h) {
        projectLanes(view, lanes->x[h], lanes->y[h], lanes->z[h], &px[h], &py[h]);
        _mm_storeu_ps(out->y + 4 * h, py[h]);
    }
    out->cz = clipClassLanes(lanes->z[0], lanes->z[1], view->nearDist, view->farDist);
    out->cx = clipClassLanes(px[0], px[1], w.lowX, w.highX);
    out->cy = clipClassLanes(py[0], py[1], w.lowY, w.highY);
}
#else
struct CornerLanes {
    float c[8][3];
};
void cornerLanes(const Matrix4f* matrix, const float box[6], CornerLanes* out)
{
    transformedCorners(matrix, box, out->c);
}
void cornersOfLanes(const CornerLanes* lanes, float corners[8][3]) { std::memcpy(corners, lanes->c, sizeof lanes->c); }

void projectCorners(const VlViewBox* view, const CornerLanes* lanes, ProjectedCorners* out)
{
    const VlWindow w = viewWindow(view);
    out->cx = out->cy = out->cz = 0;
    for (int32_t c = 0; c < 8; ++c) {
        float p[3] = {lanes->c[c][0], lanes->c[c][1], lanes->c[c][2]};
        out->cz |= clipClass(p[2], view->nearDist, view->farDist);
        project(view, p);
        out->y[c] = p[1];
        out->cx |= clipClass(p[0], w.lowX, w.highX);
        out->cy |= clipClass(p[1], w.lowY, w.highY);
    }
}
#endif

// The largest and smallest of eight y, the first of equal ones kept.
inline void yExtent(const float y[8], float* maxY, float* minY)
{
    float hi = y[0], lo = y[0];
    for (int32_t c = 1; c < 8; ++c) {
        if (y[c] > hi)
            hi = y[c];
        if (y[c] < lo)
            lo = y[c];
    }
    *maxY = hi;
    *minY = lo;
}

// What the view test of a box finds.
struct ViewTest {
    float maxY, minY;
    int32_t viewClass;
    bool known;  // the class is set: always but after a kind error
};

// The face-by-face test of a box that lies partly nearer than the near plane.
int32_t clippedFacesTest(const VlViewBox* view, float corners[8][3], ViewTest* r)
{
    const VlWindow w = viewWindow(view);
    r->maxY = -1e6f;
    r->minY = 1e6f;
    int32_t cx = 0, cy = 0;
    for (const uint8_t* face : kBoxFaces) {
        int32_t count = 5;
        auto* ring = static_cast<float*>(getBytes(15 * sizeof(float)));
        if (ring == nullptr) {
            r->viewClass = 0;
            r->known = true;
            return kVlNoMemory;
        }
        for (int32_t i = 0; i < 5; ++i)
            std::memcpy(ring + 3 * i, corners[face[i]], 3 * sizeof(float));
        int32_t status = clipSmpPlys(view, &ring, &count, 3, 0, 2, view->nearDist, view->farDist);
        if (status != 0) {
            freeBytes(ring);
            r->viewClass = 0;
            r->known = true;
            return status;
        }
        if (count > 1) {
            for (int32_t i = 0; i < count; ++i) {
                float* p = ring + 3 * i;
                project(view, p);
                r->maxY = std::max(r->maxY, p[1]);
                r->minY = std::min(r->minY, p[1]);
                cx |= clipClass(p[0], w.lowX, w.highX);
                cy |= clipClass(p[1], w.lowY, w.highY);
            }
        }
        freeBytes(ring);
    }
    r->known = true;
    if (cx == kClipWithin && cy == kClipWithin)
        r->viewClass = 0;
    else if (cx == kClipBelow || cx == kClipAbove || cy == kClipBelow || cy == kClipAbove)
        r->viewClass = -1;
    else
        r->viewClass = 0;
    return 0;
}

// A box's class from the ORed clip codes of its corners: within, outside
// on one side, or crossing; a box across the near plane is decided by its
// clipped faces.
int32_t classifyCorners(const VlViewBox* view, const CornerLanes* lanes, int32_t cx, int32_t cy, int32_t cz,
                        ViewTest* r)
{
    auto oneSide = [](int32_t code) { return code == kClipBelow || code == kClipAbove; };
    if (cx == kClipWithin && cy == kClipWithin && cz == kClipWithin) {
        r->viewClass = 1;
    } else if (oneSide(cz)) {
        r->viewClass = -1;
    } else if (!(cz & kClipBelow)) {
        r->viewClass = oneSide(cx) || oneSide(cy) ? -1 : 0;
    } else {
        float corners[8][3];
        cornersOfLanes(lanes, corners);
        return clippedFacesTest(view, corners, r);
    }
    return 0;
}

int32_t viewTest(const VlViewBox* view, const Matrix4f* matrix, const VlBound* box, ViewTest* r)
{
    if (box->kind == kBoundEverything) {
        r->viewClass = 0;
        r->known = true;
        r->maxY = view->height;
        r->minY = -1.0f;
        return 0;
    }
    if (box->kind == kBoundSphere)
        return kBoundNotAvailable;
    if (box->kind != kBoundBox)
        return kVlBadSelector;
    CornerLanes lanes;
    cornerLanes(matrix, box->v, &lanes);
    ProjectedCorners pc;
    projectCorners(view, &lanes, &pc);
    yExtent(pc.y, &r->maxY, &r->minY);
    r->known = true;
    return classifyCorners(view, &lanes, pc.cx, pc.cy, pc.cz, r);
}

// The projected y extent of a box's corners.
int32_t yRange(const VlViewBox* view, const Matrix4f* matrix, const VlBound* box, float* maxY, float* minY)
{
    if (box->kind == kBoundEverything || box->kind == kBoundSphere)
        return kBoundNotAvailable;
    if (box->kind != kBoundBox)
        return kVlBadSelector;
    CornerLanes lanes;
    cornerLanes(matrix, box->v, &lanes);
    ProjectedCorners pc;
    projectCorners(view, &lanes, &pc);
    float lo;
    yExtent(pc.y, maxY, &lo);
    if (minY != nullptr)
        *minY = lo;
    return 0;
}

// ---- A viewer's boxes -------------------------------------------------------------

// How a viewer tests its boxes: through the general test, or as lanes with
// the matrix's sums (or none) and the view's projection.
enum : int32_t {
    kViewerGeneral = 0,
    kViewerLanes = 1,
    kViewerAffine = 2,       // with kViewerLanes: the matrix's sums
    kViewerPerspective = 4,  // with kViewerLanes: divided by depth
};
// The viewer's lanes: the matrix's x, y, z columns row by row (m[k], m[4 +
// k], m[8 + k], m[12 + k] for k = 0, 1, 2), then the view's numbers.
enum : int32_t {
    kLaneMatrix = 0,
    kLaneScaleX = 12,
    kLaneScaleY,
    kLaneCentreX,
    kLaneCentreY,
    kLaneNear,
    kLaneFar,
    kLaneLowX,
    kLaneHighX,
    kLaneLowY,
    kLaneHighY,
    kLaneCount,
};
static_assert(kLaneCount == kBoxViewerLanes, "the header counts the viewer's lanes");

#if defined(__SSE2__)
inline __m128 lane(const VlBoxViewer* vw, int32_t k) { return _mm_load_ps(vw->lanes[k]); }

// The first of eight y equal to v, as yExtent keeps it: only a zero can
// differ from v (in its sign).
inline float firstEqual(__m128 y0, __m128 y1, float v)
{
    const __m128 vv = _mm_set1_ps(v);
    const int32_t at = _mm_movemask_ps(_mm_cmpeq_ps(y0, vv)) | (_mm_movemask_ps(_mm_cmpeq_ps(y1, vv)) << 4);
    float y[8];
    _mm_storeu_ps(y, y0);
    _mm_storeu_ps(y + 4, y1);
    return y[__builtin_ctz(static_cast<uint32_t>(at))];
}

// yExtent of the eight y in two rows of four: a row holding a NaN goes
// through yExtent itself, which skips NaNs after the first y.
inline void yExtentLanes(__m128 y0, __m128 y1, float* maxY, float* minY)
{
    if (_mm_movemask_ps(_mm_or_ps(_mm_cmpunord_ps(y0, y0), _mm_cmpunord_ps(y1, y1))) != 0) {
        float y[8];
        _mm_storeu_ps(y, y0);
        _mm_storeu_ps(y + 4, y1);
        yExtent(y, maxY, minY);
        return;
    }
    __m128 hi = _mm_max_ps(y0, y1), lo = _mm_min_ps(y0, y1);
    hi = _mm_max_ps(hi, _mm_movehl_ps(hi, hi));
    lo = _mm_min_ps(lo, _mm_movehl_ps(lo, lo));
    hi = _mm_max_ss(hi, _mm_shuffle_ps(hi, hi, 1));
    lo = _mm_min_ss(lo, _mm_shuffle_ps(lo, lo, 1));
    float h = _mm_cvtss_f32(hi), l = _mm_cvtss_f32(lo);
    if (h == 0.0f)
        h = firstEqual(y0, y1, h);
    if (l == 0.0f)
        l = firstEqual(y0, y1, l);
    *maxY = h;
    *minY = l;
}

// cornerLanes and projectCorners' y with the viewer's numbers.
[[gnu::always_inline]] inline void viewerCorners(const VlBoxViewer* vw, const float* b, CornerLanes* c, __m128 px[2],
                                                 __m128 py[2])
{
    const __m128 lo = _mm_loadu_ps(b);      // x0 y0 z0 x1
    const __m128 hi = _mm_loadu_ps(b + 2);  // z0 x1 y1 z1
    // Lane c of a row is corner c (or c + 4), as in cornerLanes.
    const __m128 bx = _mm_shuffle_ps(lo, lo, _MM_SHUFFLE(0, 3, 0, 3));
    const __m128 by = _mm_shuffle_ps(hi, lo, _MM_SHUFFLE(1, 1, 2, 2));
    const __m128 bz[2] = {_mm_shuffle_ps(hi, hi, _MM_SHUFFLE(3, 3, 3, 3)), _mm_shuffle_ps(hi, hi, 0)};
    if (vw->road & kViewerAffine) {
        __m128* rows[3] = {c->x, c->y, c->z};
#pragma GCC unroll 3
        for (int32_t k = 0; k < 3; ++k) {
            const __m128* m = reinterpret_cast<const __m128*>(vw->lanes[kLaneMatrix + 4 * k]);
            const __m128 xy = _mm_add_ps(_mm_mul_ps(bx, m[0]), _mm_mul_ps(by, m[1]));
#pragma GCC unroll 2
            for (int32_t h = 0; h < 2; ++h)
                rows[k][h] = _mm_add_ps(_mm_add_ps(xy, _mm_mul_ps(bz[h], m[2])), m[3]);
        }
    } else {
#pragma GCC unroll 2
        for (int32_t h = 0; h < 2; ++h)
            c->x[h] = bx, c->y[h] = by, c->z[h] = bz[h];
    }
    const __m128 sx = lane(vw, kLaneScaleX), sy = lane(vw, kLaneScaleY);
    const __m128 ox = lane(vw, kLaneCentreX), oy = lane(vw, kLaneCentreY);
#pragma GCC unroll 2
    for (int32_t h = 0; h < 2; ++h)
        projectLanesWith((vw->road & kViewerPerspective) != 0, sx, sy, ox, oy, c->x[h], c->y[h], c->z[h], &px[h],
                         &py[h]);
}

// viewTest of a box through the viewer's lanes.
[[gnu::always_inline]] inline int32_t viewerTest(const VlBoxViewer* vw, const VlBound* box, ViewTest* r)
{
    CornerLanes c;
    __m128 px[2], py[2];
    viewerCorners(vw, box->v, &c, px, py);
    yExtentLanes(py[0], py[1], &r->maxY, &r->minY);
    r->known = true;
    const __m128 nearD = lane(vw, kLaneNear), farD = lane(vw, kLaneFar);
    const __m128 lowX = lane(vw, kLaneLowX), highX = lane(vw, kLaneHighX);
    const __m128 lowY = lane(vw, kLaneLowY), highY = lane(vw, kLaneHighY);
    // Every corner within on every axis: each code is kClipWithin alone.
    __m128 out = _mm_setzero_ps();
#pragma GCC unroll 2
    for (int32_t h = 0; h < 2; ++h)
        out = _mm_or_ps(out, outsideLanes(c.z[h], px[h], py[h], nearD, farD, lowX, highX, lowY, highY));
    if (_mm_movemask_ps(out) == 0) {
        r->viewClass = 1;
        return 0;
    }
    const int32_t cz = clipClassLanes(c.z[0], c.z[1], nearD, farD);
    const int32_t cx = clipClassLanes(px[0], px[1], lowX, highX);
    const int32_t cy = clipClassLanes(py[0], py[1], lowY, highY);
    return classifyCorners(vw->view, &c, cx, cy, cz, r);
}
#endif

}  // namespace

int32_t boundToBox(const VlBound* b, float box[6])
{
    switch (b->kind) {
    case kBoundBox:
        for (int i = 0; i < 6; ++i)
            box[i] = b->v[i];
        return 0;
    case kBoundSphere:
        for (int i = 0; i < 3; ++i) {
            box[i] = b->v[i] - b->v[3];
            box[3 + i] = b->v[i] + b->v[3];
        }
        return 0;
    case kBoundEverything: return kBoundNeedsBounded;
    default: return kVlBadSelector;
    }
}

int32_t boundConvert(const VlBound* s, VlBound* d, uint32_t wanted)
{
    if (wanted == kBoundEverything) {
        setEverything(d);
        return 0;
    }
    if (s->kind == kBoundEverything)
        return kBoundNeedsBounded;
    if (s->kind == wanted && (wanted == kBoundBox || wanted == kBoundSphere)) {
        *d = *s;
        return 0;
    }
    if (s->kind == kBoundSphere && wanted == kBoundBox) {
        float box[6];
        boundToBox(s, box);
        d->kind = kBoundBox;
        std::memcpy(d->v, box, sizeof box);
        return 0;
    }
    if (s->kind == kBoundBox && wanted == kBoundSphere) {
        // The destination claims the kind, but a sphere of a box is not made.
        d->kind = kBoundSphere;
        return kBoundNotAvailable;
    }
    return kVlBadSelector;
}

int32_t boundUnion(const VlBound* a, const VlBound* b, VlBound* out, uint32_t kind)
{
    if (a->kind == kBoundEverything || b->kind == kBoundEverything || kind == kBoundEverything) {
        setEverything(out);
        return 0;
    }
    if (kind == kBoundSphere || a->kind == kBoundSphere || b->kind == kBoundSphere)
        return kBoundNotAvailable;
    if (a->kind != kBoundBox || b->kind != kBoundBox || (kind != kBoundBox && kind != kBoundBestKind))
        return kVlBadSelector;
    VlBound r;
    r.kind = kBoundBox;
    for (int i = 0; i < 3; ++i) {
        r.v[i] = std::min(a->v[i], b->v[i]);
        r.v[3 + i] = std::max(a->v[3 + i], b->v[3 + i]);
    }
    *out = r;
    return 0;
}

int32_t transformBound(const Matrix4f* matrix, VlBound* b)
{
    if (b->kind == kBoundEverything)
        return 0;
    if (b->kind == kBoundSphere)
        return kBoundNotAvailable;
    if (b->kind != kBoundBox)
        return kVlBadSelector;
    float corners[8][3];
    transformedCorners(matrix, b->v, corners);
    for (int i = 0; i < 3; ++i)
        b->v[i] = b->v[3 + i] = corners[0][i];
    for (int32_t c = 1; c < 8; ++c)
        for (int i = 0; i < 3; ++i) {
            b->v[i] = std::min(b->v[i], corners[c][i]);
            b->v[3 + i] = std::max(b->v[3 + i], corners[c][i]);
        }
    return 0;
}

int32_t boundSize(const VlBound* b, float* size)
{
    if (b->kind == kBoundEverything) {
        *size = 1.0f;
        return 0;
    }
    if (b->kind == kBoundSphere)
        return kBoundNotAvailable;
    if (b->kind != kBoundBox)
        return kVlBadSelector;
    *size = std::max({b->v[3] - b->v[0], b->v[4] - b->v[1], b->v[5] - b->v[2]});
    return 0;
}

int32_t boundRayEntry(const VlBound* b, const float* o, const float* d, float* distance)
{
    if (b->kind == kBoundEverything) {
        *distance = 1.0f;
        return 0;
    }
    if (b->kind == kBoundSphere)
        return kBoundNotAvailable;
    if (b->kind != kBoundBox)
        return kVlBadSelector;
    const float* lo = b->v;
    const float* hi = b->v + 3;
    if (lo[0] <= o[0] && o[0] <= hi[0] && lo[1] <= o[1] && o[1] <= hi[1] && lo[2] <= o[2] && o[2] <= hi[2]) {
        *distance = 1.0f;
        return 0;
    }
    *distance = 0.0f;
    float tmin = 0.0f, tmax = 0.0f;
    for (int k = 0; k < 3; ++k) {
        // -0 counts with the positive directions.
        const bool positive = std::bit_cast<uint32_t>(d[k]) <= 0x80000000u;
        const float farPlane = positive ? hi[k] : lo[k];
        const float nearPlane = positive ? lo[k] : hi[k];
        if (d[k] == 0.0f) {
            if (o[k] < lo[k] || o[k] > hi[k])
                return 0;
            if (k == 0)
                tmax = 1e30f;
            continue;
        }
        const float far = (farPlane - o[k]) / d[k];
        if (far < 0.0f)
            return 0;
        const float near = (nearPlane - o[k]) / d[k];
        if (k == 0) {
            tmax = std::min(far, 1e30f);
            if (near >= 0.0f) {
                if (tmax < near)
                    return 0;
                tmin = near;
            }
        } else {
            if (tmax >= far) {
                if (tmin > far)
                    return 0;
                tmax = far;
            }
            if (near >= tmin) {
                if (tmax < near)
                    return 0;
                tmin = near;
            }
        }
    }
    *distance = tmin;
    return 0;
}

int32_t boxMaxY(const VlViewBox* view, const Matrix4f* matrix, const VlBound* box, float* y)
{
    return yRange(view, matrix, box, y, nullptr);
}

int32_t boxYRange(const VlViewBox* view, const Matrix4f* matrix, const VlBound* box, float* maxY, float* minY)
{
    return yRange(view, matrix, box, maxY, minY);
}

int32_t boxViewTest(const VlViewBox* view, const Matrix4f* matrix, const VlBound* box, float* y, int32_t* viewClass)
{
    ViewTest r{};
    int32_t status = viewTest(view, matrix, box, &r);
    if (r.known)
        *viewClass = r.viewClass;
    if (status == 0)
        *y = r.maxY;
    return status;
}

int32_t boxViewTestRange(const VlViewBox* view, const Matrix4f* matrix, const VlBound* box, float* maxY, float* minY,
                         int32_t* viewClass)
{
    ViewTest r{};
    int32_t status = viewTest(view, matrix, box, &r);
    if (r.known)
        *viewClass = r.viewClass;
    if (status == 0) {
        *maxY = r.maxY;
        *minY = r.minY;
    }
    return status;
}

int32_t boxViewClass(const VlViewBox* view, const Matrix4f* matrix, const VlBound* box, int32_t* viewClass)
{
    ViewTest r{};
    int32_t status = viewTest(view, matrix, box, &r);
    if (r.known)
        *viewClass = r.viewClass;
    return status;
}

int32_t boxScreenRect(const VlRenderer* renderer, const VlXformPair* transform, const VlBound* box, float rect[4])
{
    if (box->kind != kBoundBox)
        return kBoundNotAvailable;
    const Matrix4f* m = transform != nullptr && !(transform->flags & kXformIdentity) ? &transform->point : nullptr;
    float corners[8][3];
    transformedCorners(m, box->v, corners);
    for (int32_t c = 0; c < 8; ++c) {
        project(renderer->rc.viewBox, corners[c]);
        if (c == 0) {
            rect[0] = rect[2] = corners[c][0];
            rect[1] = rect[3] = corners[c][1];
        } else {
            rect[0] = std::min(rect[0], corners[c][0]);
            rect[1] = std::min(rect[1], corners[c][1]);
            rect[2] = std::max(rect[2], corners[c][0]);
            rect[3] = std::max(rect[3], corners[c][1]);
        }
    }
    return 0;
}

int32_t boundContains(const VlBound* a, const VlBound* b, int32_t* inside)
{
    if (a->kind == kBoundEverything) {
        *inside = 1;
        return 0;
    }
    if (a->kind == kBoundSphere)
        return kBoundNotAvailable;
    if (a->kind != kBoundBox)
        return kVlBadSelector;
    VlBound c;
    int32_t status = boundConvert(b, &c, kBoundBox);
    if (status != 0)
        return status;
    *inside = 1;
    for (int i = 0; i < 3; ++i)
        if (c.v[i] < a->v[i] || c.v[3 + i] > a->v[3 + i])
            *inside = 0;
    return 0;
}

void prepareBoxViewer(const VlViewBox* view, const Matrix4f* matrix, VlBoxViewer* vw)
{
    vw->view = view;
    vw->matrix = matrix;
    vw->road = kViewerGeneral;
#if defined(__SSE2__)
    if (matrix != nullptr && !isAffinePointMatrix(matrix))
        return;
    auto put = [vw](int32_t k, float v) {
        for (float& f : vw->lanes[k])
            f = v;
    };
    if (matrix != nullptr)
        for (int32_t k = 0; k < 3; ++k)
            for (int32_t i = 0; i < 4; ++i)
                put(kLaneMatrix + 4 * k + i, matrix->m[4 * i + k]);
    const VlWindow w = viewWindow(view);
    put(kLaneScaleX, view->scaleX);
    put(kLaneScaleY, view->scaleY);
    put(kLaneCentreX, view->centreX);
    put(kLaneCentreY, view->centreY);
    put(kLaneNear, view->nearDist);
    put(kLaneFar, view->farDist);
    put(kLaneLowX, w.lowX);
    put(kLaneHighX, w.highX);
    put(kLaneLowY, w.lowY);
    put(kLaneHighY, w.highY);
    vw->road = kViewerLanes | (matrix != nullptr ? kViewerAffine : 0) |
               (view->cameraKind == kCameraPerspective ? kViewerPerspective : 0);
#endif
}

int32_t viewerTestRange(const VlBoxViewer* vw, const VlBound* box, float* maxY, float* minY, int32_t* viewClass)
{
#if defined(__SSE2__)
    if (vw->road != kViewerGeneral && box->kind == kBoundBox) {
        ViewTest r{};
        int32_t status = viewerTest(vw, box, &r);
        *viewClass = r.viewClass;
        if (status == 0) {
            *maxY = r.maxY;
            *minY = r.minY;
        }
        return status;
    }
#endif
    return boxViewTestRange(vw->view, vw->matrix, box, maxY, minY, viewClass);
}

int32_t viewerYRange(const VlBoxViewer* vw, const VlBound* box, float* maxY, float* minY)
{
#if defined(__SSE2__)
    if (vw->road != kViewerGeneral && box->kind == kBoundBox) {
        CornerLanes c;
        __m128 px[2], py[2];
        viewerCorners(vw, box->v, &c, px, py);
        yExtentLanes(py[0], py[1], maxY, minY);
        return 0;
    }
#endif
    return boxYRange(vw->view, vw->matrix, box, maxY, minY);
}
