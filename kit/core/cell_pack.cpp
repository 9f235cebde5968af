// Packing a cell's mesh triangles and testing a ray against them eight at a
// time. The test is the mesh's triangle test, value for value: the same
// products and sums in the same order, the same comparisons (a NaN fails
// where it fails there), so that the nearest hit, its distance and its
// weights are those of the one-at-a-time test.
#include "kit/core/cell_pack.h"

#include <cstring>

#include "kit/core/grid.h"
#include "kit/core/memory.h"
#include "kit/core/primitives.h"
#include "kit/core/tri_mesh.h"

// The eight-lane helpers below are inlined into the two tests and never
// cross a call: the note on how such values would be passed does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace {

constexpr float kPlaneTolerance = 0.00025f;
constexpr float kDegenerate = 1e-10f;

typedef float F8 __attribute__((vector_size(32)));
typedef int32_t I8 __attribute__((vector_size(32)));
typedef int64_t L4 __attribute__((vector_size(32)));
typedef float F8Load __attribute__((vector_size(32), aligned(4), may_alias));

__attribute__((always_inline)) inline F8 load(const float* p) { return *reinterpret_cast<const F8Load*>(p); }
__attribute__((always_inline)) inline F8 splat(float v) { return F8{v, v, v, v, v, v, v, v}; }
__attribute__((always_inline)) inline bool any(I8 m) {
    L4 l = reinterpret_cast<L4>(m);
    return (l[0] | l[1] | l[2] | l[3]) != 0;
}
__attribute__((always_inline)) inline uint32_t bitsOf(I8 m) {
    uint32_t b = 0;
    for (int i = 0; i < kPackLanes; ++i) b |= static_cast<uint32_t>(m[i] & 1) << i;
    return b;
}
__attribute__((always_inline)) inline I8 laneBits(uint32_t bits) {
    const I8 lane = {1, 2, 4, 8, 16, 32, 64, 128};
    I8 b = I8{} + static_cast<int32_t>(bits);
    return (b & lane) != 0;
}
__attribute__((always_inline)) inline F8 select(I8 m, F8 a, F8 b) {  // a where m, else b
    I8 ai = reinterpret_cast<I8>(a), bi = reinterpret_cast<I8>(b);
    return reinterpret_cast<F8>((ai & m) | (bi & ~m));
}

// The test of one pack, for the instruction set it is compiled for. The
// cheapest tests come first: the bounds against the ray's segment in the
// cell, then the plane and the distances; the weights are worked out only
// for a group with a lane still in.
__attribute__((always_inline)) inline void nearestBody(const VlCellPack* pack, const VlPackRay& ray,
                                                       const float* segment, VlPackHit* hit) {
    hit->lane = -1;
    int32_t bestRank = 0;
    // The winner's entry and number are read after the test: their lines
    // come in while it runs.
    for (int32_t g = 0; g < pack->groups; ++g) {
        __builtin_prefetch(pack->entries + g * kPackLanes);
        __builtin_prefetch(pack->values + g * kPackLanes);
    }
    const F8 ox = splat(ray.o[0]), oy = splat(ray.o[1]), oz = splat(ray.o[2]);
    const F8 dx = splat(ray.d[0]), dy = splat(ray.d[1]), dz = splat(ray.d[2]);
    const F8 tol = splat(kPlaneTolerance), negTol = splat(-kPlaneTolerance);
    const F8 nearest = splat(ray.nearest), limit = splat(ray.limit), maxLength = splat(ray.maxLength);
    const F8 zero = splat(0.0f), one = splat(1.0f);
    const F8 sLoX = splat(segment[0]), sLoY = splat(segment[1]), sLoZ = splat(segment[2]);
    const F8 sHiX = splat(segment[3]), sHiY = splat(segment[4]), sHiZ = splat(segment[5]);
    for (int32_t g = 0; g < pack->groups; ++g) {
        const float* r = pack->rows + static_cast<size_t>(g) * kPackRows * kPackLanes;
        I8 in = (load(r + kPackLoX * kPackLanes) <= sHiX) & (load(r + kPackHiX * kPackLanes) >= sLoX) &
                (load(r + kPackLoY * kPackLanes) <= sHiY) & (load(r + kPackHiY * kPackLanes) >= sLoY) &
                (load(r + kPackLoZ * kPackLanes) <= sHiZ) & (load(r + kPackHiZ * kPackLanes) >= sLoZ);
        if (!any(in)) continue;
        const F8 nx = load(r + kPackNx * kPackLanes), ny = load(r + kPackNy * kPackLanes),
                 nz = load(r + kPackNz * kPackLanes);
        const F8 denom = nx * dx + ny * dy + nz * dz;
        in &= ~((denom > negTol) & (denom < tol));
        const F8 t = (load(r + kPackD * kPackLanes) - (nx * ox + ny * oy + nz * oz)) / denom;
        if (ray.hasLimit) in &= ~(t >= limit);
        in &= ~(t < nearest);
        if (ray.hasMaxLength) in &= ~(maxLength < t);
        // Farther than the cell's best so far: no winner (an equal one may
        // still win on rank).
        if (hit->lane >= 0) in &= ~(t > splat(hit->t));
        if (!any(in)) continue;
        const F8 px = ox + t * dx, py = oy + t * dy, pz = oz + t * dz;
        const uint32_t axes = pack->axes[g];
        const F8 pa = select(laneBits(axes & 0xff), py, px);
        const F8 pb = select(laneBits(axes >> 8), pz, py);
        const F8 p = pa - load(r + kPackV0a * kPackLanes), q = pb - load(r + kPackV0b * kPackLanes);
        const F8 e1a = load(r + kPackE1a * kPackLanes), e1b = load(r + kPackE1b * kPackLanes);
        const F8 e2a = load(r + kPackE2a * kPackLanes), e2b = load(r + kPackE2b * kPackLanes);
        const F8 det = e1a * e2b - e2a * e1b;
        const F8 beta = (e1a * q - e1b * p) / det;
        in &= (beta >= zero) & ~(beta > one);
        if (!any(in)) continue;
        const F8 alpha = (p * e2b - q * e2a) / det;
        in &= (alpha >= zero) & ~(alpha + beta > one);
        for (uint32_t bits = bitsOf(in); bits != 0; bits &= bits - 1) {
            const int32_t i = __builtin_ctz(bits);
            const int32_t lane = g * kPackLanes + i;
            if (hit->lane >= 0 && (t[i] > hit->t || (t[i] == hit->t && pack->rank[lane] > bestRank))) continue;
            hit->lane = lane;
            bestRank = pack->rank[lane];
            hit->t = t[i];
            hit->point[0] = px[i], hit->point[1] = py[i], hit->point[2] = pz[i];
            hit->alpha = alpha[i];
            hit->beta = beta[i];
        }
    }
}

void nearestBase(const VlCellPack* pack, const VlPackRay& ray, const float* segment, VlPackHit* hit) {
    nearestBody(pack, ray, segment, hit);
}

#if defined(__x86_64__) || defined(__i386__)
// Eight lanes a step where the processor has them. No fused multiply-add:
// the products must round as they do one at a time.
__attribute__((target("avx2"))) void nearestAvx2(const VlCellPack* pack, const VlPackRay& ray,
                                                 const float* segment, VlPackHit* hit) {
    nearestBody(pack, ray, segment, hit);
}
typedef void (*NearestFn)(const VlCellPack*, const VlPackRay&, const float*, VlPackHit*);
const NearestFn kNearest = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? nearestAvx2 : nearestBase;
}();
#endif

// Relinks the cell's list in the pack's order.
void restoreOrder(VlSpatialSub* g, int32_t c, const VlCellPack* pack) {
    if (pack->prim == nullptr || pack->count == 0) return;
    VlCellNode* ordered[512];
    VlCellNode** order = pack->count <= 512 ? ordered
                                            : static_cast<VlCellNode**>(getBytesArray(pack->count, sizeof(VlCellNode*)));
    if (order != nullptr) {
        for (int32_t i = 0; i < pack->count; ++i) order[pack->rank[i]] = pack->nodes[i];
    }
    VlCellNode* head = nullptr;
    VlCellNode** link = &head;
    for (int32_t r = 0; r < pack->count; ++r) {
        VlCellNode* n = nullptr;
        if (order != nullptr) {
            n = order[r];
        } else {
            for (int32_t i = 0; i < pack->count && n == nullptr; ++i)
                if (pack->rank[i] == r) n = pack->nodes[i];
        }
        *link = n;
        link = &n->next;
    }
    *link = nullptr;
    g->cellFirst[c] = head;
    if (order != ordered) freeBytes(order);
}

inline size_t roundUp(size_t n, size_t to) { return (n + to - 1) / to * to; }

VlCellPack* allocPack(int32_t count) {
    const int32_t groups = (count + kPackLanes - 1) / kPackLanes;
    const size_t lanes = static_cast<size_t>(groups) * kPackLanes;
    const size_t head = roundUp(sizeof(VlCellPack), 32);
    const size_t rows = lanes * kPackRows * sizeof(float);
    const size_t nodes = 2 * lanes * sizeof(VlCellNode*) + lanes * sizeof(int32_t);
    const size_t rank = lanes * sizeof(uint16_t);
    const size_t axes = static_cast<size_t>(groups) * sizeof(uint16_t);
    auto* base = static_cast<char*>(getBytes(head + rows + nodes + rank + axes));
    if (base == nullptr) return nullptr;
    std::memset(base, 0, head + rows + nodes + rank + axes);
    auto* p = reinterpret_cast<VlCellPack*>(base);
    p->count = count;
    p->groups = groups;
    p->rows = reinterpret_cast<float*>(base + head);
    p->nodes = reinterpret_cast<VlCellNode**>(base + head + rows);
    p->entries = reinterpret_cast<VlGridEntry**>(base + head + rows + lanes * sizeof(VlCellNode*));
    p->values = reinterpret_cast<int32_t*>(base + head + rows + 2 * lanes * sizeof(VlCellNode*));
    p->rank = reinterpret_cast<uint16_t*>(base + head + rows + nodes);
    p->axes = reinterpret_cast<uint16_t*>(base + head + rows + nodes + rank);
    return p;
}

}  // namespace

void gridUnpackCell(VlSpatialSub* g, int32_t c, bool hold) {
    VlCellPack* pack = g->cellPack[c];
    if (pack != nullptr) {
        restoreOrder(g, c, pack);
        packFree(pack);
        g->cellPack[c] = nullptr;
    }
    if (hold && (pack = allocPack(0)) != nullptr) {
        pack->epoch = g->packEpoch;
        for (int a = 0; a < 3; ++a) pack->lo[a] = g->cellInfo[c].lo[a], pack->hi[a] = g->cellInfo[c].hi[a];
        g->cellPack[c] = pack;
    }
}

int32_t gridPackCell(VlSpatialSub* g, int32_t c, VlCellPack** out) {
    *out = nullptr;
    gridUnpackCell(g, c);
    // Every item a triangle of one prepared mesh, none of them failed, and
    // no more of them than ranks can tell apart.
    VlPrim* mesh = nullptr;
    int32_t count = 0;
    bool packable = true;
    for (const VlCellNode* n = g->cellFirst[c]; n != nullptr && packable; n = n->next) {
        const VlPrim* p = n->prim;
        if (mesh == nullptr) mesh = n->prim;
        packable = n->value > 0 && p == mesh && p->cls->intersect == meshIntersect && (p->flags & kPrimPrepared) &&
                   p->renderData != nullptr && !(n->entry->flags & kEntryDead) && count < UINT16_MAX;
        ++count;
    }
    VlMeshTri* planes = nullptr;
    if (packable && mesh != nullptr) {
        int32_t status = meshPlanes(mesh, &planes);
        if (status != 0) return status;
        // A triangle that the test would report as degenerate keeps the
        // cell on the one-at-a-time walk, which reports it.
        const int32_t triangles = static_cast<const VlMeshData*>(mesh->data)->triangleCount;
        for (const VlCellNode* n = g->cellFirst[c]; n != nullptr && packable; n = n->next) {
            const VlMeshTri& tr = planes[n->value - 1];
            const bool flat = tr.plane.normal[0] == 0.0f && tr.plane.normal[1] == 0.0f && tr.plane.normal[2] == 0.0f;
            packable = n->value <= triangles && (flat || !(tr.det > -kDegenerate && tr.det < kDegenerate));
        }
    }
    if (!packable || mesh == nullptr) count = 0;
    VlCellPack* pack = allocPack(count);
    if (pack == nullptr) return 0;
    pack->epoch = g->packEpoch;
    for (int a = 0; a < 3; ++a) pack->lo[a] = g->cellInfo[c].lo[a], pack->hi[a] = g->cellInfo[c].hi[a];
    g->cellPack[c] = pack;
    *out = pack;
    if (count == 0) return 0;
    pack->prim = mesh;
    pack->render = mesh->renderData;
    pack->stamp = static_cast<const VlMeshRender*>(mesh->renderData)->stamp;
    int32_t lane = 0;
    for (VlCellNode* n = g->cellFirst[c]; n != nullptr; n = n->next, ++lane) {
        const VlMeshTri& tr = planes[n->value - 1];
        float* r = pack->rows + static_cast<size_t>(lane / kPackLanes) * kPackRows * kPackLanes + lane % kPackLanes;
        for (int a = 0; a < 3; ++a) {
            r[(kPackLoX + a) * kPackLanes] = n->lo[a];
            r[(kPackHiX + a) * kPackLanes] = n->hi[a];
        }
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
        uint16_t& axes = pack->axes[lane / kPackLanes];
        if (tr.plane.axisA == 1) axes = static_cast<uint16_t>(axes | (1u << (lane % kPackLanes)));
        if (tr.plane.axisB == 2) axes = static_cast<uint16_t>(axes | (1u << (8 + lane % kPackLanes)));
        pack->nodes[lane] = n;
        pack->entries[lane] = n->entry;
        pack->values[lane] = n->value;
        pack->rank[lane] = static_cast<uint16_t>(lane);
    }
    // Lanes past the last triangle have an empty bound and no plane, so no
    // ray meets them, and a unit determinant, so that their weights stay quiet.
    for (; lane < pack->groups * kPackLanes; ++lane) {
        float* r = pack->rows + static_cast<size_t>(lane / kPackLanes) * kPackRows * kPackLanes + lane % kPackLanes;
        for (int a = 0; a < 3; ++a) {
            r[(kPackLoX + a) * kPackLanes] = 1.0f;
            r[(kPackHiX + a) * kPackLanes] = -1.0f;
        }
        r[kPackE1a * kPackLanes] = 1.0f;
        r[kPackE2b * kPackLanes] = 1.0f;
        pack->rank[lane] = UINT16_MAX;
    }
    return 0;
}

void packNearest(const VlCellPack* pack, const VlPackRay& ray, const float segment[6], VlPackHit* hit) {
#if defined(__x86_64__) || defined(__i386__)
    kNearest(pack, ray, segment, hit);
#else
    nearestBase(pack, ray, segment, hit);
#endif
}

void packMoveToFront(VlCellPack* pack, int32_t lane) {
    const uint16_t r = pack->rank[lane];
    uint16_t* rank = pack->rank;
    for (int32_t i = 0; i < pack->count; ++i) rank[i] = static_cast<uint16_t>(rank[i] + (rank[i] < r));
    rank[lane] = 0;
}

void packFree(VlCellPack* pack) { freeBytes(pack); }
