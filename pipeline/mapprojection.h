// Texture coordinates from projected facet vertices, and the composition
// of a map's placement with an entity's mapping placement.
#pragma once

#include <cstdint>

// Eight words: U scale, U offset, U mode, V scale, V offset, V mode,
// rotation, flags. The map parameters of a material run and the placement
// of a map channel have this form.
struct Placement {
    float uScale;
    float uOffset;
    std::int32_t uMode;
    float vScale;
    float vOffset;
    std::int32_t vMode;
    float rotation;  // radians in the map parameters
    std::int32_t flags;
};

// Projection kinds; any other is planar.
enum MapProjectionKind {
    projectionPlanar = 1,
    projectionCylindrical = 2,
    projectionSpherical = 3,
};

// (u, v) pairs of the count projected points (three doubles each): the
// cylinder's and the sphere's angle around map z with the seam fix, or a
// planar pair of coordinates chosen by the axis (0 (y, z), 1 (x, z),
// 2 (x, y); without mapping by axis (x, y)) placed by the map parameters
// when a map is active. 1 when the seam fix changed a u.
int projectFacetUVs(int kind, const double* points, float* uv, int axis, int byAxis, int activeMap, int count,
                    const float offsets[2], const float tileSizes[2], const Placement* params);
// Each point's three doubles as three floats; 0.
int solidCoordinates(const void* unused, const double* points, float* out, int count);
Placement* mergeMappingRecords(Placement* out, const Placement* map, const Placement* mapping);
double doubleMin(double a, double b);
double doubleMax(double a, double b);
