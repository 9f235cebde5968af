// The classes that hold no surface of their own: the list (class 8) groups
// primitives; the geometry marker (class 7) stands for an application scene
// node whose geometry the application delivers when the marker is expanded;
// the old-interface object (class 6) turns polygons delivered by callbacks,
// or held in a polygon list, into polygon primitives; the bounding box
// (class 5) is a node of the hierarchy that rays walk. And the lazy object
// (class 2), whose geometry an application function makes on expansion.
#pragma once

#include <cstdint>

#include "kit/core/prims/bound.h"
#include "kit/core/prims/primitives.h"
#include "kit/core/render/renderer.h"

// Class-specific primitive flags that the ray walks of bounding boxes and
// SS objects look at.
enum : uint32_t {
    kPrimSkipOwnReflect = 0x200,  // reflection rays skip it when it belongs to their own object
    kPrimNoShadowRays = 0x1000,   // shadow rays pass it
};

// ---- List -------------------------------------------------------------------

enum : uint32_t {
    kListBoxGiven = 1,
};

struct VlListMember {
    VlPrim* prim;  // held
    float box[6];
    uint32_t flags;
    VlListMember* next;
};

struct VlListData {
    intptr_t reserved;
    VlListMember* members;  // the newest first
};

int32_t listNewData(VlContext* ctx, void* argument, void** data);
int32_t listFreeData(VlContext* ctx, void* data);
int32_t listAddChild(VlPrim* list, VlPrim* member, const VlBound* box);
int32_t listExpand(VlRenderer* renderer, VlPrim* list);
int32_t listGeometry(VlPrim* list, int32_t selector, VlBound* bound);
int32_t listPrint(VlPrim* list);

constexpr VlPrimClass withListSlots(VlPrimClass c)
{
    c.geometry = listGeometry;
    c.expand = listExpand;
    c.addChild = listAddChild;
    c.newData = listNewData;
    c.freeData = listFreeData;
    c.print = listPrint;
    return c;
}

// ---- Geometry marker ----------------------------------------------------------

enum : uint32_t {
    kMarkerNoBound = 1,  // its bound is everything
};

struct VlMarkerData {
    VlNode node;
    VlBound bound;
    VlAddPrim parked;  // the renderer's add method while the marker is expanded
    uint32_t flags;
};

int32_t markerNewData(VlContext* ctx, void* argument, void** data);
int32_t markerFreeData(VlContext* ctx, void* data);
int32_t markerGeometry(VlPrim* marker, int32_t selector, VlBound* bound);
int32_t markerExpand(VlRenderer* renderer, VlPrim* marker);
int32_t markerPrint(VlPrim* marker);

constexpr VlPrimClass withMarkerSlots(VlPrimClass c)
{
    c.geometry = markerGeometry;
    c.expand = markerExpand;
    c.newData = markerNewData;
    c.freeData = markerFreeData;
    c.print = markerPrint;
    return c;
}

// ---- Old-interface object -------------------------------------------------------

enum : int32_t {
    kOldIntfNode = 1,      // an application node whose polygons the old-interface callbacks deliver
    kOldIntfPolyList = 2,  // a polygon list, held
};

struct VlOldIntfData {
    int32_t kind;
    void* value;
};

int32_t oldIntfNewData(VlContext* ctx, void* argument, void** data);
int32_t oldIntfFreeData(VlContext* ctx, void* data);
int32_t oldIntfExpand(VlRenderer* renderer, VlPrim* object);

constexpr VlPrimClass withOldIntfSlots(VlPrimClass c)
{
    c.expand = oldIntfExpand;
    c.newData = oldIntfNewData;
    c.freeData = oldIntfFreeData;
    return c;
}

// Vertices of the expansion's buffer at first, and its growth.
constexpr int32_t kOldIntfVertexRoom = 6;

// ---- Bounding box ------------------------------------------------------------------

enum : uint32_t {
    kBBoxUnbounded = 1,  // the box test is skipped
};

struct VlBBoxChild {
    VlPrim* prim;  // held
    VlBBoxChild* next;
};

// What a pending registration completes: a primitive that the scan has not
// reached yet and that a ray needs now. The completion runs with the key in
// 16.16 (kBBoxNoKey when the registration has none) and removes the
// registration from the box.
struct VlPendingObject;
typedef int32_t (*VlPendingComplete)(VlPendingObject* object, VlPrim* box, int32_t key, void* target);
struct VlPendingObject {
    VlPendingComplete complete;
};
constexpr int32_t kBBoxNoKey = INT32_MIN;

struct VlBBoxPending {
    VlPendingObject* object;
    float key;  // a scan-line row, or -1.0 for none
    void* target;
    VlBBoxPending* next;
    VlBBoxPending** link;  // the field that points to this node
    uint32_t serial;       // tells a node from a later one at the same address
};

struct VlBBoxData {
    uint32_t flags;
    VlBound bound;
    intptr_t value;  // handed to the children's intersect
    VlBBoxChild* children;
    VlBBoxPending* pending;
    VlBound rayBound;  // the bound in camera space, made by preparation
    uint32_t pendingSerial;
};

int32_t bboxNewData(VlContext* ctx, void* argument, void** data);
int32_t bboxFreeData(VlContext* ctx, void* data);
int32_t bboxAddChild(VlPrim* box, VlPrim* child, const VlBound* bound);
int32_t bboxPrepare(VlRenderer* renderer, VlPrim* box, const VlXformPair* transform);
int32_t bboxIntersect(RenderContext* rc, VlPrim* box, intptr_t value, VlRay* ray, float scale, float limit,
                      int32_t rayKind, VlHit** hit, int32_t* found);
int32_t bboxPrint(VlPrim* box);

// *node, when given, is the registration made, for bboxWithdrawPending.
int32_t bboxAddPending(VlPrim* box, VlPendingObject* object, float key, void* target, VlBBoxPending** node = nullptr);
// 1 when no registration has that target.
int32_t bboxRemovePending(VlPrim* box, void* target);
// Removes a registration that bboxAddPending made, at once.
void bboxWithdrawPending(VlBBoxPending* node);
// Removes and releases a child; *next is the node after it. 1 when it is not a child.
int32_t bboxRemoveChild(VlPrim* box, VlPrim* child, VlBBoxChild** next);

constexpr VlPrimClass withBBoxSlots(VlPrimClass c)
{
    c.intersect = bboxIntersect;
    c.addChild = bboxAddChild;
    c.newData = bboxNewData;
    c.freeData = bboxFreeData;
    c.print = bboxPrint;
    c.prepare = bboxPrepare;
    return c;
}

// ---- Lazy object ----------------------------------------------------------------------

// Adds the real geometry through the renderer's add methods.
typedef int32_t (*VlLazyExpand)(VlRenderer* renderer, void* value, const VlXformPair* transform);

struct VlLazyData {
    VlLazyExpand expand;
    void* value;
    float box[6];
    VlXformPair transform;  // kept at preparation
};

int32_t lazyNewData(VlContext* ctx, void* argument, void** data);
int32_t lazyFreeData(VlContext* ctx, void* data);
int32_t lazyPrepare(VlRenderer* renderer, VlPrim* object, const VlXformPair* transform);
int32_t lazyExpand(VlRenderer* renderer, VlPrim* object);
int32_t lazyGeometry(VlPrim* object, int32_t selector, VlBound* bound);
int32_t lazyPrint(VlPrim* object);

constexpr VlPrimClass withLazySlots(VlPrimClass c)
{
    c.geometry = lazyGeometry;
    c.expand = lazyExpand;
    c.newData = lazyNewData;
    c.freeData = lazyFreeData;
    c.print = lazyPrint;
    c.prepare = lazyPrepare;
    return c;
}
