// Mapping coordinates: the projector's point transform, the projections'
// angles, the seam fix, and the placement that a material's map takes
// through an entity's mapping.
#pragma once

#include "pipeline/mapprojection.h"

struct MaterialRecord;

// Map channels of a mapping.
enum MapChannel {
    mapChannelDiffuse = 4,
    mapChannelOpacity = 12,
    mapChannelBump = 24,
};

// out = M (p, 1) for a row-major 3x4 float matrix, in double.
void transformPoint34(const float m[12], const double p[3], double out[3]);
// atan2(a, b) in degrees in [0, 360); 0 when both are within 1e-15 of 0.
double angleDegrees(double a, double b);
double angleFraction(double a, double b);
// acos(z / |p|) / pi; 0 for a length within 1e-15 of 0.
double polarFraction(double x, double y, double z);
// Every u more than 0.5 below the largest gets +1; 1 when one changed.
int fixSeamCoordinates(float* pairs, int count);
int fixTriangleSeam(float pairs[6]);
// The (u, v) pairs of three map-space points by the projection kind: the
// cylinder's and sphere's angle around map z (with the seam fix), else
// (x, y). 1 when the seam fix changed a u.
int projectCoordinates(int kind, const double points[9], float out[6]);
// 1 for a granite, marble or wood material.
int isSolidMaterial(const MaterialRecord* material);
// The placement of the channel's first bitmap slot (unit scales without
// one) composed with the entity mapping's placement.
Placement* getMapTransform(Placement* out, const Placement* entity, const MaterialRecord* material, int channel);
