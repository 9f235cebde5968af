/*
 * Cuts a polygon against one plane in homogeneous coordinates, before any division by w. The edges
 * are walked once in order: an edge that crosses the plane gives its crossing point, and then its
 * end vertex follows if that lies inside, so the output keeps the input's winding. An empty input
 * gives an empty output.
 */
#include "pipeline/polyclip.h"

namespace {

float coordinateOf(const ClipVertex& v, int coordinate)
{
    switch (coordinate) {
    case clipX: return v.x;
    case clipY: return v.y;
    default: return v.z;
    }
}

void append(ClipPolygon* out, const ClipVertex& v)
{
    if (out->count < out->capacity)
        out->vertices[out->count++] = v;
}

}  // namespace

void clipPolygonToPlane(const ClipPolygon* in, ClipPolygon* out, int coordinate, float sign, float factor)
{
    // The output must be a different polygon from the input, whose count is read after this.
    out->count = 0;
    out->flags = in->flags;
    if (in->count <= 0)
        return;
    const float limit = sign * factor;
    auto distance = [&](const ClipVertex& v) { return sign * coordinateOf(v, coordinate) - limit * v.w; };
    // Starting from the last vertex makes the closing edge the first one walked.
    const ClipVertex* previous = &in->vertices[in->count - 1];
    float dPrevious = distance(*previous);
    for (int i = 0; i < in->count; ++i) {
        const ClipVertex& current = in->vertices[i];
        const float dCurrent = distance(current);
        // A vertex exactly on the plane counts as inside.
        const bool previousInside = dPrevious <= 0.0f;
        const bool currentInside = dCurrent <= 0.0f;
        if (previousInside != currentInside) {
            // One distance is above zero and the other is not, so the divisor is not zero.
            // Distances 1 and -3 give t = 1 / 4.
            const float t = dPrevious / (dPrevious - dCurrent);
            ClipVertex cut = *previous;
            cut.x = previous->x + t * (current.x - previous->x);
            cut.y = previous->y + t * (current.y - previous->y);
            cut.z = previous->z + t * (current.z - previous->z);
            cut.w = previous->w + t * (current.w - previous->w);
            if ((in->flags & clipHasColour) != 0) {
                cut.r = previous->r + t * (current.r - previous->r);
                cut.g = previous->g + t * (current.g - previous->g);
                cut.b = previous->b + t * (current.b - previous->b);
            }
            append(out, cut);
        }
        if (currentInside)
            append(out, current);
        previous = &current;
        dPrevious = dCurrent;
    }
}
