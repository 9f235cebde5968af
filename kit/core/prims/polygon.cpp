// The polygon primitive class.
#include "kit/core/prims/polygon.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "kit/core/prims/bound.h"
#include "kit/core/prims/fan_intersect.h"
#include "kit/core/prims/prim_helpers.h"
#include "kit/core/prims/prim_surface.h"
#include "kit/core/render/clip.h"
#include "kit/core/render/clip_interp.h"
#include "kit/core/render/clip_lanes.h"
#include "kit/core/render/renderer.h"
#include "kit/core/render/renderers.h"
#include "kit/core/render/vertex.h"
#include "kit/core/system/status.h"
#include "kit/core/system/vector.h"
#include "kit/procs/proc.h"
#include "kit/procs/shading_context.h"
#include "kit/tables/context.h"

namespace {

// Newell's sums count a component this small as zero.
constexpr double kNewellZero = 1.5e-154;
// Work vertices of up to this many floats live on the stack.
constexpr int32_t kLocalFloats = 64;
// So do the view test's outlines of up to this many vertices.
constexpr int32_t kLocalRing = 64;

inline VlPolyData* polyData(const VlPrim* prim) { return static_cast<VlPolyData*>(prim->data); }
inline VlPolyRender* polyRecord(const VlPrim* prim) { return static_cast<VlPolyRender*>(prim->renderData); }

inline const Matrix4f* pointMatrix(const VlXformPair* t)
{
    return t != nullptr && !(t->flags & kXformIdentity) ? &t->point : nullptr;
}
inline const Matrix4f* normalMatrix(const VlXformPair* t)
{
    return t != nullptr && !(t->flags & kXformIdentity) ? &t->normal : nullptr;
}

// The normal of a polygon by Newell's method in doubles, starting with the
// pair (last, first), normalised; 97 for fewer than 3 vertices or no area.
// Inlined at each call, so that a triangle's call runs its three terms
// without the loop.
template <class VertexAt>
[[gnu::always_inline]] inline int32_t newellNormal(int32_t count, VertexAt vertex, double n[3])
{
    // The sums are left unnormalised here; facetNormal divides by their length, which for a flat
    // polygon is twice its area. The triangle (0,0,0), (1,0,0), (0,1,0) sums to (0,0,1): only the
    // pair ending at its third vertex adds to n[2], as (1 + 0) * (1 - 0).
    n[0] = n[1] = n[2] = 0.0;
    if (count < 3)
        return kVlBadPolygon;
    const float* prev = vertex(count - 1);
#pragma GCC unroll 3
    for (int32_t i = 0; i < count; ++i) {
        const float* v = vertex(i);
        n[0] += (static_cast<double>(v[2]) + prev[2]) * (static_cast<double>(prev[1]) - v[1]);
        n[1] += (static_cast<double>(v[0]) + prev[0]) * (static_cast<double>(prev[2]) - v[2]);
        n[2] += (static_cast<double>(v[1]) + prev[1]) * (static_cast<double>(prev[0]) - v[0]);
        prev = v;
    }
#pragma GCC unroll 3
    // Squared in facetNormal, 1.5e-154 gives about 2.25e-308, the bottom of the normal double
    // range. Dropping smaller components here means that whatever passes the test below has a
    // length that is not lost to underflow.
    for (int i = 0; i < 3; ++i)
        if (n[i] >= -kNewellZero && n[i] <= kNewellZero)
            n[i] = 0.0;
    if (n[0] == 0.0 && n[1] == 0.0 && n[2] == 0.0)
        return kVlBadPolygon;
    return 0;
}

int32_t facetNormal(const VlPolyData* pd, float normal[3])
{
    double n[3];
    const size_t stride = static_cast<size_t>(pd->floatsPerVertex);
    auto vertex = [pd, stride](int32_t i) { return pd->vertices + i * stride; };
    // A triangle's sums without the loop: the same terms in the same order.
    int32_t status = pd->count == 3 ? newellNormal(3, vertex, n) : newellNormal(pd->count, vertex, n);
    if (status != 0)
        return status;
    const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (int i = 0; i < 3; ++i)
        normal[i] = static_cast<float>(n[i] / len);
    return 0;
}

// Whether the polygon turns its back to the camera: the face normal and the
// first vertex in camera space; a zero test value counts as back-facing.
// (affine: the point matrix is one, as isAffinePointMatrix finds it.)
bool polyBackFacing(const VlRenderer* r, const VlPrim* prim, const VlXformPair* t, bool affine,
                    const float faceNormal[3])
{
    const VlPolyData* pd = polyData(prim);
    float n[3] = {faceNormal[0], faceNormal[1], faceNormal[2]};
    float p[3] = {pd->vertices[0], pd->vertices[1], pd->vertices[2]};
    if (const Matrix4f* nm = normalMatrix(t))
        transformDirection(nm, n, n);
    if (const Matrix4f* pm = pointMatrix(t))
        affine ? xformAffinePoint(pm, p, p) : xformPoint(pm, p, p);
    // Only the sign of the test counts, so the normal need not have unit length after the
    // transform. With the eye at the origin of camera space, a perspective normal (0,0,-1) at the
    // vertex (0,0,5) gives -5 and faces the camera; other cameras use n[2] alone.
    const float test = r->rc.viewBox->cameraKind == kCameraPerspective ? dotVec3(n, p) : n[2];
    // Written as a negated less-than, the test also counts a NaN as back-facing. kPrimReversed
    // turns the answer round, so for such a primitive a zero counts as front-facing.
    const bool back = !(test < 0.0f);
    return (prim->flags & kPrimReversed) ? !back : back;
}

// The vertices of a small polygon live in its record's pool item, behind the
// record: preparing and dropping it then costs no allocation.
constexpr size_t kInlineOffset = (sizeof(VlPolyRender) + 15) & ~size_t(15);
// The offset rounds the record's size up to a multiple of 16, so a record of 100 bytes would put
// the vertices at 112. What is left of the pool item sets the largest polygon that needs no heap
// block.
constexpr size_t kInlineFloats = (kPolyRenderBytes - kInlineOffset) / sizeof(float);
inline float* inlineVertices(VlPolyRender* rec)
{
    return reinterpret_cast<float*>(reinterpret_cast<char*>(rec) + kInlineOffset);
}

// Gives the record back to the renderer's pool and forgets it.
void returnRecord(VlRenderer* r, VlPrim* prim, VlPolyRender* rec)
{
    // Vertices anywhere but in the item's own tail are not part of the pool item. This has to be
    // settled before the item goes back, and renderData must be cleared, or polyPrepare would
    // refuse the primitive as already prepared.
    if (rec->vertices != inlineVertices(rec))
        freeBytes(rec->vertices);
    rec->vertices = nullptr;
    returnBlockItem(r->polyPool, rec);
    prim->renderData = nullptr;
}

inline bool samePosition(const float* a, const float* b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

// The depth gradients of the depth renderer: Newell's sums over the vertices
// as the sample grid sees them.
void polyDepthGradients(const VlRenderer* r, VlPolyRender* rec)
{
    rec->depthSlopes[0] = rec->depthSlopes[1] = 0.0f;
    const VlViewBox* box = r->rc.viewBox;
    const size_t stride = static_cast<size_t>(rec->floatsPerVertex);
    // The projection works on a copy, so the record's vertices stay in camera space.
    auto projected = [rec, box, stride](int32_t i, float out[3]) {
        std::memcpy(out, rec->vertices + i * stride, 3 * sizeof(float));
        divideByWRun(out, 0, 0, box);
    };
    double s[3] = {0.0, 0.0, 0.0};
    float prev[3], v[3];
    projected(rec->count - 1, prev);
    for (int32_t i = 0; i < rec->count; ++i) {
        projected(i, v);
        s[0] += (static_cast<double>(v[2]) + prev[2]) * (static_cast<double>(prev[1]) - v[1]);
        s[1] += (static_cast<double>(v[0]) + prev[0]) * (static_cast<double>(prev[2]) - v[2]);
        s[2] += (static_cast<double>(v[1]) + prev[1]) * (static_cast<double>(prev[0]) - v[0]);
        std::memcpy(prev, v, sizeof v);
    }
    if (std::fabs(s[2]) < kNewellZero)
        return;
    // The y ratio comes first, then the x ratio: sums of (2, 4, 8) give 0.5 and 0.25. They carry
    // the opposite sign to the depth's change, since on a plane with this normal z falls by s[1] /
    // s[2] per unit of y.
    rec->depthSlopes[0] = static_cast<float>(s[1] / s[2]);
    rec->depthSlopes[1] = static_cast<float>(s[0] / s[2]);
}

inline void reverse3(float* v) { v[0] = -v[0], v[1] = -v[1], v[2] = -v[2]; }

// Converts and appends the input vertices; answers the kept count.
int32_t convertVertices(const VlRenderer* r, const VlPrim* prim, const VlXformPair* t, VlPolyRender* rec,
                        const float faceNormal[3], bool back, float* work, int32_t inFloats, uint16_t format,
                        uint32_t mask)
{
    const VlPolyData* pd = polyData(prim);
    const size_t inStride = static_cast<size_t>(pd->floatsPerVertex);
    const size_t outStride = static_cast<size_t>(rec->floatsPerVertex);
    const bool insertNormal = !(pd->format & kVtxNormal);
    const Matrix4f* pm = pointMatrix(t);
    const Matrix4f* nm = normalMatrix(t);
    const uint16_t cameraKind = static_cast<uint16_t>(r->rc.viewBox->cameraKind);
    int32_t kept = 0;
    for (int32_t i = 0; i < pd->count; ++i) {
        const float* in = pd->vertices + i * inStride;
        // The place to write follows the kept count, not i, so a dropped vertex leaves no gap.
        float* out = rec->vertices + kept * outStride;
        work[0] = in[0], work[1] = in[1], work[2] = in[2];
        if (pm != nullptr)
            xformPoint(pm, work, work);
        // The test is made after the transform, against the last kept vertex: points that differ
        // in the input may fall together in camera space.
        if (kept > 0 && samePosition(work, out - outStride))
            continue;
        if (insertNormal) {
            // A vertex of 5 floats becomes 8: the position in 0 to 2, the face normal in 3 to 5
            // and the two values moved to 6 and 7. That is the layout that format and inFloats
            // describe.
            std::memcpy(work + 3, faceNormal, 3 * sizeof(float));
            std::memcpy(work + 6, in + 3, (inStride - 3) * sizeof(float));
        } else {
            std::memcpy(work + 3, in + 3, (inStride - 3) * sizeof(float));
        }
        // The inserted face normal is reversed here too, vertex by vertex, so polyPrepare must not
        // have reversed its own copy for back-facing yet.
        if (back)
            reverse3(work + 3);
        if (nm != nullptr)
            xformNormal(nm, work + 3, work + 3);
        preshadeVertex(work, out, mask, inFloats, format, cameraKind);
        ++kept;
    }
    // A polygon closed by repeating its first vertex, as A B C A, keeps A B C. The loop has
    // already merged neighbours, so one step back is enough.
    if (kept > 1 && samePosition(rec->vertices + (kept - 1) * outStride, rec->vertices))
        --kept;
    return kept;
}

// Whether a layout reads the vertex normal: its normals, reflection vectors
// or facing cosine come from it.
inline bool layoutReadsNormal(uint32_t mask) { return (mask & (kMaskNormals | kMaskReflections | kMaskFacing)) != 0; }

// convertVertices for a layout that reads no normal: each kept vertex is its
// transformed position and the values preshadeValues copies, since the
// normal that the general road inserts, reverses and transforms would never
// be read. The same positions are kept and dropped.
int32_t convertWithoutNormals(const VlPrim* prim, const VlXformPair* t, bool affine, VlPolyRender* rec,
                              int32_t inFloats, uint16_t format, uint32_t mask)
{
    const VlPolyData* pd = polyData(prim);
    const size_t inStride = static_cast<size_t>(pd->floatsPerVertex);
    const size_t outStride = static_cast<size_t>(rec->floatsPerVertex);
    // The input's values start after its position and normal, when it has one.
    const size_t values = (pd->format & kVtxNormal) ? 6 : 3;
    // A flat layout is the position alone.
    const bool positionsOnly = outStride == 3;
    const Matrix4f* pm = pointMatrix(t);
    int32_t kept = 0;
    for (int32_t i = 0; i < pd->count; ++i) {
        const float* in = pd->vertices + i * inStride;
        float* out = rec->vertices + kept * outStride;
        float p[3];
        if (affine)
            xformAffinePoint(pm, in, p);
        else if (pm != nullptr)
            xformPoint(pm, in, p);
        else
            p[0] = in[0], p[1] = in[1], p[2] = in[2];
        if (kept > 0 && samePosition(p, out - outStride))
            continue;
        out[0] = p[0], out[1] = p[1], out[2] = p[2];
        // inFloats and format count a normal even when the input has none, so the pointer passed
        // is first moved past what the input really holds: 6 floats with a normal, 3 without.
        if (!positionsOnly)
            preshadeValues(in + values, out + 3, mask, inFloats, format);
        ++kept;
    }
    if (kept > 1 && samePosition(rec->vertices + (kept - 1) * outStride, rec->vertices))
        --kept;
    return kept;
}

static_assert(offsetof(VlPolyData, vertices) == kPolyDataInline, "the vertices follow the record");
// The smallest pool whose items hold the floats; kPolyDataPools for more
// than any holds (the heap's).
inline int32_t polyDataPoolOf(size_t floats)
{
    for (int32_t i = 0; i < kPolyDataPools; ++i)
        if (floats <= kPolyInlineFloats[i])
            return i;
    return kPolyDataPools;
}
inline size_t polyDataFloats(const VlPolyData* pd)
{
    // The shape was narrowed to signed 16 bits when stored. Going back through uint16_t recovers
    // it: 40000 vertices are stored as -25536 and read here as 40000.
    return size_t{static_cast<uint16_t>(pd->count)} * static_cast<uint16_t>(pd->floatsPerVertex);
}

#if defined(__SSE2__)
// The first step of polyViewTest for a triangle whose matrix is affine (or
// none), its three vertices as lanes (the fourth repeats the first, which
// changes no class): every lane is the loop's vertex to the bit. The
// camera-space vertices go to ring when the near plane will clip them.
void triangleViewLanes(const VlViewBox* box, const float* v0, size_t stride, const Matrix4f* affine, float* ring,
                       int32_t* cx, int32_t* cy, int32_t* cz, float* top)
{
    const float *v1 = v0 + stride, *v2 = v1 + stride;
    PointLanes p{_mm_setr_ps(v0[0], v1[0], v2[0], v0[0]),
                 _mm_setr_ps(v0[1], v1[1], v2[1], v0[1]),
                 _mm_setr_ps(v0[2], v1[2], v2[2], v0[2])};
    if (affine != nullptr)
        p = xformAffineLanes(affine->m, p.x, p.y, p.z);
    const VlWindow w = viewWindow(box);
    __m128 gx, gy;
    projectLanes(box, p.x, p.y, p.z, &gx, &gy);
    // Every vertex within on every axis, as for most triangles: each code is
    // kClipWithin alone.
    const __m128 out = outsideLanes(p.z, gx, gy, _mm_set1_ps(box->nearDist), _mm_set1_ps(box->farDist),
                                    _mm_set1_ps(w.lowX), _mm_set1_ps(w.highX), _mm_set1_ps(w.lowY),
                                    _mm_set1_ps(w.highY));
    float lx[4], ly[4], lz[4];
    if (_mm_movemask_ps(out) == 0) {
        *cx = *cy = *cz = kClipWithin;
    } else {
        *cz = clipClassLanes(p.z, box->nearDist, box->farDist);
        if (*cz & kClipBelow) {
            _mm_storeu_ps(lx, p.x);
            _mm_storeu_ps(ly, p.y);
            _mm_storeu_ps(lz, p.z);
            for (int32_t i = 0; i < 3; ++i)
                ring[3 * i] = lx[i], ring[3 * i + 1] = ly[i], ring[3 * i + 2] = lz[i];
        }
        *cx = clipClassLanes(gx, w.lowX, w.highX);
        *cy = clipClassLanes(gy, w.lowY, w.highY);
    }
    // ly is free to be used again, as ring has already taken its camera-space values where it
    // needs them. Three lanes are enough for the top because the fourth repeats the first.
    _mm_storeu_ps(ly, gy);
    float t = ly[0];
    if (ly[1] > t)
        t = ly[1];
    if (ly[2] > t)
        t = ly[2];
    *top = t;
}
#endif

}  // namespace

int32_t polyNewData(VlContext* ctx, void* argument, void** data)
{
    *data = nullptr;
    // The argument is two 16-bit numbers, the vertex count and the floats per vertex. The vertices
    // themselves are left unset for the caller to fill in, as addPolygon does.
    const uint16_t* shape = static_cast<const uint16_t*>(argument);
    const size_t floats = static_cast<size_t>(shape[0]) * shape[1];
    const int32_t pool = polyDataPoolOf(floats);
    auto* pd = static_cast<VlPolyData*>(pool < kPolyDataPools ? allocBlockItem(ctx->polyDataPools[pool])
                                                              : getBytes(kPolyDataInline + floats * sizeof(float)));
    if (pd == nullptr)
        return kVlNoMemory;
    pd->count = static_cast<int16_t>(shape[0]);
    pd->format = 0;
    pd->floatsPerVertex = static_cast<int16_t>(shape[1]);
    pd->attribute = 0;
    pd->flags = 0;
    *data = pd;
    return 0;
}

int32_t polyFreeData(VlContext* ctx, void* data)
{
    auto* pd = static_cast<VlPolyData*>(data);
    if (pd == nullptr)
        return 0;
    // The pool is worked out again from the stored shape, not remembered. Changing count or
    // floatsPerVertex during the data's life could send the item to a pool it did not come from,
    // or a heap block to a pool.
    const int32_t pool = polyDataPoolOf(polyDataFloats(pd));
    if (pool < kPolyDataPools)
        returnPrimItem(ctx->polyDataPools[pool], pd);
    else
        freeBytes(pd);
    return 0;
}

int32_t polyBound(VlPrim* prim, int32_t kind, VlBound* bound)
{
    if (kind == static_cast<int32_t>(kBoundSphere))
        return kBoundNotAvailable;
    if (kind != static_cast<int32_t>(kBoundBox) && kind != static_cast<int32_t>(kBoundBestKind))
        return kVlBadSelector;
    const VlPolyData* pd = polyData(prim);
    // Too few vertices make no bound (and none may be read).
    if (pd->count < 2)
        return kBoundNeedsBounded;
    const size_t stride = static_cast<size_t>(pd->floatsPerVertex);
    bound->kind = kBoundBox;
    for (int k = 0; k < 3; ++k)
        bound->v[k] = bound->v[3 + k] = pd->vertices[k];
    // The box starts as the first vertex, so a later coordinate cannot lie both below the low and
    // above the high side, and one else-if per axis is enough. The box is in the polygon's own
    // coordinates, with no transform applied.
    for (int32_t i = 1; i < pd->count; ++i) {
        const float* v = pd->vertices + i * stride;
        for (int k = 0; k < 3; ++k) {
            if (v[k] < bound->v[k])
                bound->v[k] = v[k];
            else if (v[k] > bound->v[3 + k])
                bound->v[3 + k] = v[k];
        }
    }
    return 0;
}

int32_t polyPrint(VlPrim* prim)
{
    const VlPolyData* pd = polyData(prim);
    std::fprintf(stderr,
                 "polygon: #verts %d #vars %d flags %d attr %d\n",
                 pd->count,
                 pd->floatsPerVertex,
                 static_cast<int>(pd->flags),
                 pd->attribute);
    return 0;
}

int32_t polySurfaceCheck(VlRenderer* r, VlPrim* prim)
{
    const VlPolyData* pd = polyData(prim);
    uint32_t mask;
    int32_t status = primSurfaceProc(r, prim, pd->attribute, &mask);
    if (status != 0)
        return status;
    int32_t floats = getVarMask(static_cast<uint16_t>(pd->format), pd->floatsPerVertex, &mask);
    uint32_t allowed = ~0u;
    return primCheckSurfaceProc(r, prim, &mask, &allowed, &floats);
}

// Builds the render record in stages: surface mask, face normal, culling, vertex layout, converted
// vertices, plane and dominant axis. Each failure after the record is taken goes through
// returnRecord, so such a failure leaves renderData null.
int32_t polyPrepare(VlRenderer* r, VlPrim* prim, const VlXformPair* t)
{
    if (prim->renderData != nullptr)
        return kVlAlreadyPrepared;
    const VlPolyData* pd = polyData(prim);
    // A vertex shorter than its format says would be read past its end.
    int32_t status = checkVertexFormat(static_cast<uint16_t>(pd->format), pd->floatsPerVertex);
    if (status != 0)
        return status;
    uint32_t mask;
    // The mask at hand is tried first; the full call, which can fail, runs only when there is
    // none. This mask is enough to decide culling, so a polygon that is dropped there returns
    // before the surface procedure is looked up.
    if (!primSurfaceMaskAtHand(r, prim, pd->attribute, &mask)) {
        status = primSurfaceMask(r, prim, pd->attribute, &mask);
        if (status != 0)
            return status;
    }

    auto* rec = static_cast<VlPolyRender*>(allocBlockItem(r->polyPool));
    if (rec == nullptr)
        return kVlNoMemory;
    // Returns made before the vertices exist rely on these zeros: a null vertices pointer, a count
    // of 0 and no state bits.
    std::memset(rec, 0, sizeof *rec);
    // Whether the point matrix is affine, found once for the back-face test
    // and the vertices.
    const Matrix4f* pm = pointMatrix(t);
    const bool affine = pm != nullptr && isAffinePointMatrix(pm);
    prim->renderData = rec;
    float faceNormal[3];
    status = facetNormal(pd, faceNormal);
    if (status != 0) {
        returnRecord(r, prim, rec);
        return status;
    }

    // Only the scan-line renderer tests facing; for the others back stays false, and no normal is
    // reversed on its account.
    bool back = false;
    if (r->kind == kRenderScanLine) {
        back = polyBackFacing(r, prim, t, affine, faceNormal);
        const bool cullBack = (prim->flags & kPrimCullBack) || (mask & kMaskOneSided);
        const bool cullFront = (prim->flags & kPrimCullFront) != 0;
        if (back)
            rec->state |= kPolyBackFacing;
        if ((back && cullBack) || (!back && cullFront)) {
            // Without shadow volumes or ray tracing a culled polygon ends here, successfully, with
            // a record that has no vertices; polyIntersect tests kPolyCulled before reading any.
            // With either feature the full record is built and only marked.
            if (!(r->flags & (kScanShadowVolumes | kScanRayTrace))) {
                rec->state |= kPolyCulled;
                return 0;
            }
            rec->state |= kPolyCulledKept;
        }
    }

    status = primSurfaceProcAtHand(r, prim, pd->attribute, &mask) ? 0 : primSurfaceProc(r, prim, pd->attribute, &mask);
    if (status != 0) {
        returnRecord(r, prim, rec);
        return status;
    }
    // Vertices without a normal get the face normal inserted after the position.
    const uint16_t format = static_cast<uint16_t>(pd->format | kVtxNormal);
    int32_t inFloats = pd->floatsPerVertex + ((pd->format & kVtxNormal) ? 0 : 3);
    int32_t floats = getVarMask(format, inFloats, &mask);
    uint32_t allowed = ~0u;
    status = primSurfaceFits(r, prim, mask, allowed) ? 0 : primCheckSurfaceProc(r, prim, &mask, &allowed, &floats);
    if (status != 0) {
        returnRecord(r, prim, rec);
        return status;
    }
    // The error shader takes positions only: no extra values are carried.
    if (floats == 3 && mask == 0)
        inFloats = inputVertexFloats(format);

    rec->floatsPerVertex = static_cast<int16_t>(floats);
    const size_t vertexFloats = static_cast<size_t>(pd->count) * static_cast<size_t>(floats);
    rec->vertices = vertexFloats <= kInlineFloats ? inlineVertices(rec)
                                                  : static_cast<float*>(getBytesArray(vertexFloats, sizeof(float)));
    float local[kLocalFloats];
    float* work = inFloats <= kLocalFloats
                      ? local
                      : static_cast<float*>(getBytesArray(static_cast<size_t>(inFloats), sizeof(float)));
    if (rec->vertices == nullptr || work == nullptr) {
        if (work != local)
            freeBytes(work);
        returnRecord(r, prim, rec);
        return kVlNoMemory;
    }
    // polyBackFacing has already run with the normal as computed and allowed for kPrimReversed
    // itself, so the reversal has to come after it. It also has to come before the conversion,
    // which inserts this normal in the vertices.
    if (prim->flags & kPrimReversed)
        reverse3(faceNormal);

    const int32_t kept = layoutReadsNormal(mask)
                             ? convertVertices(r, prim, t, rec, faceNormal, back, work, inFloats, format, mask)
                             : convertWithoutNormals(prim, t, affine, rec, inFloats, format, mask);
    if (work != local)
        freeBytes(work);
    // A polygon with an area can still fail here, when its transformed vertices fall together and
    // fewer than 3 are kept.
    if (kept < 3) {
        returnRecord(r, prim, rec);
        return kVlBadPolygon;
    }
    rec->count = static_cast<int16_t>(kept);
    rec->mask = mask;

    if ((mask & kMaskBumpBasis) && !(pd->format & kVtxBump)) {
        const size_t stride = static_cast<size_t>(floats);
        float* v = rec->vertices;
        for (int32_t i = 0; i < kept; ++i) {
            // Neighbours wrap round the outline: with 4 vertices, vertex 0 lies between 3 and 1,
            // and vertex 3 between 2 and 0.
            const float* prev = v + (i == 0 ? kept - 1 : i - 1) * stride;
            const float* next = v + (i == kept - 1 ? 0 : i + 1) * stride;
            bumpBasisFromUV(prev, v + i * stride, next, mask);
        }
    }

    // convertVertices reversed the normals it wrote while faceNormal stayed as it was. Turning it
    // before the conversion would reverse the inserted normals twice.
    if (back)
        reverse3(faceNormal);
    if (const Matrix4f* nm = normalMatrix(t))
        xformNormal(nm, faceNormal, faceNormal);
    std::memcpy(rec->normal, faceNormal, sizeof faceNormal);
    if (r->kind == kRenderDepth)
        polyDepthGradients(r, rec);
    // A point p lies on the plane when its dot product with the normal is d. This needs the final
    // normal, after both reversals and the matrix.
    rec->d = dotVec3(rec->normal, rec->vertices);

    const float ax = std::fabs(rec->normal[0]), ay = std::fabs(rec->normal[1]), az = std::fabs(rec->normal[2]);
    // The axis with the largest normal component is dropped, so the outline keeps the most area in
    // the two left. A normal of (0.1, -0.9, 0.3) gives axisCode 4 with axes 0 and 2; on a tie x
    // goes before y and y before z.
    const float m = std::max({ax, ay, az});
    if (m == ax)
        rec->axisCode = 3, rec->axisA = 1, rec->axisB = 2;
    else if (m == ay)
        rec->axisCode = 4, rec->axisA = 0, rec->axisB = 2;
    else
        rec->axisCode = 5, rec->axisA = 0, rec->axisB = 1;
    return 0;
}

int32_t polyDropRender(VlRenderer* r, VlPrim* prim)
{
    VlPolyRender* rec = polyRecord(prim);
    if (rec != nullptr)
        returnRecord(r, prim, rec);
    return 0;
}

int32_t polyMaxY(VlPrim* prim, const VlViewBox* box, const VlXformPair* t, float* y)
{
    const VlPolyData* pd = polyData(prim);
    const Matrix4f* pm = pointMatrix(t);
    const size_t stride = static_cast<size_t>(pd->floatsPerVertex);
    for (int32_t i = 0; i < pd->count; ++i) {
        float p[3] = {pd->vertices[i * stride], pd->vertices[i * stride + 1], pd->vertices[i * stride + 2]};
        if (pm != nullptr)
            xformPoint(pm, p, p);
        divideByWRun(p, 0, 0, box);
        // The first vertex sets the result whatever it held before; with no vertices it is left
        // untouched.
        if (i == 0 || p[1] > *y)
            *y = p[1];
    }
    return 0;
}

// Answers through viewClass 1 for a polygon wholly within the view, -1 for one found outside it
// and 0 for the rest, with y as the top of its projected vertices. Only an outline that crosses
// the near plane is clipped before it is judged.
int32_t polyViewTest(VlRenderer*, VlPrim* prim, const VlViewBox* box, const VlXformPair* t, float* y,
                     int32_t* viewClass)
{
    const VlPolyData* pd = polyData(prim);
    const VlWindow w = viewWindow(box);
    const int32_t n = pd->count;
    if (n < 1) {
        *y = w.highY;
        *viewClass = -1;
        return 0;
    }
    // The camera-space vertices, closed by a copy of the first, for the near
    // clip; on the stack unless the outline is long (the clipper takes a
    // copy from the heap, since it replaces what it is given).
    float local[3 * (kLocalRing + 1)];
    float* ring = local;
    if (n > kLocalRing &&
        (ring = static_cast<float*>(getBytesArray(3 * (static_cast<size_t>(n) + 1), sizeof(float)))) == nullptr)
        return kVlNoMemory;
    const Matrix4f* pm = pointMatrix(t);
    const bool affine = pm != nullptr && isAffinePointMatrix(pm);
    const size_t stride = static_cast<size_t>(pd->floatsPerVertex);
    // Each code gathers, over the vertices, the sides of its axis that were met. One vertex below
    // and one above leave both bits, and such a polygon may still cross the view, so it cannot be
    // classed as outside.
    int32_t cx = 0, cy = 0, cz = 0;
    float top = 0.0f;
    bool done = false;
#if defined(__SSE2__)
    if (n == 3 && (pm == nullptr || affine)) {
        triangleViewLanes(box, pd->vertices, stride, affine ? pm : nullptr, ring, &cx, &cy, &cz, &top);
        done = true;
    }
#endif
    for (int32_t i = 0; !done && i < n; ++i) {
        float* p = ring + 3 * i;
        const float* v = pd->vertices + i * stride;
        if (affine)
            xformAffinePoint(pm, v, p);
        else if (pm != nullptr)
            xformPoint(pm, v, p);
        else
            std::memcpy(p, v, 3 * sizeof(float));
        cz |= clipClass(p[2], box->nearDist, box->farDist);
        float q[3] = {p[0], p[1], p[2]};
        divideByWRun(q, 0, 0, box);
        if (i == 0 || q[1] > top)
            top = q[1];
        cx |= clipClass(q[0], w.lowX, w.highX);
        cy |= clipClass(q[1], w.lowY, w.highY);
    }
    // A code of a single outer bit means that all vertices lie past the same plane, and so does
    // everything between them.
    auto oneSide = [](int32_t code) { return code == kClipBelow || code == kClipAbove; };
    int32_t status = 0;
    if (cx == kClipWithin && cy == kClipWithin && cz == kClipWithin) {
        *viewClass = 1;
        *y = top;
    } else if (oneSide(cz)) {
        *viewClass = -1;
        *y = top;
    } else if (!(cz & kClipBelow)) {
        *viewClass = oneSide(cx) || oneSide(cy) ? -1 : 0;
        *y = top;
    } else {
        // Points before the near plane have no usable projection, so the cx, cy and top found so
        // far are not used here and the outline is clipped first.
        if (ring == local) {
            ring = static_cast<float*>(getBytesArray(3 * (static_cast<size_t>(n) + 1), sizeof(float)));
            if (ring == nullptr)
                return kVlNoMemory;
            std::memcpy(ring, local, 3 * static_cast<size_t>(n) * sizeof(float));
        }
        std::memcpy(ring + 3 * n, ring, 3 * sizeof(float));
        int32_t count = n + 1;
        status = clipSmpPlys(box, &ring, &count, 3, 0, 2, box->nearDist, box->farDist);
        // On a failed clip y and viewClass are left unset. Otherwise highY is the answer when
        // nothing survives, and the first clipped point replaces it when something does.
        if (status == 0) {
            *y = w.highY;
            if (count == 0) {
                *viewClass = -1;
            } else {
                // The codes are gathered afresh from the clipped points. The class can be at most
                // 0, since part of the polygon was cut away.
                cx = cy = 0;
                for (int32_t i = 0; i < count; ++i) {
                    float* p = ring + 3 * i;
                    divideByWRun(p, 0, 0, box);
                    if (i == 0 || p[1] > *y)
                        *y = p[1];
                    cx |= clipClass(p[0], w.lowX, w.highX);
                    cy |= clipClass(p[1], w.lowY, w.highY);
                }
                *viewClass = (cx == kClipWithin && cy == kClipWithin) ? 0 : (oneSide(cx) || oneSide(cy) ? -1 : 0);
            }
        }
    }
    // ring may by now be a block that the clipper put in place of the one it was given, so the
    // pointer is freed as it stands, after a failed clip too.
    if (ring != local)
        freeBytes(ring);
    return status;
}

int32_t polyDepthSlopes(VlPrim* prim, float* first, float* second)
{
    const VlPolyRender* rec = polyRecord(prim);
    if (rec == nullptr)
        return 1;
    *first = rec->depthSlopes[0];
    *second = rec->depthSlopes[1];
    return 0;
}

int32_t polyIntersect(RenderContext* rc, VlPrim* prim, intptr_t value, VlRay* ray, float scale, float limit, int32_t,
                      VlHit** hit, int32_t* found)
{
    *found = 0;
    const VlPolyRender* rec = polyRecord(prim);
    if (rec == nullptr)
        return 1;
    // The polygon that launched the ray is skipped, so a ray leaving its surface does not hit it
    // at once. kPolyCulledKept is not tested: such polygons still take part in tracing.
    if (ray->launcher == prim || (rec->state & kPolyCulled))
        return 0;
    const float* v = rec->vertices;
    const size_t stride = static_cast<size_t>(rec->floatsPerVertex);
    return fanIntersect(
        rc,
        prim,
        value,
        ray,
        scale,
        limit,
        rec->normal,
        rec->d,
        rec->axisA,
        rec->axisB,
        rec->count,
        [v, stride](int32_t i) { return v + i * stride; },
        [prim] { return !(polyData(prim)->flags & kPolyNoRays); },
        hit,
        found);
}

void polyFootprintRatios(VlPolyRender* rec, int32_t uvOffset, int32_t stride, const float* normal)
{
    const float* v = rec->vertices;
    float minU = v[uvOffset], maxU = minU, minV = v[uvOffset + 1], maxV = minV;
    for (int32_t i = 1; i < rec->count; ++i) {
        const float* uv = v + static_cast<size_t>(i) * stride + uvOffset;
        minU = std::min(minU, uv[0]), maxU = std::max(maxU, uv[0]);
        minV = std::min(minV, uv[1]), maxV = std::max(maxV, uv[1]);
    }
    // A u range of 1 over an area of 4 gives 0.25. The result is kept in the record and flagged,
    // so polySurface need not work it out again for later hits.
    const float area = polygonArea(v, rec->count, stride, normal[0], normal[1], normal[2]);
    // Seen edge-on on its dominant plane a polygon has no area to spread over.
    rec->footprint[0] = area > 0.0f ? (maxU - minU) / area : 0.0f;
    rec->footprint[1] = area > 0.0f ? (maxV - minV) / area : 0.0f;
    rec->state |= kPolyFootprintValid;
}

int32_t polySurface(VlPrim* prim, VlHit* hit, VlRay* ray, void* variables)
{
    VlPolyRender* rec = polyRecord(prim);
    if (rec == nullptr)
        return 1;
    auto* sc = static_cast<VlShdrContext*>(variables);
    const uint32_t mask = rec->mask;
    const size_t stride = static_cast<size_t>(rec->floatsPerVertex);
    const float* v0 = rec->vertices;
    // hit->index names the last corner of a fan triangle that starts at vertex 0. Index 3 with
    // alpha 0.25 and beta 0.5 blends vertices 2, 3 and 0 with weights 0.25, 0.5 and 0.25.
    const float* v1 = v0 + static_cast<size_t>(hit->index - 1) * stride;
    const float* v2 = v0 + static_cast<size_t>(hit->index) * stride;
    const float a = hit->alpha, b = hit->beta, c = 1.0f - hit->alpha - hit->beta;
    auto interp = [v0, v1, v2, a, b, c](int32_t offset, int32_t n, float* out) {
        for (int32_t k = 0; k < n; ++k)
            out[k] = v1[offset + k] * a + v2[offset + k] * b + v0[offset + k] * c;
    };
    const float* d = ray->dir;
    std::memcpy(sc->positions, hit->point, 3 * sizeof(float));

    bool back = (rec->state & kPolyBackFacing) != 0;
    float n[3] = {0.0f, 0.0f, 0.0f};
    float nd = 0.0f;
    if (mask & (kMaskNormals | kMaskReflections | kMaskFacing)) {
        // Without vertex normals in the layout the face normal serves.
        if (mask & kMaskNormals)
            interp(getVarOffset(mask, kMaskNormals), 3, n);
        else
            std::memcpy(n, rec->normal, sizeof n);
        // A blend of differing unit normals is shorter than one, and opposed normals can cancel
        // out; a failing status then ends the call.
        int32_t status = normalizeVec(n, n);
        if (status != 0)
            return status;
        nd = dotVec3(n, d);
        // The normal is turned against the ray, so nd is zero or less from here on, and back
        // follows the turn. For a normal and ray both (0,0,1), nd goes from 1 to -1 and the normal
        // to (0,0,-1).
        if (nd >= 0.0f) {
            reverse3(n);
            nd = -nd;
            back = !back;
        }
        if (mask & kMaskNormals)
            std::memcpy(sc->normals, n, sizeof n);
    }
    float uv[2];
    const bool hasUV = (mask & kMaskTexture) != 0;
    const int32_t uvOffset = getVarOffset(mask, kMaskTexture);
    if (hasUV) {
        interp(uvOffset, 2, uv);
        sc->uv[0] = uv[0], sc->uv[1] = uv[1];
    }
    if (mask & kMaskMipMapped) {
        const RenderContext* rc = sc->renderContext;
        const VlRenderer* r = rc->renderer;
        if ((r->flags & kScanConeFootprints) && hasUV) {
            // The ratios are made on first use and scaled for each ray by the cone's area, so one
            // polygon serves hits at different distances.
            if (!(rec->state & kPolyFootprintValid))
                polyFootprintRatios(rec, uvOffset, rec->floatsPerVertex, rec->normal);
            const float area = coneFootprintArea(rc->perspective, ray->travelled, r->coneFactor, rec->normal, d);
            sc->footprint[0] = rec->footprint[0] * area;
            sc->footprint[1] = rec->footprint[1] * area;
        } else {
            sc->footprint[0] = sc->footprint[1] = 0.0f;
        }
        // A traced sample has no neighbours: its pixel-right and row-up
        // values are its own.
        if (hasUV) {
            sc->uv2[0] = sc->uv3[0] = uv[0];
            sc->uv2[1] = sc->uv3[1] = uv[1];
        }
        sc->uvAux1[0] = sc->uvAux2[0] = hit->point[2];
    }
    // This is the mirror image of d about n, which needs the unit normal: d (0.6, 0, 0.8) with n
    // (0, 0, -1) has nd -0.8 and gives (0.6, 0, -0.8).
    if (mask & kMaskReflections)
        for (int k = 0; k < 3; ++k)
            sc->reflections[k] = d[k] - 2.0f * nd * n[k];
    if (mask & kMaskFacing)
        sc->facing[0] = std::fabs(nd);
    if (mask & kMaskSolid)
        interp(getVarOffset(mask, kMaskSolid), 3, sc->solid);
    if (mask & kMaskBumpBasis) {
        const int32_t offset = getVarOffset(mask, kMaskBumpBasis);
        // The basis is six floats in a row, bumpU first. Blending can shorten both vectors, so
        // each is made unit length again.
        interp(offset, 3, sc->bumpU);
        interp(offset + 3, 3, sc->bumpV);
        int32_t status = normalizeVec(sc->bumpU, sc->bumpU);
        if (status == 0)
            status = normalizeVec(sc->bumpV, sc->bumpV);
        if (status != 0)
            return status;
    }
    if (mask & kMaskVertexColors)
        interp(getVarOffset(mask, kMaskVertexColors), 4, sc->vertexColors);
    if (mask & kMaskFlagBytes)
        sc->flags[0] = back ? 1 : 0;
    // An answer of 2 marks a layout with the ramp bit; a missing record has already answered 1.
    return (mask & kMaskRamp) ? 2 : 0;
}
