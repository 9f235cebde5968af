// Camera records.
#include "kit/core/camera.h"

#include <cstring>

// Allocates camera records that carry their own destroy function, and fills them with a default
// perspective view.
VlCamera* newCamera() {
    VlCamera* c = static_cast<VlCamera*>(newObject(sizeof(VlCamera)));
    if (c == nullptr) return nullptr;
    // Clearing must come before destroy is set, or it would wipe the pointer.
    std::memset(static_cast<void*>(c), 0, sizeof(VlCamera));
    c->destroy = destroyCamera;
    return c;
}

int32_t destroyCamera(void* camera) { return freeBytes(camera); }

void resetCamera(VlCamera* c) {
    if (c == nullptr) return;
    c->kind = kCameraPerspective;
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

VlCamera* newDefaultCamera() {
    VlCamera* c = newCamera();
    // A failed allocation needs no test here: resetCamera ignores null, and the null is returned.
    resetCamera(c);
    return c;
}
