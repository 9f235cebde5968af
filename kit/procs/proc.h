// Procedures: everything that colours, lights, fogs or bumps in the kit is a
// procedure instance made by name from the built-in table, given typed
// parameters by a descriptor string, prepared once per render and run on
// blocks of samples through its 18 slots.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kit/core/system/memory.h"

struct ParamEntry;
struct SideParam;
struct RenderContext;
struct VlShdrContext;
struct VlContext;
struct VlCamera;
struct VlRenderView;
struct LightEntry;
struct LightFilterRecord;
struct ProcListEntry;
struct ProcInstance;

// The 18 slots, in slot order. Every slot answers a kit status.
typedef int32_t (*ProcCreateFn)(ProcInstance* p);
typedef int32_t (*ProcPostParseFn)(ProcInstance* p, uint32_t* mask, uint16_t* outputType);
typedef int32_t (*ProcPrepareFn)(ProcInstance* p, uint32_t renderFlags);
typedef int32_t (*ProcDestroyFn)(ProcInstance* p);
typedef int32_t (*ProcExecuteFn)(ProcInstance* p, VlShdrContext* sc, void* out, int32_t count);
typedef int32_t (*ProcLightDirFn)(ProcInstance* p, VlShdrContext* sc, float* directions, int32_t count);
typedef int32_t (*ProcLightShadowFn)(ProcInstance* p, VlShdrContext* sc, LightEntry* light, int32_t count);
typedef int32_t (*ProcTransformFn)(ProcInstance* p, const float* pointMatrix, const float* directionMatrix);
typedef int32_t (*ProcStepFn)(ProcInstance* p);
typedef int32_t (*ProcApplyFilterFn)(ProcInstance* p, const LightFilterRecord* filter);
typedef int32_t (*ProcLightFlagsFn)(ProcInstance* p, uint16_t* flags);
typedef int32_t (*ProcColorQueryFn)(ProcInstance* p, float* out, int32_t which);
typedef int32_t (*ProcSaveStateFn)(ProcInstance* p, VlShdrContext* sc, const float* rgba);
typedef int32_t (*ProcRestoreStateFn)(ProcInstance* p, VlShdrContext* sc, float* rgba);
typedef int32_t (*ProcNextViewFn)(ProcInstance* p, char* name, VlRenderView* view, VlCamera* camera,
                                  const VlCamera* rendererCamera, const VlRenderView* rendererView);

// The shared stubs that stand in the slots a procedure does not implement:
// each answers 0 and writes nothing, except the next-view stub, which
// answers 1 (no more views).
int32_t procStubCreate(ProcInstance* p);
int32_t procStubPostParse(ProcInstance* p, uint32_t* mask, uint16_t* outputType);
int32_t procStubPrepare(ProcInstance* p, uint32_t renderFlags);
int32_t procStubExecute(ProcInstance* p, VlShdrContext* sc, void* out, int32_t count);
int32_t procStubLightDir(ProcInstance* p, VlShdrContext* sc, float* directions, int32_t count);
int32_t procStubLightShadow(ProcInstance* p, VlShdrContext* sc, LightEntry* light, int32_t count);
int32_t procStubTransform(ProcInstance* p, const float* pointMatrix, const float* directionMatrix);
int32_t procStubStep(ProcInstance* p);
int32_t procStubApplyFilter(ProcInstance* p, const LightFilterRecord* filter);
int32_t procStubLightFlags(ProcInstance* p, uint16_t* flags);
int32_t procStubColorQuery(ProcInstance* p, float* out, int32_t which);
int32_t procStubSaveState(ProcInstance* p, VlShdrContext* sc, const float* rgba);
int32_t procStubRestoreState(ProcInstance* p, VlShdrContext* sc, float* rgba);
int32_t procStubNextView(ProcInstance* p, char* name, VlRenderView* view, VlCamera* camera,
                         const VlCamera* rendererCamera, const VlRenderView* rendererView);

// A procedure's slots. Every slot starts as the shared stub, so that a
// procedure names only the slots it implements; a null slot is absent and
// its callers skip it.
struct ProcSlots {
    ProcCreateFn create = procStubCreate;                         // 0
    ProcPostParseFn postParse = procStubPostParse;                // 1
    ProcPrepareFn prepare = procStubPrepare;                      // 2
    ProcDestroyFn destroy = procStubStep;                         // 3
    ProcExecuteFn execute = procStubExecute;                      // 4
    ProcLightDirFn lightDirection = procStubLightDir;             // 5
    ProcLightShadowFn lightShadow = procStubLightShadow;          // 6
    ProcTransformFn transform = procStubTransform;                // 7
    ProcStepFn resetFilter = procStubStep;                        // 8
    ProcApplyFilterFn applyFilter = procStubApplyFilter;          // 9
    ProcLightFlagsFn lightFlags = procStubLightFlags;             // 10
    ProcColorQueryFn colorQuery = procStubColorQuery;             // 11
    ProcSaveStateFn saveLightState = procStubSaveState;           // 12
    ProcRestoreStateFn restoreLightState = procStubRestoreState;  // 13
    ProcStepFn beginShadowViews = procStubStep;                   // 14
    ProcNextViewFn nextShadowView = procStubNextView;             // 15
    ProcStepFn endShadowViews = procStubStep;                     // 16
    ProcStepFn reserved = procStubStep;                           // 17
};
constexpr int kProcSlotCount = 18;

// One record of the built-in procedure table.
struct ProcTableEntry {
    const char* name;        // compared exactly
    uint32_t flags;          // always 0
    const ProcSlots* slots;  // the procedure's slot set, from its own file
};

// Link flags of an instance.
enum : uint32_t {
    kLinkHasBefore = 1,
    kLinkHasAfter = 2,
    kLinkInShadowRay = 4,  // evaluated inside a shadow-ray transmission test
};

// State bits of an instance.
enum : uint32_t {
    kProcPrepared = 1,
    kProcFailed = 4,
    kProcFallback = 8,  // the renderer's own error shader
};

// Output types.
enum : uint16_t {
    kOutNone = 0,
    kOutOpacity = 26,
    kOutSurface = 34,
};

// Variable-mask bits: the per-sample variables and services a procedure
// needs; they also choose the arrays of a shading context.
enum : uint32_t {
    kMaskOneSided = 0x8,
    kMaskAdsForm = 0x10,
    kMaskRenderBit40 = 0x40,
    kMaskRenderBit80 = 0x80,
    kMaskAmbient = 0x100,
    kMaskVaries = 0x200,
    kMaskTransparent = 0x400,
    kMaskUsesLights = 0x800,
    kMaskPositions = 0x1000,
    kMaskNormals = 0x2000,
    kMaskReflections = 0x4000,
    kMaskFacing = 0x8000,
    kMaskTexture = 0x10000,
    kMaskSolid = 0x20000,
    kMaskVertexColors = 0x40000,
    kMaskBumpBasis = 0x80000,
    kMaskRamp = 0x100000,
    kMaskMipMapped = 0x200000,
    kMaskSampleColors = 0x400000,
    kMaskRays = 0x800000,
    kMaskHits = 0x1000000,
    kMaskRefraction = 0x2000000,
    kMaskRenderBit4000000 = 0x4000000,
    kMaskFlagBytes = 0x8000000,
    kMaskLightShadowSlot = 0x10000000,
    kMaskLightFlag2 = 0x20000000,
};
// The bits a light may use.
constexpr uint32_t kLightMask = 0x3180f300;

struct ProcInstance : VlObject {
    uint32_t linkFlags;
    ParamEntry* params;  // null until create builds it
    SideParam* sideParams;
    RenderContext* renderContext;  // the renderer's; never freed here
    ProcSlots slots;
    void* priv;  // the procedure's private block
    uint32_t state;
    uint32_t mask;
    ProcListEntry* owner;  // the list entry that holds the instance
    uint16_t outputType;
};

// A user procedure of the kit context's registry.
typedef int32_t (*UserProcInit)(const char* descriptor, void** data);
typedef int32_t (*UserProcShade)(void* data, void* sample);
typedef int32_t (*UserProcRelease)(void* data);

struct UserProcRecord {
    char name[64];
    UserProcInit init;
    UserProcShade shade;
    UserProcRelease release;
    uint32_t flags;
    UserProcRecord* next;
};

// The built-in table: 31 records and an all-zero end record.
extern const ProcTableEntry kBuiltinProcs[];
constexpr int kBuiltinProcCount = 31;

// Copies the slots of the named built-in procedure; 94 when none has it.
int32_t findBuiltinProc(const char* name, ProcInstance* instance);
// The built-in, else the user hook (which answers 6); then the create slot.
int32_t findProcByName(VlContext* ctx, const char* name, ProcInstance* instance);
// The destroy method of every instance.
int32_t destroyProcInst(void* instance);
// A fresh instance with reference count 0 and nothing filled in; null when
// memory runs out.
ProcInstance* newProcInstance(RenderContext* renderContext);

int32_t findUserProc(VlContext* ctx, const char* name, UserProcRecord** out);
int32_t addUserProc(VlContext* ctx, const char* name, UserProcInit init, UserProcShade shade, UserProcRelease release,
                    uint32_t flags);
int32_t freeUserProcs(VlContext* ctx);

// Memory of every procedure.
inline void* procAlloc(size_t n) { return getBytes(n); }
inline int32_t procFree(void* block) { return freeBytes(block); }
void procCopy(void* destination, const void* source, size_t n);

// Releases one reference; the last release destroys the instance.
inline int32_t procRelease(ProcInstance* p) { return vlRelease(p); }
