// The primitive model: class records with 26 method slots, the nine built-in
// classes that every kit context copies, user classes, and the
// reference-counted primitive with its creation, release, preparation and
// surface procedure.
#pragma once

#include <cstdint>

#include "kit/core/prims/bound.h"
#include "kit/core/system/matrix.h"
#include "kit/core/system/memory.h"

struct ProcInstance;
struct ProcList;
struct RenderContext;
struct VlContext;
struct VlHit;
struct VlInstMarker;
struct VlPrim;
struct VlPrimClass;
struct VlRay;
struct VlRenderer;
struct VlViewBox;

// Built-in class ids; user classes follow from 9.
enum : int16_t {
    kClassPolygon = 0,
    kClassSphere = 1,
    kClassLazy = 2,
    kClassTriMesh = 3,
    kClassSSObject = 4,
    kClassBBox = 5,
    kClassOldIntf = 6,
    kClassGeomMarker = 7,
    kClassList = 8,
    kBuiltinClasses = 9,
};

// Primitive flags (the classes own the bits above 0x100 that are not listed).
enum : uint32_t {
    kPrimKitMade = 0x1,        // the kit frees it; else the application's destroy callback gets it
    kPrimFromExpansion = 0x2,  // made while a marker or old-interface object was expanded
    kPrimPrepared = 0x4,
    kPrimFlag8 = 0x8,
    kPrimInsideView = 0x10,  // needs no clipping
    kPrimNoColour = 0x20,    // its surface procedure has no colour output
    kPrimContinues = 0x40,   // takes the id of the primitive added before it
    kPrimSSObject = 0x80,
    kPrimRayRefNotHeld = 0x100,  // the first ray-tracing reference is not held
    kPrimNoShadow = 0x400,
};
// The bits a primitive keeps when its render data is dropped.
// The class-owned bits from 0x400 to 0x8000.
constexpr uint32_t kPrimClassBits = 0xFC00;
constexpr uint32_t kPrimKeptOnDrop = kPrimKitMade | kPrimContinues | kPrimSSObject | kPrimClassBits;

// The transform handed to a prepare slot.
struct VlXformPair {
    uint32_t flags;   // kXformIdentity marks an identity
    Matrix4f point;   // row vectors
    Matrix4f normal;  // its upper 3x3 carries normals
};
constexpr uint32_t kXformIdentity = 0x10000000;

// Room of one prepared-polygon record in a renderer's pool of them.
constexpr int32_t kPolyRenderBytes = 256;

// Slot signatures, in slot order.
typedef int32_t (*PrimIntersect)(RenderContext* rc, VlPrim* prim, intptr_t value, VlRay* ray, float scale, float limit,
                                 int32_t rayKind, VlHit** hit, int32_t* found);
typedef int32_t (*PrimGeometry)(VlPrim* prim, int32_t selector, VlBound* bound);
typedef int32_t (*PrimSurface)(VlPrim* prim, VlHit* hit, VlRay* ray, void* variables);
typedef int32_t (*PrimRendererStep)(VlRenderer* renderer, VlPrim* prim);
typedef int32_t (*PrimAddChild)(VlPrim* prim, VlPrim* child, const VlBound* bound);
typedef int32_t (*PrimMemberFn)(VlRenderer* renderer, VlPrim* member);
typedef int32_t (*PrimForEach)(VlRenderer* renderer, VlPrim* prim, PrimMemberFn fn);
typedef int32_t (*PrimStep)(VlPrim* prim);
typedef int32_t (*PrimNewData)(VlContext* ctx, void* argument, void** data);
typedef int32_t (*PrimFreeData)(VlContext* ctx, void* data);
typedef int32_t (*PrimPrepare)(VlRenderer* renderer, VlPrim* prim, const VlXformPair* transform);
typedef int32_t (*PrimMaxY)(VlPrim* prim, const VlViewBox* box, const VlXformPair* transform, float* y);
typedef int32_t (*PrimViewTest)(VlRenderer* renderer, VlPrim* prim, const VlViewBox* box, const VlXformPair* transform,
                                float* y, int32_t* viewClass);
typedef int32_t (*PrimFirstSub)(VlPrim* prim, int32_t* index);
typedef int32_t (*PrimNextSub)(VlPrim* prim, int32_t index, int32_t* next, VlBound* bound);
typedef int32_t (*PrimDepthSlopes)(VlPrim* prim, float* first, float* second);

struct VlPrimClass {
    int32_t id;                       // low 16 bits, read as signed
    PrimIntersect intersect;          // 1
    PrimGeometry geometry;            // 2
    PrimSurface surface;              // 3
    PrimRendererStep expand;          // 4
    PrimAddChild addChild;            // 5
    PrimForEach forEachChild;         // 6
    PrimStep reserved;                // 7
    PrimNewData newData;              // 8
    PrimFreeData freeData;            // 9
    PrimRendererStep dropRenderData;  // 10
    PrimStep destroy;                 // 11: the last release of an application-made primitive
    PrimRendererStep scanDraw;        // 12
    PrimRendererStep oglDraw;         // 13
    PrimRendererStep surfaceCheck;    // 14
    PrimRendererStep lineDraw;        // 15
    PrimStep print;                   // 16
    PrimPrepare prepare;              // 17
    PrimMaxY maxY;                    // 18
    PrimViewTest viewTest;            // 19
    PrimFirstSub firstSub;            // 20
    PrimNextSub nextSub;              // 21
    VlContext* context;               // 22
    VlRenderer* renderer;             // 23
    VlPrimClass* next;                // 24: next user class
    PrimRendererStep unprepare;       // 25
    PrimDepthSlopes depthSlopes;      // 26
};

// The method table of primRegisterClass: a non-null entry replaces the slot.
struct VlPrimMethods {
    PrimIntersect intersect;
    PrimGeometry geometry;
    PrimSurface surface;
    PrimRendererStep expand;
    PrimAddChild addChild;
    PrimForEach forEachChild;
    PrimNewData newData;
    PrimFreeData freeData;
    PrimRendererStep dropRenderData;
    PrimStep print;
    PrimPrepare prepare;
    PrimMaxY maxY;
    PrimViewTest viewTest;
    PrimFirstSub firstSub;
    PrimNextSub nextSub;
    PrimRendererStep unprepare;
};

// The 32-bit fields go in pairs, so that the record has no holes: a scene
// holds one for every triangle.
struct VlPrim : VlObject {  // destroy is primRelease
    VlPrimClass* cls;       // the context's copy
    void* data;             // class data
    void* renderData;       // made by preparation
    uint32_t flags;
    uint32_t mask;          // variable mask of the surface procedure
    intptr_t tag;           // the application's object tag
    VlInstMarker* owner;    // held
    ProcInstance* surface;  // held
    int32_t id;
    int32_t classWord;  // the classes' own word
    VlObject* rayRef1;  // stands for the primitive in the ray-tracing subdivision
    VlObject* rayRef2;
};
static_assert(sizeof(VlPrim) == sizeof(VlObject) + 10 * sizeof(void*), "no holes in the primitive record");

// The nine built-in class records, with the slot defaults of every class.
extern const VlPrimClass kBuiltinPrimClasses[kBuiltinClasses];
// The default slots that a new user class starts from.
extern const VlPrimClass kDefaultPrimClass;

// The line-draw and OpenGL slots of the polygon class: this build carries
// neither back end, so both answer 6.
int32_t primLineDraw(VlRenderer* renderer, VlPrim* prim);
int32_t primOGL(VlRenderer* renderer, VlPrim* prim);

// Primitive records and polygon data come from pools of the context, whose
// blocks go back to the heap whole when their last item does.
constexpr int32_t kPrimPoolFirst = 256;
// A polygon data item: the record, then the vertices of a polygon of up to
// kPolyInlineFloats floats, in the smallest pool that holds them: a flat
// triangle in the first, a flat quadrilateral in the second, a coloured
// triangle in the third and a coloured quadrilateral in the fourth; a larger
// polygon's record and vertices are one block of the heap. (Items are whole
// pointers long, for the pools' free lists.)
constexpr int32_t kPolyDataPools = 4;
constexpr size_t kPolyDataInline = 12;
constexpr size_t kPolyInlineFloats[kPolyDataPools] = {9, 13, 21, 29};
constexpr size_t polyDataItemBytes(int32_t pool) { return kPolyDataInline + kPolyInlineFloats[pool] * sizeof(float); }
static_assert(polyDataItemBytes(0) % sizeof(void*) == 0 && polyDataItemBytes(1) % sizeof(void*) == 0 &&
                  polyDataItemBytes(2) % sizeof(void*) == 0 && polyDataItemBytes(3) % sizeof(void*) == 0,
              "polygon data items keep the pools' links aligned");
// Returns an item to one of those pools, releasing the pool's blocks when it
// was the last in use.
void returnPrimItem(VlBlockMgr* pool, void* item);

int32_t primClassTableInit(VlContext* ctx);
int32_t primClassTableFree(VlContext* ctx);
int32_t primUserClassesFree(VlContext* ctx);
int32_t primRegisterClass(VlContext* ctx, const VlPrimMethods* methods, int32_t* classId);
int32_t primClassesSetRenderer(VlContext* ctx, VlRenderer* renderer);
// The class record of an id, or null for an unknown id.
VlPrimClass* primClassById(VlContext* ctx, int32_t classId);

int32_t primNewData(VlContext* ctx, int32_t classId, void* argument, void** data);
int32_t classFreeData(VlContext* ctx, int32_t classId, void* data);
// A polygon, mesh or sphere whose positions are not all numbers (NaN or
// infinite) is refused with 97, and nothing is made.
int32_t primCreate(VlContext* ctx, VlPrim** out, void* data, int32_t classId);
int32_t primGetClassId(const VlPrim* prim, uint16_t* classId);
int32_t primRelease(void* prim);
int32_t primFree(VlPrim* prim);
int32_t primPrepare(VlRenderer* renderer, VlPrim* prim, const VlXformPair* transform);
int32_t primUnprepare(VlRenderer* renderer, VlPrim* prim);
// Selector 0 only: the primitive's bound as a box (minimum, then maximum).
int32_t primGetGeometry(VlPrim* prim, int32_t selector, float box[6]);
int32_t primDropRenderData(VlRenderer* renderer, VlPrim* prim);
int32_t primSetChildOwner(VlRenderer* renderer, VlPrim* prim);

// Surface procedure resolution.
int32_t getProcOrErrorShader(VlRenderer* renderer, ProcList* list, int32_t index, ProcInstance** instance,
                             uint32_t* mask);
int32_t primSurfaceProc(VlRenderer* renderer, VlPrim* prim, int32_t attrIndex, uint32_t* mask);
int32_t primSurfaceMask(VlRenderer* renderer, VlPrim* prim, int32_t attrIndex, uint32_t* mask);
int32_t primCheckSurfaceProc(VlRenderer* renderer, VlPrim* prim, uint32_t* mask, uint32_t* allowed,
                             int32_t* floatsPerVertex);
