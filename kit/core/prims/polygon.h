// The polygon primitive class: every facet of a render. Its class data holds
// the input vertices; preparation makes the per-render record with the
// vertices converted to eye space in the rendering layout, the unit face
// normal and the plane, which scan conversion and ray tests read directly.
#pragma once

#include <cstdint>

#include "kit/core/prims/primitives.h"
#include "kit/core/prims/ray.h"

// Polygon flags (class data).
enum : uint32_t {
    kPolyNoRays = 16,  // rays pass through; the polygon is still drawn
};

// The vertices follow the record in its own block: a scene holds one for
// every triangle, 48 bytes for a flat one. Count and floats per vertex are
// fixed when the data is made (they say where its block came from).
struct VlPolyData {
    int16_t count;            // vertices
    int16_t format;           // input vertex format flags (kVtx...)
    int16_t floatsPerVertex;  // the stride of the vertex array, at least 3
    int16_t attribute;        // index of the surface procedure in the owner's attribute list
    uint32_t flags;
    float vertices[];  // count x floatsPerVertex, position first, object space
};

// State flags of a prepared polygon.
enum : uint32_t {
    kPolyCulled = 1,      // no converted vertices: nothing draws or intersects it
    kPolyBackFacing = 2,  // its normals were reversed
    kPolyCulledKept = 4,  // culled for the camera, kept for shadow volumes or rays
    kPolyFootprintValid = 8,
};

// Primitive flags the polygon reads.
enum : uint32_t {
    kPrimReversed = 0x40,  // the vertex order runs the other way round
    kPrimCullBack = 0x10000,
    kPrimCullFront = 0x20000,
};

// The per-render record, from the renderer's pool of prepared polygons.
struct VlPolyRender {
    uint32_t state;
    int16_t count;    // after duplicate removal
    float* vertices;  // count x floatsPerVertex, rendering layout, eye space
    uint32_t mask;    // variable mask of the rendering layout
    int16_t floatsPerVertex;
    float normal[3];       // unit face normal, eye space
    uint8_t axisCode;      // 3, 4 or 5: the normal's largest component is x, y or z
    uint8_t axisA, axisB;  // the two other axes, in increasing order
    float d;               // plane distance: normal . first vertex
    float depthSlopes[2];  // depth gradients, for the depth renderer
    float footprint[2];    // u and v extent over the area, once computed
    int32_t surfaceId;     // shared by coplanar spans in the adaptive modes (negative ones too)
};
static_assert(sizeof(VlPolyRender) <= kPolyRenderBytes, "a prepared polygon must fit an item of the renderer's pool");

// The slots of the polygon class.
int32_t polyIntersect(RenderContext* rc, VlPrim* prim, intptr_t value, VlRay* ray, float scale, float limit,
                      int32_t rayKind, VlHit** hit, int32_t* found);
int32_t polyBound(VlPrim* prim, int32_t kind, VlBound* bound);
int32_t polySurface(VlPrim* prim, VlHit* hit, VlRay* ray, void* variables);
// argument: uint16_t[2], the vertex count and the floats per vertex.
int32_t polyNewData(VlContext* ctx, void* argument, void** data);
int32_t polyFreeData(VlContext* ctx, void* data);
int32_t polyDropRender(VlRenderer* renderer, VlPrim* prim);
int32_t polySurfaceCheck(VlRenderer* renderer, VlPrim* prim);
int32_t polyPrint(VlPrim* prim);
int32_t polyPrepare(VlRenderer* renderer, VlPrim* prim, const VlXformPair* transform);
int32_t polyMaxY(VlPrim* prim, const VlViewBox* box, const VlXformPair* transform, float* y);
int32_t polyViewTest(VlRenderer* renderer, VlPrim* prim, const VlViewBox* box, const VlXformPair* transform, float* y,
                     int32_t* viewClass);
int32_t polyDepthSlopes(VlPrim* prim, float* first, float* second);

// The footprint ratios of a prepared polygon: the extents of u and v over its
// vertices, each over the polygon's area on its dominant plane (0 when the
// polygon is seen edge-on there).
void polyFootprintRatios(VlPolyRender* record, int32_t uvOffset, int32_t stride, const float* normal);

// The scan-line draw slot, which the scan-line renderer defines
// (poly_scan.cpp): it turns a prepared polygon into edges.
int32_t polySLRender(VlRenderer* renderer, VlPrim* prim);

constexpr VlPrimClass withPolygonSlots(VlPrimClass c)
{
    c.intersect = polyIntersect;
    c.geometry = polyBound;
    c.surface = polySurface;
    c.scanDraw = polySLRender;
    c.newData = polyNewData;
    c.freeData = polyFreeData;
    c.dropRenderData = polyDropRender;
    c.surfaceCheck = polySurfaceCheck;
    c.print = polyPrint;
    c.prepare = polyPrepare;
    c.maxY = polyMaxY;
    c.viewTest = polyViewTest;
    c.unprepare = polyDropRender;
    c.depthSlopes = polyDepthSlopes;
    return c;
}
