// The add methods that the scan-line and depth renderers install: each puts
// one primitive on the current attribute state's instance, with an optional
// bound of six floats (minimum x, y, z, then maximum x, y, z).
#pragma once

#include <cstdint>

struct VlObject;
struct VlPrim;
struct VlRenderer;

// An old-interface object by the application's node value.
int32_t scanAddOldValue(VlRenderer* renderer, void* value, const float* box);
// An old-interface object that wraps a kit object (one more reference).
int32_t scanAddOldObject(VlRenderer* renderer, VlObject* object, const float* box);
// A primitive: one that continues the one added before it (flag 64) takes
// its id, any other gives the renderer its id; failures carry 0x800000.
int32_t scanAddPrim(VlRenderer* renderer, VlPrim* prim, const float* box);
// A geometry marker by the application's node value; without a box it
// stands for everything.
int32_t scanAddGeomMarker(VlRenderer* renderer, void* value, const float* box);
