// The kit's front door for rendering: the view record that the application
// owns, the renderer record with its method slots, callbacks and state, the
// render context through which procedures reach the renderer, renderer start
// and the common part that every concrete renderer shares, the callback
// setters, the error report and the colour-combine functions.
#pragma once

#include <cstdint>

#include "kit/core/render/camera.h"
#include "kit/core/system/matrix.h"
#include "kit/core/system/memory.h"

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

// Renderer kinds handed to renderStart.
enum : int32_t {
    kRenderLineDraw = 0,
    kRenderScanLine = 1,
    kRenderDepth = 2,
    kRenderRayTrace = 4,
    kRenderObject = 11,
    kRenderOpenGL = 12,
};

// Flags of the view record.
enum : uint16_t {
    kViewOddRows = 1,
    kViewEvenRows = 2,
    kViewScaleY = 4,  // scale the vertical half-axis by the pixel aspect
    kViewScaleX = 8,  // scale the horizontal half-axis by the pixel aspect
    kViewSubRegion = 16,
    kViewFlag32 = 32,  // read by the scan loop
};

// The view record: owned by the application and referenced (not copied) by
// the renderer for its whole life; the kit writes some fields back.
struct VlRenderView {
    uint16_t width, height;         // output image in pixels
    float pixelWidth, pixelHeight;  // the pixel's aspect as two numbers
    int16_t aaMode;                 // anti-aliasing mode 1..8
    int16_t rtLevel;                // ray-trace sample level 1..3
    int16_t subX, subY, subW, subH;
    int16_t firstRow, endRow;  // written by the kit, counted from the bottom
    int32_t firstCol, endCol;  // written by the kit
    uint16_t flags;
    uint8_t** rowBuffer;  // the word that holds the RGBA row buffer's address
    intptr_t spare;       // the application fills it with 0
};

// Application callbacks. Node values and the user value are the
// application's own; the kit only hands them back.
typedef void* VlNode;
typedef int32_t (*VlGatherBegin)(void* user, VlNode node);
typedef int32_t (*VlGatherNext)(void* user, VlNode node, const char* const** descriptors, int32_t* count,
                                const uint16_t** groupStarts, int32_t* groupCount, uint16_t* unused);
typedef int32_t (*VlGatherEnd)(void* user, VlNode node, const char* const* descriptors, int32_t count,
                               const uint16_t* groupStarts, int32_t groupCount);
typedef int32_t (*VlOldHasGeometry)(void* user, VlNode node);
typedef int32_t (*VlOldNextPoly)(void* user, VlNode node, void** handle, uint32_t* flags, int32_t* attribute);
typedef int32_t (*VlOldPolyVerts)(void* user, VlNode node, void* handle, uint16_t* format, int32_t* floatsPerVertex);
typedef int32_t (*VlOldNextVertex)(void* user, VlNode node, void* handle, float* vertex);
typedef int32_t (*VlOldSpare)(void* user, VlNode node);
typedef int32_t (*VlSceneRoot)(void* user, VlNode* root);
typedef int32_t (*VlSceneHasChildren)(void* user, VlNode node);
typedef int32_t (*VlSceneChild)(void* user, VlNode node, VlNode previous, VlNode* child);
typedef int32_t (*VlSceneBound)(void* user, VlNode node, float bound[6]);
typedef int32_t (*VlSceneMatrix)(void* user, VlNode node, Matrix4f* matrix);
typedef int32_t (*VlPerNode)(VlRenderer* renderer, VlNode node);
typedef int32_t (*VlPrimDestroy)(VlPrim* prim);
typedef int32_t (*VlOutputBegin)(VlRenderView* view);
typedef int32_t (*VlOutputLines)(VlRenderView* view, int32_t first, int32_t second);
typedef int32_t (*VlOutputEnd)(VlRenderView* view);
typedef int32_t (*VlAbortPoll)();
// (front, back, result); the same array may be handed twice.
typedef int32_t (*VlCombine)(const float* front, const float* back, float* out);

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

// Colour combining: four-float colours (RGBA) for combineOver, seven floats
// (RGBA then an RGB transmission filter) for the filter forms.
int32_t combineOver(const float* front, const float* back, float* out);
int32_t combineFilterA(const float* front, const float* back, float* out);
int32_t combineFilterB(const float* front, const float* back, float* out);

// The renderer's kind; answers 0.
int32_t rendererKind(const VlRenderer* renderer, int32_t* kind);
