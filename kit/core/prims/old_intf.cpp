// The old-interface object: polygons delivered one vertex at a time, by the
// application's old-interface callbacks for a scene node or by the
// iterators of a polygon list, become polygon primitives handed to the
// renderer.
#include <cstring>

#include "kit/core/prims/composites.h"
#include "kit/core/prims/poly_list.h"
#include "kit/core/prims/polygon.h"
#include "kit/core/render/vertex.h"
#include "kit/core/system/status.h"

namespace {

inline VlOldIntfData* dataOf(VlPrim* prim) { return static_cast<VlOldIntfData*>(prim->data); }

// The four steps of a source: the old-interface callbacks or the iterators.
struct Source {
    // Each step answers -1 to stop the expansion and 1 for nothing more (from polyVerts, for a bad
    // polygon); oldIntfExpand goes on with any other value.
    VlOldHasGeometry begin;
    VlOldNextPoly nextPoly;
    VlOldPolyVerts polyVerts;
    VlOldNextVertex nextVertex;
    void* user;
    void* node;
};

// The vertex buffer of one expansion: room for six vertices at first, six
// more whenever it is full.
struct VertexBuffer {
    float* floats = nullptr;
    int32_t room = 0;  // vertices
    int32_t stride = 0;
    ~VertexBuffer() { freeBytes(floats); }

    // Makes room for the vertex at index vertices, one past those already read. It grows by a
    // single step of six, which is enough because the caller asks before each vertex with an index
    // that rises by one.
    bool ensure(int32_t vertices, int32_t floatsPerVertex)
    {
        // The block is kept across layouts and only its room is counted again: 12 vertices of 8
        // floats are 96 floats, which hold 8 vertices of 12 floats. Rounding down keeps the room
        // within the block.
        if (floatsPerVertex != stride) {
            // A new layout: the room counts in vertices of that layout.
            int64_t kept = floats != nullptr ? static_cast<int64_t>(room) * stride / floatsPerVertex : 0;
            room = static_cast<int32_t>(kept);
            stride = floatsPerVertex;
        }
        if (vertices < room)
            return true;
        int32_t want = room == 0 ? kOldIntfVertexRoom : room + kOldIntfVertexRoom;
        size_t n = 0;
        if (!vlSizeMul(static_cast<size_t>(want), static_cast<size_t>(stride), &n) || !vlSizeMul(n, sizeof(float), &n))
            return false;
        void* grown = floats != nullptr ? reGetBytes(floats, n) : getBytes(n);
        if (grown == nullptr)
            return false;
        floats = static_cast<float*>(grown);
        room = want;
        return true;
    }
};

// A polygon primitive of the vertices read, handed to the renderer.
int32_t addPolygon(VlRenderer* renderer, VlPrim* object, const VertexBuffer& buf, int32_t count, uint16_t format,
                   uint32_t polyFlags, int32_t attribute)
{
    VlContext* ctx = renderer->rc.kit;
    // Neither cast loses anything: oldIntfExpand has refused counts and strides above INT16_MAX.
    uint16_t arg[2] = {static_cast<uint16_t>(count), static_cast<uint16_t>(buf.stride)};
    void* data = nullptr;
    int32_t status = primNewData(ctx, kClassPolygon, arg, &data);
    if (status != 0)
        return status;
    auto* poly = static_cast<VlPolyData*>(data);
    std::memcpy(poly->vertices, buf.floats, static_cast<size_t>(count) * buf.stride * sizeof(float));
    poly->format = static_cast<int16_t>(format);
    poly->attribute = static_cast<int16_t>(attribute);
    poly->flags = polyFlags;
    VlPrim* p = nullptr;
    status = primCreate(ctx, &p, data, kClassPolygon);
    if (status != 0) {
        // Until primCreate succeeds no primitive owns the data, so it is freed here through its
        // class.
        classFreeData(ctx, kClassPolygon, data);
        return status;
    }
    if (polyFlags & 1)
        p->flags |= kPrimContinues;
    p->flags |= (object->flags & kPrimNoColour) | kPrimKitMade | kPrimFromExpansion;
    status = renderer->addPrim(renderer, p, nullptr);
    // A count below 1 means that the renderer failed without keeping a reference. The pair of
    // calls raises the count and drops it again, which destroys the primitive; one that something
    // still holds is left alone.
    if (status != 0 && p->refCount < 1) {
        vlRef(p);
        vlRelease(p);
    }
    return status;
}

}  // namespace

int32_t oldIntfNewData(VlContext*, void*, void** data)
{
    auto* d = static_cast<VlOldIntfData*>(getBytes(sizeof(VlOldIntfData)));
    *data = d;
    if (d == nullptr)
        return kVlNoMemory;
    d->kind = 0;
    d->value = nullptr;
    return 0;
}

int32_t oldIntfFreeData(VlContext*, void* data)
{
    auto* d = static_cast<VlOldIntfData*>(data);
    if (d == nullptr)
        return 0;
    // Only a polygon list is held by a reference of its own; any other value is the application's
    // scene node and is left alone.
    if (d->kind == kOldIntfPolyList && d->value != nullptr)
        vlRelease(static_cast<VlObject*>(d->value));
    freeBytes(d);
    return 0;
}

int32_t oldIntfExpand(VlRenderer* renderer, VlPrim* object)
{
    VlOldIntfData* d = dataOf(object);
    Source src;
    if (d->kind == kOldIntfPolyList)
        src = {plBegin, plNextPoly, plPolyVerts, plNextVertex, renderer->userValue, d->value};
    else
        src = {renderer->oldHasGeometry,
               renderer->oldNextPoly,
               renderer->oldPolyVerts,
               renderer->oldNextVertex,
               renderer->userValue,
               d->value};
    int32_t answer = src.begin(src.user, src.node);
    if (answer == -1)
        return kVlStop;
    if (answer == 1)
        return 0;

    // One buffer serves all polygons of the expansion, and its destructor frees it on each way out
    // of the loop.
    VertexBuffer buf;
    void* handle = nullptr;
    for (;;) {
        uint32_t polyFlags = 0;
        int32_t attribute = 0;
        answer = src.nextPoly(src.user, src.node, &handle, &polyFlags, &attribute);
        if (answer == -1)
            return kVlStop;
        if (answer == 1)
            return 0;
        uint16_t format = 0;
        int32_t floatsPerVertex = 0;
        answer = src.polyVerts(src.user, src.node, handle, &format, &floatsPerVertex);
        if (answer == -1)
            return kVlStop;
        // A vertex layout that holds less than its format announces is no polygon.
        if (answer == 1 || floatsPerVertex > INT16_MAX || checkVertexFormat(format, floatsPerVertex) != 0)
            return kVlBadPolygon;
        int32_t count = 0;
        for (;;) {
            // Room is made before the source is asked, since nextVertex writes straight into the
            // buffer. With room for six, the seventh call grows it to twelve even if the answer is
            // that the polygon has ended.
            if (!buf.ensure(count, floatsPerVertex))
                return kVlNoMemory;
            answer = src.nextVertex(src.user, src.node, handle, buf.floats + static_cast<size_t>(count) * buf.stride);
            if (answer == -1)
                return kVlStop;
            if (answer == 1)
                break;
            // The polygon data keeps its count in a signed 16-bit field, so a longer outline is
            // refused here.
            if (++count > INT16_MAX)
                return kVlBadPolygon;
        }
        if (count < 3)
            return kVlBadPolygon;
        // Polygons handed over earlier stay with the renderer when a later one fails.
        int32_t status = addPolygon(renderer, object, buf, count, format, polyFlags, attribute);
        if (status != 0)
            return status;
    }
}
