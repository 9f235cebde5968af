// 4x4 float matrices and 3-vectors. Points are row vectors multiplied from
// the left (p' = p x M): the translation is in elements 12 to 14 and the w
// column in elements 3, 7, 11 and 15. Vectors are three consecutive floats,
// so that vertex arrays can be handed in directly.
#pragma once

#include <cstdint>

struct Matrix4f {
    float m[16];
};
using Vec3f = float[3];

void identityMatrix(Matrix4f* m);
// out = a x b; out may be a or b.
void multMatrix(const Matrix4f* a, const Matrix4f* b, Matrix4f* out);
void transposeMatrix(const Matrix4f* m, Matrix4f* out);
// m = m x T, with T a translation, a scale, or the perspective 1/d in element 11.
void translateMatrix(Matrix4f* m, float x, float y, float z);
void scaleMatrix(Matrix4f* m, float x, float y, float z);
void perspectiveMatrix(Matrix4f* m, float d);

double determinant4(const Matrix4f* m);
void adjugate4(const Matrix4f* m, Matrix4f* out);
// 1 when the determinant is exactly 0 (out untouched), else 0.
int32_t invertMatrix(const Matrix4f* m, Matrix4f* out);
// Inverts an affine matrix; 1 (out untouched) when the 3x3 part is singular
// relative to the size of its terms.
int32_t invertMatrix3x4(const Matrix4f* m, Matrix4f* out);
// The cofactor matrix of the 3x3 part, zero translation, w column (0,0,0,1):
// the matrix that carries normals through m.
void adjunct(const Matrix4f* m, Matrix4f* out);

// v x the 3x3 part; out may be v. Inline: every triangle's back-face test
// carries its normal through it.
inline void transformDirection(const Matrix4f* m, const float* v, float* out)
{
    const float* a = m->m;
    float x = v[0] * a[0] + v[1] * a[4] + v[2] * a[8];
    float y = v[0] * a[1] + v[1] * a[5] + v[2] * a[9];
    float z = v[0] * a[2] + v[1] * a[6] + v[2] * a[10];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}
// p x m with w = 1, the result not divided by w; out may be p.
void transformPoint(const Matrix4f* m, const float* p, float* out);

inline void subVec3(const float* a, const float* b, float* out)
{
    out[0] = a[0] - b[0];
    out[1] = a[1] - b[1];
    out[2] = a[2] - b[2];
}
inline void scaleVec3(const float* v, float s, float* out)
{
    out[0] = v[0] * s;
    out[1] = v[1] * s;
    out[2] = v[2] * s;
}
// out = a x b; out may be a or b.
inline void crossVec3(const float* a, const float* b, float* out)
{
    float x = a[1] * b[2] - a[2] * b[1];
    float y = a[2] * b[0] - a[0] * b[2];
    float z = a[0] * b[1] - a[1] * b[0];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}
inline float dotVec3(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
float lengthVec3(const float* v);
// v / |v| and 0; a zero vector gives (0, 0, 0) and 1.
int32_t normalizeVec3(const float* v, float* out);

// The viewing matrix: camera space with z along the view direction and y
// toward up. The second vector is the direction, or the target point when the
// target flag is set. 203 for a zero direction, 202 for an up vector
// parallel to it.
int32_t getVMatrix(Matrix4f* out, const float* eye, const float* second, const float* up, int32_t targetFlag);
