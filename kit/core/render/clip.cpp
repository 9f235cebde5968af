// Polygon and segment clipping against the view volume.
#include "kit/core/render/clip.h"

#include <cstring>

#include "kit/core/render/clip_interp.h"
#include "kit/core/system/memory.h"
#include "kit/core/system/status.h"

namespace {

// Polygons of up to this many vertices classify without an allocation.
constexpr int32_t kClassBuffer = 512;
// The clipped polygon grows by this many vertices at a time.
constexpr int32_t kGrowVertices = 6;

// The output of one clip, grown in steps of kGrowVertices.
struct ClipOut {
    float* v = nullptr;
    int32_t count = 0, capacity = 0;
    size_t stride = 0;

    // Must answer true just before each next(). Capacity starts at 0, so the first call allocates
    // 6 slots, and later ones grow to 12, 18 and so on. When it fails, v, count and capacity stay
    // as they were, and the caller still has v to free.
    bool room()
    {
        if (count < capacity)
            return true;
        size_t bytes;
        if (!vlSizeMul(static_cast<size_t>(capacity) + kGrowVertices, stride * sizeof(float), &bytes))
            return false;
        float* grown = static_cast<float*>(v == nullptr ? getBytes(bytes) : reGetBytes(v, bytes));
        if (grown == nullptr)
            return false;
        // Growing may move the array, so a pointer from an earlier next() must not be kept across
        // room().
        v = grown;
        capacity += kGrowVertices;
        return true;
    }
    // Counts the slot at once and checks nothing; the caller has to fill it.
    float* next() { return v + static_cast<size_t>(count++) * stride; }
};

}  // namespace

int32_t clipSmpPlys(const VlViewBox* box, float** vertices, int32_t* count, int32_t stride, uint32_t mask, int32_t axis,
                    float low, float high)
{
    // The count includes the closing vertex: a triangle arrives with n = 4 and has three edges to
    // walk.
    const int32_t n = *count;
    float* in = *vertices;
    if (n <= 0 || in == nullptr)
        return 0;
    uint8_t local[kClassBuffer];
    // From here on every path runs to the end of the function, where a heap buffer is told from
    // the local one and freed; an early return would leak it.
    uint8_t* cls = n <= kClassBuffer ? local : static_cast<uint8_t*>(getBytes(static_cast<size_t>(n)));
    if (cls == nullptr)
        return kVlNoMemory;
    int32_t all = 0;
    for (int32_t i = 0; i < n; ++i) {
        int32_t c = clipClass(in[static_cast<size_t>(i) * stride + axis], low, high);
        cls[i] = static_cast<uint8_t>(c);
        // The classes are bits, so one value describes the whole polygon: 2 is all within, 1 or 4
        // alone is all on one side. 1 | 4 = 5 has no vertex within, yet its edges cross the range,
        // so it must go through the cutting loop.
        all |= c;
    }
    int32_t status = 0;
    if (all == kClipWithin) {
        // Nothing to clip.
    } else if (all == kClipBelow || all == kClipAbove) {
        freeBytes(in);
        *vertices = nullptr;
        *count = 0;
    } else {
        VlClipInterp ci;
        initClipInterp(&ci, stride, axis, low, high, mask, box->cameraKind == kCameraPerspective && axis != 2 ? 1 : 0);
        ClipOut out;
        out.stride = static_cast<size_t>(stride);
        const size_t bytes = static_cast<size_t>(stride) * sizeof(float);
        // Each edge emits its start vertex if that is within, then its cuts. The end vertex is
        // left to the next edge, so the closing vertex is not copied here and the output stays
        // open until the loop is done.
        for (int32_t k = 1; k < n && status == 0; ++k) {
            const float* a = in + static_cast<size_t>(k - 1) * stride;
            const float* b = a + stride;
            int32_t c = cls[k - 1];
            const int32_t target = cls[k];
            if (c == kClipWithin) {
                if (!out.room()) {
                    status = kVlNoMemory;
                    break;
                }
                std::memcpy(out.next(), a, bytes);
            }
            // Each pass moves c one class nearer to target. An edge from below to above takes two:
            // 1 to 2 with a vertex on low, then 2 to 4 with a vertex on high. Both cuts use the
            // full edge a-b.
            while (c != target) {
                if (!out.room()) {
                    status = kVlNoMemory;
                    break;
                }
                c = interpClipVertex(box, &ci, c, target, a, b, out.next());
            }
        }
        // The count tested is that of the open polygon; the closing copy of the first vertex needs
        // one more slot. If that room() fails, status is still 0 and the last branch turns it into
        // kVlNoMemory. The input is freed only once the result is complete.
        if (status == 0 && out.count >= 3 && out.room()) {
            std::memcpy(out.next(), out.v, bytes);
            freeBytes(in);
            *vertices = out.v;
            *count = out.count;
        } else if (status == 0 && out.count < 3) {
            freeBytes(out.v);
            freeBytes(in);
            *vertices = nullptr;
            *count = 0;
        } else {
            freeBytes(out.v);
            status = kVlNoMemory;
        }
    }
    if (cls != local)
        freeBytes(cls);
    return status;
}

// Depth goes first because the projection divides by z. If the y or x pass runs out of memory, the
// caller still owns the polygon, but it is already in sample-grid coordinates and must not be
// projected again.
int32_t clipProjectPolygon(const VlViewBox* box, float** vertices, int32_t* count, int32_t stride, uint32_t mask)
{
    int32_t status = clipSmpPlys(box, vertices, count, stride, mask, 2, box->nearDist, box->farDist);
    if (status != 0 || *count == 0)
        return status;
    const VlTexRun run = textureRun(mask);
    // Read again after the depth pass, which may have freed the old array and put a new one in its
    // place.
    float* v = *vertices;
    // The closing vertex is projected too, so it still equals the first one in the passes that
    // follow.
    for (int32_t i = 0; i < *count; ++i)
        divideByWRun(v + static_cast<size_t>(i) * stride, run.start, run.length, box);
    const VlWindow w = viewWindow(box);
    status = clipSmpPlys(box, vertices, count, stride, mask, 1, w.lowY, w.highY);
    if (status != 0 || *count == 0)
        return status;
    return clipSmpPlys(box, vertices, count, stride, mask, 0, w.lowX, w.highX);
}

namespace {

// Clips the segment on one axis; false when it lies wholly outside.
bool clipSegment(const VlViewBox* box, float* p0, float* p1, float* c0, float* c1, int32_t n, uint32_t mask,
                 int32_t axis, float low, float high)
{
    const int32_t k0 = clipClass(p0[axis], low, high), k1 = clipClass(p1[axis], low, high);
    if (k0 == kClipWithin && k1 == kClipWithin)
        return true;
    // Both ends lie beyond the same limit. One below and one above is not rejected here: the
    // segment may span the whole range, and then both ends are cut.
    if (k0 == k1)
        return false;
    VlClipInterp ci;
    // Depth is clipped in camera space, where values vary linearly; x and y
    // on the sample grid, where only the pre-divided ones do.
    initClipInterp(&ci, n, axis, low, high, mask, box->cameraKind == kCameraPerspective && axis != 2 ? 1 : 0);
    const size_t bytes = static_cast<size_t>(n) * sizeof(float);
    // Both cuts are computed from the original end points before either is overwritten. Copying c0
    // into p0 first would make the second cut work on an already shortened segment.
    if (k0 != kClipWithin)
        interpClipVertex(box, &ci, k0, k1, p0, p1, c0);
    if (k1 != kClipWithin)
        interpClipVertex(box, &ci, k1, k0, p1, p0, c1);
    if (k0 != kClipWithin)
        std::memcpy(p0, c0, bytes);
    if (k1 != kClipWithin)
        std::memcpy(p1, c1, bytes);
    return true;
}

}  // namespace

int32_t clipLines(const VlViewBox* box, float* p0, float* p1, int32_t n, uint32_t mask, int32_t* visible)
{
    *visible = 0;
    constexpr int32_t kLocal = 64;
    float local[2 * kLocal];
    // Scratch holds one new point for each end, n floats apiece; points of up to 64 values stay on
    // the stack.
    float* scratch =
        n <= kLocal ? local : static_cast<float*>(getBytesArray(2 * static_cast<size_t>(n), sizeof(float)));
    if (scratch == nullptr)
        return kVlNoMemory;
    float* c0 = scratch;
    float* c1 = scratch + n;
    // The end points are changed in place. A visible segment comes back in sample-grid
    // coordinates, and one rejected by the y or x pass has been projected as well, so callers
    // needing the camera-space points must keep a copy.
    bool seen = clipSegment(box, p0, p1, c0, c1, n, mask, 2, box->nearDist, box->farDist);
    if (seen) {
        const VlTexRun run = textureRun(mask);
        divideByWRun(p0, run.start, run.length, box);
        divideByWRun(p1, run.start, run.length, box);
        const VlWindow w = viewWindow(box);
        seen = clipSegment(box, p0, p1, c0, c1, n, mask, 1, w.lowY, w.highY) &&
               clipSegment(box, p0, p1, c0, c1, n, mask, 0, w.lowX, w.highX);
    }
    if (seen)
        *visible = 2;
    if (scratch != local)
        freeBytes(scratch);
    return 0;
}
