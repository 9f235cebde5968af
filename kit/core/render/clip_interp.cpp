// Clip information and clip interpolation.
#include "kit/core/render/clip_interp.h"

#include <cstring>
#include <utility>

#include "kit/core/render/camera.h"
#include "kit/core/render/vertex.h"

// The view matrix is made before the record is allocated, so a camera failure has nothing to free.
// The caller owns the result.
VlClipInfo* newClipInfo(const VlViewBox* box, const VlCamera* camera)
{
    Matrix4f view;
    if (cameraViewMatrix(camera, &view) != 0)
        return nullptr;
    auto* ci = static_cast<VlClipInfo*>(newObject(sizeof(VlClipInfo)));
    if (ci == nullptr)
        return nullptr;
    if (invertMatrix(&view, &ci->inverseView) != 0) {
        freeBytes(ci);
        return nullptr;
    }
    ci->destroy = destroyClipInfo;
    ci->perspective = box->cameraKind == kCameraPerspective ? 1u : 0u;
    const float s[3] = {box->scaleX, box->scaleY, box->depthScale};
    const float o[3] = {box->centreX, box->centreY, box->depthOffset};
    for (int i = 0; i < 3; ++i) {
        ci->scale[i] = s[i];
        ci->offset[i] = o[i];
    }
    ci->hither = camera->nearDist;
    // In perspective the grid depth is sz / z + oz, so going back needs sz itself as the
    // numerator, not its reciprocal. Parallel inverts v * s + o: with s = 2 and o = 10, 3 maps to
    // 16, and 16 * 0.5 - 5 gives 3 again.
    if (ci->perspective) {
        ci->undoScale[0] = 1.0f / s[0];
        ci->undoScale[1] = 1.0f / s[1];
        ci->undoScale[2] = s[2];
        for (int i = 0; i < 3; ++i)
            ci->undoOffset[i] = o[i];
    } else {
        for (int i = 0; i < 3; ++i) {
            ci->undoScale[i] = 1.0f / s[i];
            ci->undoOffset[i] = -o[i] / s[i];
        }
    }
    // The projection multiplies texture values by near * 32768 / z. Multiplying by the factor z /
    // (near * 128) leaves the value times 256 when both near distances agree, which is the scale a
    // parallel camera gives directly.
    ci->factorScale = 1.0f / (ci->hither * 128.0f);
    ci->lastFactor = 0.0f;
    std::memset(ci->factors, 0, sizeof ci->factors);
    transposeMatrix(&view, &ci->viewT);
    ci->viewT.m[12] = ci->viewT.m[13] = ci->viewT.m[14] = 0.0f;
    ci->viewT.m[15] = 1.0f;
    return ci;
}

// The matrices and factors lie inside the record, so freeing the one block is enough.
int32_t destroyClipInfo(void* clipInfo) { return freeBytes(clipInfo); }

namespace {

// Perspective: the camera depth of a sample-grid depth, x and y scaled by it.
inline float undoPerspective(const VlClipInfo* ci, float* p)
{
    // The depth must be recovered before x and y, which are multiplied by it, and while p[2] still
    // holds the grid value.
    float zEye = ci->undoScale[2] / (p[2] - ci->undoOffset[2]);
    p[0] = (p[0] - ci->undoOffset[0]) * ci->undoScale[0] * zEye;
    p[1] = (p[1] - ci->undoOffset[1]) * ci->undoScale[1] * zEye;
    p[2] = zEye;
    return zEye * ci->factorScale;
}

inline void undoParallel(const VlClipInfo* ci, float* p)
{
    for (int i = 0; i < 3; ++i)
        p[i] = p[i] * ci->undoScale[i] + ci->undoOffset[i];
}

// Leaves x and y on the sample grid; only the depth and the factor are produced.
inline float undoPerspectiveZ(const VlClipInfo* ci, float* p)
{
    float zEye = ci->undoScale[2] / (p[2] - ci->undoOffset[2]);
    p[2] = zEye;
    return zEye * ci->factorScale;
}

}  // namespace

// With a parallel camera lastFactor keeps its earlier value.
void unDoPoint(VlClipInfo* ci, float* p)
{
    if (ci->perspective)
        ci->lastFactor = undoPerspective(ci, p);
    else
        undoParallel(ci, p);
}

// Factors are stored only in perspective, and n must not exceed kClipInfoFactors. A parallel run
// leaves the old ones, which start as 0, so the scale functions below have matching factors only
// after a perspective run.
void unDoPoints(VlClipInfo* ci, float* points, int32_t n)
{
    if (ci->perspective) {
        for (int32_t i = 0; i < n; ++i)
            ci->factors[i] = undoPerspective(ci, points + 3 * i);
    } else {
        for (int32_t i = 0; i < n; ++i)
            undoParallel(ci, points + 3 * i);
    }
}

void unDoZ(VlClipInfo* ci, float* p)
{
    if (ci->perspective)
        ci->lastFactor = undoPerspectiveZ(ci, p);
    else
        p[2] = p[2] * ci->undoScale[2] + ci->undoOffset[2];
}

// Shares factors with unDoPoints, so each run replaces the factors of the one before.
void unDoZRun(VlClipInfo* ci, float* points, int32_t n)
{
    if (ci->perspective) {
        for (int32_t i = 0; i < n; ++i)
            ci->factors[i] = undoPerspectiveZ(ci, points + 3 * i);
    } else {
        for (int32_t i = 0; i < n; ++i)
            points[3 * i + 2] = points[3 * i + 2] * ci->undoScale[2] + ci->undoOffset[2];
    }
}

// Uses the factors of the latest run, so pair i must belong to point i of that run and n must not
// be larger than its count.
void unDoScaleUV(const VlClipInfo* ci, float* pairs, int32_t n)
{
    for (int32_t i = 0; i < n; ++i) {
        pairs[2 * i] *= ci->factors[i];
        pairs[2 * i + 1] *= ci->factors[i];
    }
}

void unDoScaleVec3(const VlClipInfo* ci, float* v, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        scaleVec3(v + 3 * i, ci->factors[i], v + 3 * i);
}

void initClipInterp(VlClipInterp* ci, int32_t floatsPerVertex, int32_t axis, float low, float high, uint32_t mask,
                    uint8_t perspective)
{
    ci->floatsPerVertex = floatsPerVertex;
    ci->axis = axis;
    ci->low = low;
    ci->high = high;
    ci->mask = mask;
    ci->perspective = perspective;
    VlTexRun run = textureRun(mask);
    ci->runStart = run.start;
    ci->runLength = run.length;
}

// The caller passes differing classes, which also keeps the two axis values apart and the divisor
// of t nonzero. out must not overlap a or b, since their positions are read again after out's is
// written.
int32_t interpClipVertex(const VlViewBox* box, const VlClipInterp* ci, int32_t current, int32_t target, const float* a,
                         const float* b, float* out)
{
    float limit;
    int32_t answer;
    // An end outside is always cut at its own limit and the new vertex is within; target matters
    // only when current is within. The limit and the answer are settled before the ends may be
    // swapped, so the swap cannot change them.
    if (current == kClipAbove) {
        limit = ci->high, answer = kClipWithin;
    } else if (current == kClipBelow) {
        limit = ci->low, answer = kClipWithin;
    } else if (target == kClipAbove) {
        limit = ci->high, answer = kClipAbove;
    } else {
        limit = ci->low, answer = kClipBelow;
    }
    const int32_t axis = ci->axis, n = ci->floatsPerVertex;
    // The cut of a segment does not depend on its direction: two polygons
    // sharing an edge walk it opposite ways and must meet the plane at the
    // same point, or their spans part by a pixel along the edge.
    if (b[0] < a[0] || (b[0] == a[0] && (b[1] < a[1] || (b[1] == a[1] && b[2] < a[2]))))
        std::swap(a, b);
    // With limit 0 and axis values -1 and 3, t is 0.25. Walked the other way it would be 0.75 and
    // could round differently, hence the fixed order.
    const float t = (limit - a[axis]) / (b[axis] - a[axis]);
    // Equal ends return the value itself, so a constant stays exact whatever t is.
    auto lerp = [t](float x, float y) { return x == y ? x : x + (y - x) * t; };
    // The position first: the perspective form needs the new vertex's depth.
    for (int32_t k = 0; k < 3; ++k)
        out[k] = k == axis ? limit : lerp(a[k], b[k]);
    if (!ci->perspective) {
        for (int32_t k = 3; k < n; ++k)
            out[k] = k == axis ? limit : lerp(a[k], b[k]);
        return answer;
    }
    // Values that are not pre-divided by depth go linearly only in camera
    // depth: divide each by its vertex's depth, interpolate, multiply back.
    const float sz = box->depthScale, oz = box->depthOffset;
    // Grid depth is sz / z + oz, so wa and wb are 1 / z at the ends and zOut is the new vertex's
    // camera depth. For depths 1 and 4, values 0 and 10 and t = 0.5, the quotients 0 and 2.5 give
    // 1.25, zOut is 1.6 and the result 2, where a plain lerp would give 5.
    const float wa = (a[2] - oz) / sz, wb = (b[2] - oz) / sz, zOut = sz / (out[2] - oz);
    const int32_t runEnd = ci->runStart + ci->runLength;
    for (int32_t k = 3; k < n; ++k) {
        if (k == axis) {
            out[k] = limit;
        } else if (a[k] == b[k]) {
            // Dividing by depth and multiplying back could round a value that is constant along
            // the edge, so it is copied.
            out[k] = a[k];
        } else if (k >= ci->runStart && k < runEnd) {
            // divideByWRun has already scaled these by 1 / z, so they are linear on the grid.
            out[k] = a[k] + (b[k] - a[k]) * t;
        } else {
            float x = a[k] * wa, y = b[k] * wb;
            out[k] = (x + (y - x) * t) * zOut;
        }
    }
    return answer;
}
