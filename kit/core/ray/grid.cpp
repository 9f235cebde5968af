// The uniform grid: building it from the objects added, placing a ray in it
// and walking the ray from cell to cell.
//
// The build lists every object in each cell its slightly enlarged bound
// touches. Each cell's nodes are carved one after another, in cell order, so
// that a walk along x reads its lists from consecutive memory; the order of
// the items inside a cell is that of one node pushed to the front of the
// cell's list per insertion.
#include "kit/core/ray/grid.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "kit/core/ray/cell_pack.h"
#include "kit/core/ray/ss_object.h"
#include "kit/core/system/memory.h"
#include "kit/core/system/numeric.h"
#include "kit/core/system/status.h"
#include "kit/tables/context.h"

// Header of a pool block. The items follow it directly, which is why poolAlloc finds them at
// blocks + 1.
struct VlGridPoolBlock {
    VlGridPoolBlock* next;
    void* pad;  // keeps the items 16-byte aligned
};

namespace {

constexpr int32_t kNestingAllowed = 1;
constexpr int32_t kDeepestLevel = 1;
// A cell is nested when it has more than this: 200 items stay a list, 201 become a grid.
constexpr int32_t kItemThreshold = 200;
constexpr int32_t kTestBoundItems = 11;
constexpr float kFlatExtent = 1e-5f;
constexpr float kFlatWiden = 0.005f;
// A direction component this small never reaches the next cell boundary.
constexpr float kTinyDirection = 1e-30f;
constexpr int32_t kMaxCellsPerAxis = 32767;

// nextFree at kGridPoolItems reads as a used-up block, so the first poolAlloc fetches one. An item
// must be large enough for a pointer, since a free item stores the free list's link in its first
// bytes.
void poolInit(VlGridPool* p, int32_t itemSize)
{
    p->itemSize = itemSize;
    p->nextFree = kGridPoolItems;
    p->blocks = nullptr;
    p->freeList = nullptr;
}

// Items are carved from the newest block alone, so a block is added when the one before it is used
// up or there is none yet.
bool poolAddBlock(VlGridPool* p)
{
    size_t bytes = sizeof(VlGridPoolBlock) + static_cast<size_t>(kGridPoolItems) * static_cast<size_t>(p->itemSize);
    auto* b = static_cast<VlGridPoolBlock*>(getBytes(bytes));
    if (b == nullptr)
        return false;
    b->next = p->blocks;
    p->blocks = b;
    p->nextFree = 0;
    return true;
}

// Returned items are reused first, the latest one before the others; otherwise the next item of
// the newest block is carved, so a fresh pool gives consecutive items. The memory is not cleared:
// the caller must set the fields.
void* poolAlloc(VlGridPool* p)
{
    if (p->freeList != nullptr) {
        void* item = p->freeList;
        p->freeList = *static_cast<void**>(item);
        return item;
    }
    if (p->nextFree >= kGridPoolItems && !poolAddBlock(p))
        return nullptr;
    char* items = reinterpret_cast<char*>(p->blocks + 1);
    return items + static_cast<size_t>(p->nextFree++) * static_cast<size_t>(p->itemSize);
}

// Overwrites the start of the item with the list link, so a caller walking a list must read the
// item's next before this call.
inline void poolFree(VlGridPool* p, void* item)
{
    *static_cast<void**>(item) = p->freeList;
    p->freeList = item;
}

// Frees the blocks with everything in them, items in use included, and leaves the pool empty but
// ready for use.
void poolDestroy(VlGridPool* p)
{
    VlGridPoolBlock* b = p->blocks;
    while (b != nullptr) {
        VlGridPoolBlock* next = b->next;
        freeBytes(b);
        b = next;
    }
    poolInit(p, p->itemSize);
}

// Turns a NaN, the one value unequal to itself, into a distance that is not reached. One can arise
// when a tiny direction component makes the product and the offset overflow to infinities of
// opposite sign. A NaN left in would upset the minimum taken over the axes.
inline float sanitizeDistance(float t) { return t == t ? t : FLT_MAX; }

// The cell range of a bound, enlarged by the epsilons.
struct CellRange {
    // Both ends are inclusive.
    int32_t lo[3], hi[3];
};
// gridAxisCell clamps, so a bound that reaches past the grid's box lands in the edge cells. With
// cells of size 1 from 0 and an epsilon of 0.02, a bound ending at 1.99 is also listed in cell 2.
// fillCells calls this twice per entry and relies on getting the same range both times.
inline CellRange rangeOf(const VlSpatialSub* g, const VlGridEntry* e)
{
    CellRange r;
    for (int a = 0; a < 3; ++a) {
        r.lo[a] = gridAxisCell(g, a, e->lo[a] - g->eps[a]);
        r.hi[a] = gridAxisCell(g, a, e->hi[a] + g->eps[a]);
    }
    return r;
}

// Whether an entry takes part in the build: a whole primitive only when it
// has no sub-elements (those are entered one by one), a sub-element always.
bool insertable(const VlGridEntry* e)
{
    if (e->flags & kEntryDead)
        return false;
    if (e->value != 0)
        return true;
    int32_t first = 0;
    PrimFirstSub firstSub = e->prim->cls->firstSub;
    // Without a firstSub method, or when it answers nonzero, the primitive counts as having no
    // sub-elements and is entered whole.
    return firstSub == nullptr || firstSub(e->prim, &first) != 0;
}

// Takes the cells back: every node returns to the pool, except the nodes a
// nested grid took (it keeps them until the grids are freed); the nested
// grids are released.
void teardownCells(VlSpatialSub* g)
{
    // Also runs on a build that stopped halfway, so the arrays may be missing. A pack is freed
    // without putting the list back in its order, as the list goes away too.
    if (g->cellFirst != nullptr) {
        int32_t n = g->cellsXY * g->cells[2];
        for (int32_t c = 0; c < n; ++c) {
            if (g->cellPack != nullptr && g->cellPack[c] != nullptr)
                packFree(g->cellPack[c]);
            VlCellNode* node = g->cellFirst[c];
            while (node != nullptr) {
                VlCellNode* next = node->next;
                poolFree(&g->nodePool, node);
                node = next;
            }
        }
    }
    freeBytes(g->cellFirst);
    freeBytes(g->cellInfo);
    freeBytes(g->cellMark);
    freeBytes(g->cellPack);
    g->cellFirst = nullptr;
    g->cellInfo = nullptr;
    g->cellMark = nullptr;
    g->cellPack = nullptr;
    // Entries made by nestCell belong to the old cells and go with them. The others stay: they are
    // the input of the next build.
    VlGridEntry** link = &g->entries;
    while (*link != nullptr) {
        VlGridEntry* e = *link;
        if (e->flags & kEntryNested) {
            *link = e->next;
            vlRelease(e->prim);
            poolFree(&g->entryPool, e);
        } else {
            link = &e->next;
        }
    }
    g->dirty = 1;
}

// Replaces a crowded cell by a nested grid over its clipped bound that takes
// the cell's nodes; the nested grid becomes the cell's only item.
int32_t nestCell(VlSpatialSub* g, int32_t c)
{
    VlGridCellInfo* info = &g->cellInfo[c];
    VlPrim* ss = nullptr;
    int32_t status = ssNewNested(g->owner, g->ctx, info->count, &ss);
    if (status != 0)
        return status;
    VlSpatialSub* ng = ssGrid(ss);
    ng->toWorld = g->toWorld;
    ng->toGrid = g->toGrid;
    // Must be set before the ussAdd calls below: at level 0 they would make entries of their own
    // instead of just growing the box and the count.
    ng->level = g->level + 1;
    for (int a = 0; a < 3; ++a) {
        ng->clip[a] = info->lo[a];
        ng->clip[3 + a] = info->hi[a];
    }
    // Both items are had before the cell's nodes change hands, so a failure here leaves the cell's
    // list whole for teardownCells.
    auto* e = static_cast<VlGridEntry*>(poolAlloc(&g->entryPool));
    auto* node = static_cast<VlCellNode*>(poolAlloc(&g->nodePool));
    if (e == nullptr || node == nullptr) {
        if (e != nullptr)
            poolFree(&g->entryPool, e);
        if (node != nullptr)
            poolFree(&g->nodePool, node);
        // The new grid holds no counted reference yet, so one is taken for the release to drop.
        vlRef(ss);
        vlRelease(ss);
        return kVlNoMemory;
    }
    // From here the nodes belong to the nested grid, though their memory lies in this grid's pool
    // blocks. The cell's own list head is replaced below, so no node is in two lists.
    ng->received = g->cellFirst[c];
    for (VlCellNode* n = ng->received; n != nullptr; n = n->next) {
        float bound[6] = {
            n->entry->lo[0], n->entry->lo[1], n->entry->lo[2], n->entry->hi[0], n->entry->hi[1], n->entry->hi[2]};
        ussAdd(ng, n->entry->prim, n->entry->value, bound);  // a nested grid takes no entry: cannot fail
    }
    vlRef(ss);  // the entry's reference
    // One behind the context's ray serial, so the entry does not bear the serial of the current
    // ray.
    e->serial = g->ctx->raySerial - 1;
    e->flags = kEntryNested;
    for (int a = 0; a < 3; ++a) {
        e->lo[a] = info->lo[a];
        e->hi[a] = info->hi[a];
    }
    e->prim = ss;
    e->value = 0;
    // Linked among the grid's entries so that teardownCells finds it and releases the nested grid.
    e->next = g->entries;
    g->entries = e;
    node->next = nullptr;
    node->entry = e;
    node->prim = e->prim;
    node->value = e->value;
    for (int a = 0; a < 3; ++a)
        node->lo[a] = e->lo[a], node->hi[a] = e->hi[a];
    g->cellFirst[c] = node;
    info->count = 1;
    return 0;
}

// Sizes the grid from its box and object count.
void sizeCells(VlSpatialSub* g)
{
    for (int a = 0; a < 3; ++a) {
        g->extent[a] = g->boxMax[a] - g->boxMin[a];
        // Written as a negation so that a NaN extent is widened too. A flat axis gets 0.005 on
        // both sides, which keeps the divisions below away from a zero extent.
        if (!(g->extent[a] >= kFlatExtent)) {
            g->boxMin[a] -= kFlatWiden;
            g->boxMax[a] += kFlatWiden;
            g->extent[a] = g->boxMax[a] - g->boxMin[a];
        }
    }
    float m = std::max(g->extent[0], std::max(g->extent[1], g->extent[2]));
    // The longest axis gets about the cube root of the object count plus one cells, the others a
    // share by their length. 8 objects in a box of 4 by 4 by 2 give a root of 2, hence 3, 3 and 2
    // cells. The count is that of the ussAdd calls, so it includes entries that insertable turns
    // away.
    double k = std::pow(static_cast<double>(g->count), 0.3333333333333333);
    for (int a = 0; a < 3; ++a) {
        int32_t n = saturateToInt32(static_cast<double>(g->extent[a]) / m * k + 1.0);
        n = std::clamp(n, 1, kMaxCellsPerAxis);
        g->cells[a] = n;
        g->cellSize[a] = g->extent[a] / static_cast<float>(n);
        g->eps[a] = 0.02f * g->cellSize[a];
        g->recipSize[a] = g->cellSize[a] != 0.0f ? 1.0f / g->cellSize[a] : 0.0f;
    }
    g->cellsXY = g->cells[0] * g->cells[1];
    // The change in cell index for one step along each axis; gridNextCell uses it to move without
    // computing the index anew.
    g->stride[0] = 1;
    g->stride[1] = g->cells[0];
    g->stride[2] = g->cellsXY;
}

// The entries of the build in insertion order.
struct Sequence {
    // The array is owned, the entries it points to are not.
    VlGridEntry** items = nullptr;
    int32_t count = 0;
    ~Sequence() { freeBytes(items); }
};

int32_t gatherSequence(VlSpatialSub* g, Sequence* seq)
{
    // An upper bound, since entries that are not insertable are counted too. The extra slot below
    // keeps the request from being empty.
    int32_t room = 0;
    if (g->level == 0) {
        for (VlGridEntry* e = g->entries; e != nullptr; e = e->next)
            ++room;
    } else {
        for (VlCellNode* n = g->received; n != nullptr; n = n->next)
            ++room;
    }
    seq->items = static_cast<VlGridEntry**>(getBytesArray(static_cast<size_t>(room) + 1, sizeof(VlGridEntry*)));
    if (seq->items == nullptr)
        return kVlNoMemory;
    if (g->level == 0) {
        for (VlGridEntry* e = g->entries; e != nullptr; e = e->next)
            if (insertable(e))
                seq->items[seq->count++] = e;
    } else {
        // The nodes the parent cell handed over serve this grid's cells first.
        VlCellNode* n = g->received;
        // The nodes are about to go to this grid's pool, so the list must not be reachable any
        // more. Each next is read before poolFree overwrites it.
        g->received = nullptr;
        while (n != nullptr) {
            VlCellNode* next = n->next;
            if (insertable(n->entry))
                seq->items[seq->count++] = n->entry;
            poolFree(&g->nodePool, n);
            n = next;
        }
    }
    return 0;
}

int32_t fillCells(VlSpatialSub* g, const Sequence& seq)
{
    size_t cellCount = static_cast<size_t>(g->cellsXY) * static_cast<size_t>(g->cells[2]);
    // Each array is cleared as soon as it is had: a build that runs out of
    // memory is taken back through the lists it made.
    auto zeroed = [](void* p, size_t bytes) {
        if (p != nullptr)
            std::memset(p, 0, bytes);
        return p;
    };
    g->cellFirst = static_cast<VlCellNode**>(
        zeroed(getBytesArray(cellCount, sizeof(VlCellNode*)), cellCount * sizeof(VlCellNode*)));
    g->cellInfo = static_cast<VlGridCellInfo*>(
        zeroed(getBytesArray(cellCount, sizeof(VlGridCellInfo)), cellCount * sizeof(VlGridCellInfo)));
    g->cellMark = static_cast<uint8_t*>(zeroed(getBytes(cellCount), cellCount));
    g->cellPack = static_cast<VlCellPack**>(
        zeroed(getBytesArray(cellCount, sizeof(VlCellPack*)), cellCount * sizeof(VlCellPack*)));
    // Arrays that were had stay in the grid; ussBuild frees them through teardownCells.
    if (g->cellFirst == nullptr || g->cellInfo == nullptr || g->cellMark == nullptr || g->cellPack == nullptr)
        return kVlNoMemory;

    // Counts and union bounds.
    for (int32_t i = 0; i < seq.count; ++i) {
        // First pass: how many nodes each cell needs and the union of its items' bounds. The
        // epsilons decide which cells are touched but do not enter the union.
        const VlGridEntry* e = seq.items[i];
        CellRange r = rangeOf(g, e);
        for (int32_t z = r.lo[2]; z <= r.hi[2]; ++z)
            for (int32_t y = r.lo[1]; y <= r.hi[1]; ++y)
                for (int32_t x = r.lo[0]; x <= r.hi[0]; ++x) {
                    VlGridCellInfo* info = &g->cellInfo[gridCellIndex(g, x, y, z)];
                    for (int a = 0; a < 3; ++a) {
                        // A count of 0 means the bound still holds the cleared zeros, so the first
                        // entry replaces them. The count must therefore go up after the three axes
                        // are done.
                        if (info->count == 0 || e->lo[a] < info->lo[a])
                            info->lo[a] = e->lo[a];
                        if (info->count == 0 || e->hi[a] > info->hi[a])
                            info->hi[a] = e->hi[a];
                    }
                    ++info->count;
                }
    }

    // The nodes, cell by cell; cursors walk each list while it is filled.
    auto** cursor = static_cast<VlCellNode**>(getBytesArray(cellCount, sizeof(VlCellNode*)));
    if (cursor == nullptr)
        return kVlNoMemory;
    for (size_t c = 0; c < cellCount; ++c) {
        cursor[c] = nullptr;
        // The node count is exactly that of the first pass, so the cursors of the fill below do
        // not run off a list.
        int32_t n = g->cellInfo[c].count;
        VlCellNode* tail = nullptr;
        for (int32_t i = 0; i < n; ++i) {
            auto* node = static_cast<VlCellNode*>(poolAlloc(&g->nodePool));
            // The nodes made so far already hang on their cells, where teardownCells picks them
            // up.
            if (node == nullptr) {
                freeBytes(cursor);
                return kVlNoMemory;
            }
            node->next = nullptr;
            node->entry = nullptr;
            if (tail == nullptr)
                g->cellFirst[c] = node;
            else
                tail->next = node;
            tail = node;
        }
        cursor[c] = g->cellFirst[c];
    }
    // Each insertion would push its node to the front: the last entry heads
    // every list it is in.
    for (int32_t i = seq.count - 1; i >= 0; --i) {
        // ussAdd pushes entries to the front, so adding A, B, C to a top-level grid gives the
        // sequence C, B, A. Filling from its end puts A first, and a cell that holds all three
        // lists A, B, C. A nested grid takes its sequence from such a list, so its cells come out
        // the other way round.
        VlGridEntry* e = seq.items[i];
        CellRange r = rangeOf(g, e);
        for (int32_t z = r.lo[2]; z <= r.hi[2]; ++z)
            for (int32_t y = r.lo[1]; y <= r.hi[1]; ++y)
                for (int32_t x = r.lo[0]; x <= r.hi[0]; ++x) {
                    int32_t c = gridCellIndex(g, x, y, z);
                    VlCellNode* node = cursor[c];
                    node->entry = e;
                    // The node carries copies of the entry's primitive, value and bound, so a walk
                    // can read them without going through the entry.
                    node->prim = e->prim;
                    node->value = e->value;
                    for (int a = 0; a < 3; ++a)
                        node->lo[a] = e->lo[a], node->hi[a] = e->hi[a];
                    cursor[c] = node->next;
                }
    }
    freeBytes(cursor);
    return 0;
}

// Clips each cell's union bound to the cell; crowded cells of a top-level
// grid become nested grids, others that their items fill poorly are marked
// to test their bound first.
int32_t finishCells(VlSpatialSub* g)
{
    for (int32_t z = 0; z < g->cells[2]; ++z)
        for (int32_t y = 0; y < g->cells[1]; ++y)
            for (int32_t x = 0; x < g->cells[0]; ++x) {
                int32_t c = gridCellIndex(g, x, y, z);
                VlGridCellInfo* info = &g->cellInfo[c];
                // An empty cell keeps a mark of 0, which makes gridNextCell pass over it.
                if (info->count == 0)
                    continue;
                const int32_t index[3] = {x, y, z};
                // Counts the sides on which the union bound stuck out of the cell. At 6 the
                // clipped bound is the whole cell, and testing it first would turn no ray away. A
                // cell of 11 items with 5 cuts is marked, one with 6 is not.
                int32_t cut = 0;
                for (int a = 0; a < 3; ++a) {
                    float lo = g->boxMin[a] + static_cast<float>(index[a]) * g->cellSize[a];
                    float hi = g->boxMin[a] + static_cast<float>(index[a] + 1) * g->cellSize[a];
                    if (info->lo[a] < lo) {
                        info->lo[a] = lo;
                        ++cut;
                    }
                    if (info->hi[a] > hi) {
                        info->hi[a] = hi;
                        ++cut;
                    }
                }
                g->cellMark[c] = kMarkItems;
                // Comes after the clipping, because nestCell takes the clipped bound as the nested
                // grid's clip box. With a deepest level of 1 just the top-level grid nests.
                if (g->nestingAllowed && info->count > g->itemThreshold && g->level < g->deepestLevel &&
                    g->owner != nullptr) {
                    int32_t status = nestCell(g, c);
                    if (status != 0)
                        return status;
                } else if (info->count >= kTestBoundItems && cut < 6) {
                    info->flags |= kCellTestBound;
                    g->cellMark[c] |= kMarkTestBound;
                }
            }
    return 0;
}

// Sets the box around the ray's stretch from a to where it leaves the cell, or to the ray's end if
// that comes first. The epsilons match those of the build, so an item listed for lying close to
// the cell is not lost to rounding.
void setSegment(VlSpatialSub* g, const float a[3], float exitDist)
{
    float t = std::min(exitDist, g->maxDist);
    for (int i = 0; i < 3; ++i) {
        float b = g->org[i] + t * g->dir[i];
        g->segLo[i] = std::min(a[i], b) - g->eps[i];
        g->segHi[i] = std::max(a[i], b) + g->eps[i];
    }
}

// Distance along the ray to the plane where it leaves the current cell on this axis: the upper
// plane when moving up, the lower one when moving down. With cells of size 2 from 0, cell 3 is
// left at 8 or at 6; from origin 1 with direction 1 that is 8 * 1 - 1 = 7. Working from the cell
// number keeps rounding errors from adding up over a long walk.
inline float boundaryDistance(const VlSpatialSub* g, int a)
{
    if (g->step[a] == 0)
        return FLT_MAX;
    float plane = static_cast<float>(g->idx[a] + g->positive[a]) * g->cellSize[a] + g->boxMin[a];
    return sanitizeDistance(plane * g->rdir[a] + g->offs[a]);
}

int32_t startRay(VlSpatialSub* g, const float o[3], const float d[3], float maxDist)
{
    return ussStartRay(g, o, d, maxDist);
}
int32_t nextCell(VlSpatialSub* g, VlCellNode** list, int32_t hitFound, const float hitPoint[3])
{
    return ussNextCell(g, list, hitFound, hitPoint);
}

}  // namespace

// Clamps to the grid: a point below the box, or a NaN, fails the comparison and gives cell 0, and
// a point on or past the upper face gives the last cell. With 5 cells of size 2 from 0, -3 gives
// 0, 6 gives 3 and 10 gives 4.
int32_t gridAxisCell(const VlSpatialSub* g, int32_t a, float p)
{
    float v = (p - g->boxMin[a]) * g->recipSize[a];
    if (!(v >= 1.0f))
        return 0;
    int32_t i = saturateToInt32(v);
    return i < g->cells[a] ? i : g->cells[a] - 1;
}

int32_t newSpatialSub(VlSpatialSub** out, int32_t kind, VlContext* ctx)
{
    *out = nullptr;
    if (kind != kSubdivUniform)
        return kGridUnknownKind;
    auto* g = static_cast<VlSpatialSub*>(getBytes(sizeof(VlSpatialSub)));
    if (g == nullptr)
        return kVlNoMemory;
    std::memset(static_cast<void*>(g), 0, sizeof(VlSpatialSub));
    g->size = -1.0f;
    g->flags = kGridKitMade;
    g->startRay = startRay;
    g->nextCell = nextCell;
    g->add = ussAdd;
    // Nothing is built yet; the first ray does it.
    g->dirty = 1;
    g->ctx = ctx;
    g->current = -1;
    g->target = -1;
    identityMatrix(&g->toWorld.point);
    identityMatrix(&g->toWorld.normal);
    g->toWorld.flags = kXformIdentity;
    g->toGrid = g->toWorld;
    poolInit(&g->nodePool, sizeof(VlCellNode));
    poolInit(&g->entryPool, sizeof(VlGridEntry));
    // Both pools were initialized above, so poolDestroy can run on one that never got its block.
    if (!poolAddBlock(&g->nodePool) || !poolAddBlock(&g->entryPool)) {
        poolDestroy(&g->nodePool);
        poolDestroy(&g->entryPool);
        freeBytes(g);
        return kVlNoMemory;
    }
    *out = g;
    return 0;
}

int32_t destroySpatialSub(VlSpatialSub* g)
{
    if (g == nullptr)
        return 0;
    // Must come before the pools are destroyed: it reads the nodes and entries, and a nested grid
    // released here returns nodes that lie in this grid's blocks to its own free list.
    teardownCells(g);
    poolDestroy(&g->nodePool);
    poolDestroy(&g->entryPool);
    // A grid whose storage is the caller's keeps it, with its cells and pool blocks gone.
    if (g->flags & kGridKitMade)
        freeBytes(g);
    return 0;
}

// The entry is had first, so a failure leaves the box and the count unchanged. No reference to the
// primitive is taken: it must stay alive as long as its entry is in use.
int32_t ussAdd(VlSpatialSub* g, VlPrim* prim, int32_t value, const float bound[6])
{
    if (g->level == 0) {
        auto* e = static_cast<VlGridEntry*>(poolAlloc(&g->entryPool));
        if (e == nullptr)
            return kVlNoMemory;
        e->serial = g->ctx != nullptr ? g->ctx->raySerial - 1 : 0;
        e->flags = 0;
        for (int a = 0; a < 3; ++a) {
            e->lo[a] = bound[a];
            e->hi[a] = bound[3 + a];
        }
        e->prim = prim;
        e->value = value;
        e->next = g->entries;
        g->entries = e;
    }
    // The first bound is taken as it is. Merging it with the cleared box would stretch the grid to
    // the coordinate origin.
    if (!(g->flags & kGridBoxStarted)) {
        for (int a = 0; a < 3; ++a) {
            g->boxMin[a] = bound[a];
            g->boxMax[a] = bound[3 + a];
        }
        g->flags |= kGridBoxStarted;
    } else {
        for (int a = 0; a < 3; ++a) {
            g->boxMin[a] = std::min(g->boxMin[a], bound[a]);
            g->boxMax[a] = std::max(g->boxMax[a], bound[3 + a]);
        }
    }
    ++g->count;
    // An object added after a build is placed by the next one: the grid is
    // built again on the next ray.
    g->dirty = 1;
    return 0;
}

int32_t ussBuild(VlSpatialSub* g)
{
    // An empty grid answers as a ray that misses, not as an error.
    if (g->count == 0)
        return kGridMiss;
    // The old cells go before the entries are gathered, or the entries of the old nested grids
    // would be built in as objects.
    if (g->cellFirst != nullptr)
        teardownCells(g);
    g->nestingAllowed = kNestingAllowed;
    g->deepestLevel = kDeepestLevel;
    g->itemThreshold = kItemThreshold;
    // The items of a crowded cell may reach far beyond it; the nested grid spends its cells on the
    // part inside the parent cell.
    if (g->level > 0)
        for (int a = 0; a < 3; ++a) {
            g->boxMin[a] = std::max(g->boxMin[a], g->clip[a]);
            g->boxMax[a] = std::min(g->boxMax[a], g->clip[3 + a]);
        }
    sizeCells(g);
    Sequence seq;
    int32_t status = gatherSequence(g, &seq);
    if (status == 0)
        status = fillCells(g, seq);
    if (status == 0)
        status = finishCells(g);
    // Leaves no half-built cells behind and keeps the grid dirty, so the next ray tries the build
    // again.
    if (status != 0) {
        teardownCells(g);
        return status;
    }
    g->dirty = 0;
    return 0;
}

int32_t ussStartRay(VlSpatialSub* g, const float o[3], const float d[3], float maxDist)
{
    if (g->dirty) {
        int32_t status = ussBuild(g);
        if (status != 0)
            return status;
    }
    // Zero, a negative value or a NaN means no limit.
    g->maxDist = maxDist > 0.0f ? maxDist : FLT_MAX;
    bool moves = false;
    for (int a = 0; a < 3; ++a) {
        g->org[a] = o[a];
        g->dir[a] = d[a];
        // A component too small to count is treated as standing still: its step is 0, and
        // boundaryDistance then answers FLT_MAX without reading rdir and offs. For the others,
        // plane * rdir + offs is the distance to a plane on that axis.
        if (std::fabs(d[a]) >= kTinyDirection) {
            g->step[a] = d[a] > 0.0f ? 1 : -1;
            g->rdir[a] = 1.0f / d[a];
            g->offs[a] = -o[a] * g->rdir[a];
            moves = true;
        } else {
            g->step[a] = 0;
            g->rdir[a] = FLT_MAX;
            g->offs[a] = FLT_MAX;
        }
        g->positive[a] = g->step[a] == 1;
    }
    if (!moves)
        return kGridMiss;

    // Entry into the grid box: the slab plane of the axis that is reached last.
    float tEnter = 0.0f;
    bool inside = true;
    float cand[3];
    // For each axis, the face the ray would have to cross to get inside, or the origin itself
    // where it already lies between the faces.
    for (int a = 0; a < 3; ++a) {
        if (o[a] < g->boxMin[a]) {
            cand[a] = g->boxMin[a];
            inside = false;
        } else if (o[a] > g->boxMax[a]) {
            cand[a] = g->boxMax[a];
            inside = false;
        } else {
            cand[a] = o[a];
        }
    }
    if (inside) {
        for (int a = 0; a < 3; ++a)
            g->entry[a] = o[a];
    } else {
        int chosen = -1;
        float best = -1.0f;
        for (int a = 0; a < 3; ++a) {
            if (cand[a] == o[a] || g->step[a] == 0)
                continue;
            // The ray is inside once the last face is behind it, so the largest distance wins. For
            // a box from 0 to 10, origin (-2, -6, 5) and direction (1, 2, 0), x is reached at 2
            // and y at 3; the entry is (1, 0, 5).
            float t = (cand[a] - o[a]) / d[a];
            if (t > best) {
                best = t;
                chosen = a;
            }
        }
        // A box that lies behind the origin is no entry.
        if (chosen < 0 || !(best >= 0.0f))
            return kGridMiss;
        for (int a = 0; a < 3; ++a) {
            if (a == chosen) {
                // Takes the face's coordinate as it is, since computing it from the distance could
                // round to just outside the box.
                g->entry[a] = cand[a];
                continue;
            }
            float p = o[a] + best * d[a];
            // Also turns away a ray that lies outside on an axis it does not move along.
            if (!(p >= g->boxMin[a] && p <= g->boxMax[a]))
                return kGridMiss;
            g->entry[a] = p;
        }
        tEnter = best;
        if (tEnter > g->maxDist)
            return kGridMiss;
    }
    for (int a = 0; a < 3; ++a)
        g->idx[a] = gridAxisCell(g, a, g->entry[a]);
    for (int a = 0; a < 3; ++a)
        g->next[a] = boundaryDistance(g, a);
    g->curDist = std::min(g->next[0], std::min(g->next[1], g->next[2]));
    g->enterDist = tEnter;
    g->current = gridCellIndex(g, g->idx[0], g->idx[1], g->idx[2]);
    // Tells gridNextCell to serve the entry cell before taking a step.
    g->firstCell = 1;
    g->target = -1;
    return 0;
}

int32_t gridNextCell(VlSpatialSub* g, int32_t hitFound, const float hitPoint[3])
{
    if (g->firstCell) {
        // The entry cell is served without a step, and hitFound is not looked at on this call. An
        // empty entry cell falls through to the walk below.
        g->firstCell = 0;
        setSegment(g, g->entry, g->curDist);
        if (g->cellMark[g->current])
            return 0;
    } else if (hitFound) {
        bool within = true;
        // Checked because gridAxisCell clamps: a point outside the box would otherwise pass for
        // one in an edge cell.
        for (int a = 0; a < 3; ++a)
            within = within && hitPoint[a] >= g->boxMin[a] && hitPoint[a] <= g->boxMax[a];
        if (within) {
            g->target = gridCellIndex(
                g, gridAxisCell(g, 0, hitPoint[0]), gridAxisCell(g, 1, hitPoint[1]), gridAxisCell(g, 2, hitPoint[2]));
            // The walk ends once the hit lies in the cell just tested. An object spans several
            // cells, so a hit farther on may still be beaten by something in a cell between, and
            // the walk continues.
            if (g->target == g->current)
                return kGridHitHere;
        }
    }
    for (;;) {
        float t = std::min(g->next[0], std::min(g->next[1], g->next[2]));
        // The next cell begins beyond the end of the ray (or nowhere).
        if (!(t < FLT_MAX) || t > g->maxDist)
            return kGridLeft;
        // Axes whose boundaries are reached at the same distance step together, so a ray through
        // an edge or a corner goes straight to the diagonal cell.
        for (int a = 0; a < 3; ++a) {
            if (g->next[a] != t)
                continue;
            g->idx[a] += g->step[a];
            // As an unsigned number -1 is larger than the cell count, so one comparison catches
            // both ends. It must come before the cell's mark is read.
            if (static_cast<uint32_t>(g->idx[a]) >= static_cast<uint32_t>(g->cells[a]))
                return kGridLeft;
            g->current += g->step[a] * g->stride[a];
            g->next[a] = boundaryDistance(g, a);
        }
        if (g->cellMark[g->current]) {
            // Set when a cell with items is reached; cells passed over leave the distances and the
            // segment alone.
            g->enterDist = t;
            g->curDist = std::min(g->next[0], std::min(g->next[1], g->next[2]));
            float a[3] = {g->org[0] + t * g->dir[0], g->org[1] + t * g->dir[1], g->org[2] + t * g->dir[2]};
            setSegment(g, a, g->curDist);
            return 0;
        }
    }
}

// The list is null when the walk has ended, whether the ray left the grid or the hit lies in the
// current cell.
int32_t ussNextCell(VlSpatialSub* g, VlCellNode** list, int32_t hitFound, const float hitPoint[3])
{
    int32_t status = gridNextCell(g, hitFound, hitPoint);
    *list = status == 0 ? g->cellFirst[g->current] : nullptr;
    return status;
}

// node must be in the current cell's list with prev right before it; a null prev means it is first
// already. A cell that has a pack must not be reordered this way, because the pack remembers its
// triangles by their place in the list.
void cellMoveToFront(VlSpatialSub* g, VlCellNode* node, VlCellNode* prev)
{
    if (prev == nullptr)
        return;
    prev->next = node->next;
    node->next = g->cellFirst[g->current];
    g->cellFirst[g->current] = node;
}
