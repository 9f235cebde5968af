// The triangle mesh: creation from a description, the bound and the
// triangles as sub-elements, preparation into camera space, the ray test,
// the surface values at a hit and the expansion into polygons.
#include "kit/core/prims/tri_mesh.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "kit/core/prims/polygon.h"
#include "kit/core/render/camera.h"
#include "kit/core/render/clip.h"
#include "kit/core/render/renderer.h"
#include "kit/core/render/vertex.h"
#include "kit/core/system/status.h"
#include "kit/core/system/vector.h"
#include "kit/procs/proc.h"
#include "kit/procs/shading_context.h"
#include "kit/tables/context.h"

namespace {

inline VlMeshData* dataOf(VlPrim* prim) { return static_cast<VlMeshData*>(prim->data); }
// Null until meshPrepare succeeds and again after meshDropRenderData; meshIntersect, meshSurface
// and meshExpand test for that, while meshPlanes dereferences it straight away and so needs a
// prepared mesh.
inline VlMeshRender* renderOf(VlPrim* prim) { return static_cast<VlMeshRender*>(prim->renderData); }

// Takes a record at any stage of construction: meshPrepare zeroes it before filling it in, so an
// array not yet made is simply null here.
void freeRender(VlMeshRender* r)
{
    if (r == nullptr)
        return;
    freeBytes(r->prepared);
    freeBytes(r->planes);
    freeBytes(r);
}

// Box layout is the three minima, then the three maxima. There must be at least one point, since
// the first one seeds both halves.
void boxOfPoints(const float* const* p, int32_t n, float box[6])
{
    for (int a = 0; a < 3; ++a)
        box[a] = box[3 + a] = p[0][a];
    for (int32_t i = 1; i < n; ++i)
        for (int a = 0; a < 3; ++a) {
            // The else is enough because minimum and maximum start equal: a value below the
            // minimum cannot also be above the maximum.
            if (p[i][a] < box[a])
                box[a] = p[i][a];
            else if (p[i][a] > box[3 + a])
                box[3 + a] = p[i][a];
        }
}

// Fills the record that meshTestTriangle reads. For corners (0,0,0), (1,0,0), (0,1,0) the normal
// is (0,0,1) and d is 0; z is dropped, so axisA is 0 and axisB is 1, the edges become (1,0) and
// (0,1), and det is 1.
void makePlane(const float* v0, const float* v1, const float* v2, VlMeshTri* tr)
{
    // Edges and cross product are taken in double, so that small triangles far from the origin
    // lose less to cancellation before the normal is rounded to float.
    double e1[3], e2[3];
    for (int k = 0; k < 3; ++k) {
        e1[k] = static_cast<double>(v1[k]) - v0[k];
        e2[k] = static_cast<double>(v2[k]) - v0[k];
    }
    double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    VlFacePlane& pl = tr->plane;
    // Written as a negated comparison so that a NaN length also lands here. The zero normal makes
    // the ray test's denominator 0, which it rejects before dividing.
    if (!(len > 0.0) || !std::isfinite(len)) {
        pl.normal[0] = pl.normal[1] = pl.normal[2] = 0.0f;
    } else {
        for (int k = 0; k < 3; ++k)
            pl.normal[k] = static_cast<float>(n[k] / len);
    }
    pl.d = dotVec3(pl.normal, v0);
    // The coordinate where the normal is largest is dropped, and the triangle is projected on the
    // other two. That projection keeps the most area, so det, the divisor of both weights, stays
    // as far from zero as it can. On a tie x goes before y, and y before z.
    float ax = std::fabs(pl.normal[0]), ay = std::fabs(pl.normal[1]), az = std::fabs(pl.normal[2]);
    float m = std::max(ax, std::max(ay, az));
    if (m == ax)
        pl.axisA = 1, pl.axisB = 2;
    else if (m == ay)
        pl.axisA = 0, pl.axisB = 2;
    else
        pl.axisA = 0, pl.axisB = 1;
    tr->v0a = v0[pl.axisA];
    tr->v0b = v0[pl.axisB];
    tr->e1a = v1[pl.axisA] - v0[pl.axisA];
    tr->e1b = v1[pl.axisB] - v0[pl.axisB];
    tr->e2a = v2[pl.axisA] - v0[pl.axisA];
    tr->e2b = v2[pl.axisB] - v0[pl.axisB];
    tr->det = tr->e1a * tr->e2b - tr->e2a * tr->e1b;
}

// The corners of a triangle as interpolation weights: the first corner takes
// what the two barycentric weights leave.
inline void interpolate(const float* v0, const float* v1, const float* v2, float alpha, float beta, int32_t n,
                        float* out)
{
    // Alpha belongs to the second corner and beta to the third, matching what meshTestTriangle
    // returns. With alpha 0.25 and beta 0.5 the first corner weighs 0.25.
    float w0 = 1.0f - alpha - beta;
    for (int32_t k = 0; k < n; ++k)
        out[k] = v1[k] * alpha + v2[k] * beta + v0[k] * w0;
}

}  // namespace

int32_t meshCheckIndices(const VlMeshData* m)
{
    // Without an index array the corners are consecutive vertices, so only the count can be wrong:
    // 2 triangles need 6 vertices, and a mesh of 4 fails.
    if (m->indices == nullptr)
        return 3 * static_cast<int64_t>(m->triangleCount) <= m->vertexCount ? 0 : kVlBadPolygon;
    int64_t n = 3 * static_cast<int64_t>(m->triangleCount);
    if (n > m->indexCount)
        return kVlBadPolygon;
    // Only the indices that triangles use are looked at; surplus entries at the end of the array
    // may hold anything.
    for (int64_t i = 0; i < n; ++i)
        if (m->indices[i] < 0 || m->indices[i] >= m->vertexCount)
            return kVlBadPolygon;
    return 0;
}

// Allocates a mesh of the described size for the caller to fill. Format and attribute index start
// at 0 and the vertices are not written here, which is why meshPrepare and meshExpand check the
// contents later rather than relying on this call.
int32_t meshNewData(VlContext*, void* description, void** out)
{
    *out = nullptr;
    const auto* desc = static_cast<const VlMeshDesc*>(description);
    // Three floats is the least a vertex can have, its position. The upper bound is there because
    // the count is stored in 16 bits and would otherwise be cut off silently.
    if (desc == nullptr || desc->vertexCount < 0 || desc->triangleCount < 0 || desc->floatsPerVertex < 3 ||
        desc->floatsPerVertex > UINT16_MAX)
        return kVlBadPolygon;
    // Without indices triangle i is vertices 3i to 3i + 2; with them, three
    // indices per triangle must be there.
    int64_t needed = 3 * static_cast<int64_t>(desc->triangleCount);
    // The product is 64 bits wide because three times a valid 32-bit triangle count can overflow:
    // 800 million triangles need 2.4 billion corners.
    if (desc->indexCount < 1 ? needed > desc->vertexCount : needed > desc->indexCount)
        return kVlBadPolygon;
    auto* m = static_cast<VlMeshData*>(getBytes(sizeof(VlMeshData)));
    if (m == nullptr)
        return kVlNoMemory;
    // Zeroed before anything else is allocated, so that meshFreeData can take the half-built mesh
    // if a later allocation fails.
    std::memset(static_cast<void*>(m), 0, sizeof(VlMeshData));
    m->vertexCount = desc->vertexCount;
    m->triangleCount = desc->triangleCount;
    m->floatsPerVertex = static_cast<uint16_t>(desc->floatsPerVertex);
    // An index count below 1 is stored as 0 and leaves the index pointer null, and that null
    // pointer is what meshCorners and meshCheckIndices go by.
    m->indexCount = desc->indexCount < 1 ? 0 : desc->indexCount;
    size_t floats = 0;
    if (!vlSizeMul(static_cast<size_t>(desc->vertexCount), static_cast<size_t>(desc->floatsPerVertex), &floats) ||
        (m->vertices = static_cast<float*>(getBytesArray(floats, sizeof(float)))) == nullptr ||
        (m->indexCount > 0 && (m->indices = static_cast<int32_t*>(
                                   getBytesArray(static_cast<size_t>(m->indexCount), sizeof(int32_t)))) == nullptr)) {
        meshFreeData(nullptr, m);
        return kVlNoMemory;
    }
    // Until the caller writes the indices, each corner names vertex 0.
    if (m->indices != nullptr)
        std::memset(m->indices, 0, static_cast<size_t>(m->indexCount) * sizeof(int32_t));
    *out = m;
    return 0;
}

int32_t meshFreeData(VlContext*, void* data)
{
    auto* m = static_cast<VlMeshData*>(data);
    if (m == nullptr)
        return 0;
    freeBytes(m->indices);
    freeBytes(m->vertices);
    freeBytes(m);
    return 0;
}

// Builds the render record in three steps: settle the vertex layout with the surface procedure,
// convert each vertex into it, then derive bump vectors where they are needed. The record is
// attached to the primitive only at the end, so a failure leaves the mesh unprepared.
int32_t meshPrepare(VlRenderer* renderer, VlPrim* prim, const VlXformPair* transform)
{
    VlMeshData* m = dataOf(prim);
    // Preparing again would overwrite the pointer and lose the earlier record; meshDropRenderData
    // has to come first.
    if (prim->renderData != nullptr)
        return kVlAlreadyPrepared;
    // The indices are checked once here; the later steps on a prepared mesh use them to address
    // vertices without testing them again.
    if (checkVertexFormat(m->format, m->floatsPerVertex) != 0 || meshCheckIndices(m) != 0)
        return kVlBadPolygon;
    uint32_t mask = 0;
    int32_t status = primSurfaceProc(renderer, prim, m->attrIndex, &mask);
    if (status != 0)
        return status;
    // Also a precondition of the loop below, which transforms the three floats after the position
    // as a normal.
    if (!(m->format & kVtxNormal))
        return kVlMeshNoNormals;
    uint32_t layout = mask;
    int32_t floats = getVarMask(m->format, m->floatsPerVertex, &layout);
    status = primCheckSurfaceProc(renderer, prim, &mask, &layout, &floats);
    if (status != 0)
        return status;
    // The check above receives the layout by address and may change it, so the float count is
    // worked out again from the final layout.
    floats = getVarMask(m->format, m->floatsPerVertex, &layout);

    auto* r = static_cast<VlMeshRender*>(getBytes(sizeof(VlMeshRender)));
    if (r == nullptr)
        return kVlNoMemory;
    std::memset(static_cast<void*>(r), 0, sizeof(VlMeshRender));
    size_t total = 0;
    // One vertex of scratch space: transforming a copy leaves the mesh's own vertices in object
    // space, where meshGeometry, meshNextSub and meshMaxY read them.
    float* work = static_cast<float*>(getBytesArray(m->floatsPerVertex, sizeof(float)));
    // The extra float keeps the request above zero bytes for a mesh without vertices, so a null
    // result can only mean failure.
    if (work == nullptr || !vlSizeMul(static_cast<size_t>(m->vertexCount), static_cast<size_t>(floats), &total) ||
        (r->prepared = static_cast<float*>(getBytesArray(total + 1, sizeof(float)))) == nullptr) {
        freeBytes(work);
        freeRender(r);
        return kVlNoMemory;
    }
    const uint16_t cameraKind = static_cast<uint16_t>(renderer->rc.viewBox != nullptr ? renderer->rc.viewBox->cameraKind
                                                                                      : renderer->camera.kind);
    const bool identity = (transform->flags & kXformIdentity) != 0;
    for (int32_t v = 0; v < m->vertexCount; ++v) {
        std::memcpy(
            work, m->vertices + static_cast<size_t>(v) * m->floatsPerVertex, m->floatsPerVertex * sizeof(float));
        if (!identity) {
            xformPoint(&transform->point, work, work);
            xformNormal(&transform->normal, work + 3, work + 3);
        }
        preshadeVertex(
            work, r->prepared + static_cast<size_t>(v) * floats, layout, m->floatsPerVertex, m->format, cameraKind);
    }
    freeBytes(work);
    // Only when the layout wants bump vectors and the input brought none. It must follow the whole
    // vertex loop, because each corner is worked out from its two neighbours, which have to be
    // converted already.
    if ((layout & kMaskBumpBasis) && !(m->format & kVtxBump)) {
        for (int32_t t = 0; t < m->triangleCount; ++t) {
            int32_t c[3];
            meshCorners(m, t, c);
            // Passes previous, current and next corner, going round the triangle: for k = 0 these
            // are corners 2, 0 and 1.
            for (int k = 0; k < 3; ++k)
                bumpBasisFromUV(r->prepared + static_cast<size_t>(c[(k + 2) % 3]) * floats,
                                r->prepared + static_cast<size_t>(c[k]) * floats,
                                r->prepared + static_cast<size_t>(c[(k + 1) % 3]) * floats,
                                layout);
        }
    }
    r->mask = layout;
    r->floats = floats;
    prim->renderData = r;
    return 0;
}

// Frees the converted vertices together with the triangle records, so pointers obtained from
// meshPlanes die here. Clearing the field lets meshPrepare run again.
int32_t meshDropRenderData(VlRenderer*, VlPrim* prim)
{
    freeRender(renderOf(prim));
    prim->renderData = nullptr;
    return 0;
}

// The box is in object space and covers all vertices, including those no triangle uses. A sphere
// is refused as not available, and a request for the best kind gets the box.
int32_t meshGeometry(VlPrim* prim, int32_t selector, VlBound* bound)
{
    VlMeshData* m = dataOf(prim);
    if (selector == kBoundSphere)
        return kBoundNotAvailable;
    if (selector != kBoundBox && selector != kBoundBestKind)
        return kVlBadSelector;
    if (m->vertexCount < 2)
        return 1;
    const size_t stride = m->floatsPerVertex;
    float* box = bound->v;
    for (int a = 0; a < 3; ++a)
        box[a] = box[3 + a] = m->vertices[a];
    for (int32_t i = 1; i < m->vertexCount; ++i) {
        const float* p = m->vertices + i * stride;
        for (int a = 0; a < 3; ++a) {
            if (p[a] < box[a])
                box[a] = p[a];
            else if (p[a] > box[3 + a])
                box[3 + a] = p[a];
        }
    }
    bound->kind = kBoundBox;
    return 0;
}

int32_t meshFirstSub(VlPrim*, int32_t* index)
{
    *index = 0;
    return 0;
}

// Steps through the triangles: returns the object-space box of triangle index and the index to
// pass next time, or 1 past the last. The value handed out as next equals the one-based number by
// which meshIntersect knows this triangle.
int32_t meshNextSub(VlPrim* prim, int32_t index, int32_t* next, VlBound* bound)
{
    VlMeshData* m = dataOf(prim);
    if (index < 0 || index >= m->triangleCount)
        return 1;
    int32_t c[3];
    meshCorners(m, index, c);
    const float* p[3];
    for (int k = 0; k < 3; ++k) {
        // Checked here because this walk reads the raw mesh and may run before meshPrepare has
        // validated the indices.
        if (c[k] < 0 || c[k] >= m->vertexCount)
            return kVlBadPolygon;
        p[k] = m->vertices + static_cast<size_t>(c[k]) * m->floatsPerVertex;
    }
    bound->kind = kBoundBox;
    boxOfPoints(p, 3, bound->v);
    *next = index + 1;
    return 0;
}

// Finds the greatest y over all vertices after transform and projection. The first vertex
// overwrites y whatever it held; with no vertices y is left alone.
int32_t meshMaxY(VlPrim* prim, const VlViewBox* box, const VlXformPair* transform, float* y)
{
    VlMeshData* m = dataOf(prim);
    for (int32_t i = 0; i < m->vertexCount; ++i) {
        float p[3];
        xformPoint(&transform->point, m->vertices + static_cast<size_t>(i) * m->floatsPerVertex, p);
        divideByW(p, 0, box);
        if (i == 0 || p[1] > *y)
            *y = p[1];
    }
    return 0;
}

// Makes the records on the first call and returns the same array afterwards. They come from the
// prepared vertices, so they are in the space the rays are tested in, and they belong to the
// render record.
int32_t meshPlanes(VlPrim* prim, VlMeshTri** out)
{
    VlMeshRender* r = renderOf(prim);
    if (r->planes == nullptr) {
        VlMeshData* m = dataOf(prim);
        // One record more than needed, so that a mesh without triangles still gets a non-null
        // array and is not taken for out of memory or built anew each time.
        auto* planes =
            static_cast<VlMeshTri*>(getBytesArray(static_cast<size_t>(m->triangleCount) + 1, sizeof(VlMeshTri)));
        if (planes == nullptr)
            return kVlNoMemory;
        for (int32_t t = 0; t < m->triangleCount; ++t) {
            int32_t c[3];
            meshCorners(m, t, c);
            makePlane(r->prepared + static_cast<size_t>(c[0]) * r->floats,
                      r->prepared + static_cast<size_t>(c[1]) * r->floats,
                      r->prepared + static_cast<size_t>(c[2]) * r->floats,
                      &planes[t]);
        }
        r->planes = planes;
        // Copies of the records (the grid's cell packs) know them by it.
        static std::atomic<uint32_t> stamps{0};
        // The counter is shared by all meshes, so records of different meshes get different stamps
        // until it wraps. Zero is skipped on wrapping because it means that no records have been
        // made.
        r->stamp = ++stamps;
        if (r->stamp == 0)
            r->stamp = ++stamps;
    }
    *out = r->planes;
    return 0;
}

// Finds the nearest hit, on one triangle when value is its one-based number, or on the whole mesh
// when value is 0 or less. A miss is a return of 0 with found left at 0; other returns mean no
// answer was reached.
int32_t meshIntersect(RenderContext* rc, VlPrim* prim, intptr_t value, VlRay* ray, float scale, float limit, int32_t,
                      VlHit** hit, int32_t* found)
{
    *hit = nullptr;
    *found = 0;
    if (renderOf(prim) == nullptr)
        return 1;
    VlMeshData* m = dataOf(prim);
    VlMeshTri* planes;
    int32_t status = meshPlanes(prim, &planes);
    if (status != 0)
        return status;
    int32_t first = 0, end = m->triangleCount;
    if (value > 0) {
        if (value > m->triangleCount)
            return 0;
        first = static_cast<int32_t>(value) - 1;
        end = first + 1;
    }
    VlMeshCandidate best{}, c;
    int32_t bestTri = -1;
    // A limit of 0 means none. Each hit then tightens the bound: with triangles at distances 5, 3
    // and 4, the bound goes to 5, then 3, and the third is rejected. Of two equal distances the
    // first tested wins, because the test wants t below the bound.
    float bound = limit;
    for (int32_t t = first; t < end; ++t) {
        int32_t r = meshTestTriangle(&planes[t], ray, scale, bound, &c);
        if (r == kMeshNoHit)
            continue;
        // A triangle with zero normal never gets this far. This is one with a usable normal but a
        // tiny projected area: edges of 0.000001 at right angles, facing an axis, give a det near
        // 1e-12. A non-zero answer to the report ends the test; otherwise the triangle is skipped.
        if (r == kMeshDegenerate) {
            int32_t answer = reportError(kVlModRenderer | kVlDegenerateTriangle, rc->kit, 0);
            if (answer != 0)
                return answer;
            continue;
        }
        best = c;
        bestTri = t;
        bound = c.t;
    }
    if (bestTri < 0)
        return 0;
    // The hit is allocated only once the nearest triangle is known, so a ray takes at most one
    // item here and a miss takes none.
    void* item = nullptr;
    if (allocContextItem40(rc->kit, &item) != 0)
        return kVlNoMemory;
    auto* h = static_cast<VlHit*>(item);
    h->point[0] = best.point[0], h->point[1] = best.point[1], h->point[2] = best.point[2];
    h->prim = prim;
    h->t = best.t;
    // One-based, the same numbering as the value argument; meshSurface subtracts the 1 again.
    h->value = bestTri + 1;
    h->alpha = best.alpha;
    h->beta = best.beta;
    h->index = 2;
    h->serial = ray->serial;
    *hit = h;
    *found = 1;
    return 0;
}

// Turns the triangle number and weights left by meshIntersect into shading values. A value is
// written only if the layout holds it and the shading context has room for it. The hit must come
// from the present preparation, as it is resolved against the prepared vertices.
int32_t meshSurface(VlPrim* prim, VlHit* hit, VlRay* ray, void* variables)
{
    VlMeshRender* r = renderOf(prim);
    if (r == nullptr)
        return 1;
    VlMeshData* m = dataOf(prim);
    int32_t tri = static_cast<int32_t>(hit->value) - 1;
    if (tri < 0 || tri >= m->triangleCount)
        return 1;
    auto* sc = static_cast<VlShdrContext*>(variables);
    int32_t c[3];
    meshCorners(m, tri, c);
    const float* v0 = r->prepared + static_cast<size_t>(c[0]) * r->floats;
    const float* v1 = r->prepared + static_cast<size_t>(c[1]) * r->floats;
    const float* v2 = r->prepared + static_cast<size_t>(c[2]) * r->floats;
    const uint32_t mask = r->mask;
    const float a = hit->alpha, b = hit->beta;
    const float* d = ray->dir;
    if (sc->positions != nullptr)
        std::memcpy(sc->positions, hit->point, 3 * sizeof(float));

    int32_t back = 0;
    // Reflection and facing both depend on the normal, so any of the three brings the block in,
    // even if the normal itself is not wanted.
    if (mask & (kMaskNormals | kMaskReflections | kMaskFacing)) {
        float n[3];
        if (mask & kMaskNormals) {
            int32_t off = getVarOffset(mask, kMaskNormals);
            interpolate(v0 + off, v1 + off, v2 + off, a, b, 3, n);
        } else {
            // Without vertex normals in the layout the face's own serves.
            VlMeshTri* planes;
            int32_t status = meshPlanes(prim, &planes);
            if (status != 0)
                return status;
            std::memcpy(n, planes[tri].plane.normal, sizeof n);
        }
        // Blending unit normals shortens them: halfway between two at right angles the length is
        // about 0.71.
        int32_t status = normalizeVec(n, n);
        if (status != 0)
            return status;
        // A ray running along the normal meets the surface from behind, so the normal is turned to
        // face the ray and nd becomes zero or negative. For direction (0,0,-1) and normal (0,0,1),
        // nd is -1, the reflection is (0,0,1) and facing is 1.
        float nd = dotVec3(n, d);
        if (nd >= 0.0f) {
            n[0] = -n[0], n[1] = -n[1], n[2] = -n[2];
            nd = -nd;
            back = 1;
        }
        if ((mask & kMaskNormals) && sc->normals != nullptr)
            std::memcpy(sc->normals, n, sizeof n);
        if ((mask & kMaskReflections) && sc->reflections != nullptr)
            for (int k = 0; k < 3; ++k)
                sc->reflections[k] = d[k] - 2.0f * nd * n[k];
        if ((mask & kMaskFacing) && sc->facing != nullptr)
            sc->facing[0] = -nd;
    }
    if ((mask & kMaskTexture) && sc->uv != nullptr) {
        int32_t off = getVarOffset(mask, kMaskTexture);
        interpolate(v0 + off, v1 + off, v2 + off, a, b, 2, sc->uv);
        // The mesh has a single set of texture coordinates, so the second and third outputs repeat
        // it.
        if (sc->uv2 != nullptr)
            sc->uv2[0] = sc->uv[0], sc->uv2[1] = sc->uv[1];
        if (sc->uv3 != nullptr)
            sc->uv3[0] = sc->uv[0], sc->uv3[1] = sc->uv[1];
    }
    if ((mask & kMaskSolid) && sc->solid != nullptr) {
        int32_t off = getVarOffset(mask, kMaskSolid);
        interpolate(v0 + off, v1 + off, v2 + off, a, b, 3, sc->solid);
    }
    // Six floats per vertex, the U vector and then the V vector. Both are brought back to unit
    // length after blending, as the normal is.
    if ((mask & kMaskBumpBasis) && sc->bumpU != nullptr && sc->bumpV != nullptr) {
        int32_t off = getVarOffset(mask, kMaskBumpBasis);
        interpolate(v0 + off, v1 + off, v2 + off, a, b, 3, sc->bumpU);
        interpolate(v0 + off + 3, v1 + off + 3, v2 + off + 3, a, b, 3, sc->bumpV);
        int32_t status = normalizeVec(sc->bumpU, sc->bumpU);
        if (status == 0)
            status = normalizeVec(sc->bumpV, sc->bumpV);
        if (status != 0)
            return status;
    }
    if ((mask & kMaskVertexColors) && sc->vertexColors != nullptr) {
        int32_t off = getVarOffset(mask, kMaskVertexColors);
        interpolate(v0 + off, v1 + off, v2 + off, a, b, 4, sc->vertexColors);
    }
    if ((prim->mask & kMaskFlagBytes) && sc->flags != nullptr)
        sc->flags[0] = static_cast<uint8_t>(back);
    return 0;
}

// Hands the renderer one three-cornered polygon per triangle, taken from the prepared vertices
// when there are any and from the raw ones otherwise. Corners are copied, so the polygons do not
// depend on the mesh afterwards. If a triangle fails, polygons already added stay with the
// renderer.
int32_t meshExpand(VlRenderer* renderer, VlPrim* prim)
{
    VlMeshData* m = dataOf(prim);
    VlMeshRender* r = renderOf(prim);
    VlContext* ctx = renderer->rc.kit;
    // A prepared mesh passed these checks in meshPrepare, so only a raw one is tested.
    if (r == nullptr && (checkVertexFormat(m->format, m->floatsPerVertex) != 0 || meshCheckIndices(m) != 0))
        return kVlBadPolygon;
    // From prepared vertices the polygons keep what the layout holds but the
    // reflection vector and the cosine, which belong to the camera ray.
    int32_t stride, floats, dropAt = 0, dropped = 0;
    uint16_t format;
    const float* source;
    if (r != nullptr) {
        stride = r->floats;
        source = r->prepared;
        // The input format is rebuilt from the layout, because the prepared vertices may hold
        // other values than the mesh's own format says.
        format = 0;
        if (r->mask & kMaskNormals)
            format |= kVtxNormal;
        if (r->mask & kMaskTexture)
            format |= kVtxTexture;
        if (r->mask & kMaskSolid)
            format |= kVtxSolid;
        if (r->mask & kMaskBumpBasis)
            format |= kVtxBump;
        if (r->mask & kMaskVertexColors)
            format |= kVtxColour;
        // The reflection vector and cosine lie side by side, so one gap covers both. With 12
        // floats per vertex, the gap at 6 and 4 floats dropped, a polygon vertex has 8: the first
        // 6 are copied, then 2 from offset 10.
        dropAt = getVarOffset(r->mask, kMaskReflections);
        dropped = ((r->mask & kMaskReflections) ? 3 : 0) + ((r->mask & kMaskFacing) ? 1 : 0);
        floats = stride - dropped;
    } else {
        stride = floats = m->floatsPerVertex;
        source = m->vertices;
        format = m->format;
    }
    for (int32_t t = 0; t < m->triangleCount; ++t) {
        uint16_t arg[2] = {3, static_cast<uint16_t>(floats)};
        void* data = nullptr;
        int32_t status = primNewData(ctx, kClassPolygon, arg, &data);
        if (status != 0)
            return status;
        auto* poly = static_cast<VlPolyData*>(data);
        int32_t c[3];
        meshCorners(m, t, c);
        for (int k = 0; k < 3; ++k) {
            const float* in = source + static_cast<size_t>(c[k]) * stride;
            float* out = poly->vertices + k * floats;
            // For raw vertices dropAt is still 0, and the whole vertex is copied in one go.
            std::memcpy(out, in, static_cast<size_t>(dropAt > 0 ? dropAt : floats) * sizeof(float));
            if (dropAt > 0)
                std::memcpy(out + dropAt, in + dropAt + dropped, static_cast<size_t>(floats - dropAt) * sizeof(float));
        }
        poly->format = static_cast<int16_t>(format);
        poly->attribute = static_cast<int16_t>(m->attrIndex);
        poly->flags = 0;
        VlPrim* p = nullptr;
        status = primCreate(ctx, &p, data, kClassPolygon);
        // No primitive has taken over the polygon data at this point, so it is freed directly;
        // once creation succeeds, it goes with the primitive.
        if (status != 0) {
            classFreeData(ctx, kClassPolygon, data);
            return status;
        }
        p->flags |= kPrimKitMade;
        p->tag = prim->tag;
        status = renderer->addPrim(renderer, p, nullptr);
        // The refused primitive is let go through its reference count, by taking a reference and
        // releasing it, rather than by freeing it directly.
        if (status != 0) {
            vlRef(p);
            vlRelease(p);
            return status;
        }
    }
    return 0;
}

int32_t meshPrint(VlPrim* prim)
{
    VlMeshData* m = dataOf(prim);
    std::fprintf(stderr,
                 "Triangle Mesh: #verts %d #vars %d flags %d attr %d\n",
                 m->vertexCount,
                 m->floatsPerVertex,
                 m->format,
                 m->attrIndex);
    return 0;
}
