// The renderer's attribute-state tree and the application's scene graph:
// the set-transform method, the walks over the state tree, the walk over the
// application's scene through its scene-access callbacks, and the ray-trace
// light lists that the states share down the tree.
#pragma once

#include <cstdint>

#include "kit/core/prims/bound.h"
#include "kit/core/system/matrix.h"
#include "kit/core/system/memory.h"

struct LightEntry;
struct VlInstMarker;
struct VlRenderer;

// The lights that reach a part of the scene when rays are traced: shared
// down the state tree by reference.
struct LightList : VlObject {
    int32_t count;
    LightEntry* entries;
    uint32_t mask;  // the OR of the lights' variable masks
};

// The renderer's set-transform method: the matrix becomes the current
// state's local matrix and is multiplied in front of its current matrix;
// the normal matrix follows. Answers 0.
int32_t setTransform(VlRenderer* renderer, const Matrix4f* matrix);

// A function called on attribute states; a nonzero answer ends a walk.
typedef int32_t (*VlStateFn)(VlRenderer* renderer, VlInstMarker* state, void* value);

// Calls fn for the state and then, depth first, for its children in order
// (first child, then each next sibling); the first nonzero answer ends the
// walk and is answered. The post form visits the children first. A null fn
// visits nothing.
int32_t ourTraverse(VlRenderer* renderer, VlInstMarker* state, VlStateFn fn, void* value);
int32_t ourTraversePost(VlRenderer* renderer, VlInstMarker* state, VlStateFn fn, void* value);

// Walks the application's scene graph from node through the renderer's
// scene-access callbacks, building the state tree: each node gets a state
// (unless noPush: the node binds the current one) with its matrix, bound and
// procedure lists, an old-interface object when it has such geometry, and a
// geometry marker; fn (or null) runs on each bound state. With renderer
// option flag 4 a node whose bound lies wholly outside the view is skipped.
// Any callback answer of -1 stops the walk with 0x40000000.
int32_t appTraverse(VlRenderer* renderer, void* node, const VlBound* bound, VlStateFn fn, int32_t noPush, void* value);

// The renderer's global light list, from the whole state tree: the lights
// of the root and the global lights below it. No light leaves the renderer
// without a list; 4 when memory runs out.
int32_t buildGlobalLights(VlRenderer* renderer);
// The state's ray-trace light list: the parent's (or the global) list shared
// when the state has no lights of its own, else a list of its own usable
// lights followed by the inherited entries. Failing lights are reported and
// left out; a stop the application asks for is answered.
int32_t setupRTLL(VlRenderer* renderer, VlInstMarker* state);

// Destroys each primitive-node pool of the state whose items are all free again.
int32_t destroyEmptyPrimListPools(VlInstMarker* state);
