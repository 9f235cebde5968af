// Adaptive anti-aliasing (modes 6, 7 and 8). The image is sampled on a grid
// of (k w + 1) x (k h + 1) samples (k = 2, 3, 4) whose outer rows and columns
// neighbouring pixels share; a window of k + 1 sample rows is kept as a ring
// and, every k sample rows, filtered into one output row. Visible span
// pieces are sampled once per sample column they cover, weighted by how much
// of the column they cover; a sample of a surface in a region of low
// contrast takes the colour its pixel last shaded for that surface instead
// of being shaded again.
#pragma once

#include <cstdint>

struct ProcInstance;
struct VlOutputDesc;
struct VlPixelFilter;
struct VlRenderView;
struct VlRenderer;
struct VlSkeleton;
struct VlSpan;

// The colour a pixel window last shaded, and for which surface.
struct VlSampleCacheEntry {
    ProcInstance* proc;
    int32_t surfaceId;
    float colour[8];  // colour RGBA, filter RGBA
    int32_t zero;
    int32_t outputRow;   // output row at which it was stored
    int32_t storeCount;  // samples shaded for the window
};

// Flags of the adaptive state.
enum : uint32_t {
    kAdaptiveOn = 0x1,
    kAdaptiveReuse = 0x2,         // sample reuse (every adaptive mode)
    kAdaptiveShowCounts = 0x4,    // renderer flag 0x100: pixels coloured by their sample count
    kAdaptiveSkipContrast = 0x8,  // renderer flag 0x200: no contrast test for surfaces without ray records
    kAdaptiveSubRegion = 0x10,
};

constexpr int32_t kAdaptiveRows = 16;

struct VlAdaptiveState {
    int32_t n;        // window rows: 3, 4, 5
    int32_t overlap;  // 1
    int32_t step;     // n - overlap: samples per pixel along each axis
    int32_t width, height;
    int32_t sampleWidth, sampleHeight;
    int32_t ringSlot;                    // window row that the current sample row fills
    int32_t rowsDone;                    // sample rows closed
    int32_t column;                      // working column of the span drawing
    int32_t firstColumn[kAdaptiveRows];  // smallest column touched (sample width + 1: none)
    int32_t lastColumn[kAdaptiveRows];   // largest column touched (0: none)
    float* colourRows[kAdaptiveRows];    // sample width x RGBA
    float* coverageRows[kAdaptiveRows];  // sample width
    float* pixelColours;                 // width x RGBA: the filter's output
    float* pixelCoverage;                // width
    int32_t firstPiece;                  // 1 until a piece of the row has touched a column
    const VlPixelFilter* filter;
    int32_t filterThird;            // third value of the filter's size method
    VlSampleCacheEntry* caches[2];  // current and next output row, width + 1 entries each
    uint32_t flags;
    float contrastTolerance;
    int32_t subRegion[4];  // first pixel, end pixel, first sample column, end sample column
    int32_t outputRows;    // output rows written this frame
    int64_t shaded;        // samples shaded this frame
    int64_t reused;        // samples that took a cached colour
    uint32_t arraysMask;   // the shading context holds the arrays of this mask
    int32_t arraysValues;  // and of this many values (-1: not known)
};

// Makes the state of the view's mode (none outside modes 6..8: *out is
// null) from the view and the renderer's flags; 0 or 4.
int32_t newAdaptiveState(VlAdaptiveState** out, const VlRenderView* view, uint16_t flags, float contrastTolerance);
// Frees the state and every buffer (null allowed).
void freeAdaptiveState(VlAdaptiveState* state);
// Starts a frame: an empty window and empty caches.
void resetAdaptiveState(VlAdaptiveState* state);

// The span draw of modes 6..8: samples the piece [x0, x1) (16.16 sample
// columns of the current sample row) of the visible stack whose front span
// is given; 0 or a failure of shading.
int32_t drawAdaptiveSpans(VlRenderer* renderer, VlOutputDesc* od, VlSpan* front, int32_t x0, int32_t x1);
// Closes a sample row; every k rows (after the first k + 1) filters the
// window into the output row (null: filtered but not written). 0 or a
// failure of the filter.
int32_t adaptiveRowStep(VlAdaptiveState* state, uint8_t* outputRow);
// The row step of the skeleton's adaptive state, if it has one, into the
// descriptor's output row (none while the row is quiet).
int32_t closeAdaptiveRow(VlSkeleton* sk, VlOutputDesc* od);
// Converts and composites a filtered row (premultiplied colours, coverage)
// into the output row.
void writeAdaptiveRow(const float* colours, const float* coverage, uint8_t* row, int32_t width);

// One sample at x (sample columns) of the stack whose front span is given,
// composited front to back until opaque, into colour (colour RGBA, filter
// RGBA); the sample column is the state's working column. 0 or a failure of
// shading.
int32_t sample(VlRenderer* renderer, VlAdaptiveState* state, VlSpan* front, float x, float* colour);

// Where a piece's samples lie: one per sample column it touches, at the
// column's centre when the piece covers it, else at the piece's end nearest
// to it, with the part of the column the piece covers.
struct VlAdaptivePiece {
    int32_t firstColumn;  // column of the first sample
    int32_t count;        // samples, one per column from the first on
    float x[3];           // first partial column, first interior column, last partial column
    float firstCover, lastCover;
    int32_t hasFirst, interior, hasLast;
};
// Lays out [x0, x1) (16.16) on a row of sampleWidth columns, within
// [left, right) when sub is set; false when nothing is to be sampled.
bool layoutAdaptivePiece(int32_t x0, int32_t x1, int32_t sampleWidth, bool sub, int32_t left, int32_t right,
                         VlAdaptivePiece* piece);

// The renderer's adaptive state; null outside modes 6..8.
const VlAdaptiveState* adaptiveStateOf(const VlRenderer* renderer);
