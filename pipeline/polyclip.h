// One plane of the basic renderer's homogeneous clip: the step that
// basicClipPolygon runs for each bound a polygon crosses.
#pragma once

#include <cstdint>

struct ClipVertex {
    float x, y, z, w;
    float r, g, b;
};

// Bit of a clip polygon's flags: its vertices carry a colour.
inline constexpr std::int32_t clipHasColour = 1;

struct ClipPolygon {
    std::int32_t count;
    std::int32_t flags;
    ClipVertex* vertices;
    std::int32_t capacity;  // vertices there is room for; 2 x count suffices
};

// Which coordinate of a vertex the plane tests.
enum ClipCoordinate {
    clipX = 0,
    clipY = 1,
    clipZ = 2,
};

// Keeps the part of the polygon where sign x c <= (sign x factor) x w, c
// the chosen coordinate, cutting the edges that cross the plane; the
// output takes the input's flags. No vertex is written past the output's
// capacity.
void clipPolygonToPlane(const ClipPolygon* in, ClipPolygon* out, int coordinate, float sign, float factor);
