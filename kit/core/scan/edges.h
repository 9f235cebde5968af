// Scan conversion into edges: the 16.16 viewport of the sample grid, the
// passive edges of polygon outlines and the line edges of polylines with
// their pools, the Y-sort list whose buckets hold everything that waits for
// its first sample row, and the band lists of the edges that cross the
// current row.
//
// Every position and per-row value here is 16.16 fixed point (a float v is
// v x 65536 truncated toward zero, saturated at the ends of the 32-bit
// range). Sample rows count from 0 at the bottom; an edge's value on row r is
// its value at y = r x 65536.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kit/core/system/numeric.h"
#include "kit/core/system/status.h"

struct ProcInstance;
struct VlBlockMgr;
struct VlInstMarker;
struct VlOutputDesc;
struct VlPrim;
struct VlRenderer;
struct VlSkeleton;

// ---- Viewport ---------------------------------------------------------------

struct ViewPort {
    int32_t originX, originY;  // 0
    int32_t extentX, extentY;  // sample width and height x 65536
    int32_t rowStep;           // 65536
    int32_t unit[3];           // 65536 each
};

// The frame of a sample grid of width x height samples.
void initViewPort(ViewPort* viewport, int32_t sampleWidth, int32_t sampleHeight);
// A viewport from the kit allocator, or null; freeViewPort takes null.
ViewPort* newViewPort(int32_t sampleWidth, int32_t sampleHeight);
void freeViewPort(ViewPort* viewport);

// ---- Edge records -------------------------------------------------------------

// Flags of a passive edge.
enum : uint32_t {
    kPenFirstRow = 0x2,  // not advanced yet: the edge is on its first row
    kPenEnded = 0x4,     // lies within one row, or has ended
    kPenBackFacing = 0x40,
    kPenIdDone = 0x80,     // surface-id inheritance done
    kPenUpward = 0x100,    // the second vertex given is the upper one
    kPenNoDeltas = 0x200,  // start holds the upper vertex, delta the lower one
    kPenShadow = 0x8000,   // edge of a shadow-volume polygon
};

// Value counts of a passive edge: x, y, z and the rest of the vertex.
constexpr int32_t kPenMinValues = 3;
constexpr int32_t kPenMaxValues = 32;
constexpr int32_t kPenPools = kPenMaxValues - kPenMinValues + 1;

struct EdgeTableEntry;

// The edges of one primitive id (several primitives may share one): how many
// edges are alive, and which of them lie on the band list unfinished. While
// at most two do, they are known, and an edge's partner on a row is the
// other one; past two the partner is searched for along the list.
struct PairGroup {
    PairGroup* next;  // in its hash chain
    int32_t id;
    int32_t edges;            // passive edges that hold the group
    int32_t active;           // of them, on the band list and not finished
    int32_t overflow;         // active went past two since it was last 0
    EdgeTableEntry* pair[2];  // the active ones, while overflow is 0
};

// One polygon edge. start holds the values on the current row (after its
// first advance the edge's current values), delta their per-row changes.
// The advance of every row reads only the first cache line of an edge: the
// geometry and, for up to kPenInlineValues values (a flat triangle's x, y,
// z), the two arrays themselves; longer arrays follow the record in its
// item. What only span making and the edge's end read comes after.
constexpr int32_t kPenInlineValues = 3;
struct PassiveEdge {
    int32_t topY, bottomY;
    int32_t carryX;  // a dropped sliver's left x, handed to this edge
    uint32_t flags;
    int16_t carry;  // 1 when carryX is set for this row
    int16_t n;      // values per vertex
    uint32_t mask;  // variable mask of the prepared polygon
    int32_t* start;
    int32_t* delta;  // per-row changes, or the lower vertex (kPenNoDeltas)
    int32_t inlineValues[2 * kPenInlineValues];
    VlPrim* prim;    // held; also counted in the primitive's live edges
    int32_t primId;  // the primitive's id, read without reaching the primitive
    // What the spans of the edge need of its primitive, copied when the edge
    // is made, so that a row reaches no primitive record.
    uint32_t primMask;
    ProcInstance* surface;
    VlInstMarker* owner;
    PairGroup* group;  // held; null: the partner is always searched for
};
static_assert(offsetof(PassiveEdge, prim) == 64, "what the advance reads fills the first cache line");

// Moves a passive edge onto the row at rowY (16.16) and gives its x there;
// true when the edge ends on that row, its values then those of its bottom
// vertex (endPassiveEdge).
void endPassiveEdge(PassiveEdge* edge, int32_t rowY, const ViewPort* viewport);
inline bool stepPassiveEdge(PassiveEdge* p, int32_t rowY, const ViewPort* vp, int32_t* key)
{
    p->carry = 0;
    p->flags &= ~kPenFirstRow;
    int32_t* v = p->start;
    if (rowY < p->bottomY) {
        endPassiveEdge(p, rowY, vp);
        *key = v[0];
        return true;
    }
    const int32_t* d = p->delta;
    const int64_t x = static_cast<int64_t>(v[0]) + d[0];
    v[0] = static_cast<int32_t>(x < 0 ? 0 : x > vp->extentX ? vp->extentX : x);
    v[1] = rowY;
    if (p->n == kPenMinValues) {
        v[2] += d[2];
    } else {
        for (int32_t i = 2; i < p->n; ++i)
            v[i] += d[i];
    }
    *key = v[0];
    return false;
}

// Bytes of a passive edge item of n values.
constexpr int32_t passiveEdgeBytes(int32_t n)
{
    return static_cast<int32_t>(sizeof(PassiveEdge)) +
           (n > kPenInlineValues ? 2 * n * static_cast<int32_t>(sizeof(int32_t)) : 0);
}
// Points the edge's two arrays into its item.
inline void placePassiveEdgeValues(PassiveEdge* e, int32_t n)
{
    e->start = n > kPenInlineValues ? reinterpret_cast<int32_t*>(e + 1) : e->inlineValues;
    e->delta = e->start + n;
}

// Flags of a line edge.
enum : uint32_t {
    kLenPoint = 0x4,  // a point (no deltas), or the segment has ended
};

// One segment of a polyline: x, y, z on the current row, on the row before
// (the upper vertex before the first advance) and their per-row changes.
struct LineEdge {
    int32_t topY, bottomY;
    VlPrim* prim;  // held and counted as for a passive edge
    uint32_t flags;
    int32_t cur[3];
    int32_t prev[3];
    int32_t delta[3];
};

// Both makers always succeed. a and b are 16.16 vertices (n values for a
// passive edge, x, y, z for a line edge); the edge's header fields other
// than the geometry are the caller's.
void makePEN(const ViewPort* viewport, PassiveEdge* edge, const int32_t* a, const int32_t* b);
void makeLEN(const ViewPort* viewport, LineEdge* edge, const int32_t* a, const int32_t* b);

// The values of a passive edge without deltas at row y: the upper vertex when
// both vertices lie on one row line, else each differing value interpolated.
void edgeValuesAtRow(const int32_t* upper, const int32_t* lower, int32_t y, int32_t count, int32_t* out);
// Only x of the above.
int32_t edgeXAtRow(const int32_t* upper, const int32_t* lower, int32_t y);

// ---- Y-sort list --------------------------------------------------------------

// What waits for its row: an edge, a primitive marker or an instance's kill
// marker. Entries of a bucket form a stack; previous is the link to the field
// that points to the entry (the previous entry's next, or null for the first).
typedef int32_t (*YSortEnter)(VlRenderer* renderer, void* payload);
typedef int32_t (*YSortFree)(VlSkeleton* skeleton, void* payload);

struct VlBBoxPending;
struct YSortEntry {
    YSortEntry* next;
    YSortEnter enter;
    YSortFree free;
    void* payload;
    YSortEntry** previous;
    VlBBoxPending* registration;  // a marker's with its box, for rays that need it first; else null
};

struct YSortBucket {
    YSortEntry* head;
    int32_t count;
};

struct YSortList {
    int32_t rows;
    int32_t rowStep;
    int32_t topRow;          // the highest row that may still receive entries
    YSortBucket buckets[1];  // rows of them
};

// The row of a 16.16 y: (y - 1) >> 16, and 0 for y = 0.
inline int32_t ySortRow(int32_t y) { return y == 0 ? 0 : (y - 1) >> 16; }

// The y of the skeleton's ray-trace-only list (-100.5).
constexpr int32_t kYSortRayOnly = static_cast<int32_t>(0xff9b8000u);

// A list with one bucket per row, or null.
YSortList* newYSortList(int32_t rows);
void freeYSortList(YSortList* list);
void resetYSortList(YSortList* list, int32_t rowStep);
inline void pushYSortEntry(YSortBucket* bucket, YSortEntry* entry)
{
    entry->next = bucket->head;
    entry->previous = nullptr;
    if (bucket->head != nullptr)
        bucket->head->previous = &entry->next;
    bucket->head = entry;
    ++bucket->count;
}
inline YSortEntry* popYSortEntry(YSortBucket* bucket)
{
    YSortEntry* entry = bucket->head;
    if (entry == nullptr)
        return nullptr;
    bucket->head = entry->next;
    if (bucket->head != nullptr)
        bucket->head->previous = nullptr;
    --bucket->count;
    entry->next = nullptr;
    entry->previous = nullptr;
    return entry;
}
// Takes an entry off the bucket that holds it.
void yListUnlink(YSortBucket* bucket, YSortEntry* entry);
// 90 when the entry's row (ySortRow (y)) is below 0 or above the top row.
inline int32_t insertYSortList(YSortList* list, YSortEntry* entry, int32_t y)
{
    int32_t row = y == INT32_MIN ? -1 : ySortRow(y);
    if (row < 0 || row > list->topRow)
        return kVlBadYRow;
    pushYSortEntry(&list->buckets[row], entry);
    return 0;
}
// Takes an entry off its bucket, or off the ray-trace-only list for
// kYSortRayOnly; 90 for a row outside the list.
int32_t yListRemove(VlSkeleton* skeleton, YSortEntry* entry, int32_t y);
// Runs the free method of every waiting entry, row 0 upward, and returns the
// entries to the skeleton's pool (a render that ended early).
void flushYSortList(VlSkeleton* skeleton, YSortList* list);
// The same for the skeleton's ray-trace-only markers.
void flushRayOnlyList(VlSkeleton* skeleton);

// ---- Band lists ---------------------------------------------------------------------

// The methods of an edge kind, reached from its band entry.
typedef void (*EdgeBump)(VlSkeleton* skeleton, void* edge, uint32_t* entryFlags, int32_t* key);
typedef int32_t (*EdgeFree)(VlSkeleton* skeleton, void* edge);
struct EdgeTableEntry;
typedef int32_t (*EdgeRecons)(VlRenderer* renderer, VlOutputDesc* desc, EdgeTableEntry* entry);

struct EdgeMethods {
    int32_t kind;  // 0 passive edge, 1 line edge
    EdgeBump bump;
    EdgeFree free;
    EdgeRecons recons;
};
extern const EdgeMethods kPenMethods;
extern const EdgeMethods kLenMethods;

enum : uint32_t {
    kEtFinished = 0x1,     // the edge lives until the next row's advance (a passive edge that has ended)
    kEtRightTaken = 0x10,  // a passive edge that closed a span on this row already
};

// One edge on a band list. A passive edge's primitive id and orientation are
// kept here too, so that pairing edges on a row reads only the list; while
// its group knows its unfinished edges, the entry knows the other one (its
// mate), so that pairing does not reach the group either.
struct EdgeTableEntry {
    EdgeTableEntry* next;
    EdgeTableEntry* prev;
    const EdgeMethods* methods;
    uint32_t flags;
    int32_t key;         // x on the current row
    void* payload;       // a PassiveEdge or a LineEdge
    int32_t primId;      // of a passive edge's primitive
    uint16_t side;       // a passive edge's kPenUpward flag
    uint16_t mateKnown;  // 1: mate is the group's other unfinished edge (or null: none)
    PairGroup* group;    // a passive edge's group, or null
    EdgeTableEntry* mate;
};

struct BandList {
    EdgeTableEntry* head;
    EdgeTableEntry* tail;
};

// An entered edge in the sort of its row: its order (key, then closing
// edges first) as one integer, so that the sort compares without reaching
// the entry.
struct EdgeSortItem {
    int64_t order;
    EdgeTableEntry* entry;
};

// An empty band list from the kit allocator, or null.
BandList* newBandList();
// Runs the free method of every edge left on the list, returns the entries
// to the skeleton's "ET" pool and frees the list; null is allowed.
void freeBandList(VlSkeleton* skeleton, BandList* list);

inline void clearBandList(BandList* list) { list->head = list->tail = nullptr; }
// Runs the free method of every edge on the list and returns the entries to
// the skeleton's "ET" pool; the list is left empty (for the active list, its
// array too).
void releaseBandEntries(VlSkeleton* skeleton, BandList* list);
inline void appendBand(BandList* list, EdgeTableEntry* e)
{
    e->next = nullptr;
    e->prev = list->tail;
    if (list->tail != nullptr)
        list->tail->next = e;
    else
        list->head = e;
    list->tail = e;
}
inline void removeBand(BandList* list, EdgeTableEntry* e)
{
    if (e->prev != nullptr)
        e->prev->next = e->next;
    else
        list->head = e->next;
    if (e->next != nullptr)
        e->next->prev = e->prev;
    else
        list->tail = e->prev;
    e->next = e->prev = nullptr;
}
// The walks of a row (the advance, the merge of the entered edges, the
// spans) go along an array of the active list in its order, where no
// entry's address waits on the one before it, or along its links (tests
// compare the two through this switch, which also restarts the count of
// rows advanced along the array; the links also serve when the array
// cannot grow).
void setRowEdgeArrays(bool on);
int64_t rowEdgeArrayRows();
// Tests: the rooms of a row's arrays (the sort of its entered edges, the
// active list's array) refused above this many items (0: never), as the
// allocator refuses them when it runs out; the count of refusals restarts.
void capRowRooms(int32_t items);
int64_t rowRoomRefusals();
// Sorts a list by key, and of equal keys a polygon's right edge first, else
// in list order, along its links: the sort of a row whose entered edges
// have no room for an array gives the order the array's sort gives.
void sortBandList(BandList* list);
// Merges a key-sorted list into a key-sorted one: a new edge goes in front of
// the first edge whose key is not less than its own. fresh is left empty.
void mergeBands(BandList* into, BandList* fresh);

// ---- Edges of a skeleton -------------------------------------------------------

// Pool sizes: first block, then each further block.
constexpr int32_t kEtPoolFirst = 20, kEtPoolGrowth = 20;
constexpr int32_t kYsePoolFirst = 20, kYsePoolGrowth = 80;
constexpr int32_t kPePoolFirst = 20, kPePoolGrowth = 20;
constexpr int32_t kLePoolFirst = 20, kLePoolGrowth = 20;
constexpr int32_t kSpanPoolFirst = 20, kSpanPoolGrowth = 20;

// Makes the pool of value count n current; 96 outside 3..32, 4 when it cannot
// be made.
int32_t selectPassiveEdgePool(VlSkeleton* skeleton, int32_t n);

// The group of a primitive id, made when no edge holds one; null when memory
// runs out (its edges then search for their partners). An edge made from a
// template that names the group holds it.
PairGroup* pairGroupOf(VlSkeleton* skeleton, int32_t id);
// Frees the groups' table and pool (the skeleton's end).
void freePairGroups(VlSkeleton* skeleton);
// Counts an entry on or off its group's active edges, and tells the active
// ones their mates while the group knows them.
inline void pairGroupEnter(PairGroup* g, EdgeTableEntry* e)
{
    e->mate = nullptr;
    if (++g->active > 2) {
        if (!g->overflow)
            g->pair[0]->mateKnown = g->pair[1]->mateKnown = 0;
        g->overflow = 1;
    }
    e->mateKnown = g->overflow ? 0 : 1;
    if (g->overflow)
        return;
    g->pair[g->active - 1] = e;
    if (g->active == 2) {
        g->pair[0]->mate = e;
        e->mate = g->pair[0];
    }
}
inline void pairGroupLeave(PairGroup* g, EdgeTableEntry* e)
{
    if (!g->overflow) {
        if (g->pair[0] == e)
            g->pair[0] = g->pair[1];
        g->pair[1] = nullptr;
        if (g->pair[0] != nullptr)
            g->pair[0]->mate = nullptr;
    }
    if (--g->active == 0)
        g->overflow = 0;
}

// An edge from two projected vertices (floats, n values each for a passive
// edge, x, y, z for a line edge), entered into the Y-sort list at its top.
// The template gives the flags, the value count and the mask; the current
// pool must be that of the count. Failures go to the error callback.
int32_t addPassiveEdge(VlSkeleton* skeleton, const PassiveEdge* edgeTemplate, const float* a, const float* b);
// The same from vertices already in 16.16 (toFixedVertex), so that a vertex
// shared by two edges of an outline is converted once.
int32_t addFixedPassiveEdge(VlSkeleton* skeleton, const PassiveEdge* edgeTemplate, const int32_t* a, const int32_t* b);
// The three edges of a triangle a, b, c (a to b, b to c, c to a), as three
// calls of the above would make them.
int32_t addFixedTriangle(VlSkeleton* skeleton, const PassiveEdge* edgeTemplate, const int32_t* a, const int32_t* b,
                         const int32_t* c);
inline void toFixedVertex(const float* v, int32_t n, int32_t* out)
{
    for (int32_t i = 0; i < n; ++i)
        out[i] = floatToFix1616(v[i]);
}
int32_t addLineEdge(VlSkeleton* skeleton, const LineEdge* lineTemplate, const float* a, const float* b);

// The Y-sort enter and free methods of the edges.
int32_t enterPEN(VlRenderer* renderer, void* edge);
int32_t enterLEN(VlRenderer* renderer, void* edge);
int32_t freePEN(VlSkeleton* skeleton, void* edge);
int32_t freeLEN(VlSkeleton* skeleton, void* edge);

// Once per sample row, after the row's y is set: every active edge moves to
// the row (edges finished on the row before leave), then the row's bucket
// enters its edges and markers. A nonzero answer of an enter method ends the
// row's entering and is answered.
void advanceBands(BandList* active, VlSkeleton* skeleton);
int32_t enterYSortBucket(VlRenderer* renderer, YSortBucket* bucket, VlSkeleton* skeleton);
