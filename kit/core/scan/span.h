// Spans: the part of one polygon or line that one sample row crosses, with
// every value the surface procedure needs known at its left end and as a
// change per pixel; the layout of a pixel interval into partial and interior
// pixels; and the set-up of the samples of a span piece in the 32-sample
// shading context.
//
// x positions are 16.16 sample coordinates (a pixel is one sample column of
// the output descriptor's grid); span values are single-precision floats.
#pragma once

#include <cstdint>
#include <cstring>

#include "kit/core/system/numeric.h"

struct ProcInstance;
struct VlInstMarker;
struct VlPrim;
struct VlRenderer;
struct VlShdrContext;
struct VlBlockEntry;

// Values a span carries: x, row, depth, then the variables of its mask in the
// rendering layout and the extra values.
constexpr int32_t kSpanValues = 32;

// Flags of a span.
enum : uint8_t {
    kSpanDeltasPending = 0x1,  // D holds whole-span changes until setDeltas
    kSpanSlopeUnset = 0x2,
    kSpanRecross = 0x4,  // its crossing with the span in front is due again
    kSpanOpaque = 0x8,   // set by the visibility sweep: nothing behind it shows
    kSpanBackFacing = 0x40,
};
// Flags of the second byte.
enum : uint8_t {
    kSpanShadow = 0x10,  // from a shadow-volume polygon
};

// An item of the skeleton's "Span" pool. The fields that the visibility sweep
// reads on every event sit in the first cache line.
struct VlSpan {
    VlSpan* next;  // deeper span, or the next spent or free span
    VlSpan* prev;  // the span in front
    uint8_t flags;
    uint8_t flags2;
    int16_t n;                    // values (3..32)
    uint32_t mask;                // the polygon's variable mask
    int32_t xStart, xEnd;         // the span covers [xStart, xEnd)
    int32_t endDepth;             // depth at xEnd (16.16)
    int32_t leftStep, rightStep;  // x change per row of the left and right edge
    int32_t eventX;               // where the sweep must look at the span again
    int32_t curDepth;             // depth at the sweep's current x (16.16)
    int32_t depthSlope;           // depth change per pixel (16.16)
    int32_t leftDepth;            // the sweep's depth at xStart: trunc (S[2] x 65536)
    float slopeRatio;             // depth change per 16.16 x unit
    int32_t surfaceId;
    int16_t texIndex;    // index of u among the values (v follows)
    int32_t edgeX;       // the left edge's own x on this row
    int32_t startDepth;  // depth at xStart (16.16)
    VlPrim* prim;
    // The primitive's mask, surface procedure and owner, as its edge carries
    // them.
    uint32_t primMask;
    ProcInstance* surface;
    VlInstMarker* owner;
    float S[kSpanValues];    // values at xStart
    float D[kSpanValues];    // change per pixel (whole span while pending)
    float cur[kSpanValues];  // values at the x last evaluated
    // The texture-footprint terms: u, v and depth one pixel right and one
    // sample row up (the row scanned before) at the x last evaluated.
    float upStart[2], upDelta[2];
    float rightDepth, depthDelta;
    float upCur[2];
    float upDepth, upDepthStart, upDepthDelta;
};

// Spans of up to this many values are evaluated eight values at a time; the
// values past n up to it are kept 0 (clearSpanTail) so that the extra lanes
// compute nothing but zeros.
constexpr int32_t kSpanLanes = 8;
inline void clearSpanTail(VlSpan* s)
{
    // Eight zeros from n on (within the arrays for any n below eight): two
    // fixed stores instead of a loop.
    const int32_t n = s->n;
    if (n < kSpanLanes) {
        std::memset(s->S + n, 0, sizeof(float) * kSpanLanes);
        std::memset(s->D + n, 0, sizeof(float) * kSpanLanes);
    }
}

// The layout of [x0, x1) of a row into a first partial pixel, interior pixels
// and a last partial pixel.
struct VlPixelInterval {
    uint16_t startFraction;  // x0 & 0xFFFF
    uint16_t endFraction;    // x1 & 0xFFFF; 0xFFFF when that is 0
    uint16_t firstInterior;  // int (x0) + 1
    uint16_t lastPixel;      // int (x1), or int (x1) - 1 when x1's fraction is 0
    int32_t firstCoverage;   // 16.16
    int32_t lastCoverage;
    int16_t interiorCount;    // N; negative when the interval lies in one pixel
    int16_t entryCount;       // N + 2, or 1
    int32_t width;            // x1 - x0
    int32_t firstSampleX;     // the covered point of each pixel nearest its centre
    int32_t interiorSampleX;  // centre of the first interior pixel; 0 when N <= 0
    int32_t lastSampleX;
    uint16_t hasFirst;
    uint16_t hasLast;  // 0 when the interval lies in one pixel
};

// Whole-span changes into per-pixel deltas (a span of a quarter pixel or less
// gets none), with the footprint terms; once, on the first evaluation.
void setDeltas(VlSpan* span);
// The current values at x (never left of xStart).
void adjustVars(VlSpan* span, int32_t x);
// The covered point of [x0, x1)'s first pixel nearest its centre: where
// the layout below puts the first sample.
inline int32_t firstSampleXOf(int32_t x0, int32_t x1)
{
    const int32_t sf = x0 & 0xFFFF;
    const int32_t ef = x1 & 0xFFFF;
    const int32_t i0 = x0 >> 16;
    const int32_t last = ef != 0 ? x1 >> 16 : (x1 >> 16) - 1;
    const int32_t centre0 = (i0 << 16) + 0x8000;
    if (last <= i0)
        return sf <= 0x8000 ? ((ef != 0 ? ef : 0xFFFF) < 0x8000 ? x1 : centre0) : x0;
    return sf < 0x8000 ? centre0 : x0;
}
// The entries the layout of [x0, x1) has: 1 within one pixel, else N + 2.
inline int32_t pixelEntriesOf(int32_t x0, int32_t x1)
{
    const int32_t i0 = x0 >> 16;
    const int32_t last = (x1 & 0xFFFF) != 0 ? x1 >> 16 : (x1 >> 16) - 1;
    return last <= i0 ? 1 : last - i0 + 1;
}
inline void layoutPixelInterval(int32_t x0, int32_t x1, VlPixelInterval* p)
{
    const int32_t sf = x0 & 0xFFFF;
    const int32_t ef = x1 & 0xFFFF;
    const int32_t i0 = x0 >> 16;
    const int32_t i1 = x1 >> 16;
    const int32_t last = ef != 0 ? i1 : i1 - 1;
    const bool onePixel = last <= i0;
    p->startFraction = static_cast<uint16_t>(sf);
    p->endFraction = static_cast<uint16_t>(ef != 0 ? ef : 0xFFFF);
    p->firstInterior = static_cast<uint16_t>(i0 + 1);
    p->lastPixel = static_cast<uint16_t>(last);
    p->firstCoverage = onePixel ? x1 - x0 : kFixOne - sf;
    p->lastCoverage = ef != 0 ? ef : kFixOne;
    p->interiorCount = static_cast<int16_t>(last - (i0 + 1));
    p->entryCount = static_cast<int16_t>(onePixel ? 1 : p->interiorCount + 2);
    p->width = x1 - x0;
    p->firstSampleX = firstSampleXOf(x0, x1);
    p->interiorSampleX = p->interiorCount > 0 ? ((i0 + 1) << 16) + 0x8000 : 0;
    p->lastSampleX = (ef != 0 && ef <= 0x8000) ? x1 : (last << 16) + 0x8000;
    p->hasFirst = 1;
    p->hasLast = onePixel ? 0 : 1;
}

// Copies the current values into sample i of the context.
void setSpanSample(const VlSpan* span, VlShdrContext* sc, int32_t i);
// Samples of n interior pixels from the current values (at the first pixel's
// centre) on, starting at the context's sample count, which advances.
void interpRun(VlSpan* span, VlShdrContext* sc, int32_t first, int32_t n);
// The sub-samples of a first or last partial pixel, with their marker.
void leftSubSamples(VlSpan* span, const VlPixelInterval* interval, VlShdrContext* sc);
void rightSubSamples(VlSpan* span, const VlPixelInterval* interval, VlShdrContext* sc);
// Where the values of a span of one mask and value count go in a shading
// context, as groups of consecutive values: values value .. value + width - 1
// of sample p at base + p x width. Made once for the mask and the context's
// arrays, so that a piece writes its samples without working out the layout
// again.
struct VlSampleTargets {
    uint32_t mask;
    int32_t n;
    int32_t count;
    struct Group {
        float* base;
        int32_t width;
        int32_t value;
    } g[kSpanValues];
};
// The targets of the mask and value count in the context, whose arrays must
// already be there.
void makeSampleTargets(VlShdrContext* sc, uint32_t mask, int32_t n, VlSampleTargets* out);

// Writes the samples of one span piece from the context's sample count on and
// the widths of its block entries; *count gets the entries written (1 for a
// flat span, whose single sample and entry cover the whole piece). With the
// targets of the span's mask, a piece of one sample per pixel and no
// texture footprint is written straight through them.
// The direct way is taken wherever it applies (the default), or never:
// tests hold it to the general way's samples through this switch.
void setDirectSpanPieces(bool on);
// The span's pieces take the direct way with these targets.
bool takesDirectPieces(const VlShdrContext* sc, const VlSpan* span, const VlSampleTargets* targets);
// The one sample of a flat piece of a span that takes the direct way,
// evaluated at x, at the context's sample count, which advances.
void putFlatPieceSample(VlShdrContext* sc, VlSpan* span, int32_t x, const VlSampleTargets* targets);
void interpSpan(VlShdrContext* sc, VlSpan* span, const VlPixelInterval* interval, VlBlockEntry* entries, int32_t* count,
                const VlSampleTargets* targets = nullptr);
// Makes sure the renderer's shading context holds the arrays of the mask and
// n values; 4 when it cannot grow.
int32_t prepareSampleArrays(VlRenderer* renderer, uint32_t mask, int32_t n);
