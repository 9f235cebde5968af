// The polygon list and its iterators.
#include "kit/core/prims/poly_list.h"

#include <cstring>

#include "kit/core/render/vertex.h"
#include "kit/core/system/status.h"

namespace {

inline VlPolyList* listOf(void* list) { return static_cast<VlPolyList*>(list); }

// Whether a polygon's vertices lie inside the list's arrays.
bool polygonInside(const VlPolyList* l, const VlPolyRecord* p)
{
    // The sum is taken in 64 bits, so a first near INT32_MAX cannot wrap round to a small end. For
    // first 4 and count 3 the end is 7, which fits 7 entries but not 6.
    int64_t end = static_cast<int64_t>(p->first) + p->count;
    if (p->first < 0)
        return false;
    if (!(l->flags & kPolyListIndexed))
        return end <= l->vertexCount;
    if (end > l->indexCount)
        return false;
    for (int64_t k = p->first; k < end; ++k)
        if (l->indices[k] < 0 || l->indices[k] >= l->vertexCount)
            return false;
    return true;
}

template <typename T> bool allocZeroed(T** out, int32_t count, size_t per = 1)
{
    // One element more than asked is allocated, so a count of 0 still asks for a real block and a
    // null pointer can be read as failure. Ten vertices of 8 floats take 81 floats.
    size_t n = 0;
    if (!vlSizeMul(static_cast<size_t>(count), per, &n))
        return false;
    *out = static_cast<T*>(getBytesArray(n + 1, sizeof(T)));
    if (*out == nullptr)
        return false;
    std::memset(static_cast<void*>(*out), 0, (n + 1) * sizeof(T));
    return true;
}

}  // namespace

VlPolyList* newPolyList(int32_t polyCount, int32_t vertexCount, int32_t floatsPerVertex, uint32_t format,
                        int32_t indexCount, uint16_t flags)
{
    if (polyCount < 0 || vertexCount < 0 || floatsPerVertex < 0 || floatsPerVertex > UINT16_MAX || indexCount < 0)
        return nullptr;
    auto* l = static_cast<VlPolyList*>(newObject(sizeof(VlPolyList)));
    if (l == nullptr)
        return nullptr;
    // The zeroing covers the base object too, so destroy can only be set after it. It also leaves
    // the arrays null, which is what destroyPolyList finds for those not yet allocated when a step
    // fails.
    std::memset(static_cast<void*>(l), 0, sizeof(VlPolyList));
    l->destroy = destroyPolyList;
    l->flags = static_cast<uint16_t>(flags | (indexCount > 0 ? kPolyListIndexed : 0));
    l->floatsPerVertex = static_cast<uint16_t>(floatsPerVertex);
    l->vertexCount = vertexCount;
    l->format = format;
    l->polyCount = polyCount;
    l->indexCount = indexCount;
    if (!allocZeroed(&l->vertices, vertexCount, static_cast<size_t>(floatsPerVertex)) ||
        !allocZeroed(&l->polys, polyCount) || (indexCount > 0 && !allocZeroed(&l->indices, indexCount))) {
        destroyPolyList(l);
        return nullptr;
    }
    return l;
}

int32_t destroyPolyList(void* list)
{
    VlPolyList* l = listOf(list);
    freeBytes(l->vertices);
    freeBytes(l->polys);
    freeBytes(l->indices);
    freeBytes(l);
    return 0;
}

int32_t polyListFloats(uint32_t format) { return inputVertexFloats(static_cast<uint16_t>(format)); }

int32_t polyListCheck(const VlPolyList* l)
{
    for (int32_t i = 0; i < l->polyCount; ++i)
        if (!polygonInside(l, &l->polys[i]))
            return kVlBadPolygon;
    return 0;
}

int32_t plBegin(void*, void* list)
{
    // The cursors live in the list itself, so one list can serve only one walk at a time.
    listOf(list)->polyCursor = 0;
    return 0;
}

int32_t plNextPoly(void*, void* list, void** polygon, uint32_t* flags, int32_t* attribute)
{
    VlPolyList* l = listOf(list);
    if (l->polyCursor >= l->polyCount)
        return 1;
    VlPolyRecord* p = &l->polys[l->polyCursor++];
    *polygon = p;
    // The list's flags are turned into polygon flags: 8 gives 4, 16 gives 2, 4 gives both and 32
    // gives 16. A record flag of 1 in a list with flags 40 comes out as 1 + 4 + 16 = 21.
    uint32_t f = p->flags;
    if (l->flags & 8)
        f |= 4;
    if (l->flags & 16)
        f |= 2;
    if (l->flags & 4)
        f |= 6;
    if (l->flags & 32)
        f |= 16;
    *flags = f;
    *attribute = p->attribute;
    return 0;
}

int32_t plPolyVerts(void*, void* list, void* polygon, uint16_t* format, int32_t* floatsPerVertex)
{
    VlPolyList* l = listOf(list);
    // This check covers plNextVertex, which indexes the arrays without one of its own.
    if (polygon == nullptr || !polygonInside(l, static_cast<const VlPolyRecord*>(polygon)))
        return 1;
    l->vertexCursor = 0;
    *format = static_cast<uint16_t>(l->format);
    *floatsPerVertex = l->floatsPerVertex;
    return 0;
}

int32_t plNextVertex(void*, void* list, void* polygon, float* vertex)
{
    VlPolyList* l = listOf(list);
    const auto* p = static_cast<const VlPolyRecord*>(polygon);
    if (l->vertexCursor >= p->count)
        return 1;
    // With first 10 the third call reads entry 12, or in an indexed list the vertex that
    // indices[12] names.
    int32_t k = p->first + l->vertexCursor++;
    int32_t v = (l->flags & kPolyListIndexed) ? l->indices[k] : k;
    std::memcpy(vertex, l->vertices + static_cast<size_t>(v) * l->floatsPerVertex, l->floatsPerVertex * sizeof(float));
    return 0;
}
