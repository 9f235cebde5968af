// Services the primitive classes share: the default view-test and
// maximum-y slots of classes known to the scan-line renderer only by their
// bound, the fan-of-triangles ray test of mesh faces, the bump basis made
// from texture coordinates, the primitive id counter and the distance scales
// that keep a ray from hitting the surface it leaves.
#pragma once

#include <cstdint>

#include "kit/core/prims/primitives.h"
#include "kit/core/prims/ray.h"

struct RenderContext;
struct VlContext;
struct VlRenderer;
struct VlViewBox;

// The plane of a face: unit normal, constant d = N . first vertex, and the
// two axes of the inside test (the normal's largest component dropped).
struct VlFacePlane {
    float normal[3];
    float d;
    uint8_t axisA, axisB;
};

// Slot 19 of the classes without a view test of their own. Scan-line and
// depth renderers only (else 1). The box bound of the geometry slot is
// classified against the view; a primitive without a box (no bound, an
// everything bound, a bound the test cannot take) straddles the whole view:
// class 0 with the view's sample height. Always 0 for those renderers.
int32_t defaultViewTest(VlRenderer* renderer, VlPrim* prim, const VlViewBox* box, const VlXformPair* transform,
                        float* y, int32_t* viewClass);
// Slot 18: the largest sample-grid y of the box bound; y untouched without
// one. Always 0.
int32_t defaultMaxY(VlPrim* prim, const VlViewBox* box, const VlXformPair* transform, float* y);

// The ray test of one face whose vertices are given as positions, with the
// polygon's tolerances; the hit names prim and value. The caller tests the
// launching primitive and the no-ray flag.
int32_t meshTriangleIntersect(VlPrim* prim, intptr_t value, int32_t vertexCount, const float* const* vertices,
                              const VlFacePlane* plane, RenderContext* rc, const VlRay* ray, float scale, float limit,
                              int32_t rayKind, VlHit** hit, int32_t* found);

// A point through the transform's point matrix.
void xformPairPoint(const VlXformPair* transform, const float* in, float* out);
int32_t rendererContext(const VlRenderer* renderer, VlContext** ctx);

// The kit context's primitive id counter; counts of 0 or less change nothing.
void primIdAdvance(VlContext* ctx, int32_t n);
uint32_t primIdCurrent(const VlContext* ctx);
void primIdRetreat(VlContext* ctx, int32_t n);

// Multiplies the value by the renderer's distance scale for the ray: the
// inter-object reflection scale for a ray with no launching primitive, else
// the intra-object scale of the ray kind (reflection, refraction, shadow,
// tested in that order) when the launcher and the hit primitive share an
// object tag, the inter-object one otherwise. 190 (value kept) for a ray
// kind with none of the three bits.
int32_t scaleByReflectDepth(const RenderContext* rc, const VlPrim* hitPrim, const VlRay* ray, float* value,
                            int32_t rayKind);

// Writes the bump basis of the middle one of three prepared vertices of the
// mask from the texture-coordinate gradients along its two edges.
void bumpBasisFromUV(const float* previous, float* vertex, const float* next, uint32_t mask);

// Makes a kit-made primitive of the class data with the object tag and hands
// it to the renderer's add-primitive method with the box (or none). Data that
// makes no primitive is freed; a primitive the renderer does not take is
// destroyed. Answers the first failure.
int32_t addKitPrim(VlRenderer* renderer, int32_t classId, void* data, intptr_t tag, const float* box);

// Called by the scan-line and depth renderers when they are made; nothing
// needs setting up yet.
void primHelpersStart(VlRenderer* renderer);
