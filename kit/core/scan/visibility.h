// Span visibility along a sample row. The spans of a row arrive in order of
// their left ends; the sweep keeps those that cover the current x in a list
// ordered by depth, front first, and cuts the row into intervals in which that
// order does not change, handing each interval with its front span to the
// output descriptor's span draw method. A smaller screen z is nearer. The
// sweep's state is part of the skeleton.
#pragma once

#include <cstdint>

struct VlOutputDesc;
struct VlPrim;
struct VlRenderer;
struct VlSkeleton;
struct VlSpan;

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

// The visibility methods of the output descriptor.
int32_t visBegin(VlSkeleton* skeleton);
int32_t visAddSpan(VlRenderer* renderer, VlOutputDesc* desc, VlSpan* span, VlPrim* prim);
int32_t visFlushRow(VlRenderer* renderer, VlOutputDesc* desc);
int32_t visEnd(VlSkeleton* skeleton);

// Starts the state of a frame: nothing listed, surface ids from 1 and -1.
void initVisState(VlVisState* vis);
