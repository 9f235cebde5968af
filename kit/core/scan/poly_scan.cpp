// The scan-line draw slot of the polygon class: the prepared outline is
// clipped to the view volume, mapped to the sample grid and entered as
// edges at their top rows; a polyline becomes line edges, repeated one
// sample row apart in the filtered anti-aliasing modes.
#include <cmath>
#include <cstring>
#include <utility>

#include "kit/core/prims/polygon.h"
#include "kit/core/render/clip.h"
#include "kit/core/render/renderer.h"
#include "kit/core/scan/edges.h"
#include "kit/core/scan/skeleton.h"
#include "kit/core/system/memory.h"
#include "kit/core/system/status.h"
#include "kit/procs/proc.h"

namespace {

// A polygon whose mask has this bit is drawn as a polyline.
constexpr uint32_t kMaskPolyline = 0x10;

// Outlines of up to this many vertices that need no clipping are projected
// on the stack.
constexpr int32_t kLocalVertices = 64;

inline float* vertexAt(float* v, int32_t i, int32_t stride) { return v + static_cast<size_t>(i) * stride; }

// Edges between consecutive vertices of a closed outline (the last vertex
// repeats the first); a nonzero answer of the error callback ends it.
int32_t addOutline(VlSkeleton* sk, const PassiveEdge* t, float* v, int32_t count, int32_t stride)
{
    // Each vertex is converted once, for both of its edges.
    int32_t fixed[2][kPenMaxValues];
    int32_t* prev = fixed[0];
    int32_t* cur = fixed[1];
    if (count > 0)
        toFixedVertex(v, stride, prev);
    for (int32_t i = 1; i < count; ++i) {
        toFixedVertex(vertexAt(v, i, stride), stride, cur);
        int32_t status = addFixedPassiveEdge(sk, t, prev, cur);
        if (status != 0)
            return status;
        std::swap(prev, cur);
    }
    return 0;
}

// The depth renderer's depth slopes from Newell's sums over the projected
// outline (closed: the last vertex repeats the first).
void depthSlopes(VlPolyRender* rec, const float* v, int32_t count, int32_t stride)
{
    double nx = 0, ny = 0, nz = 0;
    for (int32_t i = 1; i < count; ++i) {
        const float* p = v + static_cast<size_t>(i - 1) * stride;
        const float* c = v + static_cast<size_t>(i) * stride;
        nx += (static_cast<double>(c[2]) + p[2]) * (static_cast<double>(p[1]) - c[1]);
        ny += (static_cast<double>(p[0]) + c[0]) * (static_cast<double>(p[2]) - c[2]);
        nz += (static_cast<double>(p[1]) + c[1]) * (static_cast<double>(p[0]) - c[0]);
    }
    if (std::fabs(nz) < 1.5e-154) {
        rec->depthSlopes[0] = rec->depthSlopes[1] = 0.0f;
    } else {
        rec->depthSlopes[0] = static_cast<float>(ny / nz);
        rec->depthSlopes[1] = static_cast<float>(nx / nz);
    }
}

// Projects an outline that lies wholly inside the view volume into out
// (closed); false when some vertex lies outside it, so that the clipper must
// take it.
bool projectInside(const VlViewBox* box, const float* v, int32_t count, int32_t stride, uint32_t mask, float* out)
{
    for (int32_t i = 0; i < count; ++i) {
        const float z = v[static_cast<size_t>(i) * stride + 2];
        if (!(z >= box->nearDist && z <= box->farDist))
            return false;
    }
    const VlTexRun run = textureRun(mask);
    const VlWindow w = viewWindow(box);
    for (int32_t i = 0; i < count; ++i) {
        float* o = out + static_cast<size_t>(i) * stride;
        std::memcpy(o, v + static_cast<size_t>(i) * stride, sizeof(float) * static_cast<size_t>(stride));
        divideByWRun(o, run.start, run.length, box);
        if (!(o[0] >= w.lowX && o[0] <= w.highX && o[1] >= w.lowY && o[1] <= w.highY))
            return false;
    }
    std::memcpy(out + static_cast<size_t>(count) * stride, out, sizeof(float) * static_cast<size_t>(stride));
    return true;
}

int32_t drawPolyline(VlRenderer* r, VlSkeleton* sk, VlPrim* prim, const VlPolyRender* rec)
{
    LineEdge t{};
    t.prim = prim;
    const int32_t count = rec->count;
    const int32_t stride = rec->floatsPerVertex;
    const int32_t copies = sk->od->aaMode >= 5 ? 4 : sk->od->aaMode >= 4 ? 3 : sk->od->aaMode >= 3 ? 2 : 1;
    for (int32_t i = 0; i < count; ++i) {
        // Segments (last, first), (first, second), ...: one per vertex.
        const float* a = rec->vertices + static_cast<size_t>(i == 0 ? count - 1 : i - 1) * stride;
        const float* b = rec->vertices + static_cast<size_t>(i) * stride;
        float p0[3] = {a[0], a[1], a[2]};
        float p1[3] = {b[0], b[1], b[2]};
        int32_t visible = 0;
        int32_t status = clipLines(r->rc.viewBox, p0, p1, 3, kMaskPositions, &visible);
        if (status != 0)
            return reportError(status | kVlModRenderer, r->rc.kit, 0);
        if (!visible)
            continue;
        for (int32_t k = 0; k < copies; ++k) {
            float c0[3] = {p0[0], p0[1] - static_cast<float>(k), p0[2]};
            float c1[3] = {p1[0], p1[1] - static_cast<float>(k), p1[2]};
            status = addLineEdge(sk, &t, c0, c1);
            if (status != 0)
                return status;
        }
    }
    return 0;
}

}  // namespace

int32_t polySLRender(VlRenderer* r, VlPrim* prim)
{
    VlPolyRender* rec = static_cast<VlPolyRender*>(prim->renderData);
    if (rec == nullptr || (rec->state & (kPolyCulled | kPolyCulledKept)) || rec->count < 1)
        return 0;
    VlSkeleton* sk = r->skeleton;
    if (rec->mask & kMaskPolyline)
        return drawPolyline(r, sk, prim, rec);

    const int32_t stride = rec->floatsPerVertex;
    const int32_t count = rec->count;
    // The template: what the edges take of the polygon (nothing else of it
    // is read).
    PassiveEdge t;
    t.prim = prim;
    t.flags = kPenFirstRow;
    if (prim->flags & kPrimNoColour)
        t.flags |= kPenShadow;
    if (rec->state & kPolyBackFacing)
        t.flags |= kPenBackFacing;
    t.n = static_cast<int16_t>(stride);
    t.mask = rec->mask;
    t.group = pairGroupOf(sk, prim->id);
    int32_t status = stride == sk->peCurrentCount && sk->peCurrent != nullptr ? 0 : selectPassiveEdgePool(sk, stride);
    if (status != 0)
        return reportError(status | kVlModRenderer, r->rc.kit, 0);

    const VlViewBox* box = r->rc.viewBox;
    if (prim->flags & kPrimInsideView) {
        // Inside the view: each vertex mapped as it comes, no clipping.
        const VlTexRun run = textureRun(rec->mask);
        if (count == 3) {
            int32_t f[3][kPenMaxValues];
            if (stride == kPenMinValues) {
                for (int32_t i = 0; i < 3; ++i) {
                    float v[kPenMinValues];
                    std::memcpy(v, rec->vertices + i * kPenMinValues, sizeof v);
                    divideByWRun(v, run.start, run.length, box);
                    toFixedVertex(v, kPenMinValues, f[i]);
                }
            } else {
                for (int32_t i = 0; i < 3; ++i) {
                    float v[kPenMaxValues];
                    std::memcpy(v,
                                rec->vertices + static_cast<size_t>(i) * stride,
                                sizeof(float) * static_cast<size_t>(stride));
                    divideByWRun(v, run.start, run.length, box);
                    toFixedVertex(v, stride, f[i]);
                }
            }
            return addFixedTriangle(sk, &t, f[0], f[1], f[2]);
        }
        float v[kPenMaxValues];
        int32_t fixed[3][kPenMaxValues];
        // The first vertex stays for the closing edge; the other two arrays
        // take turns as the edge's upper and lower end.
        int32_t* first = fixed[0];
        int32_t* cur = fixed[1];
        int32_t* spare = fixed[2];
        const size_t bytes = sizeof(float) * static_cast<size_t>(stride);
        std::memcpy(v, rec->vertices, bytes);
        divideByWRun(v, run.start, run.length, box);
        toFixedVertex(v, stride, first);
        const int32_t* last = first;
        for (int32_t i = 1; i < count; ++i) {
            std::memcpy(v, rec->vertices + static_cast<size_t>(i) * stride, bytes);
            divideByWRun(v, run.start, run.length, box);
            toFixedVertex(v, stride, cur);
            status = addFixedPassiveEdge(sk, &t, last, cur);
            if (status != 0)
                return status;
            last = cur;
            std::swap(cur, spare);
        }
        return addFixedPassiveEdge(sk, &t, last, first);
    }

    const bool depth = r->kind == kRenderDepth;
    if (count <= kLocalVertices) {
        // Most outlines that might cross the view's limits do not: those are
        // projected without the clipper and without the heap.
        float local[(kLocalVertices + 1) * kPenMaxValues];
        if (projectInside(box, rec->vertices, count, stride, rec->mask, local)) {
            if (depth)
                depthSlopes(rec, local, count + 1, stride);
            return addOutline(sk, &t, local, count + 1, stride);
        }
    }
    float* v =
        static_cast<float*>(getBytesArray(static_cast<size_t>(count) + 1, sizeof(float) * static_cast<size_t>(stride)));
    if (v == nullptr)
        return reportError(kVlNoMemory | kVlModRenderer, r->rc.kit, 0);
    const size_t bytes = sizeof(float) * static_cast<size_t>(count) * static_cast<size_t>(stride);
    std::memcpy(v, rec->vertices, bytes);
    std::memcpy(v + static_cast<size_t>(count) * stride, rec->vertices, sizeof(float) * static_cast<size_t>(stride));
    int32_t n = count + 1;
    status = clipProjectPolygon(box, &v, &n, stride, rec->mask);
    if (status != 0) {
        freeBytes(v);
        return reportError(status | kVlModRenderer, r->rc.kit, 0);
    }
    if (v != nullptr && n > 0) {
        if (depth)
            depthSlopes(rec, v, n, stride);
        status = addOutline(sk, &t, v, n, stride);
    }
    freeBytes(v);
    return status;
}
