// Vector helpers of the primitive classes and the scan-line set-up:
// normalising, carrying points and normals through matrices, 16.16
// conversion, the plane a polygon projects on largest, and the texture
// footprint of a ray cone. The small ones are inline: they sit in the inner
// loops of preparation and ray tracing.
#pragma once

#include <cmath>
#include <cstdint>

#include "kit/core/system/matrix.h"
#include "kit/core/system/numeric.h"
#include "kit/core/system/status.h"

// Components this small do not count towards a length: their squares would
// leave the float range.
constexpr float kVecNegligible = 1.1e-19f;

// out = v / |v|, counting only components above kVecNegligible in the
// length (all three are scaled); a vector with nothing left gives the zero
// vector and 126. out may be v.
inline int32_t normalizeVec(const float* v, float* out)
{
    float x = v[0], y = v[1], z = v[2];
    float sq = (std::fabs(x) > kVecNegligible ? x * x : 0.0f) + (std::fabs(y) > kVecNegligible ? y * y : 0.0f) +
               (std::fabs(z) > kVecNegligible ? z * z : 0.0f);
    if (sq == 0.0f) {
        out[0] = out[1] = out[2] = 0.0f;
        return kVlZeroVector;
    }
    float inv = 1.0f / std::sqrt(sq);
    out[0] = x * inv;
    out[1] = y * inv;
    out[2] = z * inv;
    return 0;
}

// The point through the matrix as a row vector. The w terms of the matrix's
// w column count only where their elements are non-zero, and the result is
// divided by w only when w is neither 0 nor 1: an affine matrix costs no
// division. out may be p.
inline void xformPoint(const Matrix4f* matrix, const float* p, float* out)
{
    const float* m = matrix->m;
    float x = p[0], y = p[1], z = p[2];
    float rx = x * m[0] + y * m[4] + z * m[8] + m[12];
    float ry = x * m[1] + y * m[5] + z * m[9] + m[13];
    float rz = x * m[2] + y * m[6] + z * m[10] + m[14];
    float w = m[15];
    if (m[3] != 0.0f || m[7] != 0.0f || m[11] != 0.0f) {
        if (m[3] != 0.0f)
            w += m[3] * x;
        if (m[7] != 0.0f)
            w += m[7] * y;
        if (m[11] != 0.0f)
            w += m[11] * z;
    }
    if (w != 0.0f && w != 1.0f) {
        float q = 1.0f / w;
        rx *= q, ry *= q, rz *= q;
    }
    out[0] = rx;
    out[1] = ry;
    out[2] = rz;
}

// Whether xformPoint of the matrix is its sums alone: the w column is
// (0, 0, 0, 1), so that w is 1 and nothing is divided.
inline bool isAffinePointMatrix(const Matrix4f* matrix)
{
    const float* m = matrix->m;
    return m[3] == 0.0f && m[7] == 0.0f && m[11] == 0.0f && m[15] == 1.0f;
}
// xformPoint of such a matrix: the same sums in the same order.
inline void xformAffinePoint(const Matrix4f* matrix, const float* p, float* out)
{
    const float* m = matrix->m;
    float x = p[0], y = p[1], z = p[2];
    out[0] = x * m[0] + y * m[4] + z * m[8] + m[12];
    out[1] = x * m[1] + y * m[5] + z * m[9] + m[13];
    out[2] = x * m[2] + y * m[6] + z * m[10] + m[14];
}

// The normal through the matrix's upper 3x3, renormalised unless its squared
// length is already within 1e-5 of 1. A normal the matrix maps to zero gives
// the zero vector and 126. out may be n.
inline int32_t xformNormal(const Matrix4f* matrix, const float* n, float* out)
{
    const float* m = matrix->m;
    float x = n[0], y = n[1], z = n[2];
    float rx = x * m[0] + y * m[4] + z * m[8];
    float ry = x * m[1] + y * m[5] + z * m[9];
    float rz = x * m[2] + y * m[6] + z * m[10];
    float sq = rx * rx + ry * ry + rz * rz;
    if (sq >= 0.99999f && sq <= 1.00001f) {
        out[0] = rx, out[1] = ry, out[2] = rz;
        return 0;
    }
    if (!(sq > 0.0f)) {
        out[0] = out[1] = out[2] = 0.0f;
        return kVlZeroVector;
    }
    float inv = 1.0f / std::sqrt(sq);
    out[0] = rx * inv;
    out[1] = ry * inv;
    out[2] = rz * inv;
    return 0;
}

// Each value as 16.16 fixed point, truncated toward zero.
inline void toFixed16(const float* values, int32_t* out, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        out[i] = floatToFix1616(values[i]);
}

// The two axes of the plane on which a polygon with this normal projects
// largest.
inline void dominantPlaneAxes(float nx, float ny, float nz, int32_t* a, int32_t* b)
{
    float ax = std::fabs(nx), ay = std::fabs(ny), az = std::fabs(nz);
    if (ax >= ay) {
        if (az <= ax)
            *a = 1, *b = 2;
        else
            *a = 0, *b = 1;
    } else {
        if (az <= ay)
            *a = 0, *b = 2;
        else
            *a = 0, *b = 1;
    }
}

// The area of a polygon projected on the dominant plane of the normal; 0 for
// an empty polygon. Vertices are stride floats apart, position first.
float polygonArea(const float* vertices, int32_t count, int32_t stride, float nx, float ny, float nz);

// The area a ray cone covers on a surface: the cone's radius (tan(spread) x
// distance for a perspective view, else spread itself) over the cosine
// between normal and ray, at least 0.001, squared and times pi.
float coneFootprintArea(int32_t perspective, float distance, float spread, const float* normal, const float* dir);
