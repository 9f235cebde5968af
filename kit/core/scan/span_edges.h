// Spans from the edges of the band list: on every sample row a polygon's left
// edge pairs with its right edge and the two give the span between them, and
// a line segment gives the span it covers on the row; before the next row
// each edge moves down one sample row.
#pragma once

#include <cstdint>

struct EdgeTableEntry;
struct LineEdge;
struct PassiveEdge;
struct VlOutputDesc;
struct VlRenderer;
struct VlSkeleton;
struct VlSpan;

// Span methods: the span that the edge begins on the current row goes to the
// visibility sweep. 0, or the answer of the sweep or of the error callback.
int32_t reconsPEN(VlRenderer* renderer, VlOutputDesc* desc, EdgeTableEntry* entry);
int32_t reconsLEN(VlRenderer* renderer, VlOutputDesc* desc, EdgeTableEntry* entry);
// The draw-row method of the scan loop: every active edge's span method,
// left to right, then the visibility sweep's end of the row.
int32_t recons(VlRenderer* renderer, VlOutputDesc* desc);
// Advance methods: one sample row down; an edge that ends on the row lands on
// its bottom vertex and sets kEtFinished in the entry flags.
void bumpPEN(VlSkeleton* skeleton, void* edge, uint32_t* entryFlags, int32_t* key);
void bumpLEN(VlSkeleton* skeleton, void* edge, uint32_t* entryFlags, int32_t* key);
// Fills the span between a left and a right edge on the current row; 0 when
// they enclose nothing there.
int32_t spanPEN(VlSkeleton* skeleton, VlOutputDesc* desc, VlSpan* span, PassiveEdge* left, PassiveEdge* right);
// A flat span (x, y and z on two edges with deltas, nothing scaled) is made
// on a short road of its own wherever it applies (the default), or never:
// tests hold that road to the general one's spans through this switch,
// which also restarts the count of spans made on it.
void setFlatSpans(bool on);
int64_t flatSpansMade();
// Fills the span of a line segment on the current row (at least one pixel
// wide, cut at the right edge of the grid); 1.
int32_t spanLEN(VlSkeleton* skeleton, VlOutputDesc* desc, VlSpan* span, LineEdge* edge);
// In the adaptive modes, a polygon without a surface id takes that of the
// neighbour sharing its top vertex whose plane is most nearly its own.
void inheritSurfaceId(VlSkeleton* skeleton, PassiveEdge* edge, EdgeTableEntry* entry);
