// The ray tracer that shading procedures call: reflection and refraction
// rays from a sample's hit, traced through the scene's ray-tracing object
// and shaded by the surface they meet (which may trace further rays),
// continued through surfaces that are not opaque, or given the background's
// colour when they meet nothing. And the shadow test toward a light through
// transparent surfaces.
#pragma once

#include <cstdint>

struct RenderContext;
struct VlPrim;
struct VlRay;
struct VlShdrContext;

// Ray kinds of the traced rays: the reflection or refraction bit and 1.
enum : int32_t {
    kTraceReflect = 9,
    kTraceRefract = 17,
    kTraceShadow = 5,
};

// Trace status: what came back. The low three bits mean a colour did.
enum : int32_t {
    kTraceNothing = 0,
    kTracePruned = 1,
    kTraceSurface = 2,
    kTraceBackground = 4,
    kTraceTooDeep = 8,
};

// Deepest ray tree whatever the renderer's option says: a ray tree without
// bound would end in a stack overflow between two mirrors.
constexpr uint32_t kTraceMaxDepth = 64;

// Traces one ray: 0 or the first failure (4 when no shading context can be
// had); the colour is eight floats, colour RGBA then filter RGBA.
int32_t traceRay(RenderContext* rc, VlPrim* scene, VlRay* ray, float colour[8], int32_t kind, int32_t* status);
// The background seen along the ray; status 4 when there is one.
int32_t traceBackground(RenderContext* rc, int32_t* status, float colour[8], const VlRay* ray);
// The refraction and reflection rays of sample i of a shading context,
// traced through the render context's scene object; factor scales the
// ray's weight when rays are pruned.
int32_t traceRefract(VlShdrContext* sc, float ior, int32_t* status, float colour[8], int32_t i, float factor);
int32_t traceReflect(VlShdrContext* sc, int32_t* status, float colour[8], int32_t i, float factor);
// R = D - 2 (N . D) N when N . D < 0, else D.
void reflectDir(const float n[3], const float d[3], float r[3]);

// The ray-traced shadow test toward a light: the light's RGBA is dimmed by
// every transparent surface the ray passes and blackened by an opaque one
// (handed out). *hitFlag is 1 when the ray met anything.
int32_t shadowRayTransmit(RenderContext* rc, VlPrim* object, VlRay* ray, VlPrim** hitPrim, float light[4],
                          int32_t* hitFlag);
