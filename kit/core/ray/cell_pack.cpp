// Packing a cell's mesh triangles and testing a ray against them eight at a
// time. The test is the mesh's triangle test, value for value: the same
// products and sums in the same order, the same comparisons (a NaN fails
// where it fails there), so that the nearest hit, its distance and its
// weights are those of the one-at-a-time test.
#include "kit/core/ray/cell_pack.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "kit/core/prims/primitives.h"
#include "kit/core/prims/tri_mesh.h"
#include "kit/core/ray/grid.h"
#include "kit/core/system/memory.h"

// The eight-lane helpers below are inlined into the two tests and never
// cross a call: the note on how such values would be passed does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace {

constexpr float kPlaneTolerance = 0.00025f;
constexpr float kDegenerate = 1e-10f;
// More items than this (only a crowded cell of a nested grid has them) keep
// their cell on the list walk.
constexpr int32_t kPackMostItems = 512;

// The pack test, once for the baseline instruction set (four lanes a step,
// two steps a group), once for AVX2 where the processor has it (a group a
// step). No fused multiply-add in either: the products must round as they
// do one at a time. Each copy is given its vector types and helpers:
//   V, M      float and int vectors of kW lanes
//   load(p)   kW floats from p; splat(v); select(m, a, b): a where m, else b
//   lanes(b)  the mask of lane bits b; laneMask(m): the bits of mask m
template <class M> __attribute__((always_inline)) inline M lanesOf(uint32_t bits, const M& lane)
{
    return ((M{} + static_cast<int32_t>(bits)) & lane) != 0;
}
template <class V, class M> __attribute__((always_inline)) inline V selectOf(const M& m, const V& a, const V& b)
{
    return reinterpret_cast<V>((reinterpret_cast<M>(a) & m) | (reinterpret_cast<M>(b) & ~m));
}

namespace base {
constexpr int32_t kW = 4;
typedef float V __attribute__((vector_size(16)));
typedef int32_t M __attribute__((vector_size(16)));
typedef float VLoad __attribute__((vector_size(16), aligned(4), may_alias));
__attribute__((always_inline)) inline V load(const float* p) { return *reinterpret_cast<const VLoad*>(p); }
__attribute__((always_inline)) inline V splat(float v) { return V{v, v, v, v}; }
__attribute__((always_inline)) inline M lanes(uint32_t bits) { return lanesOf(bits, M{1, 2, 4, 8}); }
__attribute__((always_inline)) inline V select(M m, V a, V b) { return selectOf(m, a, b); }
#if defined(__x86_64__)
__attribute__((always_inline)) inline uint32_t laneMask(M m)
{
    return static_cast<uint32_t>(_mm_movemask_ps(reinterpret_cast<__m128>(m)));
}
#else
__attribute__((always_inline)) inline uint32_t laneMask(M m)
{
    uint32_t b = 0;
    for (int i = 0; i < kW; ++i)
        b |= static_cast<uint32_t>(m[i] & 1) << i;
    return b;
}
#endif
#define KIT_PACK_TARGET
#include "kit/core/ray/cell_pack_kernel.inc"
#undef KIT_PACK_TARGET
}  // namespace base

#if defined(__x86_64__)
// Each function of this copy carries the target attribute (which GCC and
// clang both take, where clang ignores a target pragma), so that AVX2 is
// used here only and reached only through the run-time dispatch below.
#define KIT_PACK_TARGET __attribute__((target("avx2")))
namespace avx2 {
constexpr int32_t kW = 8;
typedef float V __attribute__((vector_size(32)));
typedef int32_t M __attribute__((vector_size(32)));
typedef float VLoad __attribute__((vector_size(32), aligned(4), may_alias));
__attribute__((always_inline)) KIT_PACK_TARGET inline V load(const float* p)
{
    return *reinterpret_cast<const VLoad*>(p);
}
__attribute__((always_inline)) KIT_PACK_TARGET inline V splat(float v) { return V{v, v, v, v, v, v, v, v}; }
__attribute__((always_inline)) KIT_PACK_TARGET inline M lanes(uint32_t bits)
{
    // As lanesOf and selectOf, written out: a call that passes 32-byte vectors
    // must stay within the target.
    return ((M{} + static_cast<int32_t>(bits)) & M{1, 2, 4, 8, 16, 32, 64, 128}) != 0;
}
__attribute__((always_inline)) KIT_PACK_TARGET inline V select(M m, V a, V b)
{
    return reinterpret_cast<V>((reinterpret_cast<M>(a) & m) | (reinterpret_cast<M>(b) & ~m));
}
__attribute__((always_inline)) KIT_PACK_TARGET inline uint32_t laneMask(M m)
{
    return static_cast<uint32_t>(_mm256_movemask_ps(reinterpret_cast<__m256>(m)));
}
#include "kit/core/ray/cell_pack_kernel.inc"
}  // namespace avx2
#undef KIT_PACK_TARGET

typedef void (*NearestFn)(const VlCellPack*, const VlPackRay&, const float*, VlPackHit*);
const NearestFn kNearest = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? avx2::nearest : base::nearest;
}();
#endif

// Relinks the cell's list in the pack's order. A packed cell's list is not
// touched: each lane knows its place in it.
void restoreOrder(VlSpatialSub* g, int32_t c, const VlCellPack* pack)
{
    if (pack->meshes == 0)
        return;
    VlCellNode* listed[kPackMostItems];
    VlCellNode* order[kPackMostItems];
    int32_t n = 0;
    for (VlCellNode* node = g->cellFirst[c]; node != nullptr && n < pack->count; node = node->next)
        listed[n++] = node;
    for (int32_t lane = 0; lane < pack->groups * kPackLanes; ++lane)
        if (pack->rank[lane] != UINT16_MAX)
            order[pack->rank[lane]] = listed[pack->place[lane]];
    for (int32_t r = 0; r + 1 < pack->count; ++r)
        order[r]->next = order[r + 1];
    order[pack->count - 1]->next = nullptr;
    g->cellFirst[c] = order[0];
}

inline size_t roundUp(size_t n, size_t to) { return (n + to - 1) / to * to; }

VlCellPack* allocPack(int32_t count, int32_t groups)
{
    const size_t lanes = static_cast<size_t>(groups) * kPackLanes;
    const size_t sizes[] = {
        roundUp(sizeof(VlCellPack), 32),                 // the pack
        lanes * kPackBoundRows * sizeof(float),          // bounds
        lanes * kPackRows * sizeof(float),               // rows
        lanes * sizeof(VlGridEntry*),                    // entries
        lanes * sizeof(int32_t),                         // values
        lanes * sizeof(uint16_t),                        // rank
        lanes * sizeof(uint16_t),                        // place
        static_cast<size_t>(groups) * sizeof(uint16_t),  // axes
        static_cast<size_t>(groups),                     // groupMesh
    };
    constexpr int kParts = sizeof sizes / sizeof sizes[0];
    size_t at[kParts + 1] = {0};
    for (int i = 0; i < kParts; ++i)
        at[i + 1] = at[i] + sizes[i];
    auto* base = static_cast<char*>(getBytes(at[kParts]));
    if (base == nullptr)
        return nullptr;
    std::memset(base, 0, at[kParts]);
    auto* p = reinterpret_cast<VlCellPack*>(base);
    p->count = count;
    p->groups = groups;
    p->bounds = reinterpret_cast<float*>(base + at[1]);
    p->rows = reinterpret_cast<float*>(base + at[2]);
    p->entries = reinterpret_cast<VlGridEntry**>(base + at[3]);
    p->values = reinterpret_cast<int32_t*>(base + at[4]);
    p->rank = reinterpret_cast<uint16_t*>(base + at[5]);
    p->place = reinterpret_cast<uint16_t*>(base + at[6]);
    p->axes = reinterpret_cast<uint16_t*>(base + at[7]);
    p->groupMesh = reinterpret_cast<uint8_t*>(base + at[8]);
    return p;
}

}  // namespace

void gridUnpackCell(VlSpatialSub* g, int32_t c, bool hold)
{
    VlCellPack* pack = g->cellPack[c];
    if (pack != nullptr) {
        restoreOrder(g, c, pack);
        packFree(pack);
        g->cellPack[c] = nullptr;
    }
    if (hold && (pack = allocPack(0, 0)) != nullptr) {
        pack->epoch = g->packEpoch;
        for (int a = 0; a < 3; ++a)
            pack->lo[a] = g->cellInfo[c].lo[a], pack->hi[a] = g->cellInfo[c].hi[a];
        g->cellPack[c] = pack;
    }
}

int32_t gridPackCell(VlSpatialSub* g, int32_t c, VlCellPack** out)
{
    *out = nullptr;
    gridUnpackCell(g, c);
    // Every item a triangle of a prepared mesh, of a few meshes at most,
    // none of them failed, and no more of them than the pack takes. The list
    // is walked once; the triangle records it names are fetched as it goes.
    VlCellNode* items[kPackMostItems];
    uint8_t itemMesh[kPackMostItems];
    VlPrim* meshes[kPackMeshes];
    VlMeshTri* planes[kPackMeshes];
    int32_t triangles[kPackMeshes], perMesh[kPackMeshes];
    int32_t meshCount = 0, count = 0;
    bool packable = true;
    for (VlCellNode* n = g->cellFirst[c]; n != nullptr && packable; n = n->next) {
        VlPrim* p = n->prim;
        int32_t m = 0;
        while (m < meshCount && meshes[m] != p)
            ++m;
        if (m == meshCount) {
            packable = m < kPackMeshes && p->cls->intersect == meshIntersect && (p->flags & kPrimPrepared) &&
                       p->renderData != nullptr;
            if (!packable)
                break;
            int32_t status = meshPlanes(p, &planes[m]);
            if (status != 0)
                return status;
            meshes[m] = p;
            triangles[m] = static_cast<const VlMeshData*>(p->data)->triangleCount;
            perMesh[m] = 0;
            ++meshCount;
        }
        packable =
            n->value > 0 && n->value <= triangles[m] && !(n->entry->flags & kEntryDead) && count < kPackMostItems;
        if (!packable)
            break;
        __builtin_prefetch(&planes[m][n->value - 1]);
        itemMesh[count] = static_cast<uint8_t>(m);
        ++perMesh[m];
        items[count++] = n;
    }
    // A triangle that the test would report as degenerate keeps the cell on
    // the one-at-a-time walk, which reports it.
    for (int32_t i = 0; i < count && packable; ++i) {
        const VlMeshTri& tr = planes[itemMesh[i]][items[i]->value - 1];
        const bool flat = tr.plane.normal[0] == 0.0f && tr.plane.normal[1] == 0.0f && tr.plane.normal[2] == 0.0f;
        packable = flat || !(tr.det > -kDegenerate && tr.det < kDegenerate);
    }
    if (!packable)
        count = meshCount = 0;
    // Each mesh's triangles start a group of their own.
    int32_t groups = 0, firstLane[kPackMeshes];
    for (int32_t m = 0; m < meshCount; ++m) {
        firstLane[m] = groups * kPackLanes;
        groups += (perMesh[m] + kPackLanes - 1) / kPackLanes;
    }
    VlCellPack* pack = allocPack(count, groups);
    if (pack == nullptr)
        return 0;
    pack->epoch = g->packEpoch;
    for (int a = 0; a < 3; ++a)
        pack->lo[a] = g->cellInfo[c].lo[a], pack->hi[a] = g->cellInfo[c].hi[a];
    g->cellPack[c] = pack;
    *out = pack;
    pack->meshes = meshCount;
    for (int32_t m = 0; m < meshCount; ++m) {
        pack->mesh[m] = meshes[m];
        pack->render[m] = meshes[m]->renderData;
        pack->stamp[m] = static_cast<const VlMeshRender*>(meshes[m]->renderData)->stamp;
    }
    // Lanes past a mesh's last triangle have an empty bound and no plane, so
    // no ray meets them, and a unit determinant, so that their weights stay
    // quiet.
    for (int32_t lane = 0; lane < groups * kPackLanes; ++lane) {
        const size_t group = static_cast<size_t>(lane / kPackLanes), at = lane % kPackLanes;
        float* b = pack->bounds + group * kPackBoundRows * kPackLanes + at;
        for (int a = 0; a < 3; ++a) {
            b[(kPackLoX + a) * kPackLanes] = 1.0f;
            b[(kPackHiX + a) * kPackLanes] = -1.0f;
        }
        float* r = pack->rows + group * kPackRows * kPackLanes + at;
        r[kPackE1a * kPackLanes] = 1.0f;
        r[kPackE2b * kPackLanes] = 1.0f;
        pack->rank[lane] = UINT16_MAX;
    }
    int32_t nextLane[kPackMeshes];
    for (int32_t m = 0; m < meshCount; ++m)
        nextLane[m] = firstLane[m];
    for (int32_t i = 0; i < count; ++i) {
        const VlCellNode* n = items[i];
        const int32_t m = itemMesh[i], lane = nextLane[m]++;
        const VlMeshTri& tr = planes[m][n->value - 1];
        const size_t group = static_cast<size_t>(lane / kPackLanes), at = lane % kPackLanes;
        float* b = pack->bounds + group * kPackBoundRows * kPackLanes + at;
        for (int a = 0; a < 3; ++a) {
            b[(kPackLoX + a) * kPackLanes] = n->lo[a];
            b[(kPackHiX + a) * kPackLanes] = n->hi[a];
        }
        float* r = pack->rows + group * kPackRows * kPackLanes + at;
        r[kPackNx * kPackLanes] = tr.plane.normal[0];
        r[kPackNy * kPackLanes] = tr.plane.normal[1];
        r[kPackNz * kPackLanes] = tr.plane.normal[2];
        r[kPackD * kPackLanes] = tr.plane.d;
        r[kPackV0a * kPackLanes] = tr.v0a;
        r[kPackV0b * kPackLanes] = tr.v0b;
        r[kPackE1a * kPackLanes] = tr.e1a;
        r[kPackE1b * kPackLanes] = tr.e1b;
        r[kPackE2a * kPackLanes] = tr.e2a;
        r[kPackE2b * kPackLanes] = tr.e2b;
        if (tr.plane.axisA == 1)
            pack->axes[group] = static_cast<uint16_t>(pack->axes[group] | (1u << at));
        if (tr.plane.axisB == 2)
            pack->axes[group] = static_cast<uint16_t>(pack->axes[group] | (1u << (8 + at)));
        pack->groupMesh[group] = static_cast<uint8_t>(m);
        pack->entries[lane] = n->entry;
        pack->values[lane] = n->value;
        pack->rank[lane] = static_cast<uint16_t>(i);
        pack->place[lane] = static_cast<uint16_t>(i);
    }
    return 0;
}

void packNearest(const VlCellPack* pack, const VlPackRay& ray, const float segment[6], VlPackHit* hit)
{
#if defined(__x86_64__)
    kNearest(pack, ray, segment, hit);
#else
    base::nearest(pack, ray, segment, hit);
#endif
}

void packMoveToFront(VlCellPack* pack, int32_t lane)
{
    const uint16_t r = pack->rank[lane];
    uint16_t* rank = pack->rank;
    // Lanes past a mesh's last triangle keep their rank, the largest.
    for (int32_t i = 0; i < pack->groups * kPackLanes; ++i)
        rank[i] = static_cast<uint16_t>(rank[i] + (rank[i] < r));
    rank[lane] = 0;
}

void packFree(VlCellPack* pack) { freeBytes(pack); }
