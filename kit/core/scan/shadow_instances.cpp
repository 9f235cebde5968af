// Shadow volumes put into the scene: for each instance whose lights cast
// volumes, its polygons are gathered (prepared, in camera space; other
// classes expanded into polygons), the volumes built, and their polygons
// hung under the root as new instances that the scan draws like any other.
#include <cmath>
#include <cstring>

#include "kit/core/prims/bound.h"
#include "kit/core/prims/composites.h"
#include "kit/core/prims/instance.h"
#include "kit/core/prims/poly_list.h"
#include "kit/core/prims/polygon.h"
#include "kit/core/prims/primitives.h"
#include "kit/core/prims/scene.h"
#include "kit/core/render/renderer.h"
#include "kit/core/scan/shadow_volumes.h"
#include "kit/core/system/kit_allocator.h"
#include "kit/core/system/status.h"
#include "kit/procs/light_helpers.h"
#include "kit/procs/light_list.h"
#include "kit/procs/proc.h"
#include "kit/procs/proc_list.h"

namespace {

constexpr uint32_t kShdListFlags = 34;

// The polygons gathered for one instance, each held once.
struct Collection {
    KitVector<VlPrim*> polys;
    ~Collection()
    {
        for (VlPrim* p : polys)
            vlRelease(p);
    }
    void add(VlPrim* p)
    {
        vlRef(p);
        polys.push_back(p);
    }
};

inline Collection* collectionOf(VlRenderer* r) { return static_cast<Collection*>(r->shadowCollection); }

// Prepares a primitive unless it is: a stop passes up; another failure goes
// to the application, whose zero answer passes the primitive over (*skip).
int32_t prepareForVolumes(VlRenderer* r, VlPrim* p, bool* skip)
{
    *skip = false;
    if (p->flags & kPrimPrepared)
        return 0;
    VlXformPair xf;
    instXformPair(p, &xf);
    int32_t status = primPrepare(r, p, &xf);
    if (status == 0)
        return 0;
    if (vlIsStop(status))
        return status;
    int32_t answer = reportError(status | kVlModRenderer, r->rc.kit, 0);
    *skip = answer == 0;
    return answer;
}

int32_t gather(VlRenderer* r, VlPrim* p);

// The add method while an expansion runs: every primitive it hands over is
// gathered in its turn.
int32_t shadowCollector(VlRenderer* r, VlPrim* p, const float*)
{
    vlRef(p);
    int32_t status = 0;
    if (!(p->flags & kPrimNoVolumes)) {
        if (!(p->flags & kPrimFromExpansion))
            p->flags |= kPrimFlag8;
        if (p->owner == nullptr && r->expandingMarker != nullptr && r->expandingMarker->owner != nullptr) {
            p->owner = r->expandingMarker->owner;
            vlRef(p->owner);
        }
        VlInstMarker* saved = r->childOwner;
        r->childOwner = p->owner;
        status = primSetChildOwner(r, p);
        r->childOwner = saved;
        if (status == 0)
            status = gather(r, p);
    }
    vlRelease(p);
    return status;
}

// A polygon is gathered; any other class is expanded into what it holds.
int32_t gather(VlRenderer* r, VlPrim* p)
{
    bool skip;
    int32_t status = prepareForVolumes(r, p, &skip);
    if (status != 0 || skip)
        return status;
    if (p->cls->id == kClassPolygon) {
        collectionOf(r)->add(p);
        return 0;
    }
    if (p->cls->expand == nullptr)
        return 0;
    VlAddPrim saved = r->addPrim;
    VlPrim* outer = r->expandingMarker;
    r->addPrim = shadowCollector;
    r->expandingMarker = p;
    status = p->cls->expand(r, p);
    r->addPrim = saved;
    r->expandingMarker = outer;
    return status;
}

bool castsVolumes(const LightList* lights)
{
    for (int32_t j = 0; j < lights->count; ++j) {
        ProcInstance* p = lights->entries[j].proc;
        uint16_t flags = 0;
        if (p != nullptr && p->slots.lightFlags != nullptr)
            p->slots.lightFlags(p, &flags);
        if (flags & kLightCastsVolumes)
            return true;
    }
    return false;
}

inline void releaseHeld(void* object)
{
    if (object != nullptr)
        vlRelease(static_cast<VlObject*>(object));
}

// The box of a list's points.
VlBound boxOfList(const VlPolyList* l)
{
    VlBound b{kBoundBox, {0, 0, 0, 0, 0, 0}};
    for (int32_t i = 0; i < l->vertexCount; ++i) {
        const float* v = l->vertices + static_cast<size_t>(i) * l->floatsPerVertex;
        for (int c = 0; c < 3; ++c) {
            if (i == 0 || v[c] < b.v[c])
                b.v[c] = v[c];
            if (i == 0 || v[c] > b.v[3 + c])
                b.v[3 + c] = v[c];
        }
    }
    return b;
}

// A shadow instance under the root: identity matrices, the source's lights,
// the list as an old-interface object whose polygons draw as volume faces.
int32_t makeShadowInstance(VlRenderer* r, VlInstMarker* root, VlInstMarker* source, VlPolyList* list, ProcList* procs)
{
    VlInstMarker* s = newInstMarker(reinterpret_cast<intptr_t>(r));
    if (s == nullptr)
        return kVlNoMemory;
    vlRef(s);
    s->attrProcs = procs;
    vlRef(procs);
    if ((s->lightProcs = source->lightProcs) != nullptr)
        vlRef(s->lightProcs);
    if ((s->rtLights = source->rtLights) != nullptr)
        vlRef(s->rtLights);
    const VlBound bound = boxOfList(list);
    int32_t status = instAddKitObject(r, s, list, &bound);
    if (status != 0) {
        vlRelease(s);
        return status;
    }
    s->prims->prim->flags |= kPrimNoColour;
    if (!(root->flags & (kInstUnbound | kInstNoBound))) {
        VlBound u;
        if (boundUnion(&root->bound, &bound, &u, kBoundBox) == 0)
            root->bound = u;
    }
    s->parent = root;
    s->nextSibling = root->firstChild;
    root->firstChild = s;  // the child list takes the reference
    s->flags |= kInstIdentity;
    return 0;
}

// The positions of a list primitive's list, without the normals.
VlPolyList* positionsOnly(const VlPolyList* from)
{
    VlPolyList* l = newPolyList(from->polyCount, from->vertexCount, polyListFloats(0), 0, 0, kShdListFlags);
    if (l == nullptr)
        return nullptr;
    std::memcpy(l->polys, from->polys, static_cast<size_t>(from->polyCount) * sizeof(VlPolyRecord));
    for (int32_t i = 0; i < from->vertexCount; ++i)
        std::memcpy(l->vertices + 3 * static_cast<size_t>(i),
                    from->vertices + static_cast<size_t>(i) * from->floatsPerVertex,
                    3 * sizeof(float));
    return l;
}

// Builds the volumes of one instance from what was gathered.
int32_t VfShadows(VlRenderer* r, VlInstMarker* s, const KitVector<VlPrim*>& polys, double h, double L,
                  VlPolyList* lists[3], ProcList* procs[3])
{
    for (int k = 0; k < 3; ++k)
        lists[k] = nullptr, procs[k] = nullptr;
    if (s->rtLights == nullptr || s->attrProcs == nullptr || polys.empty())
        return 0;
    VlShdrContext* sc = r->rc.shading;
    auto failed = [r](int32_t status) {
        return vlIsStop(status) ? status : reportError(status | kVlModShadowVolumes, r->rc.kit, 0);
    };
    ProcList* shadowProcs = nullptr;
    VlPrim* parts[3] = {nullptr, nullptr, nullptr};  // caps, near-plane polygons, sides
    int32_t status = VfShdCapPL(r, sc, polys, s->rtLights, s->attrProcs, &shadowProcs, &parts[0]);
    if (status != 0)
        return failed(status);
    if (parts[0] == nullptr)
        return 0;
    vlRef(parts[0]);
    status = VfShdClpPL(r, sc, parts[0], s->rtLights, shadowProcs, h, L, &parts[1]);
    if (parts[1] != nullptr)
        vlRef(parts[1]);
    if (status == 0)
        status = VfShdVolPL(r, sc, parts[0], s->rtLights, shadowProcs, L, &parts[2]);
    if (parts[2] != nullptr)
        vlRef(parts[2]);
    if (status != 0) {
        status = failed(status);
    } else {
        for (int k = 0; k < 3 && status == 0; ++k)
            if (parts[k] != nullptr)
                status = VfShdDirPL(parts[k], shadowProcs, &lists[k], &procs[k], r->rc.perspective);
        if (status != 0)
            for (int k = 0; k < 3; ++k) {
                releaseHeld(lists[k]);
                releaseHeld(procs[k]);
                lists[k] = nullptr, procs[k] = nullptr;
            }
    }
    for (VlPrim* p : parts)
        releaseHeld(p);
    vlRelease(shadowProcs);
    return status;
}

}  // namespace

// Corners that are not all numbers keep the floor too.
double shadowCubeOfCorners(const float corners[8][3])
{
    double d2 = 0;
    for (int k = 0; k < 8; ++k)
        for (int c = 0; c < 3; ++c)
            if (!std::isfinite(corners[k][c]))
                return std::sqrt(kShadowCubeFloor2);
    for (int c = 0; c < 3; ++c) {
        double lo = corners[0][c], hi = corners[0][c];
        for (int k = 1; k < 8; ++k) {
            lo = corners[k][c] < lo ? corners[k][c] : lo;
            hi = corners[k][c] > hi ? corners[k][c] : hi;
        }
        d2 += (hi - lo) * (hi - lo);
    }
    if (!(d2 >= kShadowCubeFloor2))
        d2 = kShadowCubeFloor2;
    return std::sqrt(d2);
}

double shadowCubeHalfSize(const VlRenderer* r)
{
    float corners[8][3];
    // A view without corners (0 wide or high) keeps the floor.
    if (viewFrustumCorners(&r->camera, r->view, corners) != 0)
        return std::sqrt(kShadowCubeFloor2);
    return shadowCubeOfCorners(corners);
}

static int32_t VfShdDirPLBody(VlPrim* listPrim, ProcList* S, VlPolyList** out, ProcList** outProcs, int32_t perspective)
{
    *out = nullptr;
    *outProcs = nullptr;
    const VlPolyList* from = static_cast<VlPolyList*>(static_cast<VlOldIntfData*>(listPrim->data)->value);
    VlPolyList* l = positionsOnly(from);
    if (l == nullptr)
        return kVlNoMemory;
    vlRef(l);
    for (int32_t i = 0; i < l->polyCount; ++i) {
        VlPolyRecord& rec = l->polys[i];
        if (rec.count == 0)
            continue;
        const float* n = from->vertices + static_cast<size_t>(rec.first + rec.count - 1) * from->floatsPerVertex + 3;
        float sum[3] = {0, 0, 0};
        for (int32_t k = 0; k < rec.count; ++k)
            for (int c = 0; c < 3; ++c)
                sum[c] += l->vertices[3 * static_cast<size_t>(rec.first + k) + c];
        double dot = 0;
        for (int c = 0; c < 3; ++c)
            dot += static_cast<double>(sum[c]) / rec.count * n[c];
        const float f = static_cast<float>(perspective ? -dot : -static_cast<double>(n[2]));
        // Seen from behind: its pair's back-face descriptor (-0 is not behind).
        if (f < 0.0f)
            rec.attribute = static_cast<uint16_t>(rec.attribute + 1);
    }
    // The procedure list cut to what the polygons use, the indices closed up.
    KitVector<int32_t> number(static_cast<size_t>(S->entryCount), -1);
    for (int32_t i = 0; i < l->polyCount; ++i)
        if (l->polys[i].attribute < S->entryCount)
            number[l->polys[i].attribute] = 0;
    int32_t used = 0;
    for (int32_t& k : number)
        if (k == 0)
            k = used++;
    ProcList* procs = newProcList(used, 0, 0);
    int32_t status = procs == nullptr ? kVlNoMemory : 0;
    for (int32_t e = 0; e < S->entryCount && status == 0; ++e) {
        if (number[static_cast<size_t>(e)] < 0)
            continue;
        const char* d = S->entries[e].descriptor;
        if (d == nullptr)
            status = kVlNoDescriptor;
        else if ((procs->entries[number[static_cast<size_t>(e)]].descriptor = newProcDesc(d)) == nullptr)
            status = kVlNoMemory;
    }
    if (status != 0) {
        if (procs != nullptr) {
            vlRef(procs);
            vlRelease(procs);
        }
        vlRelease(l);
        return status;
    }
    for (int32_t i = 0; i < l->polyCount; ++i) {
        VlPolyRecord& rec = l->polys[i];
        rec.attribute = static_cast<uint16_t>(rec.attribute < S->entryCount ? number[rec.attribute] : 0);
    }
    vlRef(procs);
    *out = l;
    *outProcs = procs;
    return 0;
}

static int32_t instShadowsBody(VlRenderer* r, VlInstMarker* s, void*)
{
    if (s->rtLights == nullptr || !castsVolumes(s->rtLights))
        return 0;
    Collection collection;
    void* savedCollection = r->shadowCollection;
    r->shadowCollection = &collection;
    int32_t status = 0;
    for (VlPrimNode* node = s->prims; node != nullptr && status == 0; node = node->next)
        if (!(node->prim->flags & kPrimNoVolumes))
            status = gather(r, node->prim);
    r->shadowCollection = savedCollection;
    if (status != 0)
        return status;

    VlPolyList* lists[3];
    ProcList* procs[3];
    status = VfShadows(r, s, collection.polys, r->camera.nearDist, shadowCubeHalfSize(r), lists, procs);
    // Caps first, so that at the head of the root's children the order is
    // near-plane polygons, sides, caps.
    const int order[3] = {0, 2, 1};
    for (int k : order) {
        if (status == 0 && lists[k] != nullptr)
            status = makeShadowInstance(r, r->rootState, s, lists[k], procs[k]);
    }
    for (int k = 0; k < 3; ++k) {
        releaseHeld(lists[k]);
        releaseHeld(procs[k]);
    }
    return status;
}

int32_t VfShdDirPL(VlPrim* listPrim, ProcList* S, VlPolyList** out, ProcList** outProcs, int32_t perspective)
{
    return kitNoMemoryGuard(0, [&] { return VfShdDirPLBody(listPrim, S, out, outProcs, perspective); });
}

int32_t instShadows(VlRenderer* r, VlInstMarker* s, void*)
{
    return kitNoMemoryGuard(0, [&] { return instShadowsBody(r, s, nullptr); });
}
