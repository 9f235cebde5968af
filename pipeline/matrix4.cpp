/*
 * Builds 4 by 4 transforms and the vector steps they need, keeping no state between calls.
 * makeFrameTransform joins most of the helpers: cross products complete both frames, an adjugate
 * serves as the inverse of the first, and two products chain the steps. Products and adjugates are
 * built in a local array and copied out last, so the output may share storage with an input.
 */
#include "pipeline/matrix4.h"

#include <cmath>
#include <cstring>

void setIdentity4(double m[4][4])
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            m[i][j] = i == j ? 1.0 : 0.0;
}

void makeInverseTranslation(const double v[3], double m[4][4])
{
    setIdentity4(m);
    for (int i = 0; i < 3; ++i)
        m[i][3] = -v[i];
}

void makeTranslation(const double v[3], double m[4][4])
{
    setIdentity4(m);
    for (int i = 0; i < 3; ++i)
        m[i][3] = v[i];
}

void multiplyMatrix4(const double a[4][4], const double b[4][4], double out[4][4])
{
    double r[4][4];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += a[i][k] * b[k][j];
            r[i][j] = sum;
        }
    std::memcpy(out, r, sizeof r);
}

namespace {

void cross3(const double a[3], const double b[3], double out[3])
{
    double r[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    std::memcpy(out, r, sizeof r);
}

}  // namespace

int normalizeVector(double out[3], const double in[3])
{
    // The limit is on the squared length, so 1e-12 refuses vectors up to about 1e-6 long before
    // the division.
    double squared = in[0] * in[0] + in[1] * in[1] + in[2] * in[2];
    // A NaN length fails this test too and leaves out as it was.
    if (!(squared > shortestSquaredLength))
        return 0;
    double length = std::sqrt(squared);
    for (int i = 0; i < 3; ++i)
        out[i] = in[i] / length;
    return 1;
}

void adjugate3(const double m[3][3], double out[3][3])
{
    double r[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // The cofactor of m[j][i], from the rows and columns after it
            // taken cyclically, which carries the sign.
            int r0 = (j + 1) % 3, r1 = (j + 2) % 3;
            // For i = 0, j = 1 the rows are 2, 0 and the columns 1, 2, giving m[2][1] * m[0][2] -
            // m[2][2] * m[0][1].
            int c0 = (i + 1) % 3, c1 = (i + 2) % 3;
            r[i][j] = m[r0][c0] * m[r1][c1] - m[r0][c1] * m[r1][c0];
        }
    std::memcpy(out, r, sizeof r);
}

void makeFrameTransform(const double a0[3], const double a1[3], const double a2[3], const double b0[3],
                        const double b1[3], const double b2[3], double out[4][4])
{
    double a3[3], b3[3];
    cross3(a1, a2, a3);
    cross3(b1, b2, b3);
    double a[3][3];
    for (int i = 0; i < 3; ++i) {
        a[i][0] = a1[i];
        a[i][1] = a2[i];
        a[i][2] = a3[i];
    }
    double adj[3][3];
    // Orthonormal axes make the determinant 1, so the adjugate is already the inverse and needs no
    // division.
    adjugate3(a, adj);
    double toA[4][4];
    setIdentity4(toA);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            toA[i][j] = adj[i][j];
    double b[4][4];
    setIdentity4(b);
    for (int i = 0; i < 3; ++i) {
        b[i][0] = b1[i];
        b[i][1] = b2[i];
        b[i][2] = b3[i];
        b[i][3] = b0[i];
    }
    double shift[4][4];
    makeInverseTranslation(a0, shift);
    // Right to left: a0 moves to the origin, toA gives coordinates along a's axes, and b lays
    // those out from b0.
    multiplyMatrix4(toA, shift, out);
    multiplyMatrix4(b, out, out);
}
