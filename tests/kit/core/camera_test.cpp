// The view box of a camera over a view, and setting a renderer's camera.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "geometry_support.h"
#include "kit/core/prims/instance.h"

namespace {

using namespace geomtest;

// Checks the numbers that viewBox derives from a camera and a hand-made view, then what setCamera
// stores in a renderer. The view box tests need no renderer: viewOf zeroes a view, fills in size,
// pixel shape and flags, and a test adds sub-region edges itself where it sets that flag. The
// setCamera test runs on the geometry fixture and compares matrices byte for byte, so that a copy
// recomputed with other rounding would show. Both halves also feed in bad cameras and check that
// the earlier output is left as it was.
VlRenderView viewOf(uint16_t w, uint16_t h, float pw = 1, float ph = 1, uint16_t flags = 0)
{
    VlRenderView v;
    std::memset(&v, 0, sizeof v);
    v.width = w;
    v.height = h;
    v.pixelWidth = pw;
    v.pixelHeight = ph;
    v.flags = flags;
    return v;
}

TEST(KitViewBox, DefaultCameraAt640x480)
{
    VlCamera* c = newDefaultCamera();
    const VlRenderView v = viewOf(640, 480);
    VlViewBox b;
    ASSERT_EQ(viewBox(&b, &v, c), 0);
    // Half the field of view with pi taken as 3.14159.
    const double t = 1 / std::tan(53.13 * 3.14159 / 360);
    // Half of 53.13 degrees is 26.565, whose tangent is 0.5, so t comes to 2 and the default
    // scales are 320 * 2 = 640 and 240 * 2 = 480.
    EXPECT_NEAR(t, 2.0, 1e-5);
    EXPECT_EQ(b.cameraKind, 2);
    EXPECT_EQ(b.lowX, 0.0f);
    EXPECT_EQ(b.width, 640.0f);
    EXPECT_EQ(b.height, 480.0f);
    EXPECT_EQ(b.nearDist, 384.0f);
    EXPECT_EQ(b.farDist, 48384.0f);
    EXPECT_EQ(b.centreX, 320.0f);
    EXPECT_EQ(b.centreY, 240.0f);
    EXPECT_NEAR(b.scaleX, 320 * t, 1e-3);
    EXPECT_NEAR(b.scaleY, 240 * t, 1e-3);
    EXPECT_NEAR(b.aspect, 640 * t * 1 * 0.5, 1e-3);
    // These two values map 1 / z onto the depth range 1 to 32767. Here 384 / r is 387.072, so the
    // scale is about -12682801 and the offset about 33029.128; z = 384 gives 1 and z = 48384 gives
    // 32767. The scale is so large that neighbouring floats are 1 apart, hence the tolerance of 2.
    const double r = 1 - 384.0 / 48384.0;
    EXPECT_NEAR(b.depthScale, -(384 / r) * 32766, 2);
    EXPECT_NEAR(b.depthOffset, 32766 / r + 1, 1e-2);
    EXPECT_EQ(b.subRegion, 0);
    destroyCamera(c);
}

TEST(KitViewBox, PixelAspect)
{
    VlCamera* c = newDefaultCamera();
    const double t = 1 / std::tan(53.13 * 3.14159 / 360);
    struct Case {
        float pw, ph;
        uint16_t flags;
        double sx, sy, aspect;  // before the field-of-view factor t
    };
    // Without a flag the axis with the longer pixel side loses scale, and the aspect factor is
    // 0.5. With a flag the other axis gains scale instead, and the factor is 2. For the first row
    // the box's aspect is 640 * 2 * 0.5 * 0.5 = 320.
    const Case cases[] = {
        {2, 1, 0, 160, 240, 0.5},          // the x scale is halved
        {2, 1, kViewScaleY, 320, 480, 2},  // the y scale doubled instead
        {1, 2, 0, 320, 120, 0.5},
        {1, 2, kViewScaleX, 640, 240, 2},
    };
    for (const Case& k : cases) {
        const VlRenderView v = viewOf(640, 480, k.pw, k.ph, k.flags);
        VlViewBox b;
        ASSERT_EQ(viewBox(&b, &v, c), 0);
        EXPECT_NEAR(b.scaleX, k.sx * t, 1e-3) << k.pw << " " << k.flags;
        EXPECT_NEAR(b.scaleY, k.sy * t, 1e-3) << k.pw << " " << k.flags;
        EXPECT_NEAR(b.aspect, 640 * t * k.aspect * 0.5, 1e-3);
        EXPECT_EQ(b.pixelWidth, k.pw);
    }
    destroyCamera(c);
}

TEST(KitViewBox, ParallelCameraAndSubRegion)
{
    VlCamera* c = newDefaultCamera();
    c->kind = 1;
    c->viewWidth = 100;
    VlRenderView v = viewOf(200, 100, 1, 1, kViewSubRegion);
    v.firstCol = 10, v.endCol = 60, v.firstRow = 5, v.endRow = 45;
    VlViewBox b;
    ASSERT_EQ(viewBox(&b, &v, c), 0);
    EXPECT_EQ(b.cameraKind, 1);
    // The divisor 50 is half the view width and serves both axes, with half the pixel size above
    // it: 100 / 50 = 2 and 50 / 50 = 1. The sub-region of 50 by 40 pixels does not enter into the
    // scales.
    EXPECT_FLOAT_EQ(b.scaleX, 100.0f / 50);
    EXPECT_FLOAT_EQ(b.scaleY, 50.0f / 50);
    // Parallel depth is linear in z, with the same ends as the perspective one: z = 384 gives 1
    // and z = 48384 gives 32767.
    EXPECT_FLOAT_EQ(b.depthScale, 32766.0f / (48384 - 384));
    EXPECT_FLOAT_EQ(b.depthOffset, 1 - 32766.0f / 48000 * 384);
    EXPECT_EQ(b.subRegion, 1);
    EXPECT_EQ(b.subFirstCol, 10.0f);
    EXPECT_EQ(b.subFirstRow, 5.0f);
    EXPECT_EQ(b.subEndCol, 60.0f);
    EXPECT_EQ(b.subEndRow, 45.0f);
    // Any kind but 2 is parallel: a new camera's 0 too.
    c->kind = 0;
    ASSERT_EQ(viewBox(&b, &v, c), 0);
    EXPECT_EQ(b.cameraKind, 0);
    EXPECT_FLOAT_EQ(b.scaleX, 2.0f);
    destroyCamera(c);
}

TEST(KitViewBox, CamerasThatWouldDivideByZeroAreRefused)
{
    struct Case {
        uint16_t kind;
        float viewWidth, nearDist, farDist, fov, pw;
    };
    const Case cases[] = {
        {1, 0, 384, 48384, 53.13f, 1},  // parallel without a view width
        {1, 100, 500, 500, 53.13f, 1},  // near equal to far
        {2, 0, 384, 384, 53.13f, 1},
        {2, 0, 384, 0, 53.13f, 1},      // perspective with far 0
        {2, 0, 384, 48384, 0, 1},       // no field of view
        {2, 0, 384, 48384, 53.13f, 0},  // a pixel of no width
    };
    VlCamera* c = newCamera();
    for (const Case& k : cases) {
        // One camera serves all the rows, so it is reset first; otherwise a value from the row
        // before could cause the refusal.
        resetCamera(c);
        c->kind = k.kind;
        c->viewWidth = k.viewWidth;
        c->nearDist = k.nearDist;
        c->farDist = k.farDist;
        c->fov = k.fov;
        const VlRenderView v = viewOf(640, 480, k.pw, 1);
        VlViewBox b;
        // The pattern makes a partial write visible: a refused camera must leave the caller's box
        // alone, and cameraKind then still reads as four 0x5a bytes.
        std::memset(&b, 0x5a, sizeof b);
        EXPECT_EQ(viewBox(&b, &v, c), kVlBadCamera) << k.kind << " " << k.viewWidth << " " << k.farDist;
        EXPECT_EQ(b.cameraKind, 0x5a5a5a5a);  // untouched
    }
    destroyCamera(c);
}

// Adds nothing to the geometry fixture; it gives these tests a suite name of their own.
class KitSetCamera : public KitGeometry {};

TEST_F(KitSetCamera, MatricesViewBoxAndCurrentState)
{
    start();
    VlCamera* c = newDefaultCamera();
    c->eye[0] = 100;
    c->flags = 0;  // the second vector is a target point
    c->second[0] = 100, c->second[1] = 0, c->second[2] = 0;
    ASSERT_EQ(setCamera(r, c), 0);
    // The eye goes to the origin, the target along +z.
    float p[3] = {100, 0, -16384};
    transformPoint(&r->viewMatrix, p, p);
    EXPECT_NEAR(p[0], 0, 1e-3);
    EXPECT_NEAR(p[2], 0, 1e-2);
    float q[3] = {100, 0, 0};
    transformPoint(&r->viewMatrix, q, q);
    EXPECT_NEAR(q[2], 16384, 1e-2);
    // The matrix for normals is the adjunct of the view matrix, and the current state must start
    // with the same pair, or geometry added next would be placed by an older camera.
    Matrix4f adj;
    adjunct(&r->viewMatrix, &adj);
    EXPECT_EQ(std::memcmp(&adj, &r->normalMatrix, sizeof adj), 0);
    EXPECT_EQ(std::memcmp(&r->currentState->point, &r->viewMatrix, sizeof adj), 0);
    EXPECT_EQ(std::memcmp(&r->currentState->normal, &r->normalMatrix, sizeof adj), 0);
    EXPECT_EQ(r->camera.eye[0], 100.0f);
    EXPECT_EQ(r->rc.viewBox->width, 640.0f);
    EXPECT_EQ(r->rc.perspective, 1);

    // The camera's own matrix, alone or in front of the computed one.
    c->flags = kCameraDirection | kCameraOwnMatrix;
    identityMatrix(&c->own);
    translateMatrix(&c->own, 1, 2, 3);
    ASSERT_EQ(setCamera(r, c), 0);
    // With its own matrix flagged, the camera's eye and direction have no part in the result: the
    // matrix is taken over bit for bit.
    EXPECT_EQ(std::memcmp(&r->viewMatrix, &c->own, sizeof adj), 0);
    c->flags = kCameraDirection | kCameraPremultiply;
    // second[1] is still 0 from the target point above, so the vector is now the direction (0, 0,
    // 1).
    c->second[0] = 0, c->second[2] = 1;
    ASSERT_EQ(setCamera(r, c), 0);
    float o[3] = {100, 0, -16384};
    transformPoint(&r->viewMatrix, o, o);
    // The computed matrix takes the eye to the origin and the camera's own translation adds (1, 2,
    // 3) to it.
    EXPECT_NEAR(o[0], 1, 1e-3);
    EXPECT_NEAR(o[1], 2, 1e-3);
    EXPECT_NEAR(o[2], 3, 1e-2);

    // Refusals change nothing.
    const Matrix4f before = r->viewMatrix;
    const VlViewBox boxBefore = *r->rc.viewBox;
    struct Case {
        float second[3], up[3];
        uint16_t kind;
        float viewWidth;
        int32_t status;
    };
    // The rows fail at different stages: no direction, a direction along the up vector, and a
    // parallel camera with no view width, which only the view box refuses. The last one shows that
    // the matrices may not be stored before the view box has been accepted.
    const Case cases[] = {
        {{0, 0, 0}, {0, 1, 0}, 2, 0, kVlZeroDirection},
        {{0, 1, 0}, {0, 1, 0}, 2, 0, kVlUpParallel},
        {{0, 0, 1}, {0, 1, 0}, 1, 0, kVlBadCamera},
    };
    for (const Case& k : cases) {
        resetCamera(c);
        std::memcpy(c->second, k.second, sizeof k.second);
        std::memcpy(c->up, k.up, sizeof k.up);
        c->kind = k.kind;
        c->viewWidth = k.viewWidth;
        EXPECT_EQ(setCamera(r, c), k.status);
        EXPECT_EQ(std::memcmp(&r->viewMatrix, &before, sizeof before), 0);
        EXPECT_EQ(std::memcmp(r->rc.viewBox, &boxBefore, sizeof boxBefore), 0);
        // The renderer keeps its own copy of the last accepted camera, so resetting c does not
        // alter it.
        EXPECT_EQ(r->camera.eye[0], 100.0f);
    }
    destroyCamera(c);
}

}  // namespace
