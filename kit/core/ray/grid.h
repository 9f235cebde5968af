// The uniform grid that ray tracing walks: a subdivision of the box of the
// objects it holds into cells of about one object each. An SS object owns
// one; its add-child slot adds objects, its intersect slot starts a ray in
// the grid and walks it cell by cell. A crowded cell of a top-level grid
// becomes a nested grid of its own.
#pragma once

#include <cstdint>

#include "kit/core/prims/primitives.h"

struct VlCellPack;
struct VlContext;
struct VlPrim;

// Codes of the grid.
enum : int32_t {
    kGridUnknownKind = 1,
    kGridMiss = 181,     // the grid holds nothing, or the ray misses its box
    kGridLeft = 182,     // the ray has left the grid or passed its maximum distance
    kGridHitHere = 183,  // the nearest hit lies in the current cell
};

// The one kind of subdivision.
constexpr int32_t kSubdivUniform = 1;

// Grid flags.
enum : uint32_t {
    kGridKitMade = 1,
    kGridBoxStarted = 0x100,
};

// Cell flags.
enum : uint32_t {
    kCellTestBound = 2,  // the ray must enter the cell's union bound before its items are tried
};
// A cell's mark: what a walk needs to know of it without reading its list.
enum : uint8_t {
    kMarkItems = 1,      // the cell lists something
    kMarkTestBound = 2,  // with kCellTestBound
};

// Entry flags.
enum : uint32_t {
    kEntryNested = 1,  // a nested grid made by the build; dropped when the grid is built again
    kEntryDead = 2,    // its primitive failed and was released; never tried again
};

// An object in the grid: the primitive, or one sub-element of it. The part a
// ray looks at first comes first.
struct VlGridEntry {
    uint32_t serial;  // of the last ray tested against it
    uint32_t flags;
    float lo[3], hi[3];  // its bound
    VlPrim* prim;
    int32_t value;  // 0 for a whole primitive, else the sub-element it stands for
    VlGridEntry* next;
};

// A node of a cell's list. It carries a copy of its entry's bound, so that
// a walk rejects what the ray cannot reach in the cell from the list alone,
// and its primitive and value, so that what the walk will need of the
// entries it keeps can be fetched ahead.
struct VlCellNode {
    VlCellNode* next;
    VlGridEntry* entry;
    VlPrim* prim;
    float lo[3], hi[3];
    int32_t value;
};

// What the walk does not need of a cell.
struct VlGridCellInfo {
    uint32_t flags;
    int32_t count;
    float lo[3], hi[3];  // the union of its items' bounds, clipped to the cell
};

// Items in blocks of 200, handed out from the free list first.
struct VlGridPoolBlock;
struct VlGridPool {
    int32_t itemSize;
    int32_t nextFree;         // in the front block; 200 when it is used up
    VlGridPoolBlock* blocks;  // the newest first
    void* freeList;
};
constexpr int32_t kGridPoolItems = 200;

struct VlSpatialSub;
typedef int32_t (*UssStartRay)(VlSpatialSub* grid, const float origin[3], const float direction[3], float maxDist);
typedef int32_t (*UssNextCell)(VlSpatialSub* grid, VlCellNode** list, int32_t hitFound, const float hitPoint[3]);
typedef int32_t (*UssAdd)(VlSpatialSub* grid, VlPrim* prim, int32_t value, const float bound[6]);

struct VlSpatialSub {
    float size;  // -1 until the SS object knows the extent of its bound
    uint32_t flags;
    UssStartRay startRay;
    UssNextCell nextCell;
    UssAdd add;
    VlGridEntry* entries;  // every object added to a top-level grid, the newest first
    float boxMin[3], boxMax[3];
    float extent[3];
    float eps[3];         // 0.02 of the cell size per axis
    VlXformPair toWorld;  // grid to world
    VlXformPair toGrid;   // world to grid
    VlGridPool nodePool;
    VlGridPool entryPool;
    int32_t step[3];  // -1, 0 or +1
    VlPrim* owner;    // the SS primitive
    int32_t level;    // 0 for a top-level grid
    int32_t nestingAllowed, deepestLevel, itemThreshold;
    VlCellNode* received;      // the cell-node list a nested grid takes from its parent cell
    float segLo[3], segHi[3];  // the ray's segment in the current cell, widened by eps
    float curDist;             // where the ray leaves the current cell
    int32_t cells[3];
    int32_t cellsXY;
    float cellSize[3];
    float recipSize[3];      // 0 for a zero size
    VlCellNode** cellFirst;  // the item list of each cell, x fastest, then y, then z
    VlGridCellInfo* cellInfo;
    uint8_t* cellMark;      // one byte a cell, so that a walk over empty cells stays in the cache
    VlCellPack** cellPack;  // the packed triangles of each cell, made by the first ray there
    uint32_t packEpoch;     // packs of another epoch are made again
    int32_t stride[3];      // of the flat cell index per axis
    int32_t current;        // the current cell
    float org[3], dir[3], maxDist;
    float entry[3];          // where the ray enters the grid
    float rdir[3], offs[3];  // reciprocal direction and -origin x reciprocal
    int32_t idx[3];
    float next[3];  // distance to the next cell boundary per axis
    int32_t positive[3];
    float enterDist;    // where the ray entered the current cell
    int32_t firstCell;  // the next call hands out the entry cell
    int32_t target;     // the cell of the last hit checked
    int32_t dirty;      // 1 until built
    int32_t count;      // objects added
    VlContext* ctx;
    float clip[6];  // the clip bound of a nested grid
};

// kind 1 only (else 1); 4 with nothing left allocated when memory runs out.
int32_t newSpatialSub(VlSpatialSub** out, int32_t kind, VlContext* ctx);
// Frees a kit-made grid with its blocks, cells and the nested grids it made.
int32_t destroySpatialSub(VlSpatialSub* grid);

int32_t ussAdd(VlSpatialSub* grid, VlPrim* prim, int32_t value, const float bound[6]);
// Builds a dirty grid: 181 when it holds nothing, 4 (left dirty) when memory
// runs out.
int32_t ussBuild(VlSpatialSub* grid);
int32_t ussStartRay(VlSpatialSub* grid, const float origin[3], const float direction[3], float maxDist);
int32_t ussNextCell(VlSpatialSub* grid, VlCellNode** list, int32_t hitFound, const float hitPoint[3]);
// ussNextCell without the list: the walk moves to the next non-empty cell
// (the current cell), and the caller reads of it what it needs.
int32_t gridNextCell(VlSpatialSub* grid, int32_t hitFound, const float hitPoint[3]);
// Moves a node of the current cell's list to its front; prev is the node
// before it, or null when it is first.
void cellMoveToFront(VlSpatialSub* grid, VlCellNode* node, VlCellNode* prev);
// Makes every cell pack again on its next ray: what a pack copied or
// judged may have changed (an element failed, a primitive was prepared).
inline void gridStalePacks(VlSpatialSub* grid) { ++grid->packEpoch; }

// The flat index of a cell.
inline int32_t gridCellIndex(const VlSpatialSub* g, int32_t x, int32_t y, int32_t z)
{
    return x + y * g->cells[0] + z * g->cellsXY;
}
// The cell index on one axis of a coordinate.
int32_t gridAxisCell(const VlSpatialSub* g, int32_t axis, float p);
