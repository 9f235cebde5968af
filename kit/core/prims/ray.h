// The ray that the ray casters trace and the hit record that an intersect
// slot hands back. Hits come from the kit context's hit pool, so that the
// inner loops of the ray tracer never reach the general allocator.
#pragma once

#include <cstdint>

#include "kit/tables/context.h"

struct VlPrim;

struct VlRay {
    float origin[3];
    float dir[3];      // unit length
    int32_t depth;     // generation: 0 for a primary ray; the top bit marks a shadow feeler
    float maxLength;   // 0: unlimited
    VlPrim* launcher;  // the primitive the ray leaves; null for primary rays
    uint32_t serial;   // unique per traced ray, so that a grid tests each primitive once
    float travelled;   // distance from the eye, for cone footprints
    float weight;      // the ray's share of the final colour, for pruning
};

struct VlHit {
    float point[3];
    VlPrim* prim;
    float t;            // distance along the ray
    intptr_t value;     // the caller's value handed to the intersect slot
    float alpha, beta;  // barycentric weights of the hit triangle's second and third vertex
    int32_t index;      // index of the hit triangle's third vertex
    uint32_t serial;    // of the ray
};
static_assert(sizeof(VlHit) <= kContextHitItemBytes, "a hit record must fit an item of the context's hit pool");

// Ray kinds handed to intersect slots.
enum : int32_t {
    kRayShadow = 4,
    kRayReflect = 8,
    kRayRefract = 16,
};

// The generation bit of a shadow feeler ray.
constexpr int32_t kRayShadowFeeler = INT32_MIN;
