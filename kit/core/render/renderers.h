// The concrete renderers that renderStart makes: the scan-line renderer
// (kind 1) and the depth renderer for shadow maps (kind 2).
#pragma once

#include <cstdint>

#include "kit/procs/proc.h"

struct TableCache;
struct VlCamera;
struct VlContext;
struct VlRenderView;
struct VlRenderer;

// Scan-line renderer flags (the "flags" option).
enum : uint16_t {
    kScanShadowVolumes = 2,
    kScanRayTrace = 16,
    kScanConeFootprints = 32,
    kScanRayRegister = 64,  // set whenever ray tracing is asked for
    kScanAdaptive100 = 0x100,
    kScanAdaptive200 = 0x200,
};

// Depth renderer flags: stages switched off.
enum : uint16_t {
    kDepthNoFrame = 0x100,
    kDepthNoVisibility = 0x200,
    kDepthNoWrite = 0x400,
};

// The shading-context masks each renderer starts with.
constexpr uint32_t kScanShadingMask = kMaskPositions | kMaskSampleColors | kMaskRays | kMaskHits;
constexpr uint32_t kDepthShadingMask = kMaskPositions | kMaskSampleColors;

// The steps every concrete renderer's creation shares: the record with its
// common part, the destroy method, the view, the user value, the flags and a
// copy of the camera. A failure frees what it made and carries the renderer
// module bit.
int32_t newRendererRecord(VlContext* ctx, TableCache* appTableCache, int32_t (*destroy)(void*), VlRenderView* view,
                          void* userValue, uint16_t flags, const VlCamera* camera, VlRenderer** out);
// The renderer's shading context for 32 samples with its starting mask; a
// failure carries the renderer module bit.
int32_t attachShadingContext(VlRenderer* renderer, uint32_t mask);

// Releases the renderer's attribute states (and with them the scene the
// states hold) and frees its shading context.
void freeRendererStates(VlRenderer* renderer);

int32_t newScanLineRenderer(VlContext* ctx, int32_t kind, VlRenderer** out, void* userValue, VlRenderView* view,
                            VlCamera* camera, TableCache* appTableCache, const char* options);
int32_t freeScanLineRenderer(void* renderer);
int32_t newDepthRenderer(VlContext* ctx, int32_t kind, VlRenderer** out, void* userValue, VlRenderView* view,
                         VlCamera* camera, TableCache* appTableCache, const char* options);
int32_t freeDepthRenderer(void* renderer);
// The directory the depth renderer writes the maps it does not keep in
// memory to; null or empty (the default): under their bare names.
void setDepthMapDirectory(const char* directory);
