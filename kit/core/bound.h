// The bound record: a box, a sphere or everything, and six floats.
#pragma once

#include <cstdint>

enum : uint32_t {
    kBoundBox = 0,        // minimum x, y, z, then maximum x, y, z
    kBoundSphere = 1,     // centre x, y, z, radius, radius squared
    kBoundBestKind = 2,   // asked of a geometry slot: the kind that suits the class
    kBoundEverything = 3, // unbounded; the floats are zeros
};

struct VlBound {
    uint32_t kind;
    float v[6];
};

// A box's minimum and maximum; a sphere's centre -/+ radius. 1 for
// everything, 173 for an unknown kind.
int32_t boundToBox(const VlBound* bound, float box[6]);
