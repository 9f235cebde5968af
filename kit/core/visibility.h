// Span visibility along a sample row. The spans of a row arrive in order of
// their left ends; the sweep keeps those that cover the current x in a list
// ordered by depth, front first, and cuts the row into intervals in which that
// order does not change, handing each interval with its front span to the
// output descriptor's span draw method. A smaller screen z is nearer.
#pragma once

#include <cstdint>

struct VlOutputDesc;
struct VlPrim;
struct VlRenderer;
struct VlSkeleton;
struct VlSpan;

// No event.
constexpr int32_t kVisNoEvent = 0x7fffffff;

// The sweep's state; the skeleton embeds it as its member `vis`.
struct VlVisState {
    VlSpan* front;           // the depth-ordered list of active spans
    int32_t curX;            // 16.16
    int32_t nextEvent;       // 16.16, or kVisNoEvent
    VlSpan* spent;           // spans the sweep has passed on this row
    int32_t nextPositiveId;  // surface ids of the adaptive modes: 1 upward
    int32_t nextNegativeId;  // and -1 downward
};

// The descriptor's span draw method, for the interval [x0, x1) with the front
// span (the spans behind it follow its next links).
typedef int32_t (*VlSpanDraw)(VlRenderer* renderer, VlOutputDesc* desc, VlSpan* front, int32_t x0, int32_t x1);

// The visibility methods of the output descriptor.
int32_t visBegin(VlRenderer* renderer, VlOutputDesc* desc);
int32_t visAddSpan(VlRenderer* renderer, VlOutputDesc* desc, VlSpan* span, VlPrim* prim);
int32_t visFlushRow(VlRenderer* renderer, VlOutputDesc* desc);
int32_t visEnd(VlRenderer* renderer, VlOutputDesc* desc);

// Starts the state of a frame: nothing listed, surface ids from 1 and -1.
void initVisState(VlVisState* vis);

// Whether the back span k comes in front of the front span f before k ends:
// 1 with *x just past the crossing (never at or left of curX), else 0. The
// crossing is computed in double and compared with k's end before it becomes
// 16.16, so nearly parallel spans cannot overflow.
int32_t a_X_b(const VlSpan* f, const VlSpan* k, int32_t* x, int32_t curX);
