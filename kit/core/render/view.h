// What an application hands a renderer: the renderer kinds, the view record
// that the application owns and the renderer references, and the callbacks
// through which the kit asks the application for its scene and delivers
// the rows.
#pragma once

#include <cstdint>

struct Matrix4f;
struct VlPrim;
struct VlRenderer;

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
