// Four points at a time, for the view tests of boxes and small polygons: the
// clip classes and the projection to the sample grid with the comparisons,
// quotient, products and sums of clipClass and divideByWRun lane by lane, so
// that every lane is the one-point result to the bit.
#pragma once

#if defined(__SSE2__)
#include <xmmintrin.h>

#include <cstdint>

#include "kit/core/render/camera.h"
#include "kit/core/render/clip_interp.h"

// The ORed clipClass codes of four lanes: a lane below the lower limit is 1,
// else one above the upper is 4, else 2 (a NaN compares as within).
inline int32_t clipClassLanes(__m128 v, float low, float high)
{
    const __m128 below = _mm_cmplt_ps(v, _mm_set1_ps(low));
    const __m128 above = _mm_andnot_ps(below, _mm_cmpgt_ps(v, _mm_set1_ps(high)));
    const int32_t b = _mm_movemask_ps(below), a = _mm_movemask_ps(above);
    return (b != 0 ? kClipBelow : 0) | (a != 0 ? kClipAbove : 0) | ((b | a) != 0xF ? kClipWithin : 0);
}

// The same for two rows of four lanes, ORed: one code for eight points.
inline int32_t clipClassLanes(__m128 v0, __m128 v1, __m128 lo, __m128 hi)
{
    const __m128 below0 = _mm_cmplt_ps(v0, lo), below1 = _mm_cmplt_ps(v1, lo);
    const __m128 above0 = _mm_andnot_ps(below0, _mm_cmpgt_ps(v0, hi));
    const __m128 above1 = _mm_andnot_ps(below1, _mm_cmpgt_ps(v1, hi));
    const int32_t b0 = _mm_movemask_ps(below0), b1 = _mm_movemask_ps(below1);
    const int32_t a0 = _mm_movemask_ps(above0), a1 = _mm_movemask_ps(above1);
    return ((b0 | b1) != 0 ? kClipBelow : 0) | ((a0 | a1) != 0 ? kClipAbove : 0) |
           ((b0 | a0) != 0xF || (b1 | a1) != 0xF ? kClipWithin : 0);
}
inline int32_t clipClassLanes(__m128 v0, __m128 v1, float low, float high)
{
    return clipClassLanes(v0, v1, _mm_set1_ps(low), _mm_set1_ps(high));
}

// The lanes of points outside the depth limits, or the window on either
// axis, once projected (gx, gy): all clear when every point is within.
inline __m128 outsideLanes(__m128 z, __m128 gx, __m128 gy, __m128 nearD, __m128 farD, __m128 lowX, __m128 highX,
                           __m128 lowY, __m128 highY)
{
    return _mm_or_ps(_mm_or_ps(_mm_cmplt_ps(z, nearD), _mm_cmpgt_ps(z, farD)),
                     _mm_or_ps(_mm_or_ps(_mm_cmplt_ps(gx, lowX), _mm_cmpgt_ps(gx, highX)),
                               _mm_or_ps(_mm_cmplt_ps(gy, lowY), _mm_cmpgt_ps(gy, highY))));
}

// divideByWRun's grid x and y of four camera-space points (no texture
// values); a point at depth 0 under a perspective camera keeps its own.
// The projection with the view's scales and centres already in lanes.
inline void projectLanesWith(bool perspective, __m128 sx, __m128 sy, __m128 ox, __m128 oy, __m128 x, __m128 y, __m128 z,
                             __m128* px, __m128* py)
{
    if (perspective) {
        const __m128 q = _mm_div_ps(_mm_set1_ps(1.0f), z);
        const __m128 flat = _mm_cmpeq_ps(z, _mm_setzero_ps());
        const __m128 gx = _mm_add_ps(_mm_mul_ps(_mm_mul_ps(x, q), sx), ox);
        const __m128 gy = _mm_add_ps(_mm_mul_ps(_mm_mul_ps(y, sy), q), oy);
        *px = _mm_or_ps(_mm_and_ps(flat, x), _mm_andnot_ps(flat, gx));
        *py = _mm_or_ps(_mm_and_ps(flat, y), _mm_andnot_ps(flat, gy));
    } else {
        *px = _mm_add_ps(_mm_mul_ps(x, sx), ox);
        *py = _mm_add_ps(_mm_mul_ps(y, sy), oy);
    }
}
inline void projectLanes(const VlViewBox* view, __m128 x, __m128 y, __m128 z, __m128* px, __m128* py)
{
    projectLanesWith(view->cameraKind == kCameraPerspective, _mm_set1_ps(view->scaleX), _mm_set1_ps(view->scaleY),
                     _mm_set1_ps(view->centreX), _mm_set1_ps(view->centreY), x, y, z, px, py);
}

// xformAffinePoint of four points: the same products and sums in the same
// order, lane by lane.
struct PointLanes {
    __m128 x, y, z;
};
inline PointLanes xformAffineLanes(const float* m, __m128 x, __m128 y, __m128 z)
{
    auto row = [&](int32_t k) {
        return _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(x, _mm_set1_ps(m[k])), _mm_mul_ps(y, _mm_set1_ps(m[4 + k]))),
                                     _mm_mul_ps(z, _mm_set1_ps(m[8 + k]))),
                          _mm_set1_ps(m[12 + k]));
    };
    return {row(0), row(1), row(2)};
}
#endif
