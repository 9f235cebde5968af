// Primitive markers. The scan-line renderer prepares and expands nothing
// before the scan reaches it: every visible primitive waits in the Y-sort
// list as a marker at its top sample row; there the marker prepares it and
// either draws it (its class has a scan-line draw slot) or expands it into
// children, which get markers at their own rows. An instance's kill marker
// at its bottom row takes it out of the instance tree behind the scan. With
// ray tracing, primitives the camera cannot see become ray-trace-only.
#pragma once

#include <cstdint>

struct VlInstMarker;
struct VlPrim;
struct VlRenderer;
struct VlSkeleton;
struct YSortEntry;

// Instance flag: released by its kill marker.
constexpr uint32_t kInstKilled = 0x100;

// An instance-level marker for a primitive of visibility 0 or 1 at its top
// y, limited to the sample height (the caller sees the limited value); -1
// makes nothing. The marker holds a reference to the primitive.
int32_t addINYSM(VlRenderer* renderer, VlPrim* prim, float* topY, int32_t visibility, YSortEntry** marker);
// A kill marker at the row of the instance's bottom y - 1; none when that is
// below 0.
int32_t addInstanceKillMarker(VlRenderer* renderer, VlInstMarker* instance, float bottomY);
// A primitive marker at the primitive's own top row, never above the row
// being scanned; none (and 0) when the primitive proves invisible.
int32_t inysm2ppysm(VlRenderer* renderer, VlPrim* prim, float* topY, YSortEntry** marker);
// Makes the primitive ray-trace-only; *flag 1 unless it needed nothing.
int32_t rtOnly(VlRenderer* renderer, VlPrim* prim, int32_t* flag);

// Enter methods (renderer, payload) and the free methods of the markers.
int32_t expandINYSM(VlRenderer* renderer, void* prim);
int32_t drawPPYSM(VlRenderer* renderer, void* prim);
int32_t expandPPYSM(VlRenderer* renderer, void* prim);
int32_t killINYSM(VlRenderer* renderer, void* instance);
int32_t rtOnlyExpand(VlRenderer* renderer, void* prim);
int32_t freeMarkerPrim(VlSkeleton* skeleton, void* prim);
int32_t freeMarkerInstance(VlSkeleton* skeleton, void* instance);

// The add methods that stand in for the renderer's while a marker expands a
// primitive (children visible to the camera) or a ray-trace-only one.
int32_t addExpandedPrim(VlRenderer* renderer, VlPrim* child, const float* bound);
int32_t rtOnlyAddChild(VlRenderer* renderer, VlPrim* child, const float* bound);

// The primitive can be drawn as it is: its class has a scan-line draw slot
// and, when rays are traced, an intersect slot.
bool canDrawDirect(const VlRenderer* renderer, const VlPrim* prim);
// Ray tracing is on and primitives are registered for rays as they expand.
bool rayTraceActive(const VlRenderer* renderer);
// Registers a marker of the primitive, filed at row y, with its owner's
// bounding box, so that a ray reaching the box first runs it; nothing when
// the owner has no box.
int32_t registerForRays(VlRenderer* renderer, VlPrim* prim, YSortEntry* marker, float y);
