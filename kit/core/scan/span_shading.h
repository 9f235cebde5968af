// Block span shading: the span-draw method of anti-aliasing modes 1 to 5.
// Every visible interval of a sample row is cut into blocks that fit the
// 32-sample shading context; opaque pieces gather in a shading batch that
// shares one procedure and one light list, transparent stacks are shaded at
// once and composited front to back, and the shaded entries go to the row
// runs in row order. Also the crossing test of two spans in depth that the
// visibility sweep schedules its events by.
#pragma once

#include <cstdint>

#include "kit/core/scan/span.h"

struct LightEntry;
struct ProcInstance;
struct VlOutputDesc;
struct VlPixelInterval;
struct VlPrim;
struct VlRenderer;
struct VlSkeleton;
struct VlSpan;

// One shaded pixel, or a whole flat piece.
struct VlBlockEntry {
    float colour[4];  // red, green, blue, alpha (a negative alpha: a colour weight that adds no opacity)
    float filter[4];  // transmission of what lies behind: red, green, blue, and one further float
    int32_t width;    // covered part of the row, 16.16 pixels
};

constexpr int32_t kBlockEntries = 32;

// The three block buffers: result, scratch and span, whose roles rotate.
struct VlShadeBlocks {
    VlBlockEntry* result;
    VlBlockEntry* scratch;
    VlBlockEntry* span;
    int16_t resultCount, scratchCount, spanCount;
    VlBlockEntry storage[3][kBlockEntries];
};

// One piece of the batch.
struct VlBatchRun {
    int32_t first;  // index of its first entry
    int32_t x;      // x start (16.16 samples)
    int32_t count;  // entries
    int32_t end;    // x end: x and the widths of its entries
};

struct VlShadeBatch {
    int32_t pending;  // entries gathered (at most 32)
    VlBlockEntry entries[kBlockEntries];
    int32_t lightCount;
    LightEntry* lights;
    uint32_t mask;  // of the last span added
    ProcInstance* proc;
    int32_t runCount;  // pieces gathered (at most 32)
    VlBatchRun runs[kBlockEntries];
    VlPrim* owners[kBlockEntries];  // per sample
    uint32_t arraysMask;            // the shading context holds the arrays of this mask
    int32_t arraysValues;           // and of this many values (contexts only grow)
    VlSampleTargets targets;        // where the values of that mask go
    bool directPieces;              // pieces of that mask take the direct way
};

// drawSpans (renderer, descriptor, front span of the stack, x0, x1): 0, a
// shading failure, or the abort poll's answer with the stop bit.
int32_t drawSpans(VlRenderer* renderer, VlOutputDesc* od, VlSpan* front, int32_t x0, int32_t x1);
// An opaque flat piece that fits one block joins the batch without the
// interval's layout wherever the batch and the context are ready for it
// (the default), or never: tests hold it to the general way's rows through
// this switch, which also restarts the count of pieces it took.
void setFlatPieceShortcut(bool on);
int64_t flatPieceShortcuts();
// Open and close of the output for modes 1 to 5.
int32_t beginSpanShading(VlSkeleton* sk);
int32_t endSpanShading(VlSkeleton* sk);

int32_t bShadeSpan(VlSkeleton* sk, VlOutputDesc* od, VlSpan* span, VlPixelInterval* interval, int32_t x);
// Shades and outputs the batch; run at the end of every sample row too.
int32_t flushShadeBatch(VlSkeleton* sk, VlOutputDesc* od);
int32_t shadeSpan(VlSkeleton* sk, VlOutputDesc* od, VlSpan* span, VlPixelInterval* interval, VlBlockEntry* entries,
                  int16_t* count);
// Composites the span buffer behind the result buffer; 1 when every
// resulting entry is opaque.
int32_t combineBlocks(VlShadeBlocks* blocks, VlOutputDesc* od);
// Premultiplies the result buffer; 1 when every entry of it is opaque.
int32_t premultiplyBlock(VlShadeBlocks* blocks);
// Readies a span for shading one sample at a time: the clip matrices, the
// lights of its owner, and its surface procedure and the fog procedure
// prepared for its mask; a failure of preparation.
int32_t prepareSampleShading(VlSkeleton* sk, const VlSpan* span);
// Shadow volumes. Before a stack is shaded the light filters of its spans'
// lights are emptied; each volume face in front of a surface counts on its
// light; a surface is shaded between begin, which cancels the faces that
// lie on it and applies the counts to its lights, and end, which restores
// them (and answers the first failure of shading or restoring).
void resetVolumeFilters(VlSpan* front);
int32_t countVolumeFace(VlSkeleton* sk, const VlSpan* face);
int32_t beginVolumeShading(VlSkeleton* sk, const VlSpan* span, VlSpan** stop);
int32_t endVolumeShading(VlSkeleton* sk, const VlSpan* span, VlSpan* stop, int32_t status);
// Premultiplies count entries in place; 1 when all were opaque.
int32_t premultiplyEntries(VlBlockEntry* entries, int32_t count);

// a_X_b (front span, back span, out x, current x): 1 and the x (16.16) just
// past the point where the back span comes in front, else 0.
int32_t a_X_b(const VlSpan* front, const VlSpan* back, int32_t* x, int32_t currentX);
