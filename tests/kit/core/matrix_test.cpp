// Matrices, vectors and the viewing matrix.
#include <gtest/gtest.h>

#include "kit/core/render/camera.h"
#include "kit/core/system/matrix.h"
#include "kit/core/system/status.h"

namespace {

// Checks the matrix and vector routines against small results worked out by hand, then the viewing
// matrix and the camera defaults built on them. Matrices are sixteen floats in row order, and
// points are row vectors multiplied from the left, so a translation sits in elements 12 to 14 and
// the left factor of a product acts first. The helpers here build and compare matrices; inverses
// are checked by multiplying back to the identity.
Matrix4f rowsOf(std::initializer_list<float> values)
{
    // Elements not listed stay zero; the list must not exceed sixteen values, as the loop has no
    // bound of its own.
    Matrix4f m{};
    int i = 0;
    for (float v : values)
        m.m[i++] = v;
    return m;
}

// A tolerance of 0 asks for equal elements.
void expectNear(const Matrix4f& a, const Matrix4f& b, float tolerance)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a.m[i], b.m[i], tolerance) << "element " << i;
}

Matrix4f identity()
{
    Matrix4f m;
    identityMatrix(&m);
    return m;
}

TEST(KitMatrix, MultiplyInPlaceAndTranspose)
{
    Matrix4f a = rowsOf({1, 2, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 4, 5, 1});
    Matrix4f b = rowsOf({2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1});
    Matrix4f out;
    multMatrix(&a, &b, &out);
    // b scales the columns of a by 2, 3, 4 and 1, so the last row (3, 4, 5, 1) becomes (6, 12, 20,
    // 1).
    expectNear(out, rowsOf({2, 6, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 6, 12, 20, 1}), 0);
    multMatrix(&a, &b, &a);  // out may be an input
    expectNear(a, out, 0);
    Matrix4f t;
    transposeMatrix(&out, &t);
    EXPECT_EQ(t.m[3], 6.0f);
    EXPECT_EQ(t.m[12], 0.0f);
    // Transposing in place must not read elements it has already overwritten; a second transpose
    // gives back the product.
    transposeMatrix(&t, &t);
    expectNear(t, out, 0);
}

TEST(KitMatrix, TranslateScaleAndPerspectiveMultiplyFromTheRight)
{
    Matrix4f m = identity();
    scaleMatrix(&m, 2, 3, 4);
    translateMatrix(&m, 1, 1, 1);  // m x T: scale first, then move
    float p[3] = {1, 1, 1}, q[3];
    transformPoint(&m, p, q);
    // x is 1 x 2 + 1 = 3; moving before scaling would give (1 + 1) x 2 = 4.
    EXPECT_EQ(q[0], 3.0f);
    EXPECT_EQ(q[1], 4.0f);
    EXPECT_EQ(q[2], 5.0f);
    Matrix4f persp = identity();
    perspectiveMatrix(&persp, 4.0f);
    // Element 11 is 1 / 4, so a point's w becomes z / 4 + 1.
    EXPECT_EQ(persp.m[11], 0.25f);
    EXPECT_EQ(persp.m[15], 1.0f);
}

TEST(KitMatrix, InverseOfAGeneralMatrix)
{
    Matrix4f m = rowsOf({2, 0, 1, 0, 1, 3, 0, 0, 0, 1, 4, 0, 5, -2, 1, 1});
    // The last column is (0, 0, 0, 1), so only the upper 3x3 part counts and the translation row
    // adds nothing.
    EXPECT_NEAR(determinant4(&m), 2 * 12 - 0 + 1 * 1, 1e-9);  // 25
    Matrix4f inv;
    ASSERT_EQ(invertMatrix(&m, &inv), 0);
    Matrix4f product;
    multMatrix(&m, &inv, &product);
    expectNear(product, identity(), 1e-6f);

    // The second row is twice the first, so the determinant is zero; the call answers 1 and leaves
    // its output as it was.
    Matrix4f singular = rowsOf({1, 2, 3, 4, 2, 4, 6, 8, 0, 0, 1, 0, 0, 0, 0, 1});
    Matrix4f untouched = identity();
    EXPECT_EQ(invertMatrix(&singular, &untouched), 1);
    expectNear(untouched, identity(), 0);
}

TEST(KitMatrix, AffineInverseIsRelativeToTheMatrixSize)
{
    Matrix4f small = identity();
    // The determinant is only about 1e-9, yet the matrix is invertible: a fixed threshold could
    // take it for singular.
    scaleMatrix(&small, 1e-3f, 1e-3f, 1e-3f);
    translateMatrix(&small, 1, 2, 3);
    Matrix4f inv;
    ASSERT_EQ(invertMatrix3x4(&small, &inv), 0);
    Matrix4f product;
    multMatrix(&small, &inv, &product);
    expectNear(product, identity(), 1e-4f);

    Matrix4f zeroColumn = identity();
    // With the y column zero, every point lands on y = 0 and no inverse exists.
    zeroColumn.m[1] = zeroColumn.m[5] = zeroColumn.m[9] = 0;
    Matrix4f untouched = identity();
    EXPECT_EQ(invertMatrix3x4(&zeroColumn, &untouched), 1);
    expectNear(untouched, identity(), 0);
}

TEST(KitMatrix, AdjunctCarriesNormals)
{
    // A shear: a normal carried by the cofactor matrix stays perpendicular
    // to the carried surface.
    Matrix4f m = rowsOf({1, 0, 0, 0, 2, 1, 0, 0, 0, 0, 3, 0, 7, 8, 9, 1});
    Matrix4f cof;
    adjunct(&m, &cof);
    EXPECT_EQ(cof.m[12], 0.0f);
    // Element 15 is 1 although the 3x3 determinant is 3, and the translation is not carried over.
    EXPECT_EQ(cof.m[15], 1.0f);
    float tangent[3] = {1, 0, 0}, normal[3] = {0, 1, 0};
    float t2[3], n2[3];
    transformDirection(&m, tangent, t2);
    // Carried by m itself, the normal would become (2, 1, 0), whose dot product with the tangent
    // (1, 0, 0) is 2.
    transformDirection(&cof, normal, n2);
    EXPECT_NEAR(dotVec3(t2, n2), 0.0f, 1e-6f);
    float tangent2[3] = {0, 0, 1}, t3[3];
    transformDirection(&m, tangent2, t3);
    EXPECT_NEAR(dotVec3(t3, n2), 0.0f, 1e-6f);
}

TEST(KitMatrix, VectorHelpers)
{
    float a[3] = {1, 0, 0}, b[3] = {0, 1, 0}, c[3];
    crossVec3(a, b, c);
    EXPECT_EQ(c[2], 1.0f);
    float v[3] = {3, 0, 4};
    EXPECT_EQ(lengthVec3(v), 5.0f);
    float n[3];
    EXPECT_EQ(normalizeVec3(v, n), 0);
    EXPECT_FLOAT_EQ(n[0], 0.6f);
    float zero[3] = {0, 0, 0};
    EXPECT_EQ(lengthVec3(zero), 0.0f);
    // The 9 shows that a failed normalize still writes its output, unlike a failed inversion.
    n[0] = 9;
    EXPECT_EQ(normalizeVec3(zero, n), 1);
    EXPECT_EQ(n[0], 0.0f);
    float d[3];
    subVec3(v, a, d);
    EXPECT_EQ(d[0], 2.0f);
    scaleVec3(d, 0.5f, d);
    EXPECT_EQ(d[2], 2.0f);
}

TEST(KitMatrix, ViewingMatrixOfTheDefaultCamera)
{
    VlCamera* cam = newDefaultCamera();
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(cam->kind, kCameraPerspective);
    EXPECT_EQ(cam->flags, kCameraDirection);
    EXPECT_EQ(cam->eye[2], -16384.0f);
    EXPECT_EQ(cam->fov, 53.13f);
    EXPECT_EQ(cam->nearDist, 384.0f);
    EXPECT_EQ(cam->farDist, 48384.0f);
    Matrix4f view;
    // The last argument tells whether the second vector is a target point (nonzero) or a direction
    // (zero); the default camera stores a direction.
    ASSERT_EQ(getVMatrix(&view, cam->eye, cam->second, cam->up, !(cam->flags & kCameraDirection)), 0);
    float origin[3] = {0, 0, 0}, out[3];
    transformPoint(&view, origin, out);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[1], 0.0f);
    // Depth grows forward from the eye: 0 - (-16384) = 16384.
    EXPECT_EQ(out[2], 16384.0f);
    // y stays toward up and x to the right-handed side.
    float up[3] = {0, 1, -16384}, upOut[3];
    transformPoint(&view, up, upOut);
    EXPECT_EQ(upOut[1], 1.0f);
    EXPECT_EQ(upOut[2], 0.0f);
    destroyCamera(cam);
}

TEST(KitMatrix, ViewingMatrixFromATargetAndItsFailures)
{
    float eye[3] = {10, 0, 0}, target[3] = {0, 0, 0}, up[3] = {0, 0, 1};
    Matrix4f view;
    ASSERT_EQ(getVMatrix(&view, eye, target, up, 1), 0);
    // A point between eye and target lies on the view axis.
    float p[3] = {4, 0, 0}, q[3];
    transformPoint(&view, p, q);
    EXPECT_NEAR(q[0], 0.0f, 1e-6f);
    EXPECT_NEAR(q[1], 0.0f, 1e-6f);
    // The eye looks down -x from 10, so x = 4 lies 10 - 4 = 6 ahead.
    EXPECT_NEAR(q[2], 6.0f, 1e-5f);
    float above[3] = {10, 0, 5};
    transformPoint(&view, above, q);
    EXPECT_NEAR(q[1], 5.0f, 1e-5f);

    // Eye and target coincide, which leaves no direction to look in.
    EXPECT_EQ(getVMatrix(&view, eye, eye, up, 1), kVlZeroDirection);
    // Read as a direction, this is parallel to up, so no sideways axis can be formed.
    float along[3] = {0, 0, 3};
    EXPECT_EQ(getVMatrix(&view, eye, along, up, 0), kVlUpParallel);
}

TEST(KitCamera, NewCameraIsZeroAndResetKeepsTheOwnMatrix)
{
    VlCamera* cam = newCamera();
    EXPECT_EQ(cam->refCount, 0);
    EXPECT_EQ(cam->kind, 0);
    EXPECT_EQ(cam->farDist, 0.0f);
    cam->own.m[5] = 7.0f;
    resetCamera(cam);
    EXPECT_EQ(cam->own.m[5], 7.0f);
    EXPECT_EQ(cam->further[2], 1.0f);
    EXPECT_EQ(cam->up[1], 1.0f);
    EXPECT_EQ(cam->viewWidth, 0.0f);
    resetCamera(nullptr);
    // The count starts at zero, so one reference is taken first to make the release the last one.
    vlRef(cam);
    vlRelease(cam);
}

}  // namespace
