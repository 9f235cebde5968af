// The kit camera and the renderer's view box: how a camera becomes the
// projection that the renderers use.
#pragma once

#include <cstdint>

#include "kit/core/system/matrix.h"
#include "kit/core/system/memory.h"

struct VlRenderView;
struct VlRenderer;

enum : uint16_t {
    kCameraPerspective = 2,  // kind; any other kind is orthographic
};

enum : uint16_t {
    kCameraDirection = 1,         // the second vector is a view direction, not a target point
    kCameraOwnMatrix = 0x800,     // the camera's own matrix is the viewing matrix
    kCameraPremultiply = 0x1000,  // the own matrix is multiplied in front of the computed one
};

struct VlCamera : VlObject {
    uint16_t kind;
    uint16_t flags;
    float eye[3];
    float second[3];   // view direction or target point
    float further[3];  // a further direction
    float up[3];
    float fov;        // degrees (perspective)
    float viewWidth;  // orthographic
    float nearDist;
    float farDist;
    Matrix4f own;
};

// The renderer's projection record.
struct VlViewBox {
    int32_t cameraKind;
    float lowX, lowY;  // the viewport's low corner (0, 0)
    float nearDist;
    float width, height;  // viewport size in pixels
    float farDist;
    float aspect;
    float pixelWidth, pixelHeight;
    float scaleX, scaleY;
    float depthScale;
    float centreX, centreY;
    float depthOffset;
    float subFirstCol, subFirstRow, subEndCol, subEndRow;
    int32_t subRegion;
};

// A camera with every field zero, count 0 and destroy method destroyCamera.
VlCamera* newCamera();
int32_t destroyCamera(void* camera);
// A camera with the defaults: perspective, eye (0, 0, -16384) looking along
// +z with +y up, field of view 53.13, near 384, far 48384.
VlCamera* newDefaultCamera();
// Gives a camera the defaults; its own matrix is left as it was. Null is allowed.
void resetCamera(VlCamera* camera);

// The camera's viewing matrix: its own matrix with kCameraOwnMatrix, else
// built from eye, second vector and up (a target point unless
// kCameraDirection), with the own matrix multiplied in front under
// kCameraPremultiply. 203 for a zero view direction, 202 for an up vector
// parallel to it.
int32_t cameraViewMatrix(const VlCamera* camera, Matrix4f* out);

// Fills the view box from the view record and the camera. A camera whose
// numbers would divide by zero (a parallel view width of 0, near equal to
// far, a far distance of 0 in perspective, a field of view of 0) and a view
// with a zero pixel dimension answer 204 and leave the box untouched.
int32_t viewBox(VlViewBox* box, const VlRenderView* view, const VlCamera* camera);

// Makes the camera the renderer's: a copy of it, the viewing matrix and its
// normal matrix (also given to the current attribute state) and the view
// box. Nothing changes on a failure (202, 203, 204).
int32_t setCamera(VlRenderer* renderer, const VlCamera* camera);
