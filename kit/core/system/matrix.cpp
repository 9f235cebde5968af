// Matrix and vector helpers.
#include "kit/core/system/matrix.h"

#include <cmath>
#include <cstring>

#include "kit/core/system/status.h"

void identityMatrix(Matrix4f* m)
{
    static const Matrix4f kIdentity = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    *m = kIdentity;
}

void multMatrix(const Matrix4f* a, const Matrix4f* b, Matrix4f* out)
{
    // Built in a local because each row of the result needs all of b, which out may overlay.
    Matrix4f r;
    for (int i = 0; i < 4; ++i) {
        const float* ar = a->m + 4 * i;
        for (int j = 0; j < 4; ++j)
            r.m[4 * i + j] = ar[0] * b->m[j] + ar[1] * b->m[4 + j] + ar[2] * b->m[8 + j] + ar[3] * b->m[12 + j];
    }
    *out = r;
}

void transposeMatrix(const Matrix4f* m, Matrix4f* out)
{
    // The local allows an in-place transpose; writing directly would overwrite element 1 before it
    // had been read for element 4.
    Matrix4f r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[4 * j + i] = m->m[4 * i + j];
    *out = r;
}

void translateMatrix(Matrix4f* m, float x, float y, float z)
{
    // m x T adds w-column multiples of (x, y, z) to the first three columns.
    for (int i = 0; i < 4; ++i) {
        // In an affine matrix w is 0 in the first three rows and 1 in the last, so only elements
        // 12 to 14 move, by exactly (x, y, z).
        float w = m->m[4 * i + 3];
        m->m[4 * i] += w * x;
        m->m[4 * i + 1] += w * y;
        m->m[4 * i + 2] += w * z;
    }
}

void scaleMatrix(Matrix4f* m, float x, float y, float z)
{
    // Row 3 is scaled too, so an existing translation grows with the rest: element 12 at 5 with x
    // = 2 becomes 10.
    for (int i = 0; i < 4; ++i) {
        m->m[4 * i] *= x;
        m->m[4 * i + 1] *= y;
        m->m[4 * i + 2] *= z;
    }
}

void perspectiveMatrix(Matrix4f* m, float d)
{
    // T is the identity with 1/d in element 11: column 3 gains column 2 / d.
    float q = 1.0f / d;
    // Starting from the identity with d = 2, the point (0, 0, 4) gets w = 1 + 4 / 2 = 3. d must
    // not be 0.
    for (int i = 0; i < 4; ++i)
        m->m[4 * i + 3] += m->m[4 * i + 2] * q;
}

namespace {

// The 3x3 minor of a 4x4 matrix without row r and column c, in double.
double minor3(const float* a, int r, int c)
{
    // The indices that remain after the removal, in ascending order: r = 1 leaves rows 0, 2 and 3.
    int rows[3], cols[3];
    for (int i = 0, k = 0; i < 4; ++i)
        if (i != r)
            rows[k++] = i;
    for (int j = 0, k = 0; j < 4; ++j)
        if (j != c)
            cols[k++] = j;
    auto e = [&](int i, int j) { return static_cast<double>(a[4 * rows[i] + cols[j]]); };
    return e(0, 0) * (e(1, 1) * e(2, 2) - e(1, 2) * e(2, 1)) - e(0, 1) * (e(1, 0) * e(2, 2) - e(1, 2) * e(2, 0)) +
           e(0, 2) * (e(1, 0) * e(2, 1) - e(1, 1) * e(2, 0));
}

}  // namespace

double determinant4(const Matrix4f* m)
{
    double d = 0;
    // Expansion along row 0, with signs + - + -.
    for (int j = 0; j < 4; ++j) {
        double cof = ((j & 1) ? -1.0 : 1.0) * minor3(m->m, 0, j);
        d += static_cast<double>(m->m[j]) * cof;
    }
    return d;
}

void adjugate4(const Matrix4f* m, Matrix4f* out)
{
    Matrix4f r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            // The adjugate is the transposed cofactor matrix.
            double cof = (((i + j) & 1) ? -1.0 : 1.0) * minor3(m->m, i, j);
            r.m[4 * j + i] = static_cast<float>(cof);
        }
    *out = r;
}

int32_t invertMatrix(const Matrix4f* m, Matrix4f* out)
{
    double det = determinant4(m);
    // Only an exact zero is refused, so a nearly singular matrix still gets an inverse, with very
    // large elements. The division would otherwise be by zero.
    if (det == 0.0)
        return 1;
    Matrix4f adj;
    adjugate4(m, &adj);
    for (int i = 0; i < 16; ++i)
        out->m[i] = static_cast<float>(adj.m[i] / det);
    return 0;
}

// Never reads the w column: it is taken to be (0, 0, 0, 1) and written that way, so a perspective
// matrix would lose its w terms here.
int32_t invertMatrix3x4(const Matrix4f* m, Matrix4f* out)
{
    const float* a = m->m;
    auto e = [&](int i, int j) { return static_cast<double>(a[4 * i + j]); };
    // The six terms of the determinant, summed apart by sign, so that the
    // singularity test is relative to the size of the matrix.
    double pos = 0, neg = 0;
    auto term = [&](double t) {
        if (t >= 0)
            pos += t;
        else
            neg += t;
    };
    term(e(0, 0) * e(1, 1) * e(2, 2));
    term(e(0, 1) * e(1, 2) * e(2, 0));
    term(e(0, 2) * e(1, 0) * e(2, 1));
    term(-e(0, 2) * e(1, 1) * e(2, 0));
    term(-e(0, 1) * e(1, 0) * e(2, 2));
    term(-e(0, 0) * e(1, 2) * e(2, 1));
    double det = pos + neg;
    // neg is never above 0, so this is the sum of the terms' absolute values.
    double size = pos - neg;
    // All six terms are zero; the ratio below would be 0 / 0.
    if (size == 0.0)
        return 1;
    // The ratio does not depend on uniform scale: a scale by 0.001 has det and size both 1e-9,
    // ratio 1, and is inverted. Rows (1, 1, 0), (1, 1.00001, 0), (0, 0, 1) give 1e-5 / 2.00001,
    // about 5e-6, and are refused.
    double rel = det / size;
    if (rel > -5e-5 && rel < 5e-5)
        return 1;
    double inv[3][3];
    // Cofactors over the determinant, stored transposed: inv[1][0] comes from the minor without
    // row 0 and column 1.
    inv[0][0] = (e(1, 1) * e(2, 2) - e(1, 2) * e(2, 1)) / det;
    inv[1][0] = -(e(1, 0) * e(2, 2) - e(1, 2) * e(2, 0)) / det;
    inv[2][0] = (e(1, 0) * e(2, 1) - e(1, 1) * e(2, 0)) / det;
    inv[0][1] = -(e(0, 1) * e(2, 2) - e(0, 2) * e(2, 1)) / det;
    inv[1][1] = (e(0, 0) * e(2, 2) - e(0, 2) * e(2, 0)) / det;
    inv[2][1] = -(e(0, 0) * e(2, 1) - e(0, 1) * e(2, 0)) / det;
    inv[0][2] = (e(0, 1) * e(1, 2) - e(0, 2) * e(1, 1)) / det;
    inv[1][2] = -(e(0, 0) * e(1, 2) - e(0, 2) * e(1, 0)) / det;
    inv[2][2] = (e(0, 0) * e(1, 1) - e(0, 1) * e(1, 0)) / det;
    Matrix4f r;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            r.m[4 * i + j] = static_cast<float>(inv[i][j]);
        r.m[4 * i + 3] = 0.0f;
    }
    // The translation of the inverse: -(t x inverse part).
    for (int j = 0; j < 3; ++j)
        r.m[12 + j] = static_cast<float>(-(e(3, 0) * inv[0][j] + e(3, 1) * inv[1][j] + e(3, 2) * inv[2][j]));
    r.m[15] = 1.0f;
    *out = r;
    return 0;
}

// No division by the determinant, so a singular matrix works too, but lengths change: a uniform
// scale by 2 multiplies normals by 4. Scaling x alone by 2 gives the diagonal (1, 2, 2), which
// takes normal (1, 1, 0) to (1, 2, 0), still perpendicular to the surface direction (1, -1, 0)
// carried to (2, -1, 0). A mirroring matrix gives the opposite sign to the inverse transpose.
void adjunct(const Matrix4f* m, Matrix4f* out)
{
    const float* a = m->m;
    auto e = [&](int i, int j) { return a[4 * i + j]; };
    Matrix4f r;
    r.m[0] = e(1, 1) * e(2, 2) - e(1, 2) * e(2, 1);
    r.m[1] = -(e(1, 0) * e(2, 2) - e(1, 2) * e(2, 0));
    r.m[2] = e(1, 0) * e(2, 1) - e(1, 1) * e(2, 0);
    r.m[4] = -(e(0, 1) * e(2, 2) - e(0, 2) * e(2, 1));
    r.m[5] = e(0, 0) * e(2, 2) - e(0, 2) * e(2, 0);
    r.m[6] = -(e(0, 0) * e(2, 1) - e(0, 1) * e(2, 0));
    r.m[8] = e(0, 1) * e(1, 2) - e(0, 2) * e(1, 1);
    r.m[9] = -(e(0, 0) * e(1, 2) - e(0, 2) * e(1, 0));
    r.m[10] = e(0, 0) * e(1, 1) - e(0, 1) * e(1, 0);
    r.m[3] = r.m[7] = r.m[11] = 0.0f;
    r.m[12] = r.m[13] = r.m[14] = 0.0f;
    r.m[15] = 1.0f;
    *out = r;
}

void transformPoint(const Matrix4f* m, const float* p, float* out)
{
    const float* a = m->m;
    float x = p[0] * a[0] + p[1] * a[4] + p[2] * a[8] + a[12];
    float y = p[0] * a[1] + p[1] * a[5] + p[2] * a[9] + a[13];
    float z = p[0] * a[2] + p[1] * a[6] + p[2] * a[10] + a[14];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

float lengthVec3(const float* v)
{
    // Zero components are left out, so that a zero vector needs no root.
    float sum = 0.0f;
    for (int i = 0; i < 3; ++i)
        if (v[i] != 0.0f)
            sum += v[i] * v[i];
    return sum == 0.0f ? 0.0f : std::sqrt(sum);
}

int32_t normalizeVec3(const float* v, float* out)
{
    // Taken before out is written, so v and out may be the same array, as getVMatrix relies on.
    // Components so small that their squares underflow to 0 count as a zero vector.
    float len = lengthVec3(v);
    if (len == 0.0f) {
        out[0] = out[1] = out[2] = 0.0f;
        return 1;
    }
    float q = 1.0f / len;
    out[0] = v[0] * q;
    out[1] = v[1] * q;
    out[2] = v[2] * q;
    return 0;
}

// Builds the axes n (forward), u (side) and v (corrected up), then joins the move to the eye with
// the rotation. Both error returns come before out is written.
int32_t getVMatrix(Matrix4f* out, const float* eye, const float* second, const float* up, int32_t targetFlag)
{
    float d[3];
    if (targetFlag)
        subVec3(second, eye, d);
    else
        d[0] = second[0], d[1] = second[1], d[2] = second[2];
    float n[3], u[3], v[3];
    if (normalizeVec3(d, n) != 0)
        return kVlZeroDirection;
    // Direction (0, 0, 5) with up (0, 1, 0) gives (5, 0, 0), normalized to u = (1, 0, 0). A zero
    // up vector also yields a zero product and returns kVlUpParallel.
    crossVec3(up, d, u);
    if (normalizeVec3(u, u) != 0)
        return kVlUpParallel;
    // n and u are perpendicular unit vectors, so v already has length 1.
    crossVec3(n, u, v);
    Matrix4f t;
    identityMatrix(&t);
    translateMatrix(&t, -eye[0], -eye[1], -eye[2]);
    // The axes stand in the columns, so a row vector times r yields its dot products with u, v and
    // n.
    Matrix4f r = {{u[0], v[0], n[0], 0, u[1], v[1], n[1], 0, u[2], v[2], n[2], 0, 0, 0, 0, 1}};
    // The translation must come first: the eye has to be at the origin before the axes are turned.
    multMatrix(&t, &r, out);
    return 0;
}
