// The attribute state of a renderer: a tree of instance objects through
// which a scene node's procedure lists, lights and matrices reach the
// shading code, pushed and popped as the scene is traversed, and the
// gathering of a node's descriptor lists from the application.
#pragma once

#include <cstdint>

struct VlBound;
struct VlInstMarker;
struct VlRenderer;

// The root state, held by the renderer's root and current fields; 4 when
// memory runs out.
int32_t initStateStack(VlRenderer* renderer);
// The renderer's camera back to its defaults, its viewing and normal
// matrices from it, the root's point matrix the identity.
int32_t resetViewState(VlRenderer* renderer);
// Binds the current state to a node (and its bound, or none), then gathers
// the node's lights and surface procedures.
int32_t setStateProcs(VlRenderer* renderer, void* node, const VlBound* bound);
int32_t pushState(VlRenderer* renderer);
int32_t popState(VlRenderer* renderer);
int32_t getAttrs(VlRenderer* renderer, VlInstMarker* state);
int32_t getLights(VlRenderer* renderer, VlInstMarker* state);
