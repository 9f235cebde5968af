/*
 * Turns projected facet points into texture coordinates and composes two placements into one.
 * Cylindrical and spherical projections go through an angle and the seam fix, while planar ones
 * pick two coordinates and, with an active map, rotate, tile and scale them. Rotations are taken
 * in radians when points are projected but in degrees when placements are merged.
 */
#include "pipeline/mapprojection.h"

#include <cmath>

#include "ui/materials/mapcoords.h"

namespace {

constexpr double pi = 3.14159265358979323846;

// The entity's mode wins, then the map's; 1 is used when both are 0.
int chooseMode(std::int32_t mapping, std::int32_t map) { return mapping != 0 ? mapping : map != 0 ? map : 1; }

// A placement as a 2x3 affine map (rows u, v; the rotation in degrees).
void placementMatrix(const Placement* p, double m[3][3])
{
    const double r = p->rotation * pi / 180.0;
    const double c = std::cos(r), s = std::sin(r);
    // The scales multiply whole rows, so a point is rotated first and scaled afterwards. With a
    // rotation of 90 and a U scale of 2 the first row is about (0, -2).
    m[0][0] = p->uScale * c;
    m[0][1] = -p->uScale * s;
    m[0][2] = p->uOffset;
    m[1][0] = p->vScale * s;
    m[1][1] = p->vScale * c;
    m[1][2] = p->vOffset;
    m[2][0] = m[2][1] = 0.0;
    m[2][2] = 1.0;
}

}  // namespace

int projectFacetUVs(int kind, const double* points, float* uv, int axis, int byAxis, int activeMap, int count,
                    const float offsets[2], const float tileSizes[2], const Placement* params)
{
    // This branch returns before the axis, offsets, tile sizes or parameters are read, so they
    // have no effect on curved projections.
    if (kind == projectionCylindrical || kind == projectionSpherical) {
        for (int i = 0; i < count; ++i) {
            const double* p = points + 3 * i;
            uv[2 * i] = static_cast<float>(angleFraction(-p[0], p[1]));
            uv[2 * i + 1] =
                static_cast<float>(kind == projectionCylindrical ? p[2] : polarFraction(p[1], -p[0], -p[2]));
        }
        return fixSeamCoordinates(uv, count);
    }
    double c = 1.0, s = 0.0, uScale = 1.0, vScale = 1.0;
    // The parameters, offsets and tile sizes are read only with an active map.
    if (activeMap != 0) {
        c = std::cos(params->rotation);
        s = std::sin(params->rotation);
        // A scale of 0 stored in a drawing counts as 1.
        uScale = params->uScale != 0.0f ? 1.0 / params->uScale : 1.0;
        vScale = params->vScale != 0.0f ? 1.0 / params->vScale : 1.0;
    }
    for (int i = 0; i < count; ++i) {
        const double* p = points + 3 * i;
        double a = p[0], b = p[1];
        if (byAxis != 0) {
            if (axis == 0) {
                a = p[1];
                b = p[2];
            } else if (axis == 1) {
                a = p[0];
                b = p[2];
            } else if (axis != 2) {
                // An axis other than 0, 1 or 2 leaves this point's pair in the output unwritten.
                continue;
            }
        }
        if (activeMap == 0) {
            uv[2 * i] = static_cast<float>(a);
            uv[2 * i + 1] = static_cast<float>(b);
            continue;
        }
        const double ur = c * a - s * b;
        const double vr = s * a + c * b;
        // For a = 3, no rotation, tile size 0.5, offset 0.25, U scale 2 and U offset 0.1, this
        // gives (1.5 - 0.25) * 0.5 - 0.1 = 0.525.
        uv[2 * i] = static_cast<float>((ur * tileSizes[0] - offsets[0]) * uScale - params->uOffset);
        uv[2 * i + 1] = static_cast<float>((vr * tileSizes[1] - offsets[1]) * vScale - params->vOffset);
    }
    return 0;
}

int solidCoordinates(const void*, const double* points, float* out, int count)
{
    for (int i = 0; i < 3 * count; ++i)
        out[i] = static_cast<float>(points[i]);
    return 0;
}

Placement* mergeMappingRecords(Placement* out, const Placement* m, const Placement* e)
{
    out->uMode = chooseMode(e->uMode, m->uMode);
    out->vMode = chooseMode(e->vMode, m->vMode);
    if (m->rotation == 0.0f && e->rotation == 0.0f) {
        out->uScale = m->uScale * e->uScale;
        out->vScale = m->vScale * e->vScale;
        // The map's offset is scaled by the entity's placement, which is applied second: scale 2
        // and offset 0.5 followed by scale 3 and offset 1 give scale 6 and offset 2.5.
        out->uOffset = m->uOffset * e->uScale + e->uOffset;
        out->vOffset = m->vOffset * e->vScale + e->vOffset;
        out->flags = m->flags;
        out->rotation = 0.0f;
        return out;
    }
    // The turn of the composed map: the mapping's placement after the map's.
    double a[3][3], b[3][3], p[2][2];
    placementMatrix(m, a);
    placementMatrix(e, b);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            p[i][j] = b[i][0] * a[0][j] + b[i][1] * a[1][j];
    double angle = 0.0;
    // The angle is that of the transformed U axis. If that axis has collapsed to nothing the V
    // axis is used, and if both have, the angle stays 0.
    if (std::hypot(p[0][0], p[1][0]) >= 1e-15)
        angle = std::atan2(p[1][0], p[0][0]);
    else if (std::hypot(p[0][1], p[1][1]) >= 1e-15)
        angle = std::atan2(-p[0][1], p[1][1]);
    double degrees = angle * 180.0 / pi;
    if (degrees < 0.0)
        degrees += 360.0;
    // A tiny negative angle plus 360 can round to exactly 360, which must become 0 to stay within
    // the range.
    if (degrees >= 360.0)
        degrees = 0.0;
    out->rotation = static_cast<float>(degrees);
    return out;
}

double doubleMin(double a, double b) { return b < a ? b : a; }
double doubleMax(double a, double b) { return b > a ? b : a; }
