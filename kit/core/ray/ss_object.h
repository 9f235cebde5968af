// The SS object (class 4): a transformed group of primitives held in a
// uniform grid for ray tracing. Its add-child slot enters each child (or
// each sub-element of a child, such as the triangles of a mesh) in the grid;
// its intersect slot carries the ray into the object's space and walks it
// through the grid, testing each element at most once.
#pragma once

#include <cstdint>

#include "kit/core/prims/bound.h"
#include "kit/core/prims/primitives.h"
#include "kit/core/system/matrix.h"

struct VlSpatialSub;

// One element of an SS object.
struct VlSSElement {
    VlSSElement* next;
    VlPrim* prim;     // held unless removed
    int32_t removed;  // failed to prepare and released
    float box[6];
};

// SS object flags.
enum : uint32_t {
    kSSNotRigid = 0x20000000,  // the inverse is no rotation: directions keep their length
};

struct VlSSData {
    VlSSElement* elements;
    VlBound bound;      // the box of all elements; everything while there is none
    VlXformPair xform;  // copied at preparation
    Matrix4f inverse;
    Matrix4f inverseLinear;  // the inverse without its translation
    uint32_t flags;
    int32_t nestedOnly;  // the member walk visits only nested SS objects
    VlPrim* prim;
    VlSpatialSub* grid;
    VlBlockMgr* nodes;  // the element nodes
};

int32_t ssNewData(VlContext* ctx, void* countHint, void** data);
int32_t ssFreeData(VlContext* ctx, void* data);
int32_t ssAddChild(VlPrim* prim, VlPrim* child, const VlBound* bound);
int32_t ssForEachChild(VlRenderer* renderer, VlPrim* prim, PrimMemberFn fn);
int32_t ssExpand(VlRenderer* renderer, VlPrim* prim);
int32_t ssPrepare(VlRenderer* renderer, VlPrim* prim, const VlXformPair* transform);
int32_t ssDropRenderData(VlRenderer* renderer, VlPrim* prim);
int32_t ssGeometry(VlPrim* prim, int32_t selector, VlBound* bound);
int32_t ssIntersect(RenderContext* rc, VlPrim* prim, intptr_t value, VlRay* ray, float scale, float limit,
                    int32_t rayKind, VlHit** hit, int32_t* found);
int32_t ssPrint(VlPrim* prim);

constexpr VlPrimClass withSSObjectSlots(VlPrimClass c)
{
    c.intersect = ssIntersect;
    c.geometry = ssGeometry;
    c.expand = ssExpand;
    c.addChild = ssAddChild;
    c.forEachChild = ssForEachChild;
    c.newData = ssNewData;
    c.freeData = ssFreeData;
    c.dropRenderData = ssDropRenderData;
    c.print = ssPrint;
    c.prepare = ssPrepare;
    return c;
}

// The grid of an SS object.
VlSpatialSub* ssGrid(VlPrim* prim);
// A nested SS object for a crowded cell of the parent's grid: prepared, made
// by the kit during expansion, with the parent's transforms, scale and owner.
// The caller takes the first reference.
int32_t ssNewNested(VlPrim* parent, VlContext* ctx, int32_t countHint, VlPrim** out);
// When the last outside reference of an SS object goes while its owner
// still lists it, the object stays alive for the owner: *kept is 1, the
// members' owner references are given back and the owner's node is marked.
int32_t ssKeepAlive(VlPrim* prim, int32_t* kept);
