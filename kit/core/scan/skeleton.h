// The working record of a scan-line or depth renderer (the skeleton), the
// output descriptor that fixes the sample grid of the anti-aliasing mode and
// holds the methods the scan loop calls, the scan loop itself and the row
// runs through which shaded pieces reach the run builder of the mode.
//
// The edge records, the Y-sort list, the band lists, the spans and the
// visibility sweep hang on the skeleton but belong to their own modules;
// only their pointers live here.
#pragma once

#include <cstdint>

#include "kit/core/system/memory.h"

struct BandList;
struct EdgeTableEntry;
struct EdgeSortItem;
struct PairGroup;
struct ProcInstance;
struct ProcList;
struct VlAdaptiveState;
struct VlBlockEntry;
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
struct VlSpan;
struct VlViewBox;
struct ViewPort;
struct YSortEntry;
struct YSortList;

// ---- Output descriptor -------------------------------------------------------

// Frame methods: begin frame, draw row, end frame.
typedef int32_t (*VlFrameMethod)(VlRenderer* renderer, VlOutputDesc* od);
// Visibility methods: begin and end take the skeleton; add span takes a new
// span of the current row; flush row draws what is left of the row.
typedef int32_t (*VlVisStep)(VlSkeleton* sk);
typedef int32_t (*VlVisAddSpan)(VlRenderer* renderer, VlOutputDesc* od, VlSpan* span, VlPrim* prim);
typedef int32_t (*VlVisFlushRow)(VlRenderer* renderer, VlOutputDesc* od);
// Draws the visible span stack whose front span is given over [x0, x1)
// (16.16 sample columns); the spans behind it follow its next links.
typedef int32_t (*VlSpanDraw)(VlRenderer* renderer, VlOutputDesc* od, VlSpan* front, int32_t x0, int32_t x1);
// The run builder of a mode: init on the run state, the driver that takes a
// run [x0, x1) of one colour (float RGBA) on sample row r, and end.
struct VlRunState;
typedef int32_t (*VlRunInit)(VlRunState* rs);
typedef void (*VlRunDriver)(VlOutputDesc* od, VlSkeleton* sk, const float* colour, int32_t row, int32_t x0, int32_t x1);
typedef void (*VlRunEnd)(VlOutputDesc* od, VlSkeleton* sk);
// Output open and close: called once after creation and once at destruction.
typedef int32_t (*VlOutputStep)(VlSkeleton* sk);
// The renderer's first combine function (front, back, out).
typedef int32_t (*VlCombineFn)(const float* front, const float* back, float* out);

// The vertical accumulation buffers of modes 3, 4 and 5 (one set for 3 and
// 4, two for 5): per set the accumulated colour of each sample column (red,
// green, blue and alpha side by side, so that a run's four values share a
// cache line) and a run-length plane (one u16 per column).
struct VlRowBuffers {
    float* colours[2];
    uint16_t* runs[2];
    int32_t sets;
};

struct VlOutputDesc : VlObject {
    int32_t zero;
    uint16_t sampleWidth, sampleHeight;
    float pixelWidth, pixelHeight;  // the view's two aspect words
    int32_t bounds[4];              // 0, 0, sample width - 1, sample height - 1
    int16_t aaMode;                 // 1..8
    VlFrameMethod beginFrame, drawRow, endFrame;
    VlVisStep visBegin;
    VlVisAddSpan visAddSpan;
    VlVisFlushRow visFlushRow;
    VlVisStep visEnd;
    VlRunInit runInit;
    VlRunDriver runDriver;
    VlRunEnd runEnd;
    VlSpanDraw spanDraw;
    VlCombineFn combine;  // set at each render
    uint8_t** rowHolder;  // the view's row-buffer word (RGBA, width x 4 bytes)
    VlRowBuffers rows;
    VlOutputStep openOutput, closeOutput;
};

// Sub-rows per output row and the context rows on top, by mode.
struct VlModeRows {
    int32_t subRows;
    int32_t contextRows;
};
VlModeRows modeRows(int32_t aaMode);

// Makes a descriptor (reference count 0, destroy method freeing its row
// buffers); null when memory runs out.
VlOutputDesc* allocOutputDesc();
// Fills a descriptor for the scan-line renderer from the view and the flags;
// 0, 230 (bad sub-region), 330 (bad mode, or a view too large for the
// mode's sample grid), 6 (the adaptive modes are not carried) or 4. The
// renderer receives the sub-region in sample units.
int32_t newOutputDesc(VlOutputDesc* od, VlRenderView* view, VlRenderer* renderer, uint16_t flags);
// Frees the row buffers of modes 3..5.
void freeOutputBuffers(VlOutputDesc* od);

// ---- Run builder state -------------------------------------------------------

struct VlRunState {
    float pending[4];    // coverage-weighted colour of the partial pixel being built
    int32_t currentRow;  // sample row of the last driver call (-1 after init)
    int32_t column;      // output column of the next pixel
    int32_t pieceCount;
    float coverage[17];  // coverage[i] = i / 16
    float emit[4];
    int32_t verticalRow;  // sample row of the vertical stage's last call (-1 after init)
    int32_t verticalColumn[2];
    int32_t boundary;                     // mode 4: the current sample row is a shared row
    int16_t firstRows, lastRows, toggle;  // mode 5
    int32_t topRow;                       // T - 1: the first sample row a render visits
};

// ---- Skeleton ----------------------------------------------------------------

// The visibility sweep's state (its rules are the sweep's own).
struct VlVisState {
    VlSpan* front;       // depth-ordered list of active spans, front first
    int32_t x;           // current x (16.16)
    int32_t nextEvent;   // 0x7fffffff: no event
    VlSpan* spent;       // spans of the row whose right end has passed
    int32_t positiveId;  // next surface ids (1 and -1 at the start)
    int32_t negativeId;
};
constexpr int32_t kVisNoEvent = 0x7fffffff;

constexpr int32_t kPassiveEdgePools = 30;  // one per value count 3..32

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
    BandList* active;         // edges crossing the current row, by key
    BandList* entered;        // edges entered on the current row
    EdgeSortItem* sortArray;  // the sort of a row's entered edges
    PairGroup** groupTable;   // pairing groups by primitive id (a power of two of chains)
    int32_t groupMask;
    int32_t groupCount;
    VlBlockMgr* groupPool;
    int32_t sortCapacity;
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

// The scan loop: one frame from the top sample row to the bottom.
int32_t aascan(VlRenderer* renderer);

// ---- Row runs ------------------------------------------------------------------

// The background is a zero pseudo-span (no surface): colour (0, 0, 0, 0).
int32_t beginRowRuns(VlSkeleton* sk);
// Hands count entries, the first starting at xStart (16.16) and each covering
// its width, to the run-builder driver; gaps before xStart become background,
// and with a sub-region whatever lies outside its columns does too.
void emitRowRuns(VlSkeleton* sk, VlOutputDesc* od, int32_t count, int32_t xStart, const VlBlockEntry* entries);
// Background from the emitted-up-to x to the end of the row.
void finishRowRuns(VlSkeleton* sk, VlOutputDesc* od);
int32_t endRowRuns(VlSkeleton* sk);
