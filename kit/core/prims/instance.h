// Instance objects: the nodes of a renderer's attribute-state tree. Each
// holds a transform, the procedure lists that apply below it, the primitives
// added while it was the current state and the bound of those primitives.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kit/core/prims/bound.h"
#include "kit/core/system/matrix.h"
#include "kit/core/system/memory.h"

struct LightList;
struct ProcList;
struct VlObject;
struct VlPrim;
struct VlRenderer;
struct VlXformPair;

// A primitive held by a state, with the bound it was added with. Nodes with
// a bound come from the state's bound-node pool; the others come from its
// small-node pool and end after the bound's kind, which says they have none.
// (The bound sits in the node, not behind a pointer: a scene of a million
// bounded triangles holds a million nodes until the render starts.)
constexpr uint32_t kNodeUnbounded = 0xFFFFFFFFu;
struct VlPrimNode {
    VlPrim* prim;
    VlPrimNode* next;
    VlBound bound;  // kind kNodeUnbounded: no bound, and nothing past the kind
};
// The bytes of a node without a bound.
constexpr size_t kSmallPrimNodeBytes = (offsetof(VlPrimNode, bound) + sizeof(uint32_t) + 7) & ~size_t(7);
// The node's bound, or null.
inline const VlBound* primNodeBound(const VlPrimNode* node)
{
    return node->bound.kind != kNodeUnbounded ? &node->bound : nullptr;
}

// An SS object owned by a state.
struct VlSSNode {
    VlPrim* ss;
    VlSSNode* next;
    int32_t released;  // the object's last outside reference has gone
};

// Flags of a state.
enum : uint32_t {
    kInstIdentity = 0x1,
    kInstUnbound = 0x2,  // not yet bound to a scene node; cleared when something is added
    kInstNoBound = 0x4,  // some content has no bound: the contents are unbounded
    kInstInside = 0x8,
    kInstBoundValid = 0x10,
};

struct VlInstMarker : VlObject {  // destroy is instDestroy
    VlInstMarker* parent;
    VlInstMarker* firstChild;
    VlInstMarker* nextSibling;
    Matrix4f point;           // object to camera space
    Matrix4f normal;          // its upper 3x3 carries normals
    void* node;               // the application's scene node
    ProcList* attrProcs;      // held
    ProcList* lightProcs;     // held
    LightList* rtLights;      // held
    LightList* shadowLights;  // held: the state's own shadow-map lights
    VlBound bound;            // of the contents
    uint32_t flags;
    Matrix4f third;  // the model matrix kept between light views
    Matrix4f local;  // the last matrix handed to set-transform
    VlPrimNode* prims;
    VlBlockMgr* smallNodes;  // made on first use
    VlBlockMgr* boundNodes;
    int32_t nodeFirst, nodeGrowth;
    VlPrim* ssObject;
    intptr_t creator;
    VlSSNode* ssList;
};

// A new state with count 0, identity matrices and nothing held; null when
// memory runs out.
VlInstMarker* newInstMarker(intptr_t creator);
// The last release: children, lists and primitives released, pools freed.
int32_t instDestroy(void* state);

int32_t initPrimListPools(VlInstMarker* state, int32_t first, int32_t growth);
// A node with a copy of the bound, or a small node without one; 4 on lack of memory.
int32_t allocPrimListNode(VlInstMarker* state, const VlBound* bound, VlPrimNode** node);
int32_t freePrimListNode(VlInstMarker* state, VlPrimNode* node);
int32_t destroyPrimListPools(VlInstMarker* state);

// Widens the state's bound by a box, or marks the contents unbounded.
void instUpdateBound(VlInstMarker* state, const VlBound* box);
// Adds an application primitive with an optional box; failures carry 0x800000.
int32_t instAddPrim(VlRenderer* renderer, VlInstMarker* state, VlPrim* prim, const VlBound* box);
// Adds an application scene node as an old-interface object whose polygons
// the old-interface callbacks deliver.
int32_t instAddNodeObject(VlRenderer* renderer, VlInstMarker* state, void* node, const VlBound* box);
// Adds a kit object (a polygon list) as an old-interface object holding it;
// 97 for a list whose polygons leave its arrays.
int32_t instAddKitObject(VlRenderer* renderer, VlInstMarker* state, VlObject* object, const VlBound* box);
// Adds a geometry marker for an application scene node; without a box its
// bound is everything.
int32_t instAddMarker(VlRenderer* renderer, VlInstMarker* state, void* node, const VlBound* box);
// Lists an SS object being prepared with its owner state (scan-line and
// depth renderers only), so that the state can keep it alive for its
// members; 4 when no node can be had.
int32_t instAddSSObject(VlRenderer* renderer, VlPrim* prim);
// The owner's node for an SS object, or null.
VlSSNode* instFindSSObject(VlInstMarker* state, const VlPrim* prim);

// The transform a primitive is prepared with: its owner's point and normal
// matrices, or identities (flagged so) when its coordinates are already in
// camera space or it has no owner.
void instXformPair(const VlPrim* prim, VlXformPair* out);
