// Small matrix and vector helpers (row-major doubles, column vectors: the
// translation is the fourth column), as the host's transformation of a
// selection takes them. The lights turn their inserts with them.
#pragma once

void setIdentity4(double m[4][4]);
// Identity with -x, -y, -z in the fourth column.
void makeInverseTranslation(const double v[3], double m[4][4]);
// Identity with x, y, z in the fourth column.
void makeTranslation(const double v[3], double m[4][4]);
// out = a b; out may be a or b.
void multiplyMatrix4(const double a[4][4], const double b[4][4], double out[4][4]);

// The squared length at or below which a vector has no direction.
inline constexpr double shortestSquaredLength = 1e-12;
// 1 with out = in / |in|; 0 (out untouched) when in is too short. out may
// be in.
int normalizeVector(double out[3], const double in[3]);
// The transposed cofactor matrix of m: its inverse times its determinant.
void adjugate3(const double m[3][3], double out[3][3]);
// The transform that carries frame a (origin a0, axes a1, a2) onto frame b
// (origin b0, axes b1, b2); the third axes are the cross products. For
// orthonormal right-handed axes it is a rigid move.
void makeFrameTransform(const double a0[3], const double a1[3], const double a2[3], const double b0[3],
                        const double b1[3], const double b2[3], double out[4][4]);
