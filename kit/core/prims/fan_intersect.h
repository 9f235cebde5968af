// The ray test of a convex polygon given as a fan of triangles around its
// first vertex, shared by the polygon class and the triangle-mesh faces: the
// plane first, then the barycentric test in the plane's two dominant axes.
// Internal to the kit's primitive classes.
#pragma once

#include <cstdint>

#include "kit/core/prims/primitives.h"
#include "kit/core/prims/ray.h"
#include "kit/core/render/renderer.h"
#include "kit/core/system/status.h"

// Rays more nearly parallel to the plane than this never hit it; hits nearer
// than scale times it are the ray's own surface.
constexpr float kRayPlaneTolerance = 0.00025f;
// Fan triangles whose projected determinant is smaller than this have no area.
constexpr float kFanDegenerate = 1e-10f;

// vertex(i) answers the position of vertex i; open() answers whether rays may
// hit at all; it is asked only of rays that meet the plane in range, so that
// most rays are turned away without it. Answers 0, 4 when the hit pool is
// empty, or the stop that the error callback asked for on a degenerate
// triangle; *found is 1 with *hit filled, else 0.
template <class VertexAt, class Open>
inline int32_t fanIntersect(RenderContext* rc, VlPrim* prim, intptr_t value, const VlRay* ray, float scale, float limit,
                            const float* normal, float d, int32_t a, int32_t b, int32_t count, VertexAt vertex,
                            Open open, VlHit** hit, int32_t* found)
{
    *found = 0;
    const float* o = ray->origin;
    const float* dir = ray->dir;
    const float denom = normal[0] * dir[0] + normal[1] * dir[1] + normal[2] * dir[2];
    if (denom > -kRayPlaneTolerance && denom < kRayPlaneTolerance)
        return 0;
    const float t = (d - (normal[0] * o[0] + normal[1] * o[1] + normal[2] * o[2])) / denom;
    if (limit != 0.0f && t >= limit)
        return 0;
    if (t < scale * kRayPlaneTolerance)
        return 0;
    if (ray->maxLength != 0.0f && ray->maxLength < t)
        return 0;
    if (!open())
        return 0;
    const float point[3] = {o[0] + t * dir[0], o[1] + t * dir[1], o[2] + t * dir[2]};
    const float* v0 = vertex(0);
    const float p = point[a] - v0[a], q = point[b] - v0[b];
    const float* prev = vertex(1);
    for (int32_t i = 2; i < count; ++i) {
        const float* cur = vertex(i);
        const float e1a = prev[a] - v0[a], e1b = prev[b] - v0[b];
        const float e2a = cur[a] - v0[a], e2b = cur[b] - v0[b];
        prev = cur;
        const float det = e1a * e2b - e2a * e1b;
        if (det > -kFanDegenerate && det < kFanDegenerate) {
            int32_t answer = reportError(kVlModRenderer | kVlDegenerateTriangle, rc->kit, 0);
            if (answer != 0)
                return answer;
            continue;
        }
        const float beta = (e1a * q - e1b * p) / det;
        if (beta < 0.0f || beta > 1.0f)
            continue;
        const float alpha = (p * e2b - q * e2a) / det;
        if (alpha < 0.0f || alpha + beta > 1.0f)
            continue;
        void* item;
        if (allocContextItem40(rc->kit, &item) != 0)
            return kVlNoMemory;
        VlHit* h = static_cast<VlHit*>(item);
        h->point[0] = point[0];
        h->point[1] = point[1];
        h->point[2] = point[2];
        h->prim = prim;
        h->t = t;
        h->value = value;
        h->alpha = alpha;
        h->beta = beta;
        h->index = i;
        h->serial = ray->serial;
        *hit = h;
        *found = 1;
        return 0;
    }
    return 0;
}
