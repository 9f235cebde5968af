// Helpers that the light procedures share: distance falloff, directions
// toward a local light, normalising runs of vectors, points and normals
// through matrices, a unit vector perpendicular to another, and the corners
// of a camera's view volume (for shadow maps and shadow volumes).
#pragma once

#include <cstdint>

#include "kit/core/system/matrix.h"

struct VlCamera;
struct VlRenderView;
struct VlShdrContext;

// Scales count RGBA colours by their sample's distance d from the light:
// 1 / (c1 d + c0) with c1, else 1 / (c2 d^2 + c0) with c2, when that divisor
// exceeds 1; otherwise they stay.
void lightFalloff(const float lightPos[3], const VlShdrContext* sc, int32_t count, float* colors,
                  const float falloff[3]);
// Unit vectors from each sample position toward the light.
void getLocLitDir(const VlShdrContext* sc, const float lightPos[3], float* directions, int32_t count);
// Normalises n 3-vectors in place; a zero vector stays zero.
void normalizeVecs(float* vectors, int32_t n);
// The point as (x, y, z, 1) times the matrix, divided by w unless w is 0 or 1.
void xformPoints(const Matrix4f* matrix, const float in[3], float out[3]);
// The vector times the matrix's upper 3x3, normalised.
void xformNormals(const Matrix4f* matrix, const float in[3], float out[3]);
// A unit vector perpendicular to the unit vector d.
void perpendicularUnit(const float d[3], float out[3]);
// The four near and then the four far corners of the camera's view volume
// over the view; 1 (nothing written) for a view 0 wide or high, or with a
// pixel aspect of 0.
int32_t viewFrustumCorners(const VlCamera* camera, const VlRenderView* view, float corners[8][3]);
