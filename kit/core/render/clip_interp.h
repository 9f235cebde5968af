// The clip information of a renderer (the constants that take sample-grid
// points back to camera space and multiply pre-divided texture values back)
// and the clip interpolation, which makes the vertex where an edge crosses a
// clip limit.
#pragma once

#include <cstdint>

#include "kit/core/system/matrix.h"
#include "kit/core/system/memory.h"

struct VlCamera;
struct VlViewBox;

// Points of a run that the undo operations keep factors for.
constexpr int32_t kClipInfoFactors = 32;

struct VlClipInfo : VlObject {
    uint32_t perspective;  // 1 for a perspective camera
    float scale[3];        // the view box's screen scale
    float offset[3];       // and offset
    float hither;          // the camera's near distance
    Matrix4f inverseView;
    float undoScale[3];   // parallel: 1/s; perspective: 1/sx, 1/sy, sz
    float undoOffset[3];  // parallel: -o/s; perspective: the offsets
    float factorScale;    // 1 / (hither x 128)
    float lastFactor;     // of the last single point undone
    float factors[kClipInfoFactors];
    Matrix4f viewT;  // the view matrix transposed, last row (0, 0, 0, 1)
};

// The clip information of a view box and its camera; null when memory runs
// out or the camera's viewing matrix cannot be made or inverted.
VlClipInfo* newClipInfo(const VlViewBox* box, const VlCamera* camera);
int32_t destroyClipInfo(void* clipInfo);

// A sample-grid point back to camera space; in perspective its factor goes to
// lastFactor (unDoPoint, unDoZ) or to factors[i] (the run forms, n <= 32).
void unDoPoint(VlClipInfo* ci, float* point);
void unDoPoints(VlClipInfo* ci, float* points, int32_t n);
void unDoZ(VlClipInfo* ci, float* point);
void unDoZRun(VlClipInfo* ci, float* points, int32_t n);
// Pair or vector i times factors[i].
void unDoScaleUV(const VlClipInfo* ci, float* pairs, int32_t n);
void unDoScaleVec3(const VlClipInfo* ci, float* vectors, int32_t n);

// Classes of a coordinate against a pair of limits (both inclusive); the
// classes of several points are ORed.
enum : int32_t {
    kClipBelow = 1,
    kClipWithin = 2,
    kClipAbove = 4,
};

inline int32_t clipClass(float v, float low, float high)
{
    return v < low ? kClipBelow : (v > high ? kClipAbove : kClipWithin);
}

struct VlClipInterp {
    int32_t floatsPerVertex;
    int32_t axis;  // index of the clipped coordinate
    float low, high;
    uint32_t mask;
    uint8_t perspective;          // interpolate in camera depth, not screen space
    int32_t runStart, runLength;  // the texture and solid values, pre-divided by depth
};

void initClipInterp(VlClipInterp* ci, int32_t floatsPerVertex, int32_t axis, float low, float high, uint32_t mask,
                    uint8_t perspective);
// Writes the vertex where the edge from a (of class current) towards b (of
// class target) crosses the limit on current's side, or, from within, the
// limit on target's side; answers the new vertex's class.
int32_t interpClipVertex(const VlViewBox* box, const VlClipInterp* ci, int32_t current, int32_t target, const float* a,
                         const float* b, float* out);
