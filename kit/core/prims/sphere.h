// The sphere primitive class: an analytic sphere with a pole axis and a
// seam axis for texture mapping. Rays meet it exactly; the scan-line
// renderer has it tessellate itself into polygons.
#pragma once

#include <cstdint>

#include "kit/core/prims/primitives.h"
#include "kit/core/prims/ray.h"

// Expansion flags: what the generated polygons carry (the polygon's input
// format bits).
enum : uint16_t {
    kSphereNormals = 1,
    kSphereTexture = 2,
    kSphereSolid = 4,
};

struct VlSphereData {
    float centre[3];
    float radius;
    float pole[3];  // object space, not necessarily unit length
    float seam[3];
    int16_t attribute;  // index of the surface procedure
    uint16_t expandFlags;
    int16_t tessellation;  // n latitude zones, 2n longitude sectors; at least 2
};

// The per-render record, eye space.
struct VlSphereRender {
    float centre[3];
    float pole[3];   // unit
    float seam[3];   // unit
    float third[3];  // seam x pole
    float radius;
    float invRadius;
};

int32_t sphereIntersect(RenderContext* rc, VlPrim* prim, intptr_t value, VlRay* ray, float scale, float limit,
                        int32_t rayKind, VlHit** hit, int32_t* found);
int32_t sphereBound(VlPrim* prim, int32_t kind, VlBound* bound);
int32_t sphereSurface(VlPrim* prim, VlHit* hit, VlRay* ray, void* variables);
int32_t sphereExpand(VlRenderer* renderer, VlPrim* prim);
int32_t sphereNewData(VlContext* ctx, void* argument, void** data);
int32_t sphereFreeData(VlContext* ctx, void* data);
int32_t sphereDropRender(VlRenderer* renderer, VlPrim* prim);
int32_t sphereSurfaceCheck(VlRenderer* renderer, VlPrim* prim);
int32_t spherePrint(VlPrim* prim);
int32_t spherePrepare(VlRenderer* renderer, VlPrim* prim, const VlXformPair* transform);
int32_t sphereMaxY(VlPrim* prim, const VlViewBox* box, const VlXformPair* transform, float* y);

// Texture coordinates of a point of the sphere from its outward unit normal:
// v from the pole, u around the pole from the seam; u is 0 at the poles.
void sphereUV(const float* normal, const float* pole, const float* seam, float* u, float* v);

constexpr VlPrimClass withSphereSlots(VlPrimClass c)
{
    c.intersect = sphereIntersect;
    c.geometry = sphereBound;
    c.surface = sphereSurface;
    c.expand = sphereExpand;
    c.newData = sphereNewData;
    c.freeData = sphereFreeData;
    c.dropRenderData = sphereDropRender;
    c.surfaceCheck = sphereSurfaceCheck;
    c.print = spherePrint;
    c.prepare = spherePrepare;
    c.maxY = sphereMaxY;
    return c;
}
