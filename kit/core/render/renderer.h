// The renderer record with its method slots, callbacks and state; the
// render context through which procedures reach the renderer; renderer start
// and the common part that every concrete renderer shares; the descriptor
// list methods, the callback setters and the error report.
#pragma once

#include <cstdint>

#include "kit/core/render/camera.h"
#include "kit/core/render/view.h"
#include "kit/core/system/matrix.h"
#include "kit/core/system/memory.h"
#include "kit/core/system/status.h"

struct LightList;
struct ProcInstance;
struct ProcList;
struct TableCache;
struct VlBlockMgr;
struct VlContext;
struct VlInstMarker;
struct VlPrim;
struct VlRenderer;
struct VlShdrContext;
struct VlSkeleton;

// Renderer methods.
typedef int32_t (*VlRenderMethod)(VlRenderer* renderer, void* argument);
typedef int32_t (*VlSetTransform)(VlRenderer* renderer, const Matrix4f* matrix);
typedef int32_t (*VlSetGroupedProcs)(VlRenderer* renderer, const char* const* descriptors, int32_t count,
                                     const uint16_t* groupStarts, int32_t groupCount);
typedef int32_t (*VlSetProcs)(VlRenderer* renderer, const char* const* descriptors, int32_t count);
typedef int32_t (*VlAddValue)(VlRenderer* renderer, void* value, const float* bound);
typedef int32_t (*VlAddObject)(VlRenderer* renderer, VlObject* object, const float* bound);
typedef int32_t (*VlAddPrim)(VlRenderer* renderer, VlPrim* prim, const float* bound);
typedef int32_t (*VlStateMethod)(VlRenderer* renderer);

// The secondary rays a render casts, counted by kind for its statistics.
enum : int32_t { kRaysReflected, kRaysRefracted, kRaysShadow, kRayCountKinds };

// The block that procedures receive as their render context.
struct RenderContext {
    const Matrix4f* inverseView;  // of the block being shaded
    int32_t perspective;          // 1 when the camera is perspective
    TableCache* tableCache;       // the renderer's table cache
    VlContext* kit;
    VlViewBox* viewBox;
    VlPrim* hierarchy;            // the scene's bounding-box hierarchy for rays
    ProcList* backgroundProcs;    // held
    const Matrix4f* environment;  // the transposed view matrix
    intptr_t spare;               // starts as 0
    VlRenderer* renderer;
    int32_t rayTreeDepth;     // 4 by default
    float rayPruneThreshold;  // 0 by default
    VlShdrContext* shading;
    int64_t raysCast[kRayCountKinds];
};

// Shading-context pools of a renderer.
constexpr int32_t kSContextPools = 30;

struct VlRenderer : VlObject {
    VlRenderMethod render;
    VlSetTransform setTransform;
    VlSetGroupedProcs setAttrProcs;
    VlSetProcs setFogProcs;
    VlSetProcs setBackgroundProcs;
    VlSetGroupedProcs setLightProcs;
    VlAddValue addOldValue;    // old-interface object by the application's node value
    VlAddObject addOldObject;  // old-interface object that wraps a kit object
    VlAddPrim addPrim;
    VlAddValue addGeomMarker;  // geometry marker by the application's node value
    VlStateMethod pushState;
    VlStateMethod popState;

    VlGatherBegin attrBegin;
    VlGatherNext attrNext;
    VlGatherEnd attrEnd;
    VlGatherBegin lightBegin;
    VlGatherNext lightNext;
    VlGatherEnd lightEnd;
    VlOldHasGeometry oldHasGeometry;
    VlOldNextPoly oldNextPoly;
    VlOldPolyVerts oldPolyVerts;
    VlOldNextVertex oldNextVertex;
    VlOldSpare oldSpare;  // never called
    VlSceneRoot sceneRoot;
    VlSceneHasChildren sceneHasChildren;
    VlSceneChild sceneChild;
    VlSceneBound sceneBound;
    VlSceneMatrix sceneMatrix;

    VlPerNode perNode;
    VlPrimDestroy primDestroy;

    RenderContext rc;

    VlRenderView* view;
    void* userValue;

    VlOutputBegin outBegin;
    VlOutputLines outLines;
    VlOutputEnd outEnd;
    VlAbortPoll abortPoll;
    VlCombine combineFront;
    VlCombine combineBack;

    VlCamera camera;  // a copy of the application's camera
    Matrix4f viewMatrix;
    Matrix4f normalMatrix;  // cofactors of the viewing matrix, for normals

    VlInstMarker* rootState;
    VlInstMarker* currentState;
    uint16_t flags;             // option flags of the renderer
    LightList* rtLights;        // ray-trace light list
    LightList* shadowLights;    // the lights that cast shadow maps, for the depth renderer
    TableCache* tableCache;     // the renderer's own, remade by each render
    TableCache* appTableCache;  // the application's
    ProcList* fogProcs;         // held
    ProcInstance* fogProc;      // made from the fog list's first entry
    ProcInstance* errorShader;  // held

    VlBlockMgr* sPools[kSContextPools];
    int32_t sPoolFirst, sPoolGrowth;
    VlBlockMgr* sPoolCurrent;
    int32_t subRegion[4];  // sub-region bounds in sample coordinates
    int32_t kind;
    VlBlockMgr* polyPool;  // prepared-polygon records
    float rayScales[6];    // inter reflect, inter refract, inter shadow, intra reflect, intra refract, intra shadow
    VlSkeleton* skeleton;
    VlInstMarker* childOwner;  // the owner primSetChildOwner hands to members
    VlPrim* expandingMarker;   // the geometry marker being expanded
    intptr_t lastPrimId;       // the packet-log renderer keeps its stream here
    float coneFactor;          // cone-footprint spread
    void* shadowCollection;    // while shadow volumes are built
};

// The application's abort poll between pieces of work: 0 to go on, else its
// answer marked as a stop.
inline int32_t pollAbort(const VlRenderer* renderer)
{
    if (renderer->abortPoll == nullptr)
        return 0;
    const int32_t answer = renderer->abortPoll();
    return answer != 0 ? answer | kVlStop : 0;
}

// Starts a renderer of the kind on the view record. With no camera a default
// camera serves the call. The application's table cache and the option string
// may be null. On failure *out is null.
int32_t renderStart(VlContext* ctx, int32_t kind, VlRenderer** out, void* userValue, VlRenderView* view,
                    VlCamera* camera, TableCache* appTableCache, const char* options);
// Fills the common part of a new renderer record; every failure undoes what
// it made and is answered unchanged (4 for lack of memory).
int32_t initRendererCommon(VlContext* ctx, VlRenderer* renderer, TableCache* appTableCache);
// Releases what the common part holds; the record itself and the attribute
// states are the concrete renderer's to free.
int32_t freeRendererCommon(VlRenderer* renderer);
// Remakes the renderer's table cache (with the application's tables in it)
// and runs the render method.
int32_t beginRenderCommon(VlRenderer* renderer, void* argument);

// The descriptor-list methods: the strings are copied; the list they replace
// is released.
int32_t setAttrProcs(VlRenderer* renderer, const char* const* descriptors, int32_t count, const uint16_t* groupStarts,
                     int32_t groupCount);
int32_t setFogProcs(VlRenderer* renderer, const char* const* descriptors, int32_t count);
int32_t setBackgroundProcs(VlRenderer* renderer, const char* const* descriptors, int32_t count);
int32_t setLightProcs(VlRenderer* renderer, const char* const* descriptors, int32_t count, const uint16_t* groupStarts,
                      int32_t groupCount);

// Callback setters; each answers 0, or 132 (nothing changed) when a callback
// that must be given is null.
int32_t setErrorCallback(VlContext* ctx, int32_t (*callback)(int32_t code, int32_t extra));
int32_t setOutputCallbacks(VlRenderer* renderer, VlOutputBegin begin, VlOutputLines lines, VlOutputEnd end);
int32_t setAbortCallback(VlRenderer* renderer, VlAbortPoll poll);
int32_t setCombineFunctions(VlRenderer* renderer, VlCombine front, VlCombine back);
int32_t setPrimCallbacks(VlRenderer* renderer, VlPerNode perNode, VlPrimDestroy primDestroy);
int32_t setSceneCallbacks(VlRenderer* renderer, VlSceneRoot root, VlSceneHasChildren hasChildren, VlSceneChild child,
                          VlSceneMatrix matrix, VlSceneBound bound);
int32_t setAttrGatherCallbacks(VlRenderer* renderer, VlGatherBegin begin, VlGatherNext next, VlGatherEnd end);
int32_t setLightGatherCallbacks(VlRenderer* renderer, VlGatherBegin begin, VlGatherNext next, VlGatherEnd end);
int32_t setOldIntfCallbacks(VlRenderer* renderer, VlOldHasGeometry a, VlOldNextPoly b, VlOldPolyVerts c,
                            VlOldNextVertex d, VlOldSpare e);

// Hands an error to the application's error callback: a code with the stop
// bit passes unchanged; without a callback the answer is 0; a nonzero answer
// of the callback gives code | 0x60000000, a zero answer 0.
int32_t reportError(int32_t code, VlContext* ctx, int32_t extra);

// The renderer's kind; answers 0.
int32_t rendererKind(const VlRenderer* renderer, int32_t* kind);
