// The triangle mesh (class 3): indexed triangles that share their vertices.
// Preparation converts the vertices once into camera space and the rendering
// layout; the first ray test makes a plane record per triangle, which holds
// everything the ray test needs of the triangle in one place.
#pragma once

#include <cstdint>

#include "kit/core/prims/prim_helpers.h"
#include "kit/core/prims/primitives.h"
#include "kit/core/prims/ray.h"

// The description a mesh is made from.
struct VlMeshDesc {
    int32_t vertexCount;
    int32_t triangleCount;
    int32_t floatsPerVertex;
    int32_t indexCount;  // below 1: no index array, triangle i is vertices 3i, 3i+1, 3i+2
};

struct VlMeshData {
    int32_t vertexCount;
    int32_t triangleCount;
    uint16_t format;  // input vertex format flags
    uint16_t reserved;
    uint16_t floatsPerVertex;
    uint16_t attrIndex;  // the entry of the owner's attribute list
    int32_t* indices;    // three per triangle, or null
    float* vertices;
    int32_t indexCount;
};

// A mesh without vertex normals cannot be prepared.
constexpr int32_t kVlMeshNoNormals = 99;

// What a ray needs of one triangle: its face plane (a degenerate triangle
// has a zero normal, which no ray meets), and the first vertex and the edges
// on the plane's two axes, taken once, so that the test does the arithmetic
// of the kit's fan test without reaching for the vertices.
struct VlMeshTri {
    VlFacePlane plane;
    float v0a, v0b;
    float e1a, e1b, e2a, e2b;
    float det;  // e1a e2b - e2a e1b
};

struct VlMeshRender {
    intptr_t word;
    float* prepared;    // the converted vertices
    VlMeshTri* planes;  // made on the first ray test
    uint32_t mask;      // of the rendering layout
    int32_t floats;     // per converted vertex
    uint32_t stamp;     // of the triangle records, new each time they are made; 0 before
};

// The three vertex numbers of a triangle.
inline void meshCorners(const VlMeshData* m, int32_t tri, int32_t out[3])
{
    if (m->indices != nullptr) {
        const int32_t* i = m->indices + 3 * tri;
        out[0] = i[0], out[1] = i[1], out[2] = i[2];
    } else {
        out[0] = 3 * tri, out[1] = 3 * tri + 1, out[2] = 3 * tri + 2;
    }
}

// 0 when every index names a vertex of the mesh, else 97.
int32_t meshCheckIndices(const VlMeshData* m);

// A candidate hit of the ray test.
struct VlMeshCandidate {
    float t;
    float point[3];
    float alpha, beta;
};
enum : int32_t {
    kMeshNoHit = 0,
    kMeshHit = 1,
    kMeshDegenerate = 2,  // the fan test met a triangle of no area: to be reported
};

// The fan test of one triangle: the plane first (|N.D| < 0.00025 never
// hits), then the distances (at least scale x 0.00025, below the limit when
// one is given, within the ray's length), then the barycentric weights.
inline int32_t meshTestTriangle(const VlMeshTri* tr, const VlRay* ray, float scale, float limit, VlMeshCandidate* out)
{
    const float* n = tr->plane.normal;
    const float* o = ray->origin;
    const float* dir = ray->dir;
    float denom = n[0] * dir[0] + n[1] * dir[1] + n[2] * dir[2];
    if (denom > -0.00025f && denom < 0.00025f)
        return kMeshNoHit;
    float t = (tr->plane.d - (n[0] * o[0] + n[1] * o[1] + n[2] * o[2])) / denom;
    if (limit != 0.0f && t >= limit)
        return kMeshNoHit;
    if (t < scale * 0.00025f)
        return kMeshNoHit;
    if (ray->maxLength != 0.0f && ray->maxLength < t)
        return kMeshNoHit;
    float p3[3] = {o[0] + t * dir[0], o[1] + t * dir[1], o[2] + t * dir[2]};
    if (tr->det > -1e-10f && tr->det < 1e-10f)
        return kMeshDegenerate;
    float p = p3[tr->plane.axisA] - tr->v0a;
    float q = p3[tr->plane.axisB] - tr->v0b;
    float beta = (tr->e1a * q - tr->e1b * p) / tr->det;
    if (!(beta >= 0.0f) || beta > 1.0f)
        return kMeshNoHit;
    float alpha = (p * tr->e2b - q * tr->e2a) / tr->det;
    if (!(alpha >= 0.0f) || alpha + beta > 1.0f)
        return kMeshNoHit;
    out->t = t;
    out->point[0] = p3[0], out->point[1] = p3[1], out->point[2] = p3[2];
    out->alpha = alpha;
    out->beta = beta;
    return kMeshHit;
}

// The plane records of a prepared mesh, made on first use; 4 when memory runs out.
int32_t meshPlanes(VlPrim* mesh, VlMeshTri** planes);

int32_t meshNewData(VlContext* ctx, void* description, void** data);
int32_t meshFreeData(VlContext* ctx, void* data);
int32_t meshPrepare(VlRenderer* renderer, VlPrim* prim, const VlXformPair* transform);
int32_t meshDropRenderData(VlRenderer* renderer, VlPrim* prim);
int32_t meshGeometry(VlPrim* prim, int32_t selector, VlBound* bound);
int32_t meshFirstSub(VlPrim* prim, int32_t* index);
int32_t meshNextSub(VlPrim* prim, int32_t index, int32_t* next, VlBound* bound);
int32_t meshMaxY(VlPrim* prim, const VlViewBox* box, const VlXformPair* transform, float* y);
int32_t meshExpand(VlRenderer* renderer, VlPrim* prim);
int32_t meshIntersect(RenderContext* rc, VlPrim* prim, intptr_t value, VlRay* ray, float scale, float limit,
                      int32_t rayKind, VlHit** hit, int32_t* found);
int32_t meshSurface(VlPrim* prim, VlHit* hit, VlRay* ray, void* variables);
int32_t meshPrint(VlPrim* prim);

constexpr VlPrimClass withTriMeshSlots(VlPrimClass c)
{
    c.intersect = meshIntersect;
    c.geometry = meshGeometry;
    c.surface = meshSurface;
    c.expand = meshExpand;
    c.newData = meshNewData;
    c.freeData = meshFreeData;
    c.dropRenderData = meshDropRenderData;
    c.print = meshPrint;
    c.prepare = meshPrepare;
    c.maxY = meshMaxY;
    c.firstSub = meshFirstSub;
    c.nextSub = meshNextSub;
    return c;
}
