// The output descriptor of a scan-line or depth renderer: it fixes the
// sample grid of the anti-aliasing mode and holds the methods that the scan
// loop calls (frame, visibility, span draw and run builder methods), with
// the vertical row buffers of the filtering modes.
#pragma once

#include <cstdint>

#include "kit/core/system/memory.h"

struct VlOutputDesc;
struct VlPrim;
struct VlRenderView;
struct VlRenderer;
struct VlRunState;
struct VlSkeleton;
struct VlSpan;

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
// 0, 230 (bad sub-region), 330 (bad mode), 332 (a view too large for the
// mode's sample grid) or 4. The renderer receives the sub-region in sample
// units.
int32_t newOutputDesc(VlOutputDesc* od, VlRenderView* view, VlRenderer* renderer, uint16_t flags);
// Fills a descriptor for one view of the depth renderer: the view's size
// unscaled, no sub-region, no runs and no row buffer; the span draw writes
// depths (spanDraw) unless the flags switch a stage off. Always 0.
int32_t newDepthOutputDesc(VlOutputDesc* od, const VlRenderView* view, uint16_t flags, VlSpanDraw spanDraw);
// Frees the row buffers of modes 3..5.
void freeOutputBuffers(VlOutputDesc* od);
