// Camera records.
#include "kit/core/render/camera.h"

#include <cmath>
#include <cstring>

#include "kit/core/prims/instance.h"
#include "kit/core/render/renderer.h"
#include "kit/core/system/status.h"

// Creates cameras, gives them defaults, and turns a camera into the viewing matrix and projection
// numbers that a renderer uses. setCamera drives the work: it gets the matrix from
// cameraViewMatrix and the projection from viewBox, and stores both in the renderer only once
// neither can fail any more. The renderer keeps its own copy, so later edits to the caller's
// camera have no effect until setCamera runs again.
VlCamera* newCamera()
{
    VlCamera* c = static_cast<VlCamera*>(newObject(sizeof(VlCamera)));
    if (c == nullptr)
        return nullptr;
    // This also clears the object header, so the destroy method has to be set afterwards.
    std::memset(static_cast<void*>(c), 0, sizeof(VlCamera));
    c->destroy = destroyCamera;
    return c;
}

int32_t destroyCamera(void* camera) { return freeBytes(camera); }

void resetCamera(VlCamera* c)
{
    if (c == nullptr)
        return;
    c->kind = kCameraPerspective;
    // Assigning the whole flag word drops both own-matrix flags, so the matrix left in the camera
    // has no effect after a reset.
    c->flags = kCameraDirection;
    const float eye[3] = {0.0f, 0.0f, -16384.0f};
    const float ahead[3] = {0.0f, 0.0f, 1.0f};
    const float up[3] = {0.0f, 1.0f, 0.0f};
    std::memcpy(c->eye, eye, sizeof eye);
    std::memcpy(c->second, ahead, sizeof ahead);
    std::memcpy(c->further, ahead, sizeof ahead);
    std::memcpy(c->up, up, sizeof up);
    c->fov = 53.13f;
    c->viewWidth = 0.0f;
    c->nearDist = 384.0f;
    c->farDist = 48384.0f;
}

VlCamera* newDefaultCamera()
{
    VlCamera* c = newCamera();
    // A failed allocation needs no check here, since resetCamera ignores null and the null is then
    // returned.
    resetCamera(c);
    return c;
}

int32_t cameraViewMatrix(const VlCamera* c, Matrix4f* out)
{
    // The own matrix takes precedence over kCameraPremultiply, and the eye and vectors are not
    // looked at.
    if (c->flags & kCameraOwnMatrix) {
        *out = c->own;
        return 0;
    }
    Matrix4f m;
    int32_t status = getVMatrix(&m, c->eye, c->second, c->up, (c->flags & kCameraDirection) ? 0 : 1);
    if (status != 0)
        return status;
    if (c->flags & kCameraPremultiply)
        multMatrix(&c->own, &m, out);
    else
        *out = m;
    return 0;
}

int32_t viewBox(VlViewBox* box, const VlRenderView* view, const VlCamera* camera)
{
    const bool perspective = camera->kind == kCameraPerspective;
    const double nearDist = camera->nearDist, farDist = camera->farDist;
    const double pw = view->pixelWidth, ph = view->pixelHeight;
    // These tests come before any write and guard the divisions below; near equal to far would
    // make both depth formulas divide by zero.
    if (pw == 0.0 || ph == 0.0 || nearDist == farDist)
        return kVlBadCamera;
    if (perspective ? (farDist == 0.0 || camera->fov == 0.0f) : camera->viewWidth == 0.0f)
        return kVlBadCamera;

    const double width = view->width, height = view->height;
    const double hw = width * 0.5, hh = height * 0.5;
    double sx = hw, sy = hh, aspect = 1.0;
    const bool flagY = (view->flags & kViewScaleY) != 0, flagX = (view->flags & kViewScaleX) != 0;
    // With neither flag the axis is chosen so that the factor is at most 1: pixels 1 wide and 2
    // high halve sy. With both flags both axes are scaled, and aspect keeps the second ratio.
    const bool neither = !flagY && !flagX;
    if (flagY || (neither && pw <= ph)) {
        sy = hh * pw / ph;
        aspect = pw / ph;
    }
    if (flagX || (neither && pw > ph)) {
        sx = hw * ph / pw;
        aspect = ph / pw;
    }
    double depthScale, depthOffset;
    if (perspective) {
        // Half the field of view in radians, pi taken as 3.14159.
        const double t = 1.0 / std::tan(camera->fov * 0.00872663888888889);
        aspect = (width > height ? width : height) * t * aspect * 0.5;
        sx *= t;
        sy *= t;
        const double r = 1.0 - nearDist / farDist;
        // Depth is depthOffset + depthScale / z here, which gives 1 at the near distance and 32767
        // at the far one.
        depthScale = -(nearDist / r) * 32766.0;
        depthOffset = (1.0 / r) * 32766.0 + 1.0;
    } else {
        const double halfWidth = camera->viewWidth * 0.5;
        sx /= halfWidth;
        sy /= halfWidth;
        // Depth is linear in z here, depthOffset + depthScale * z, with the same range of 1 to
        // 32767.
        depthScale = 32766.0 / (farDist - nearDist);
        depthOffset = 1.0 - depthScale * nearDist;
    }

    // Every field must be filled from here on, because setCamera passes an uninitialised box and
    // copies it whole.
    box->cameraKind = camera->kind;
    box->lowX = box->lowY = 0.0f;
    box->nearDist = camera->nearDist;
    box->width = static_cast<float>(width);
    box->height = static_cast<float>(height);
    box->farDist = camera->farDist;
    box->aspect = static_cast<float>(aspect);
    box->pixelWidth = view->pixelWidth;
    box->pixelHeight = view->pixelHeight;
    box->scaleX = static_cast<float>(sx);
    box->scaleY = static_cast<float>(sy);
    box->depthScale = static_cast<float>(depthScale);
    box->centreX = static_cast<float>(hw);
    box->centreY = static_cast<float>(hh);
    box->depthOffset = static_cast<float>(depthOffset);
    if (view->flags & kViewSubRegion) {
        box->subRegion = 1;
        box->subFirstCol = static_cast<float>(view->firstCol);
        box->subFirstRow = static_cast<float>(view->firstRow);
        box->subEndCol = static_cast<float>(view->endCol);
        box->subEndRow = static_cast<float>(view->endRow);
    } else {
        box->subRegion = 0;
        box->subFirstCol = box->subFirstRow = box->subEndCol = box->subEndRow = 0.0f;
    }
    return 0;
}

int32_t setCamera(VlRenderer* r, const VlCamera* camera)
{
    Matrix4f view;
    int32_t status = cameraViewMatrix(camera, &view);
    if (status != 0)
        return status;
    VlViewBox box;
    status = viewBox(&box, r->view, camera);
    if (status != 0)
        return status;
    r->camera = *camera;
    // The copy lives inside the renderer, so it must not carry over the source's reference count
    // or destroy method.
    r->camera.refCount = 0;
    r->camera.destroy = nullptr;
    r->viewMatrix = view;
    adjunct(&view, &r->normalMatrix);
    *r->rc.viewBox = box;
    r->rc.perspective = camera->kind == kCameraPerspective ? 1 : 0;
    // The current state, if there is one, holds its own matrices and would otherwise go on using
    // the previous camera's.
    if (VlInstMarker* s = r->currentState) {
        s->point = r->viewMatrix;
        s->normal = r->normalMatrix;
    }
    return 0;
}
