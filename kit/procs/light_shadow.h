// What the three shadow-casting lights (spot, infinite, local) share: their
// shadow-map parameters and the state derived from them, one shadow map
// with its view box, the percentage-closer look-up of a depth map with its
// randomised bias and noise, the shadow ray toward the light through the
// occluder cache, the camera fits of their shadow-map views and the view
// record handed to the depth renderer.
#pragma once

#include <cstdint>

#include "kit/core/render/camera.h"
#include "kit/core/system/matrix.h"
#include "kit/procs/light_slots.h"

struct RenderContext;
struct Table;
struct VlPrim;
struct VlRenderView;
struct VlShdrContext;
struct VlBound;

// Longest name a shadow view hands out, its terminator included.
constexpr int32_t kShadowNameBytes = 1025;

// The parameters every shadow-casting light has, and what prepare derives.
struct ShadowCommon {
    float minBias;
    float maxBias;
    int32_t xRes;
    int32_t yRes;
    float resFactor;
    int32_t numSamples;  // a count per axis after prepare
    float hither;
    float yon;
    float noise;
    // Derived.
    VlPrim** occluders;  // the last occluder per ray depth
    int32_t occluderSlots;
    uint16_t rayShadows;
    uint16_t shadowMapOn;
};

// A loaded shadow map.
struct ShadowMap {
    Table* table;
    char* cacheName;
    bool loaded;
    bool empty;  // 0 by 0: nothing shadows
    VlViewBox box;
};

void shadowDefaults(ShadowCommon* s);
// The parameter rules of prepare (resFactor at least 1, numSamples to its
// count per axis) and the shadow modes: ray-traced shadows when the render
// traces shadow rays and rays is set, maps when it draws shadow maps and
// map is set. 4 when the occluder cache cannot be had.
int32_t shadowPrepare(ShadowCommon* s, const RenderContext* rc, uint32_t renderFlags, bool rays, bool map);
// Frees the occluder cache and gives the map back to the table cache.
int32_t shadowRelease(ShadowCommon* s, ShadowMap* map, const char* mapName, const RenderContext* rc);
int32_t shadowMapRelease(ShadowMap* map, const char* mapName, const RenderContext* rc);

// Loads the named depth map once; its view box is made from a perspective
// camera of the field fov (degrees) with the header's near and far distances
// over the header's full size (fov 0: no box, the infinite light's map).
int32_t shadowMapLoad(ShadowMap* map, const char* name, const RenderContext* rc, float fov);

// The fraction of the light that the map stops at map position (x, y) and
// depth z, 0 (lit) to 1. everyPoint: every grid point inside the map counts
// in the fraction (the local light's rule), else all n^2 do.
float shadowLookup(const ShadowCommon* s, const Table* map, float x, float y, float z, uint16_t* rand, bool everyPoint);

// The look-up of a perspective map at the camera-space point P through the
// light's viewing matrix; a point behind the light is fully shadowed (1,
// *behind set).
float shadowPerspectiveAt(const ShadowCommon* s, const ShadowMap* map, const Matrix4f* view, const float P[3],
                          uint16_t* rand, bool everyPoint, bool* behind);

// The colour that the shadow ray from sample i toward the light brings back
// (carried in colour, RGBA). dir is the unit direction toward the light,
// distance its distance (0: no limit), level the occluder cache slot.
int32_t shadowRay(ShadowCommon* s, VlShdrContext* sc, int32_t i, const float dir[3], float distance, int32_t depth,
                  int32_t level, float colour[4]);
// The occluder cache slot of a sample's ray depth.
int32_t shadowLevel(const ShadowCommon* s, const RenderContext* rc, int32_t depth);

// The near and far distances of a perspective light view at eye, looking
// along dir with up, fitted to the main view volume and the scene box.
int32_t shadowPerspectiveFit(const VlCamera* camera, const VlRenderView* view, const VlBound* scene,
                             const Matrix4f* model, const float eye[3], const float dir[3], const float up[3],
                             float* nearOut, float* farOut);
// The orthographic fit of the infinite light: depth range, plane size, centre.
int32_t shadowOrthoFit(const VlCamera* camera, const VlRenderView* view, const VlBound* scene, const float d[3],
                       const float u[3], float* minT, float* maxT, float* planeSize, float centre[3]);
// A light camera: kind, flags 1, eye, direction, (0, 0, 1), up, field, plane
// size, near and far; its own matrix follows the main camera.
void shadowCamera(VlCamera* out, uint16_t kind, const float eye[3], const float dir[3], const float up[3], float fov,
                  float planeSize, float nearDist, float farDist, const VlCamera* main);
// The view record of a light view.
void shadowView(VlRenderView* out, int32_t width, int32_t height, const VlRenderView* main);
// Copies a map name into a view's name (at most 1024 characters).
void shadowName(char* out, const char* name);
// The main camera's viewing matrix (the default camera when there is none).
int32_t shadowMainMatrix(const VlCamera* camera, Matrix4f* out);
