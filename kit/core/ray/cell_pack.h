// The compact copy of a grid cell's mesh triangles that the ray walk tests:
// the triangle records of the cell, copied out of the mesh and laid out in
// groups of eight, one array per value, so that a cell is read as one run of
// memory and its triangles are tested eight at a time.
//
// A cell is packed on the first ray that reaches it, when every item it
// lists is a triangle of a few prepared meshes that the test can take
// without reporting anything. The triangles of each mesh fill groups of
// their own, so that a group is tested with its mesh's distance scale. The pack follows the cell's order by a rank per
// triangle: the front of the cell is rank 0, and moving a triangle to the
// front re-ranks the triangles before it. While a cell has a pack, its node
// list keeps the order of the moment it was packed; gridUnpackCell puts the
// list back in the pack's order before anything walks the list again.
#pragma once

#include <cstdint>

#include "kit/core/prims/primitives.h"
#include "kit/core/prims/tri_mesh.h"
#include "kit/core/ray/grid.h"

constexpr int32_t kPackLanes = 8;
// The rows of a group's bound block: the bound of each triangle's grid
// entry, minimum x, y, z, then maximum.
enum : int32_t {
    kPackLoX,
    kPackLoY,
    kPackLoZ,
    kPackHiX,
    kPackHiY,
    kPackHiZ,
    kPackBoundRows,
};
// The rows of a group's triangle block: the face plane and the first vertex
// and edges on the plane's two axes, as the mesh's triangle record holds them.
enum : int32_t {
    kPackNx,
    kPackNy,
    kPackNz,
    kPackD,
    kPackV0a,
    kPackV0b,
    kPackE1a,
    kPackE1b,
    kPackE2a,
    kPackE2b,
    kPackRows,
};

// A pack takes the triangles of this many meshes at most.
constexpr int32_t kPackMeshes = 4;

struct VlCellPack {
    int32_t meshes;  // 0: the cell cannot be packed
    VlPrim* mesh[kPackMeshes];
    const void* render[kPackMeshes];  // each mesh's render data at packing time
    uint32_t stamp[kPackMeshes];      // of each mesh's triangle records at packing time
    uint32_t epoch;                   // of the grid at packing time
    float lo[3], hi[3];               // the cell's union bound, clipped to the cell
    int32_t count;                    // triangles
    int32_t groups;  // of eight lanes, each of one mesh; the lanes past a mesh's last triangle never hit
    // The bounds of all groups come first, so that the first test reads one
    // run of memory; the triangle blocks are read only for groups that pass.
    float* bounds;          // groups x kPackBoundRows x 8 floats
    float* rows;            // groups x kPackRows x 8 floats
    VlGridEntry** entries;  // per lane
    int32_t* values;        // per lane: the triangle number
    uint16_t* rank;         // per lane: its place in the cell's order
    uint16_t* place;        // per lane: its place in the cell's list when it was packed
    uint16_t* axes;         // per group: bit i lane i's first axis is y, bit 8 + i its second axis is z
    uint8_t* groupMesh;     // per group: its mesh
};

// The ray as the test sees it: camera space, with the distance tests of the
// mesh's triangle test.
struct VlPackRay {
    float o[3], d[3];
    float nearest[kPackMeshes];  // per mesh, scale x the plane tolerance: nearer hits are the ray's own surface
    uint32_t passMeshes;         // bit m: mesh m is not tested (it takes no shadow rays)
    float limit;                 // the nearest hit so far, when hasLimit
    float maxLength;             // when hasMaxLength
    bool hasLimit, hasMaxLength;
};

// The winner of a cell: the nearest lane that passes the whole test, the
// lowest rank among equally near ones.
struct VlPackHit {
    int32_t lane;  // -1: none
    float t;
    float point[3];
    float alpha, beta;
};

// Whether the cell's pack serves this ray walk as it stands.
inline bool packCurrent(const VlSpatialSub* grid, const VlCellPack* pack);

// Makes the pack of cell c from its list (first putting back the order of a
// pack gone stale), or a pack with no mesh when the cell cannot be packed.
// Answers 0, or 4 when the mesh's triangle records cannot be made; a pack
// that cannot be allocated leaves the cell unpacked (*pack null).
int32_t gridPackCell(VlSpatialSub* grid, int32_t c, VlCellPack** pack);

// Puts the cell's list in its pack's order and drops the pack; with hold,
// the cell is not packed again in this epoch of the grid.
void gridUnpackCell(VlSpatialSub* grid, int32_t c, bool hold = false);

// The cell's nearest hit: of the lanes that pass the triangle test and whose
// bound meets the ray's segment in the cell (minimum x, y, z, then maximum),
// the nearest, and of equally near ones the first in the cell's order.
void packNearest(const VlCellPack* pack, const VlPackRay& ray, const float segment[6], VlPackHit* hit);

// Moves a lane to the front of the cell's order.
void packMoveToFront(VlCellPack* pack, int32_t lane);

void packFree(VlCellPack* pack);

inline bool packCurrent(const VlSpatialSub* g, const VlCellPack* pack)
{
    if (pack->epoch != g->packEpoch)
        return false;
    for (int32_t m = 0; m < pack->meshes; ++m) {
        const VlPrim* p = pack->mesh[m];
        if (p->renderData != pack->render[m] || !(p->flags & kPrimPrepared) ||
            static_cast<const VlMeshRender*>(pack->render[m])->stamp != pack->stamp[m])
            return false;
    }
    return true;
}
