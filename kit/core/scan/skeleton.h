// The working record of a scan-line or depth renderer (the skeleton). The
// edge records, the Y-sort list, the band lists, the spans and the output
// descriptor hang on the skeleton but belong to their own modules; only their
// pointers live here, with the run builder's and the visibility sweep's
// state, which the skeleton holds by value.
#pragma once

#include <cstdint>

#include "kit/core/scan/run_builders.h"
#include "kit/core/scan/visibility.h"
#include "kit/core/system/memory.h"

struct BandList;
struct EdgeSortItem;
struct EdgeTableEntry;
struct PairGroup;
struct PassiveEdge;
struct ProcInstance;
struct ProcList;
struct ViewPort;
struct VlAdaptiveState;
struct VlCamera;
struct VlClipInfo;
struct VlContext;
struct VlOutputDesc;
struct VlPrim;
struct VlRenderView;
struct VlRenderer;
struct VlShadeBatch;
struct VlShadeBlocks;
struct VlSkeleton;
struct VlViewBox;
struct YSortBucket;
struct YSortEntry;
struct YSortList;

constexpr int32_t kPassiveEdgePools = 30;  // one per value count 3..32
// Primitives whose last edge the row's advance has let go, released a few
// edges later (see advanceBands).
constexpr int32_t kLeavingPrims = 8;
static_assert((kLeavingPrims & (kLeavingPrims - 1)) == 0, "a ring of a power of two");

struct VlSkeleton : VlObject {
    uint16_t flags;                          // the renderer's option flags
    VlBlockMgr* etPool;                      // "ET" edge-table entries
    VlBlockMgr* ysePool;                     // "YSE" Y-sort entries
    VlBlockMgr* spanPool;                    // "Span" spans
    VlBlockMgr* pePools[kPassiveEdgePools];  // "PE": passive edges by value count, made on first use
    VlBlockMgr* peCurrent;
    int32_t peCurrentCount;
    VlBlockMgr* lePool;  // "LE" line edges
    ViewPort* viewport;
    YSortList* ysort;
    YSortBucket* entering;      // the bucket whose entries are entering now, or null
    YSortEntry* enteringEntry;  // the entry whose enter method runs, or null
    // While an entry of the row's bucket enters, the passive edges it makes
    // on that row take their band entries at once instead of Y-sort
    // entries: each goes on the entered list in front of the ones the same
    // entry made before it, last made first, as the bucket would have popped
    // them. direct is the first of them (null: none yet); they leave the
    // list again if the entry fails.
    EdgeTableEntry* direct;
    int32_t directCount;
    uint8_t directOpen;              // an entry of the row's bucket is entering: edges of the row may wait in direct
    VlPrim* leaving[kLeavingPrims];  // held: released in this order while the advance walks on
    int32_t leavingFirst, leavingCount;
    uint8_t advancing;  // the advance walks the band list: leaving primitives wait in leaving
    BandList* active;   // edges crossing the current row, by key
    BandList* entered;  // edges entered on the current row
    // The active list's entries head to tail, unless rowEdgesLost (the
    // array could not grow: the walks then follow the links); the merge
    // makes the next array in the spare half of the block.
    EdgeTableEntry** rowEdges;
    EdgeTableEntry** rowEdgeSpare;
    EdgeTableEntry** rowEdgeBlock;
    int32_t rowEdgeCount, rowEdgeRoom;
    uint8_t rowEdgesLost;
    EdgeSortItem* sortArray;  // the sort of a row's entered edges
    PairGroup** groupTable;   // pairing groups by primitive id (a power of two of chains)
    int32_t groupMask;
    int32_t groupCount;
    VlBlockMgr* groupPool;
    int32_t sortCapacity;
    uint8_t sortLost;  // the row's sort could not grow: its items are not all in sortArray
    int32_t enteredCount;
    int32_t row;       // current sample row
    int32_t rowY;      // y of the current row (16.16)
    int32_t emittedX;  // runs of the row are emitted up to here (16.16)
    VlRenderer* renderer;
    VlOutputDesc* od;  // held
    VlClipInfo* clip;  // held
    void* userValue;
    ProcList* fogProcs;         // held
    ProcInstance** fogSlot;     // the renderer's fog-procedure slot
    ProcInstance* errorShader;  // held
    VlRunState runState;
    VlShadeBlocks* blocks;       // block buffers of span shading
    VlShadeBatch* batch;         // the shading batch
    EdgeTableEntry* etTemplate;  // the template of passive-edge entries
    VlVisState vis;
    YSortEntry* rtOnly;  // ray-trace-only markers
    VlAdaptiveState* adaptive;
    float contrastTolerance;
    uint8_t depthMode;  // set by the depth renderer: no runs are emitted
    uint8_t keepInMemory;
    uint8_t quietRow;  // the row is drawn for the vertical filter only: nothing is output
    char* mapName;
    void* mapTable;
};

// Makes the skeleton with its pools; 0 or 4. The skeleton holds the
// descriptor and the clip information it makes from the view box and camera.
int32_t initRender(VlSkeleton** out, VlOutputDesc* od, VlContext* ctx, uint16_t flags, VlViewBox* box, VlCamera* camera,
                   VlRenderView* view);
// The skeleton's destroy method.
int32_t freeSkeleton(void* sk);
