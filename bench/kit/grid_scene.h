// The scenes of the grid benchmark: one triangle mesh, a bumpy sphere, in an
// SS object prepared for a scan-line renderer with ray tracing on, and the
// seeded ray sets traced through it.
#pragma once

#include <cstdint>
#include <vector>

#include "kit/kit.h"

struct VlContext;
struct VlPrim;
struct VlRenderer;
struct VlRenderView;

namespace gridbench {

constexpr float kRadius = 10.0f;
constexpr int32_t kRays = 1 << 16;

struct Scene {
    VlContext* ctx = nullptr;
    VlRenderView* view = nullptr;
    uint8_t* row = nullptr;
    VlRenderer* r = nullptr;
    VlPrim* ss = nullptr;
    VlPrim* mesh = nullptr;
    int32_t triangles = 0;
    std::vector<VlRay> incoherent;  // from all around towards points inside the sphere
    std::vector<VlRay> coherent;    // a 256 x 256 pencil from an eye; about 60% hit
};

// A scene whose sphere has the given number of rings (2 x rings x 2 x rings
// triangles); the caller owns it.
Scene* makeScene(int32_t rings);
void destroyScene(Scene* s);

// One ray through the scene's SS object as a ray of the kind (reflection by
// default); true with *hit filled when it hits.
bool traceOne(Scene* s, VlRay ray, VlHit* hit, int32_t kind = kRayReflect);

}  // namespace gridbench
