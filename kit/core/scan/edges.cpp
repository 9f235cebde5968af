// Edge records, the Y-sort list and the band lists of the scan-line and depth
// renderers. Every edge and entry comes from the skeleton's pools; nothing
// here reaches the general allocator while rows are scanned, except the
// sort array when a row enters more edges than ever before.
#include "kit/core/scan/edges.h"

#include <algorithm>
#include <cstring>

#include "kit/core/prims/primitives.h"
#include "kit/core/render/renderer.h"
#include "kit/core/render/renderers.h"
#include "kit/core/scan/edge_sort.h"
#include "kit/core/scan/markers.h"
#include "kit/core/scan/skeleton.h"
#include "kit/core/scan/span_edges.h"
#include "kit/core/system/memory.h"
#include "kit/core/system/numeric.h"
#include "kit/core/system/status.h"

const EdgeMethods kPenMethods = {0, bumpPEN, freePEN, reconsPEN};
const EdgeMethods kLenMethods = {1, bumpLEN, freeLEN, reconsLEN};

namespace {

// Errors of the edge makers, reported through the application's callback.
constexpr int32_t kNoEtItem = 0x1002A;
constexpr int32_t kNoYSortEntry = 0x1002B;
constexpr int32_t kNoEdgeItem = 0x1002C;

// The row line of a 16.16 y: the largest row strictly below it.
inline int64_t rowLine(int32_t y) { return (static_cast<int64_t>(y) - 1) & ~int64_t(0xFFFF); }

// The edge takes a reference to its primitive and one of its live edges.
inline void holdEdgePrim(VlPrim* prim)
{
    vlRef(prim);
    ++prim->classWord;
}
// The primitives that the advance lets go, oldest first.
void releaseLeaving(VlSkeleton* sk, int32_t keep)
{
    while (sk->leavingCount > keep) {
        VlPrim* prim = sk->leaving[sk->leavingFirst];
        sk->leavingFirst = (sk->leavingFirst + 1) & (kLeavingPrims - 1);
        --sk->leavingCount;
        vlRelease(prim);
    }
}

// Undoes holdEdgePrim; the last live edge of a ray-traced primitive drops its
// prepared data, which only rays may still need and which they remake.
// During the advance, an edge that holds the last reference hands it to the
// skeleton's leaving primitives instead: the records that the release
// gives back (the prepared polygon, the class data, the primitive's second
// line) were last touched rows ago, and are fetched while a few more edges
// advance.
inline void dropEdgePrim(VlSkeleton* sk, VlPrim* prim)
{
    if (--prim->classWord == 0 && sk->renderer != nullptr && (sk->renderer->flags & kScanRayTrace))
        primUnprepare(sk->renderer, prim);
    if (!sk->advancing || prim->refCount != 1) {
        vlRelease(prim);
        return;
    }
    __builtin_prefetch(reinterpret_cast<const char*>(prim) + kVlCacheLine);
    if (prim->renderData != nullptr)
        __builtin_prefetch(prim->renderData);
    if (prim->data != nullptr)
        __builtin_prefetch(prim->data);
    releaseLeaving(sk, kLeavingPrims - 1);
    sk->leaving[(sk->leavingFirst + sk->leavingCount) & (kLeavingPrims - 1)] = prim;
    ++sk->leavingCount;
}

inline VlContext* kitOf(const VlSkeleton* sk) { return sk->renderer != nullptr ? sk->renderer->rc.kit : nullptr; }

// A slope's start on the first row line and its per-row change.
struct SlopeStart {
    int32_t start;
    double slope;
};
// dy is the edge's height and d the distance from its top to the first row
// line (16.16); the slope is the value's change per unit of y going down.
inline SlopeStart slopeStart(int32_t top, int32_t bottom, double dy, double d)
{
    double s = (static_cast<double>(bottom) - static_cast<double>(top)) / dy;
    return {saturateToInt32(d * s + static_cast<double>(top)), s};
}
// Per-row changes of values other than x are dropped beyond 32767 per 16.16
// unit of y: such a value keeps its start value.
inline int32_t limitedDelta(double s) { return (s >= -32767.0 && s <= 32767.0) ? floatToFix1616(s) : 0; }

}  // namespace

// ---- Viewport ------------------------------------------------------------------

void initViewPort(ViewPort* vp, int32_t sampleWidth, int32_t sampleHeight)
{
    vp->originX = 0;
    vp->originY = 0;
    vp->extentX = floatToFix1616(sampleWidth);
    vp->extentY = floatToFix1616(sampleHeight);
    vp->rowStep = kFixOne;
    vp->unit[0] = vp->unit[1] = vp->unit[2] = kFixOne;
}

ViewPort* newViewPort(int32_t sampleWidth, int32_t sampleHeight)
{
    ViewPort* vp = static_cast<ViewPort*>(getBytes(sizeof(ViewPort)));
    if (vp != nullptr)
        initViewPort(vp, sampleWidth, sampleHeight);
    return vp;
}

void freeViewPort(ViewPort* vp) { freeBytes(vp); }

// ---- Edge makers ------------------------------------------------------------------

namespace {

// The edge maker for N values a vertex, or for the edge's own count when N
// is 0: a flat triangle's x, y, z are made without loops or calls.
template <int32_t N> inline void makeEdgeValues(const ViewPort* vp, PassiveEdge* e, const int32_t* a, const int32_t* b)
{
    const int32_t* top = a;
    const int32_t* bottom = b;
    if (b[1] > a[1]) {
        top = b;
        bottom = a;
        e->flags |= kPenUpward;
    }
    e->topY = top[1];
    e->bottomY = bottom[1];
    const int32_t n = N > 0 ? N : e->n;
    int32_t* start = e->start;
    int32_t* delta = e->delta;

    int64_t first = rowLine(top[1]);
    int64_t dy = static_cast<int64_t>(top[1]) - bottom[1];
    if (rowLine(bottom[1]) == first || dy <= 16384) {
        // Too short to step: the edge keeps its two vertices.
        std::memcpy(start, top, sizeof(int32_t) * n);
        std::memcpy(delta, bottom, sizeof(int32_t) * n);
        e->flags |= rowLine(bottom[1]) == first ? (kPenNoDeltas | kPenEnded) : kPenNoDeltas;
        return;
    }

    const double h = static_cast<double>(dy);
    const double d = static_cast<double>(top[1] - first);
    if (top[0] != bottom[0]) {
        SlopeStart x = slopeStart(top[0], bottom[0], h, d);
        start[0] = x.start;
        delta[0] = floatToFix1616(x.slope);
    } else {
        start[0] = top[0];
        delta[0] = 0;
    }
    start[1] = static_cast<int32_t>(first);
    delta[1] = -vp->rowStep;
    for (int32_t i = 2; i < n; ++i) {
        if (top[i] == bottom[i]) {
            start[i] = top[i];
            delta[i] = 0;
            continue;
        }
        SlopeStart v = slopeStart(top[i], bottom[i], h, d);
        start[i] = v.start;
        delta[i] = limitedDelta(v.slope);
    }
}

}  // namespace

void makePEN(const ViewPort* vp, PassiveEdge* e, const int32_t* a, const int32_t* b) { makeEdgeValues<0>(vp, e, a, b); }

void makeLEN(const ViewPort* vp, LineEdge* e, const int32_t* a, const int32_t* b)
{
    const int32_t* top = a[1] >= b[1] ? a : b;
    const int32_t* bottom = top == a ? b : a;
    e->topY = top[1];
    e->bottomY = bottom[1];
    std::memcpy(e->prev, top, sizeof e->prev);

    int64_t first = rowLine(top[1]);
    int64_t dy = static_cast<int64_t>(top[1]) - bottom[1];
    if (rowLine(bottom[1]) != first && dy > 16384) {
        const double h = static_cast<double>(dy);
        const double d = static_cast<double>(top[1] - first);
        if (top[0] != bottom[0]) {
            SlopeStart x = slopeStart(top[0], bottom[0], h, d);
            e->cur[0] = x.start;
            e->delta[0] = floatToFix1616(x.slope);
        } else {
            e->cur[0] = top[0];
            e->delta[0] = 0;
        }
        e->cur[1] = static_cast<int32_t>(first);
        e->delta[1] = -vp->rowStep;
        if (top[2] != bottom[2]) {
            SlopeStart z = slopeStart(top[2], bottom[2], h, d);
            e->cur[2] = z.start;
            e->delta[2] = limitedDelta(z.slope);
        } else {
            e->cur[2] = top[2];
            e->delta[2] = 0;
        }
        return;
    }
    // A point: the lower end, or for a segment within a quarter row its middle.
    std::memcpy(e->cur, bottom, sizeof e->cur);
    if (dy <= 16384) {
        int32_t mid = floatToFix1616((fixToDouble(a[1]) + fixToDouble(b[1])) * 0.5);
        e->cur[1] = mid;
        e->topY = mid;
    }
    e->delta[0] = e->delta[1] = e->delta[2] = 0;
    e->flags |= kLenPoint;
}

void edgeValuesAtRow(const int32_t* upper, const int32_t* lower, int32_t y, int32_t count, int32_t* out)
{
    if (rowLine(upper[1]) == rowLine(lower[1])) {
        std::memcpy(out, upper, sizeof(int32_t) * count);
        return;
    }
    float t = static_cast<float>(static_cast<double>(upper[1] - static_cast<int64_t>(y)) /
                                 static_cast<double>(upper[1] - static_cast<int64_t>(lower[1])));
    for (int32_t i = 0; i < count; ++i) {
        out[i] = upper[i] == lower[i]
                     ? upper[i]
                     : saturateToInt32(static_cast<double>(upper[i]) - (static_cast<double>(upper[i]) - lower[i]) * t);
    }
    out[1] = y;
}

int32_t edgeXAtRow(const int32_t* upper, const int32_t* lower, int32_t y)
{
    if (rowLine(upper[1]) == rowLine(lower[1]) || upper[0] == lower[0])
        return upper[0];
    float t = static_cast<float>(static_cast<double>(upper[1] - static_cast<int64_t>(y)) /
                                 static_cast<double>(upper[1] - static_cast<int64_t>(lower[1])));
    return saturateToInt32(static_cast<double>(upper[0]) - (static_cast<double>(upper[0]) - lower[0]) * t);
}

// ---- Y-sort list --------------------------------------------------------------------

YSortList* newYSortList(int32_t rows)
{
    if (rows < 1)
        rows = 1;
    size_t bytes;
    if (!vlSizeMul(static_cast<size_t>(rows), sizeof(YSortBucket), &bytes))
        return nullptr;
    YSortList* list = static_cast<YSortList*>(getBytes(offsetof(YSortList, buckets) + bytes));
    if (list == nullptr)
        return nullptr;
    list->rows = rows;
    resetYSortList(list, kFixOne);
    return list;
}

void freeYSortList(YSortList* list) { freeBytes(list); }

void resetYSortList(YSortList* list, int32_t rowStep)
{
    list->rowStep = rowStep;
    list->topRow = list->rows - 1;
    std::memset(list->buckets, 0, sizeof(YSortBucket) * static_cast<size_t>(list->rows));
}

void yListUnlink(YSortBucket* bucket, YSortEntry* entry)
{
    if (entry->next != nullptr)
        entry->next->previous = entry->previous;
    *(entry->previous != nullptr ? entry->previous : &bucket->head) = entry->next;
    --bucket->count;
    entry->next = nullptr;
    entry->previous = nullptr;
}

int32_t yListRemove(VlSkeleton* sk, YSortEntry* entry, int32_t y)
{
    if (y == kYSortRayOnly) {
        YSortBucket rayOnly{sk->rtOnly, 0};
        yListUnlink(&rayOnly, entry);
        sk->rtOnly = rayOnly.head;
        return 0;
    }
    int32_t row = y == INT32_MIN ? -1 : ySortRow(y);
    if (row < 0 || row >= sk->ysort->rows)
        return kVlBadYRow;
    yListUnlink(&sk->ysort->buckets[row], entry);
    return 0;
}

void flushYSortList(VlSkeleton* sk, YSortList* list)
{
    if (list == nullptr)
        return;
    for (int32_t row = 0; row < list->rows; ++row) {
        while (YSortEntry* entry = popYSortEntry(&list->buckets[row])) {
            entry->free(sk, entry->payload);
            returnBlockItem(sk->ysePool, entry);
        }
    }
}

void flushRayOnlyList(VlSkeleton* sk)
{
    YSortBucket rayOnly{sk->rtOnly, 0};
    while (YSortEntry* entry = popYSortEntry(&rayOnly)) {
        entry->free(sk, entry->payload);
        returnBlockItem(sk->ysePool, entry);
    }
    sk->rtOnly = nullptr;
}

// ---- Band lists ----------------------------------------------------------------------

BandList* newBandList()
{
    BandList* list = static_cast<BandList*>(getBytes(sizeof(BandList)));
    if (list != nullptr)
        clearBandList(list);
    return list;
}

void releaseBandEntries(VlSkeleton* sk, BandList* list)
{
    EdgeTableEntry* e = list->head;
    while (e != nullptr) {
        EdgeTableEntry* next = e->next;
        if (e->group != nullptr && !(e->flags & kEtFinished))
            pairGroupLeave(e->group, e);
        e->methods->free(sk, e->payload);
        returnBlockItem(sk->etPool, e);
        e = next;
    }
    clearBandList(list);
    if (list == sk->active) {
        sk->rowEdgeCount = 0;
        sk->rowEdgesLost = 0;
    }
}

void freeBandList(VlSkeleton* sk, BandList* list)
{
    if (list == nullptr)
        return;
    releaseBandEntries(sk, list);
    freeBytes(list);
}

namespace {

// Links e in front of before (null: at the tail).
inline void insertBandBefore(BandList* list, EdgeTableEntry* e, EdgeTableEntry* before)
{
    if (before == nullptr) {
        appendBand(list, e);
        return;
    }
    e->next = before;
    e->prev = before->prev;
    if (before->prev != nullptr)
        before->prev->next = e;
    else
        list->head = e;
    before->prev = e;
}

}  // namespace

void mergeBands(BandList* into, BandList* fresh)
{
    EdgeTableEntry* at = into->head;
    EdgeTableEntry* e = fresh->head;
    while (e != nullptr) {
        EdgeTableEntry* next = e->next;
        while (at != nullptr && at->key < e->key)
            at = at->next;
        insertBandBefore(into, e, at);
        e = next;
    }
    clearBandList(fresh);
}

namespace {

// Edges by key; of edges at the same x a polygon's right edge comes first,
// so that a span closes before the next one opens there (a dropped sliver
// then finds the edge that continues it).
inline int32_t closingRank(const EdgeTableEntry* e) { return e->side != 0 ? 0 : 1; }
inline int64_t bandOrder(const EdgeTableEntry* e) { return static_cast<int64_t>(e->key) * 2 + closingRank(e); }

// A test's cap on the rooms of a row's arrays (0: none), standing for the
// allocator running out, and how often it refused one.
int32_t gRowRoomCap = 0;
int64_t gRowRoomRefusals = 0;

// The allocator, or a refusal above the cap.
void* getRowRoom(int32_t items, size_t bytes)
{
    if (gRowRoomCap > 0 && items > gRowRoomCap) {
        ++gRowRoomRefusals;
        return nullptr;
    }
    return getBytes(bytes);
}

// Room for at least count items in the row's sort; false when it cannot be
// made, and then the row's sort walks the entered list (sortLost).
[[gnu::noinline]] bool growSortArray(VlSkeleton* sk, int32_t count)
{
    if (sk->sortLost)
        return false;
    // The room grows by half again, so that a scene whose rows grow slowly
    // does not remake it on every row.
    const int32_t capacity = count + count / 2;
    auto* room = static_cast<EdgeSortItem*>(getRowRoom(capacity, edgeSortBytes(capacity)));
    if (room == nullptr) {
        sk->sortLost = 1;
        return false;
    }
    if (sk->sortArray != nullptr)
        std::memcpy(room, sk->sortArray, sizeof(EdgeSortItem) * static_cast<size_t>(count - 1));
    freeBytes(sk->sortArray);
    sk->sortArray = room;
    sk->sortCapacity = capacity;
    return true;
}

[[gnu::always_inline]] inline EdgeTableEntry* makeEntry(VlSkeleton* sk, const EdgeMethods* methods, void* payload,
                                                        bool finished, int32_t key, int32_t primId, uint32_t side,
                                                        PairGroup* group)
{
    EdgeTableEntry* et = static_cast<EdgeTableEntry*>(allocBlockItem(sk->etPool));
    if (et == nullptr)
        return nullptr;
    et->methods = methods;
    et->flags = finished ? uint32_t(kEtFinished) : 0u;
    et->key = key;
    et->payload = payload;
    et->primId = primId;
    et->side = static_cast<uint16_t>(side);
    et->group = group;
    et->mateKnown = 0;
    et->mate = nullptr;
    if (group != nullptr && !finished)
        pairGroupEnter(group, et);
    // The row's sort takes its items from here, in the order the entered
    // list holds them, without walking the list again: by the end of a
    // crowded row its first entries have left the cache.
    const int32_t i = sk->enteredCount++;
    if (i < sk->sortCapacity || growSortArray(sk, i + 1))
        sk->sortArray[i] = {bandOrder(et), et};
    return et;
}
inline EdgeTableEntry* enterEdge(VlSkeleton* sk, const EdgeMethods* methods, void* payload, bool finished, int32_t key,
                                 int32_t primId, uint32_t side, PairGroup* group)
{
    EdgeTableEntry* et = makeEntry(sk, methods, payload, finished, key, primId, side, group);
    if (et != nullptr)
        appendBand(sk->entered, et);
    return et;
}
inline int32_t penKey(const PassiveEdge* e, int32_t rowY)
{
    return (e->flags & kPenNoDeltas) ? edgeXAtRow(e->start, e->delta, rowY) : e->start[0];
}

}  // namespace

// ---- Pools and adding edges -------------------------------------------------------------

namespace {

// Files a made edge in the Y-sort list at its top; on a failure the entry
// is back in its pool and the edge is the caller's to drop.
int32_t fileEdge(VlSkeleton* sk, void* edge, YSortEnter enter, YSortFree free, int32_t topY)
{
    YSortEntry* y = static_cast<YSortEntry*>(allocBlockItem(sk->ysePool));
    if (y == nullptr)
        return kNoYSortEntry;
    y->enter = enter;
    y->free = free;
    y->payload = edge;
    int32_t status = insertYSortList(sk->ysort, y, topY);
    if (status == 0)
        return 0;
    returnBlockItem(sk->ysePool, y);
    return status | kVlModRenderer;
}

// The edges that the entry just done made on its row leave the entered
// list again (the entry failed).
void dropDirect(VlSkeleton* sk)
{
    EdgeTableEntry* e = sk->direct;
    for (int32_t i = 0; i < sk->directCount; ++i) {
        EdgeTableEntry* next = e->next;
        removeBand(sk->entered, e);
        if (e->group != nullptr && !(e->flags & kEtFinished))
            pairGroupLeave(e->group, e);
        freePEN(sk, e->payload);
        returnBlockItem(sk->etPool, e);
        --sk->enteredCount;
        e = next;
    }
}

}  // namespace

namespace {

inline uint32_t groupHash(int32_t id) { return static_cast<uint32_t>(id) * 0x9E3779B1u; }

// Doubles the table of chains; false when it cannot grow (it keeps working).
bool growGroupTable(VlSkeleton* sk)
{
    const int32_t size = sk->groupTable == nullptr ? 256 : 2 * (sk->groupMask + 1);
    auto* table = static_cast<PairGroup**>(getBytesArray(static_cast<size_t>(size), sizeof(PairGroup*)));
    if (table == nullptr)
        return false;
    std::memset(table, 0, sizeof(PairGroup*) * static_cast<size_t>(size));
    const uint32_t mask = static_cast<uint32_t>(size - 1);
    if (sk->groupTable != nullptr) {
        for (int32_t i = 0; i <= sk->groupMask; ++i) {
            for (PairGroup* g = sk->groupTable[i]; g != nullptr;) {
                PairGroup* next = g->next;
                PairGroup*& head = table[groupHash(g->id) >> 8 & mask];
                g->next = head;
                head = g;
                g = next;
            }
        }
        freeBytes(sk->groupTable);
    }
    sk->groupTable = table;
    sk->groupMask = static_cast<int32_t>(mask);
    return true;
}

inline void holdGroup(PairGroup* g)
{
    if (g != nullptr)
        ++g->edges;
}

// The last edge of a group lets it go.
void dropGroup(VlSkeleton* sk, PairGroup* g)
{
    if (g == nullptr || --g->edges > 0)
        return;
    PairGroup** link = &sk->groupTable[groupHash(g->id) >> 8 & static_cast<uint32_t>(sk->groupMask)];
    while (*link != g)
        link = &(*link)->next;
    *link = g->next;
    --sk->groupCount;
    returnBlockItem(sk->groupPool, g);
}

}  // namespace

PairGroup* pairGroupOf(VlSkeleton* sk, int32_t id)
{
    if (sk->groupPool == nullptr &&
        (sk->groupPool = newGrowingBlockMgr(sizeof(PairGroup), 64, 64, kScanPoolGrowLimit)) == nullptr)
        return nullptr;
    if (sk->groupTable == nullptr && !growGroupTable(sk))
        return nullptr;
    const uint32_t h = groupHash(id) >> 8;
    for (PairGroup* g = sk->groupTable[h & static_cast<uint32_t>(sk->groupMask)]; g != nullptr; g = g->next)
        if (g->id == id)
            return g;
    if (sk->groupCount > 2 * (sk->groupMask + 1))
        growGroupTable(sk);
    auto* g = static_cast<PairGroup*>(allocBlockItem(sk->groupPool));
    if (g == nullptr)
        return nullptr;
    *g = PairGroup{nullptr, id, 0, 0, 0, {nullptr, nullptr}};
    PairGroup*& head = sk->groupTable[h & static_cast<uint32_t>(sk->groupMask)];
    g->next = head;
    head = g;
    ++sk->groupCount;
    return g;
}

void freePairGroups(VlSkeleton* sk)
{
    freeBytes(sk->groupTable);
    sk->groupTable = nullptr;
    sk->groupMask = 0;
    sk->groupCount = 0;
    destroyBlockMgr(sk->groupPool);
    sk->groupPool = nullptr;
}

int32_t selectPassiveEdgePool(VlSkeleton* sk, int32_t n)
{
    if (n < kPenMinValues || n > kPenMaxValues)
        return kVlPoolIndex;
    VlBlockMgr*& pool = sk->pePools[n - kPenMinValues];
    if (pool == nullptr) {
        pool = newLineBlockMgr(passiveEdgeBytes(n), kPePoolFirst, kPePoolGrowth, kScanPoolGrowLimit);
        if (pool == nullptr)
            return kVlNoMemory;
        vlRef(pool);
    }
    sk->peCurrent = pool;
    sk->peCurrentCount = n;
    return 0;
}

int32_t addPassiveEdge(VlSkeleton* sk, const PassiveEdge* t, const float* a, const float* b)
{
    int32_t fa[kPenMaxValues], fb[kPenMaxValues];
    toFixedVertex(a, t->n, fa);
    toFixedVertex(b, t->n, fb);
    return addFixedPassiveEdge(sk, t, fa, fb);
}

namespace {

// addFixedPassiveEdge for N values a vertex (0: the template's count).
template <int32_t N>
inline int32_t addFixedEdge(VlSkeleton* sk, const PassiveEdge* t, const int32_t* fa, const int32_t* fb)
{
    // An edge along a row line adds nothing to any row.
    if (fa[1] == fb[1] && (fa[1] & 0xFFFF) == 0)
        return 0;

    const int32_t n = N > 0 ? N : t->n;
    PassiveEdge* e = static_cast<PassiveEdge*>(allocBlockItem(sk->peCurrent));
    if (e == nullptr)
        return reportError(kNoEdgeItem, kitOf(sk), 0);
    placePassiveEdgeValues(e, n);
    e->carryX = 0;
    e->carry = 0;
    e->n = static_cast<int16_t>(n);
    e->prim = t->prim;
    e->primId = t->prim->id;
    e->flags = t->flags;
    e->mask = t->mask;
    e->group = t->group;
    e->primMask = e->prim->mask;
    e->surface = e->prim->surface;
    e->owner = e->prim->owner;
    holdEdgePrim(e->prim);
    holdGroup(e->group);
    makeEdgeValues<N>(sk->viewport, e, fa, fb);

    int32_t status;
    if (sk->directOpen && e->topY != INT32_MIN && ySortRow(e->topY) == sk->row) {
        // An edge that starts on the row being entered needs no Y-sort
        // entry: it would be the bucket's next entry, so it enters now.
        EdgeTableEntry* et = makeEntry(sk,
                                       &kPenMethods,
                                       e,
                                       (e->flags & kPenEnded) != 0,
                                       penKey(e, sk->rowY),
                                       e->primId,
                                       e->flags & kPenUpward,
                                       e->group);
        if (et != nullptr) {
            insertBandBefore(sk->entered, et, sk->direct);
            sk->direct = et;
            ++sk->directCount;
            return 0;
        }
        status = kNoEtItem;
    } else {
        status = fileEdge(sk, e, enterPEN, freePEN, e->topY);
        if (status == 0)
            return 0;
    }
    dropEdgePrim(sk, e->prim);
    dropGroup(sk, e->group);
    returnBlockItem(sk->peCurrent, e);
    return reportError(status, kitOf(sk), 0);
}

}  // namespace

int32_t addFixedPassiveEdge(VlSkeleton* sk, const PassiveEdge* t, const int32_t* fa, const int32_t* fb)
{
    return addFixedEdge<0>(sk, t, fa, fb);
}

int32_t addFixedTriangle(VlSkeleton* sk, const PassiveEdge* t, const int32_t* a, const int32_t* b, const int32_t* c)
{
    const int32_t* ends[4] = {a, b, c, a};
    const bool flat = t->n == kPenMinValues;
    for (int32_t i = 0; i < 3; ++i) {
        const int32_t status = flat ? addFixedEdge<kPenMinValues>(sk, t, ends[i], ends[i + 1])
                                    : addFixedEdge<0>(sk, t, ends[i], ends[i + 1]);
        if (status != 0)
            return status;
    }
    return 0;
}

int32_t addLineEdge(VlSkeleton* sk, const LineEdge* t, const float* a, const float* b)
{
    LineEdge* e = static_cast<LineEdge*>(allocBlockItem(sk->lePool));
    if (e == nullptr)
        return reportError(kNoEdgeItem, kitOf(sk), 0);
    e->prim = t->prim;
    e->flags = t->flags;
    holdEdgePrim(e->prim);
    int32_t fa[3], fb[3];
    for (int32_t i = 0; i < 3; ++i) {
        fa[i] = floatToFix1616(a[i]);
        fb[i] = floatToFix1616(b[i]);
    }
    makeLEN(sk->viewport, e, fa, fb);

    int32_t status = fileEdge(sk, e, enterLEN, freeLEN, e->topY);
    if (status == 0)
        return 0;
    dropEdgePrim(sk, e->prim);
    returnBlockItem(sk->lePool, e);
    return reportError(status, kitOf(sk), 0);
}

// ---- Enter and free methods --------------------------------------------------------------

int32_t enterPEN(VlRenderer* renderer, void* edge)
{
    VlSkeleton* sk = renderer->skeleton;
    PassiveEdge* e = static_cast<PassiveEdge*>(edge);
    if (enterEdge(sk,
                  &kPenMethods,
                  e,
                  (e->flags & kPenEnded) != 0,
                  penKey(e, sk->rowY),
                  e->primId,
                  e->flags & kPenUpward,
                  e->group) == nullptr) {
        freePEN(sk, e);
        return reportError(kNoEtItem, renderer->rc.kit, 0);
    }
    return 0;
}

int32_t enterLEN(VlRenderer* renderer, void* edge)
{
    VlSkeleton* sk = renderer->skeleton;
    LineEdge* e = static_cast<LineEdge*>(edge);
    int32_t key = std::min(e->prev[0], e->cur[0]);
    if (enterEdge(sk, &kLenMethods, e, (e->flags & kLenPoint) != 0, key, 0, 0, nullptr) == nullptr) {
        freeLEN(sk, e);
        return reportError(kNoEtItem, renderer->rc.kit, 0);
    }
    return 0;
}

namespace {

// freePEN's work, inline in the advance, which frees most edges.
inline void releasePassiveEdge(VlSkeleton* sk, PassiveEdge* e)
{
    dropEdgePrim(sk, e->prim);
    dropGroup(sk, e->group);
    returnBlockItem(sk->pePools[e->n - kPenMinValues], e);
}

}  // namespace

int32_t freePEN(VlSkeleton* sk, void* edge)
{
    releasePassiveEdge(sk, static_cast<PassiveEdge*>(edge));
    return 0;
}

int32_t freeLEN(VlSkeleton* sk, void* edge)
{
    LineEdge* e = static_cast<LineEdge*>(edge);
    dropEdgePrim(sk, e->prim);
    returnBlockItem(sk->lePool, e);
    return 0;
}

// A merge sort of runs doubling in length.
void sortBandList(BandList* list)
{
    EdgeTableEntry* head = list->head;
    for (int64_t width = 1;; width *= 2) {
        EdgeTableEntry* p = head;
        EdgeTableEntry** tail = &head;
        int32_t merges = 0;
        while (p != nullptr) {
            ++merges;
            EdgeTableEntry* q = p;
            int64_t pLeft = 0;
            while (pLeft < width && q != nullptr) {
                ++pLeft;
                q = q->next;
            }
            int64_t qLeft = width;
            while (pLeft > 0 || (qLeft > 0 && q != nullptr)) {
                EdgeTableEntry* e;
                // Of equal orders the one from the first run goes first.
                if (pLeft > 0 && (qLeft == 0 || q == nullptr || bandOrder(p) <= bandOrder(q))) {
                    e = p;
                    p = p->next;
                    --pLeft;
                } else {
                    e = q;
                    q = q->next;
                    --qLeft;
                }
                *tail = e;
                tail = &e->next;
            }
            p = q;
        }
        *tail = nullptr;
        if (merges <= 1)
            break;
    }
    EdgeTableEntry* prev = nullptr;
    for (EdgeTableEntry* e = head; e != nullptr; e = e->next) {
        e->prev = prev;
        prev = e;
    }
    list->head = head;
    list->tail = prev;
}

// ---- Rows -------------------------------------------------------------------------------

namespace {

// Whether the walks take the active list's order from its array (the
// default) or from its links; tests compare the two roads.
bool gRowEdgeArrays = true;
int64_t gRowEdgeArrayRows = 0;

// A finished entry leaves the band list with its edge.
inline void releaseFinished(VlSkeleton* sk, BandList* active, EdgeTableEntry* e)
{
    removeBand(active, e);
    if (e->methods == &kPenMethods)
        releasePassiveEdge(sk, static_cast<PassiveEdge*>(e->payload));
    else
        e->methods->free(sk, e->payload);
    returnBlockItem(sk->etPool, e);
}

// Moves an unfinished entry's edge onto the row.
inline void stepEntry(VlSkeleton* sk, EdgeTableEntry* e, int32_t rowY, const ViewPort* vp)
{
    e->flags = 0;
    if (e->methods == &kPenMethods) {
        if (stepPassiveEdge(static_cast<PassiveEdge*>(e->payload), rowY, vp, &e->key))
            e->flags = kEtFinished;
    } else {
        e->methods->bump(sk, e->payload, &e->flags, &e->key);
    }
    if (e->flags & kEtFinished) {
        if (e->group != nullptr)
            pairGroupLeave(e->group, e);
        // The edge goes on the next row, and with it perhaps its
        // primitive: its record is fetched a row ahead.
        __builtin_prefetch(e->methods == &kPenMethods ? static_cast<PassiveEdge*>(e->payload)->prim
                                                      : static_cast<LineEdge*>(e->payload)->prim);
    }
}

// The advance along the links, while the list has no array.
void advanceBandList(BandList* active, VlSkeleton* sk)
{
    const int32_t rowY = sk->rowY;
    const ViewPort* vp = sk->viewport;
    EdgeTableEntry* e = active->head;
    if (e != nullptr && e->next != nullptr)
        __builtin_prefetch(e->next);
    while (e != nullptr) {
        EdgeTableEntry* next = e->next;
        // The entries and edges of a large scene lie far apart: the next
        // edge and the entry after it are fetched while this one moves.
        if (next != nullptr) {
            __builtin_prefetch(next->payload);
            if (next->next != nullptr)
                __builtin_prefetch(next->next);
        }
        if (e->flags & kEtFinished) {
            releaseFinished(sk, active, e);
            e = next;
            continue;
        }
        stepEntry(sk, e, rowY, vp);
        // Edges cross over short distances (most often those fanning out
        // from a shared vertex, on their first rows): a local move keeps
        // the list in key order.
        EdgeTableEntry* p = e->prev;
        if (p != nullptr && e->key < p->key) {
            while (p->prev != nullptr && p->prev->key > e->key)
                p = p->prev;
            removeBand(active, e);
            insertBandBefore(active, e, p);
        }
        e = next;
    }
}

// The same along the array, which it keeps in the list's order: the
// entries before the one being moved are the ones kept so far, so its
// list neighbour in front is the last of them.
void advanceBandArray(BandList* active, VlSkeleton* sk)
{
    const int32_t rowY = sk->rowY;
    const ViewPort* vp = sk->viewport;
    EdgeTableEntry** a = sk->rowEdges;
    const int32_t n = sk->rowEdgeCount;
    int32_t kept = 0;
    ++gRowEdgeArrayRows;
    for (int32_t i = 0; i < n; ++i) {
        EdgeTableEntry* e = a[i];
        if (e->flags & kEtFinished) {
            releaseFinished(sk, active, e);
            continue;
        }
        stepEntry(sk, e, rowY, vp);
        int32_t at = kept;
        if (at > 0 && e->key < a[at - 1]->key) {
            --at;
            while (at > 0 && a[at - 1]->key > e->key)
                --at;
            removeBand(active, e);
            insertBandBefore(active, e, a[at]);
            std::memmove(a + at + 1, a + at, sizeof(EdgeTableEntry*) * static_cast<size_t>(kept - at));
        }
        a[at] = e;
        ++kept;
    }
    sk->rowEdgeCount = kept;
}

}  // namespace

void setRowEdgeArrays(bool on)
{
    gRowEdgeArrays = on;
    gRowEdgeArrayRows = 0;
}
int64_t rowEdgeArrayRows() { return gRowEdgeArrayRows; }
void capRowRooms(int32_t items)
{
    gRowRoomCap = items;
    gRowRoomRefusals = 0;
}
int64_t rowRoomRefusals() { return gRowRoomRefusals; }

void advanceBands(BandList* active, VlSkeleton* sk)
{
    sk->advancing = 1;
    if (sk->rowEdgesLost || !gRowEdgeArrays)
        advanceBandList(active, sk);
    else
        advanceBandArray(active, sk);
    sk->advancing = 0;
    releaseLeaving(sk, 0);
}

namespace {

// The markers of a row were made in the application's order and are entered
// in row order: each one's entry, primitive and class data lie far from the
// last one's, in memory the scan has not touched. They are fetched as a
// pipeline while the entry before enters: the entry three ahead, the
// primitive two ahead, and the class data of the next one, whose primitive
// has arrived by then. An edge's entry holds its edge, which is near.
inline void prefetchEntering(const YSortEntry* next)
{
    if (next == nullptr)
        return;
    __builtin_prefetch(next->payload);
    if (const YSortEntry* after = next->next) {
        __builtin_prefetch(after->payload);
        if (after->next != nullptr)
            __builtin_prefetch(after->next);
    }
    if (next->free == freeMarkerPrim) {
        const auto* prim = static_cast<const VlPrim*>(next->payload);
        __builtin_prefetch(reinterpret_cast<const char*>(prim) + kVlCacheLine);
        if (const char* data = static_cast<const char*>(prim->data)) {
            __builtin_prefetch(data);
            __builtin_prefetch(data + kVlCacheLine);
        }
    }
}

// The sort items of an entry that made more than one edge directly, in the
// entered list's order: its direct edges last made first, then any it
// entered through the list. They are the list's last items.
void orderDirectItems(VlSkeleton* sk, int32_t first)
{
    if (sk->sortLost)
        return;
    EdgeSortItem* a = sk->sortArray;
    const int32_t end = sk->enteredCount;
    if (end - first == sk->directCount) {
        std::reverse(a + first, a + end);
        return;
    }
    EdgeTableEntry* e = sk->entered->tail;
    for (int32_t i = end - 1; i >= first; --i, e = e->prev)
        a[i] = {bandOrder(e), e};
}

// Room in the active list's arrays for count entries; false when it cannot
// be made.
bool growRowEdges(VlSkeleton* sk, int32_t count)
{
    if (count <= sk->rowEdgeRoom)
        return true;
    const int32_t room = count + count / 2;
    auto** block =
        static_cast<EdgeTableEntry**>(getRowRoom(room, 2 * sizeof(EdgeTableEntry*) * static_cast<size_t>(room)));
    if (block == nullptr)
        return false;
    if (!sk->rowEdgesLost && sk->rowEdgeCount > 0)
        std::memcpy(block, sk->rowEdges, sizeof(EdgeTableEntry*) * static_cast<size_t>(sk->rowEdgeCount));
    freeBytes(sk->rowEdgeBlock);
    sk->rowEdgeBlock = block;
    sk->rowEdges = block;
    sk->rowEdgeSpare = block + room;
    sk->rowEdgeRoom = room;
    return true;
}

// The array of a list that went without one, made again from its links.
void remakeRowEdges(VlSkeleton* sk)
{
    int32_t n = 0;
    for (const EdgeTableEntry* e = sk->active->head; e != nullptr; e = e->next)
        ++n;
    if (!growRowEdges(sk, n))
        return;
    n = 0;
    for (EdgeTableEntry* e = sk->active->head; e != nullptr; e = e->next)
        sk->rowEdges[n++] = e;
    sk->rowEdgeCount = n;
    sk->rowEdgesLost = 0;
}

// The row's sorted items, as the entered list, merged into the active one
// along the links.
void mergeSortedList(VlSkeleton* sk, const EdgeSortItem* sorted, int32_t count)
{
    clearBandList(sk->entered);
    for (int32_t i = 0; i < count; ++i)
        appendBand(sk->entered, sorted[i].entry);
    mergeBands(sk->active, sk->entered);
}

// mergeBands from the row's sorted items, whose orders hold the keys; the
// array of the merged list is made beside the old one.
void mergeSortedEdges(VlSkeleton* sk, const EdgeSortItem* sorted, int32_t count)
{
    BandList* into = sk->active;
    if (!sk->rowEdgesLost && !growRowEdges(sk, sk->rowEdgeCount + count))
        sk->rowEdgesLost = 1;
    if (sk->rowEdgesLost) {
        mergeSortedList(sk, sorted, count);
        remakeRowEdges(sk);
        return;
    }
    EdgeTableEntry** a = sk->rowEdges;
    EdgeTableEntry** merged = sk->rowEdgeSpare;
    const int32_t n = sk->rowEdgeCount;
    int32_t i = 0, m = 0;
    for (int32_t k = 0; k < count; ++k) {
        const int32_t key = static_cast<int32_t>(sorted[k].order >> 1);
        while (i < n && a[i]->key < key)
            merged[m++] = a[i++];
        EdgeTableEntry* e = sorted[k].entry;
        insertBandBefore(into, e, i < n ? a[i] : nullptr);
        merged[m++] = e;
    }
    if (i < n) {
        std::memcpy(merged + m, a + i, sizeof(EdgeTableEntry*) * static_cast<size_t>(n - i));
        m += n - i;
    }
    sk->rowEdgeSpare = a;
    sk->rowEdges = merged;
    sk->rowEdgeCount = m;
}

// The entered edges through their list: sorted through the row's items
// when they have room (filled from the list), else along the links. The
// array of the active list is made again afterwards, unless the walks
// follow the links.
void mergeEnteredList(VlSkeleton* sk, int32_t count)
{
    if (count > 1 && count <= sk->sortCapacity) {
        EdgeSortItem* a = sk->sortArray;
        int32_t i = 0;
        for (EdgeTableEntry* e = sk->entered->head; e != nullptr; e = e->next)
            a[i++] = {bandOrder(e), e};
        mergeSortedList(sk, sortEdgeItems(a, count), count);
    } else {
        sortBandList(sk->entered);
        mergeBands(sk->active, sk->entered);
    }
    sk->rowEdgesLost = 1;
    if (gRowEdgeArrays)
        remakeRowEdges(sk);
}

}  // namespace

int32_t enterYSortBucket(VlRenderer* renderer, YSortBucket* bucket, VlSkeleton* sk)
{
    clearBandList(sk->entered);
    sk->enteredCount = 0;
    sk->sortLost = 0;
    sk->entering = bucket;
    while (YSortEntry* y = popYSortEntry(bucket)) {
        prefetchEntering(bucket->head);
        const int32_t first = sk->enteredCount;
        sk->enteringEntry = y;
        sk->directOpen = 1;
        int32_t status = y->enter(renderer, y->payload);
        sk->directOpen = 0;
        sk->enteringEntry = nullptr;
        returnBlockItem(sk->ysePool, y);
        if (sk->directCount != 0) {
            if (status != 0)
                dropDirect(sk);
            else if (sk->directCount > 1)
                orderDirectItems(sk, first);
            sk->direct = nullptr;
            sk->directCount = 0;
        }
        if (status != 0) {
            sk->entering = nullptr;
            return status;
        }
    }
    sk->entering = nullptr;
    const int32_t count = sk->enteredCount;
    if (count == 0)
        return 0;
    if (sk->sortLost || !gRowEdgeArrays) {
        mergeEnteredList(sk, count);
        return 0;
    }
    const EdgeSortItem* sorted = count > 1 ? sortEdgeItems(sk->sortArray, count) : sk->sortArray;
    mergeSortedEdges(sk, sorted, count);
    clearBandList(sk->entered);
    return 0;
}
