// The SS object: its elements, preparation, member walks and the ray walk
// through its grid.
//
// The elements are prepared with their owners' matrices, so their geometry
// lies in camera space like the rays; the grid lies in the object's own
// space, the space of the elements' bounds. A ray is therefore carried into
// the object's space only to walk the grid, and each element is tested with
// the ray as it came. The walk keeps the ray's parameter: a rigid inverse
// keeps unit directions unit, and a direction through any other inverse is
// left unnormalised, so that t means the same point in both spaces.
#include "kit/core/ray/ss_object.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "kit/core/prims/composites.h"
#include "kit/core/prims/fan_intersect.h"
#include "kit/core/prims/instance.h"
#include "kit/core/prims/ray.h"
#include "kit/core/prims/tri_mesh.h"
#include "kit/core/ray/cell_pack.h"
#include "kit/core/ray/grid.h"
#include "kit/core/render/renderer.h"
#include "kit/core/system/status.h"
#include "kit/core/system/vector.h"
#include "kit/tables/context.h"

namespace {

constexpr int32_t kElementsFirst = 16;
constexpr int32_t kElementsGrowth = 64;
constexpr float kRigidTolerance = 1e-5f;
constexpr int32_t kBatch = 32;

inline VlSSData* dataOf(VlPrim* prim) { return static_cast<VlSSData*>(prim->data); }

// The scale factor of the object's distance scales: the size of its bound.
float objectScale(VlSSData* d)
{
    if (d->grid->size < 0.0f) {
        float size = 1.0f;
        if (d->bound.kind == kBoundBox)
            boundSize(&d->bound, &size);
        d->grid->size = size;
    }
    return d->grid->size;
}

bool rowsOrthonormal(const Matrix4f& m)
{
    const float* r[3] = {&m.m[0], &m.m[4], &m.m[8]};
    for (int i = 0; i < 3; ++i) {
        float len = dotVec3(r[i], r[i]) - 1.0f;
        if (len < -kRigidTolerance || len > kRigidTolerance)
            return false;
        for (int j = i + 1; j < 3; ++j) {
            float dot = dotVec3(r[i], r[j]);
            if (dot < -kRigidTolerance || dot > kRigidTolerance)
                return false;
        }
    }
    return true;
}

// An element that failed: its grid entries are never tried again. The
// object keeps its reference until its end, since the grid's nodes still
// name the element.
void removeElement(VlSSData* d, VlSSElement* el)
{
    for (VlGridEntry* e = d->grid->entries; e != nullptr; e = e->next)
        if (e->prim == el->prim)
            e->flags |= kEntryDead;
    gridStalePacks(d->grid);
    el->removed = 1;
    // No longer a member: it holds its owner no more.
    VlInstMarker* owner = el->prim->owner;
    el->prim->owner = nullptr;
    if (owner != nullptr)
        vlRelease(owner);
}

inline void freeHit(VlContext* ctx, VlHit* hit)
{
    if (hit != nullptr)
        freeContextItem40(ctx, hit);
}

// Whether the ray (grid space, t >= 0) meets a box widened by the epsilons.
bool rayMeetsBox(const VlSpatialSub* g, const float lo[3], const float hi[3])
{
    float tmin = 0.0f, tmax = FLT_MAX;
    for (int a = 0; a < 3; ++a) {
        float l = lo[a] - g->eps[a], h = hi[a] + g->eps[a];
        if (g->step[a] == 0) {
            if (g->org[a] < l || g->org[a] > h)
                return false;
            continue;
        }
        float t1 = l * g->rdir[a] + g->offs[a];
        float t2 = h * g->rdir[a] + g->offs[a];
        if (t1 > t2)
            std::swap(t1, t2);
        if (t1 > tmin)
            tmin = t1;
        if (t2 < tmax)
            tmax = t2;
        if (!(tmin <= tmax))
            return false;
    }
    return true;
}

// The ray's segment in the current cell, widened: minimum x, y, z, then maximum.
struct Segment {
    float lo[3], hi[3];
};

// One branch for the six comparisons: which nodes overlap is not
// predictable, and a mispredicted branch costs more than the comparisons.
inline bool overlapsSegment(const VlCellNode* n, const VlSpatialSub*, const Segment& s)
{
    return (n->lo[0] <= s.hi[0]) & (n->hi[0] >= s.lo[0]) & (n->lo[1] <= s.hi[1]) & (n->hi[1] >= s.lo[1]) &
           (n->lo[2] <= s.hi[2]) & (n->hi[2] >= s.lo[2]);
}

int32_t releaseOwner(VlRenderer*, VlPrim* member)
{
    VlInstMarker* owner = member->owner;
    member->owner = nullptr;
    if (owner != nullptr)
        vlRelease(owner);
    return 0;
}

}  // namespace

int32_t ssKeepAlive(VlPrim* prim, int32_t* kept)
{
    *kept = 0;
    VlSSData* d = dataOf(prim);
    if (d->nestedOnly || prim->owner == nullptr)
        return 0;
    VlSSNode* node = instFindSSObject(prim->owner, prim);
    if (node == nullptr || node->released)
        return 0;
    prim->refCount = 1;
    int32_t status = ssForEachChild(prim->cls->renderer, prim, releaseOwner);
    if (status != 0)
        return status;
    node->released = 1;
    releaseOwner(nullptr, prim);
    *kept = 1;
    return 0;
}

VlSpatialSub* ssGrid(VlPrim* prim) { return dataOf(prim)->grid; }

int32_t ssNewData(VlContext* ctx, void*, void** out)
{
    *out = nullptr;
    auto* d = static_cast<VlSSData*>(getBytes(sizeof(VlSSData)));
    if (d == nullptr)
        return kVlNoMemory;
    std::memset(static_cast<void*>(d), 0, sizeof(VlSSData));
    d->bound.kind = kBoundEverything;
    d->xform.flags = kXformIdentity;
    identityMatrix(&d->xform.point);
    identityMatrix(&d->xform.normal);
    identityMatrix(&d->inverse);
    identityMatrix(&d->inverseLinear);
    int32_t status = newSpatialSub(&d->grid, kSubdivUniform, ctx);
    if (status != 0) {
        freeBytes(d);
        return status;
    }
    *out = d;
    return 0;
}

int32_t ssFreeData(VlContext*, void* data)
{
    auto* d = static_cast<VlSSData*>(data);
    if (d == nullptr)
        return 0;
    destroySpatialSub(d->grid);
    for (VlSSElement* el = d->elements; el != nullptr; el = el->next)
        vlRelease(el->prim);
    destroyBlockMgr(d->nodes);
    freeBytes(d);
    return 0;
}

int32_t ssAddChild(VlPrim* prim, VlPrim* child, const VlBound*)
{
    VlSSData* d = dataOf(prim);
    d->prim = prim;
    d->grid->owner = prim;
    VlBound b;
    b.kind = kBoundBestKind;
    float box[6];
    if (child->cls->geometry == nullptr)
        return 1;
    int32_t status = child->cls->geometry(child, kBoundBestKind, &b);
    if (status == 0)
        status = boundToBox(&b, box);
    if (status != 0)
        return status;  // what has no bound cannot be placed in a grid
    if (d->nodes == nullptr &&
        (d->nodes = newBlockMgr(sizeof(VlSSElement), kElementsFirst, kElementsGrowth)) == nullptr)
        return kVlNoMemory;
    auto* el = static_cast<VlSSElement*>(allocBlockItem(d->nodes));
    if (el == nullptr)
        return kVlNoMemory;
    vlRef(child);
    el->prim = child;
    el->removed = 0;
    std::memcpy(el->box, box, sizeof box);
    el->next = d->elements;
    d->elements = el;
    if (d->bound.kind != kBoundBox) {
        d->bound.kind = kBoundBox;
        std::memcpy(d->bound.v, box, sizeof box);
    } else {
        for (int a = 0; a < 3; ++a) {
            if (box[a] < d->bound.v[a])
                d->bound.v[a] = box[a];
            if (box[3 + a] > d->bound.v[3 + a])
                d->bound.v[3 + a] = box[3 + a];
        }
    }
    d->grid->size = -1.0f;

    // A child with sub-elements is entered once per sub-element.
    int32_t index = 0;
    if (child->cls->firstSub != nullptr && child->cls->firstSub(child, &index) == 0) {
        for (;;) {
            int32_t next = 0;
            VlBound sub;
            status = child->cls->nextSub(child, index, &next, &sub);
            if (status == 1)
                return 0;
            if (status == 0)
                status = boundToBox(&sub, box);
            if (status == 0)
                status = ussAdd(d->grid, child, next, box);
            if (status != 0)
                return status;
            index = next;
        }
    }
    return ussAdd(d->grid, child, 0, box);
}

int32_t ssForEachChild(VlRenderer* renderer, VlPrim* prim, PrimMemberFn fn)
{
    VlSSData* d = dataOf(prim);
    for (VlSSElement* el = d->elements; el != nullptr; el = el->next) {
        if (el->removed)
            continue;
        bool nested = el->prim->cls->id == kClassSSObject;
        if (nested) {
            int32_t status = ssForEachChild(renderer, el->prim, fn);
            if (status != 0)
                return status;
        }
        if (d->nestedOnly && !nested)
            continue;
        int32_t status = fn(renderer, el->prim);
        if (status != 0)
            return status;
    }
    // The nested objects that the grid made for its crowded cells are
    // members too: they hold the object's owner like its elements.
    for (VlGridEntry* e = d->grid->entries; e != nullptr; e = e->next) {
        if (!(e->flags & kEntryNested))
            continue;
        int32_t status = fn(renderer, e->prim);
        if (status != 0)
            return status;
    }
    return 0;
}

int32_t ssExpand(VlRenderer* renderer, VlPrim* prim)
{
    VlSSData* d = dataOf(prim);
    for (VlSSElement* el = d->elements; el != nullptr; el = el->next) {
        if (el->removed || !(el->prim->flags & kPrimPrepared) || el->prim->cls->id == kClassSSObject)
            continue;
        int32_t status = renderer->addPrim(renderer, el->prim, el->box);
        if (status != 0) {
            int32_t answer = reportError(status | kVlModRenderer, renderer->rc.kit, 0);
            if (answer != 0)
                return answer;
        }
    }
    return 0;
}

int32_t ssPrepare(VlRenderer* renderer, VlPrim* prim, const VlXformPair* transform)
{
    VlSSData* d = dataOf(prim);
    VlContext* ctx = renderer->rc.kit;
    d->prim = prim;
    d->grid->owner = prim;
    // The transform first: the nested grids that the build makes take it.
    d->xform = *transform;
    if (transform->flags & kXformIdentity) {
        identityMatrix(&d->inverse);
    } else if (invertMatrix(&transform->point, &d->inverse) != 0) {
        return kVlBadPolygon;  // a transform that flattens the object has no inverse to walk the grid with
    }
    d->inverseLinear = d->inverse;
    d->inverseLinear.m[12] = d->inverseLinear.m[13] = d->inverseLinear.m[14] = 0.0f;
    d->flags = rowsOrthonormal(d->inverseLinear) ? d->flags & ~kSSNotRigid : d->flags | kSSNotRigid;
    // The elements are prepared anew: cell packs are made again.
    gridStalePacks(d->grid);
    d->grid->toWorld = *transform;
    d->grid->toGrid.flags = transform->flags;
    d->grid->toGrid.point = d->inverse;
    adjunct(&d->inverse, &d->grid->toGrid.normal);
    if (d->grid->dirty && d->grid->count > 0) {
        int32_t status = ussBuild(d->grid);
        if (status != 0) {
            int32_t answer = reportError(status | kVlModRenderer, ctx, 0);
            if (answer != 0)
                return answer;
        }
    }
    objectScale(d);
    for (VlSSElement* el = d->elements; el != nullptr; el = el->next) {
        if (el->removed)
            continue;
        int32_t status = 0;
        if (!(el->prim->flags & kPrimPrepared)) {
            VlXformPair x;
            instXformPair(el->prim, &x);
            status = primPrepare(renderer, el->prim, &x);
        }
        if (status == 0) {
            el->prim->flags |= kPrimFromExpansion;
            continue;
        }
        int32_t answer = reportError(status | kVlModRenderer, ctx, 0);
        if (answer != 0)
            return answer;
        removeElement(d, el);
    }
    if (!d->nestedOnly)
        return instAddSSObject(renderer, prim);
    return 0;
}

int32_t ssDropRenderData(VlRenderer*, VlPrim*) { return 0; }

int32_t ssGeometry(VlPrim* prim, int32_t selector, VlBound* bound)
{
    VlSSData* d = dataOf(prim);
    if (selector == kBoundBox || selector == kBoundBestKind) {
        if (d->bound.kind != kBoundBox)
            return 1;
        *bound = d->bound;
        return 0;
    }
    return selector == kBoundSphere ? int32_t{kBoundNotAvailable} : int32_t{kVlBadSelector};
}

int32_t ssPrint(VlPrim*)
{
    std::fputs("SS Object\n", stderr);
    return 0;
}

int32_t ssNewNested(VlPrim* parent, VlContext* ctx, int32_t countHint, VlPrim** out)
{
    *out = nullptr;
    void* data = nullptr;
    int32_t status = primNewData(ctx, kClassSSObject, &countHint, &data);
    if (status != 0)
        return status;
    VlPrim* ss = nullptr;
    status = primCreate(ctx, &ss, data, kClassSSObject);
    if (status != 0) {
        classFreeData(ctx, kClassSSObject, data);
        return status;
    }
    VlSSData* pd = dataOf(parent);
    VlSSData* nd = dataOf(ss);
    nd->xform = pd->xform;
    nd->inverse = pd->inverse;
    nd->inverseLinear = pd->inverseLinear;
    nd->flags = pd->flags;
    nd->nestedOnly = 1;
    nd->prim = ss;
    nd->grid->owner = ss;
    // The minimum hit distances are the parent object's: a crowded cell is a
    // detail of the parent's grid, not an object of its own.
    nd->grid->size = objectScale(pd);
    ss->flags |= kPrimKitMade | kPrimFromExpansion | kPrimPrepared;
    ss->tag = parent->tag;
    if (parent->owner != nullptr) {
        vlRef(parent->owner);
        ss->owner = parent->owner;
    }
    *out = ss;
    return 0;
}

int32_t ssIntersect(RenderContext* rc, VlPrim* prim, intptr_t, VlRay* ray, float, float limit, int32_t rayKind,
                    VlHit** hit, int32_t* found)
{
    *hit = nullptr;
    *found = 0;
    VlSSData* d = dataOf(prim);
    VlSpatialSub* g = d->grid;
    VlContext* ctx = rc->kit;

    float o[3], dir[3];
    xformPoint(&d->inverse, ray->origin, o);
    xformPoint(&d->inverseLinear, ray->dir, dir);
    if (!(d->flags & kSSNotRigid))
        normalizeVec(dir, dir);
    int32_t status = ussStartRay(g, o, dir, ray->maxLength);
    if (status == kGridMiss)
        return 0;
    if (status != 0)
        return status;

    const float* scales = rc->renderer != nullptr ? rc->renderer->rayScales : nullptr;
    float size = objectScale(d);
    float inter = 1.0f, intra = 1.0f;
    if (ray->launcher != nullptr) {
        int k;
        if (rayKind & kRayReflect)
            k = 0;
        else if (rayKind & kRayRefract)
            k = 1;
        else if (rayKind & kRayShadow)
            k = 2;
        else
            return kVlUnknownRayKind;
        if (scales != nullptr)
            inter = scales[k], intra = scales[3 + k];
    } else if (scales != nullptr) {
        inter = intra = scales[0];
    }
    inter *= size;
    intra *= size;

    const uint32_t serial = ray->serial;
    const bool shadow = (rayKind & kRayShadow) != 0;
    // The nearest so far: a hit record from an element's intersect slot, or
    // a mesh triangle tested here without the slot (the mesh's own test,
    // inline, for the inner loop of every traced ray).
    VlHit* best = nullptr;
    VlPrim* triPrim = nullptr;
    int32_t triValue = 0;
    VlMeshCandidate tri{}, cand{};
    float bestT = limit;  // 0 while there is none
    float hitPoint[3] = {0.0f, 0.0f, 0.0f};
    // A mesh triangle tested here becomes the nearest so far.
    auto keepTriangle = [&](VlPrim* p, int32_t value, const VlMeshCandidate& c) {
        freeHit(ctx, best);
        best = nullptr;
        triPrim = p;
        triValue = value;
        tri = c;
        bestT = c.t;
    };
    // Rays of finite numbers: no triangle without a plane meets them.
    bool packRays = true;
    for (int a = 0; a < 3; ++a)
        packRays = packRays && std::isfinite(ray->origin[a]) && std::isfinite(ray->dir[a]);
    while (gridNextCell(g, best != nullptr || triPrim != nullptr, hitPoint) == 0) {
        const int32_t cell = g->current;
        // A packed cell is tested eight triangles at a time; the list walk
        // takes every other cell.
        VlCellPack* pk = nullptr;
        if (packRays) {
            pk = g->cellPack[cell];
            // The pack's head and its first bounds come in together, and the
            // packs of the cells the walk may step to next are looked up.
            for (int k = 0; k < 4; ++k)
                __builtin_prefetch(reinterpret_cast<const char*>(pk) + 64 * k);
            for (int a = 0; a < 3; ++a) {
                const int32_t next = cell + g->step[a] * g->stride[a];
                const uint32_t index = static_cast<uint32_t>(g->idx[a] + g->step[a]);
                if (g->step[a] != 0 && index < static_cast<uint32_t>(g->cells[a]))
                    __builtin_prefetch(&g->cellPack[next]);
            }
            if (pk == nullptr || !packCurrent(g, pk)) {
                status = gridPackCell(g, cell, &pk);
                if (status != 0) {
                    freeHit(ctx, best);
                    return status;
                }
            }
        }
        // A cell whose items fill it poorly is passed when the ray misses
        // their union (a pack keeps a copy of it).
        const float* unionLo = pk != nullptr ? pk->lo : g->cellInfo[cell].lo;
        const float* unionHi = pk != nullptr ? pk->hi : g->cellInfo[cell].hi;
        if ((g->cellMark[cell] & kMarkTestBound) && !rayMeetsBox(g, unionLo, unionHi))
            continue;
        bool listed = true;
        if (pk != nullptr && pk->meshes > 0) {
            // Each mesh's distance scale; a mesh that takes no shadow rays
            // is passed by them.
            VlPackRay pr;
            pr.passMeshes = 0;
            bool ordered = true;
            for (int32_t m = 0; m < pk->meshes; ++m) {
                const VlPrim* p = pk->mesh[m];
                const float scale = ray->launcher != nullptr && p->tag == ray->launcher->tag ? intra : inter;
                pr.nearest[m] = scale * kRayPlaneTolerance;
                if (shadow && (p->flags & kPrimNoShadowRays))
                    pr.passMeshes |= 1u << m;
                else
                    ordered = ordered && pr.nearest[m] > 0.0f;
            }
            if (ordered) {
                listed = false;
                for (int a = 0; a < 3; ++a)
                    pr.o[a] = ray->origin[a], pr.d[a] = ray->dir[a];
                pr.limit = bestT;
                pr.hasLimit = bestT != 0.0f;
                pr.maxLength = ray->maxLength;
                pr.hasMaxLength = ray->maxLength != 0.0f;
                const float segment[6] = {g->segLo[0], g->segLo[1], g->segLo[2], g->segHi[0], g->segHi[1], g->segHi[2]};
                VlPackHit ph;
                packNearest(pk, pr, segment, &ph);
                if (ph.lane >= 0) {
                    pk->entries[ph.lane]->serial = serial;
                    const VlMeshCandidate c{ph.t, {ph.point[0], ph.point[1], ph.point[2]}, ph.alpha, ph.beta};
                    keepTriangle(pk->mesh[pk->groupMesh[ph.lane / kPackLanes]], pk->values[ph.lane], c);
                    packMoveToFront(pk, ph.lane);
                }
            } else {
                // Hits at or behind the origin count: which one is kept
                // depends on the order of the tests, as the list walk takes
                // them.
                gridUnpackCell(g, cell, true);
            }
        }
        if (listed) {
            VlCellNode* list = g->cellFirst[cell];
            const Segment seg{{g->segLo[0], g->segLo[1], g->segLo[2]}, {g->segHi[0], g->segHi[1], g->segHi[2]}};
            VlCellNode* bestNode = nullptr;
            VlCellNode* bestPrev = nullptr;
            // The nodes that overlap the segment are gathered a batch at a time,
            // their entries and triangle records fetched while the list is read;
            // then they are tried in list order.
            VlCellNode* batch[kBatch];
            VlCellNode* batchPrev[kBatch];
            VlCellNode* prev = nullptr;
            for (VlCellNode* walk = list; walk != nullptr;) {
                int32_t kept = 0;
                for (; walk != nullptr && kept < kBatch; prev = walk, walk = walk->next) {
                    // A cell's nodes were carved one after another: the ones a
                    // few places on are fetched before the list reaches them.
                    __builtin_prefetch(reinterpret_cast<const char*>(walk) + 4 * sizeof(VlCellNode));
                    if (!overlapsSegment(walk, g, seg))
                        continue;
                    if (walk->value > 0 && walk->prim->cls->intersect == meshIntersect) {
                        const auto* rd = static_cast<const VlMeshRender*>(walk->prim->renderData);
                        if (rd != nullptr && rd->planes != nullptr)
                            __builtin_prefetch(rd->planes + walk->value - 1);
                    }
                    batch[kept] = walk;
                    batchPrev[kept] = prev;
                    ++kept;
                }
                for (int32_t b = 0; b < kept; ++b) {
                    VlCellNode* n = batch[b];
                    VlGridEntry* e = n->entry;
                    VlPrim* p = n->prim;
                    // A triangle of a prepared mesh is tested inline before its entry
                    // is read: testing it again where the ray met it before gives the
                    // same answer, and the entry is then only needed for a triangle
                    // that the test keeps (a failed element is never prepared).
                    if (n->value > 0 && p->cls->intersect == meshIntersect && p->renderData != nullptr &&
                        (p->flags & kPrimPrepared) && !(shadow && (p->flags & kPrimNoShadowRays))) {
                        VlMeshTri* planes = static_cast<VlMeshRender*>(p->renderData)->planes;
                        if (planes == nullptr && (status = meshPlanes(p, &planes)) != 0) {
                            freeHit(ctx, best);
                            return status;
                        }
                        float scale = ray->launcher != nullptr && p->tag == ray->launcher->tag ? intra : inter;
                        int32_t r = meshTestTriangle(&planes[n->value - 1], ray, scale, bestT, &cand);
                        if (r == kMeshNoHit || e->serial == serial || (e->flags & kEntryDead))
                            continue;
                        e->serial = serial;
                        if (r == kMeshDegenerate) {
                            int32_t answer = reportError(kVlModRenderer | kVlDegenerateTriangle, ctx, 0);
                            if (answer != 0) {
                                freeHit(ctx, best);
                                return answer;
                            }
                            continue;
                        }
                        keepTriangle(p, n->value, cand);
                        bestNode = n;
                        bestPrev = batchPrev[b];
                        continue;
                    }
                    if (e->serial == serial || (e->flags & kEntryDead))
                        continue;
                    e->serial = serial;
                    if (p->cls->intersect == nullptr || (shadow && (p->flags & kPrimNoShadowRays)))
                        continue;
                    if (!(p->flags & kPrimPrepared)) {
                        VlXformPair x;
                        instXformPair(p, &x);
                        status = primPrepare(rc->renderer, p, &x);
                        gridStalePacks(g);  // a cell that waited for it may be packed now
                        if (status != 0) {
                            int32_t answer = reportError(status | kVlModUserClasses, ctx, 0);
                            if (answer != 0) {
                                freeHit(ctx, best);
                                return answer;
                            }
                            e->flags |= kEntryDead;
                            continue;
                        }
                    }
                    float scale = ray->launcher != nullptr && p->tag == ray->launcher->tag ? intra : inter;
                    VlHit* h = nullptr;
                    int32_t f = 0;
                    status = p->cls->intersect(rc, p, e->value, ray, scale, bestT, rayKind, &h, &f);
                    if (status != 0) {
                        freeHit(ctx, h);
                        int32_t answer = reportError(status | kVlModUserClasses, ctx, 0);
                        if (answer != 0) {
                            freeHit(ctx, best);
                            return answer;
                        }
                        continue;
                    }
                    if (f <= 0 || h == nullptr)
                        continue;
                    if ((best != nullptr || triPrim != nullptr) && !(h->t < bestT)) {
                        freeHit(ctx, h);
                        continue;
                    }
                    freeHit(ctx, best);
                    best = h;
                    triPrim = nullptr;
                    bestT = h->t;
                    bestNode = n;
                    bestPrev = batchPrev[b];
                }
            }
            if (bestNode != nullptr)
                cellMoveToFront(g, bestNode, bestPrev);
        }
        if (best != nullptr || triPrim != nullptr)
            for (int a = 0; a < 3; ++a)
                hitPoint[a] = o[a] + bestT * dir[a];
        // Nothing beyond this cell can come nearer.
        if (bestT > 0.0f && bestT <= g->curDist)
            break;
    }
    if (triPrim != nullptr) {
        void* item = nullptr;
        if (allocContextItem40(ctx, &item) != 0)
            return kVlNoMemory;
        best = static_cast<VlHit*>(item);
        for (int a = 0; a < 3; ++a)
            best->point[a] = tri.point[a];
        best->prim = triPrim;
        best->t = tri.t;
        best->value = triValue;
        best->alpha = tri.alpha;
        best->beta = tri.beta;
        best->index = 2;
        best->serial = ray->serial;
    }
    *hit = best;
    *found = best != nullptr ? 1 : 0;
    return 0;
}
