// The polygon list: polygons held as arrays (vertices, polygon records and
// optionally an index array), read through four iterator functions that
// have the shapes of the old-interface callbacks, so that an old-interface
// object can expand a list like any application source.
#pragma once

#include <cstdint>

#include "kit/core/system/memory.h"

// List flags.
enum : uint16_t {
    kPolyListIndexed = 1,  // polygons refer to vertices through the index array
};

struct VlPolyRecord {
    uint16_t count;  // vertices
    uint16_t attribute;
    int32_t first;  // first vertex, or first index when the list is indexed
    uint16_t flags;
};

struct VlPolyList : VlObject {  // destroy is destroyPolyList
    uint16_t flags;
    uint16_t floatsPerVertex;
    int32_t vertexCount;
    float* vertices;  // vertexCount x floatsPerVertex
    uint32_t format;  // input vertex format flags
    int32_t polyCount;
    VlPolyRecord* polys;
    int32_t indexCount;
    int32_t* indices;
    int32_t polyCursor;
    int32_t vertexCursor;
};

// A list with zeroed polygon records and arrays of the sizes given (flag 1
// added when an index count is given); null for a negative count or when
// memory runs out.
VlPolyList* newPolyList(int32_t polyCount, int32_t vertexCount, int32_t floatsPerVertex, uint32_t format,
                        int32_t indexCount, uint16_t flags);
int32_t destroyPolyList(void* list);
// The floats a vertex of the format holds.
int32_t polyListFloats(uint32_t format);
// 0 when every polygon's vertices lie inside the arrays, else 97.
int32_t polyListCheck(const VlPolyList* list);

// The iterators (user value, list, ...): plBegin resets the polygon cursor;
// plNextPoly hands out the next polygon (1 after the last) with its flags and
// the list's; plPolyVerts resets the vertex cursor and hands out the format
// (1 for a polygon that leaves the arrays); plNextVertex copies the next
// vertex (1 after the polygon's last).
int32_t plBegin(void* user, void* list);
int32_t plNextPoly(void* user, void* list, void** polygon, uint32_t* flags, int32_t* attribute);
int32_t plPolyVerts(void* user, void* list, void* polygon, uint16_t* format, int32_t* floatsPerVertex);
int32_t plNextVertex(void* user, void* list, void* polygon, float* vertex);
