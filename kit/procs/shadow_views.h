// The shadow-map views of the three shadow-casting lights, for the
// application's shadow-map pass: the near and far distances (and for the
// infinite light the plane size and eye) that the depth renderer's view and
// the light's look-up will share. Scene boxes are six floats, minimum x, y,
// z then maximum; a null camera means the default camera.
#pragma once

#include <cstdint>

struct VlCamera;
struct VlRenderView;

int32_t spotShadowView(const VlCamera* camera, const VlRenderView* view, const float sceneBox[6],
                       const float position[3], const float direction[3], float* hitherOut, float* yonOut);
int32_t infiniteShadowView(const VlCamera* camera, const VlRenderView* view, const float sceneBox[6],
                           const float direction[3], float* hitherOut, float* yonOut, float* planeSizeOut,
                           float originOut[3]);
int32_t localShadowView(const VlCamera* camera, const float sceneBox[6], const float position[3], float* hitherOut,
                        float* yonOut);

// The local light's face of a point seen from the light, and its near and far
// distances from a scene box.
int32_t localFaceOf(float dx, float dy, float dz);
void localNearFar(const float box[6], const float position[3], float* nearOut, float* farOut);
