// Primitive classes and primitives: the constant table of the nine built-in
// class records that every kit context copies, user class registration,
// creation, release, preparation and the member walks.
#include "kit/core/prims/primitives.h"

#include <cmath>

#include <cstring>

#include "kit/core/prims/composites.h"
#include "kit/core/prims/polygon.h"
#include "kit/core/prims/prim_helpers.h"
#include "kit/core/prims/sphere.h"
#include "kit/core/prims/tri_mesh.h"
#include "kit/core/ray/ss_object.h"
#include "kit/core/render/renderer.h"
#include "kit/core/system/status.h"
#include "kit/tables/context.h"

namespace {

// Slot defaults: small stubs that answer 0 or 1.
int32_t geometryNone(VlPrim*, int32_t, VlBound*) { return 0; }
int32_t surfaceNone(VlPrim*, VlHit*, VlRay*, void*) { return 0; }
int32_t rendererStepNone(VlRenderer*, VlPrim*) { return 0; }
int32_t addChildNone(VlPrim*, VlPrim*, const VlBound*) { return 0; }
int32_t forEachNone(VlRenderer*, VlPrim*, PrimMemberFn) { return 0; }
int32_t stepNone(VlPrim*) { return 0; }
// The null written here lets a caller that looks only at the data see that none was made.
int32_t newDataNone(VlContext*, void*, void** data)
{
    *data = nullptr;
    return 1;
}
int32_t freeDataNone(VlContext*, void*) { return 0; }
int32_t prepareNone(VlRenderer*, VlPrim*, const VlXformPair*) { return 0; }
int32_t firstSubNone(VlPrim*, int32_t*) { return 1; }
int32_t nextSubNone(VlPrim*, int32_t, int32_t*, VlBound*) { return 1; }

// The entries go by position, so they must follow the field order of VlPrimClass. Several slots
// share a type (expand, dropRenderData and unprepare, for instance), and swapping two of those
// would still compile.
constexpr VlPrimClass defaults(int32_t id)
{
    return VlPrimClass{
        id,
        nullptr,           // 1 intersect
        geometryNone,      // 2
        surfaceNone,       // 3
        rendererStepNone,  // 4 expand
        addChildNone,      // 5
        forEachNone,       // 6
        stepNone,          // 7 reserved
        newDataNone,       // 8
        freeDataNone,      // 9
        rendererStepNone,  // 10 drop render data
        stepNone,          // 11 destroy
        nullptr,           // 12 scan-line draw
        nullptr,           // 13 OpenGL draw
        nullptr,           // 14 surface check
        nullptr,           // 15 line draw
        stepNone,          // 16 print
        prepareNone,       // 17
        defaultMaxY,       // 18 maximum screen y
        defaultViewTest,   // 19 view test
        firstSubNone,      // 20
        nextSubNone,       // 21
        nullptr,           // 22 context
        nullptr,           // 23 renderer
        nullptr,           // 24 next user class
        rendererStepNone,  // 25 unprepare
        nullptr,           // 26 depth slopes
    };
}

constexpr VlPrimClass polygonClass()
{
    VlPrimClass c = withPolygonSlots(defaults(kClassPolygon));
    // These assignments come after withPolygonSlots, so they win over whatever it put in the three
    // slots.
    c.expand = nullptr;  // a polygon is drawn, never expanded
    c.oglDraw = primOGL;
    c.lineDraw = primLineDraw;
    return c;
}

// Releases a held kit object (every kit object begins with its VlObject).
inline void releaseHeld(void* object)
{
    if (object != nullptr)
        vlRelease(static_cast<VlObject*>(object));
}

// Clears what a member of a released primitive holds for the render.
int32_t clearMember(VlRenderer* renderer, VlPrim* m)
{
    // Member walks call this while their composite is being released. It lets go of the render
    // data, owner and surface, but the member itself and its class data stay, since other holders
    // may still use them.
    if (m->renderData != nullptr && m->cls->dropRenderData != nullptr)
        m->cls->dropRenderData(renderer, m);
    releaseHeld(m->owner);
    m->owner = nullptr;
    releaseHeld(m->surface);
    m->surface = nullptr;
    // A primitive can stand for itself in the subdivision. Such a reference is not counted, and
    // releasing it would take one that belongs to somebody else.
    if (m->rayRef2 != m)
        releaseHeld(m->rayRef2);
    m->rayRef2 = nullptr;
    m->mask = 0;
    m->rayRef1 = nullptr;
    m->flags &= kPrimKeptOnDrop;
    return 0;
}

// Does less than clearMember: the owner and the ray-tracing references stay, since the primitive
// remains in use and only what was made for rendering goes.
int32_t dropOne(VlRenderer* renderer, VlPrim* p)
{
    if (p->renderData != nullptr && p->cls->dropRenderData != nullptr)
        p->cls->dropRenderData(renderer, p);
    releaseHeld(p->surface);
    p->surface = nullptr;
    p->mask = 0;
    // kPrimPrepared is not among the kept bits, so primPrepare accepts the primitive again. Flags
    // of 0x5 (kit-made and prepared) become 0x1.
    p->flags &= kPrimKeptOnDrop;
    return 0;
}

int32_t ownOne(VlRenderer* renderer, VlPrim* p)
{
    VlInstMarker* owner = renderer->childOwner;
    // The new owner is referenced before the old one is released. If both are the same marker and
    // this was its last reference, the other order would destroy it in between. A null childOwner
    // simply clears the owner.
    if (owner != nullptr)
        vlRef(reinterpret_cast<VlObject*>(owner));
    releaseHeld(p->owner);
    p->owner = owner;
    return 0;
}

}  // namespace

int32_t primLineDraw(VlRenderer*, VlPrim*) { return kVlNotAvailable; }
int32_t primOGL(VlRenderer*, VlPrim*) { return kVlNotAvailable; }

extern const VlPrimClass kDefaultPrimClass = defaults(0);

// The position of a record is its class id, because primClassById indexes the context's copy with
// the id. The order must stay that of the kClass constants.
extern const VlPrimClass kBuiltinPrimClasses[kBuiltinClasses] = {
    polygonClass(),
    withSphereSlots(defaults(kClassSphere)),
    withLazySlots(defaults(kClassLazy)),
    withTriMeshSlots(defaults(kClassTriMesh)),
    withSSObjectSlots(defaults(kClassSSObject)),
    withBBoxSlots(defaults(kClassBBox)),
    withOldIntfSlots(defaults(kClassOldIntf)),
    withMarkerSlots(defaults(kClassGeomMarker)),
    withListSlots(defaults(kClassList)),
};

int32_t primClassTableInit(VlContext* ctx)
{
    auto* table = static_cast<VlPrimClass*>(getBytes(sizeof kBuiltinPrimClasses));
    if (table == nullptr)
        return kVlNoMemory;
    // Each context needs a copy of its own, since the renderer, context and destroy fields of the
    // records are set for that context while the table here is constant.
    std::memcpy(static_cast<void*>(table), kBuiltinPrimClasses, sizeof kBuiltinPrimClasses);
    ctx->primClasses = table;
    ctx->primPool = newGrowingBlockMgr(sizeof(VlPrim), kPrimPoolFirst, kPrimPoolFirst, kScanPoolGrowLimit);
    static_assert(sizeof ctx->polyDataPools / sizeof ctx->polyDataPools[0] == kPolyDataPools);
    bool made = ctx->primPool != nullptr;
    // The loop goes on after a failure so that every pool pointer has been assigned, to a manager
    // or to null, by the time primClassTableFree reads them all.
    for (int32_t i = 0; i < kPolyDataPools; ++i) {
        ctx->polyDataPools[i] =
            newGrowingBlockMgr(polyDataItemBytes(i), kPrimPoolFirst, kPrimPoolFirst, kScanPoolGrowLimit);
        made = made && ctx->polyDataPools[i] != nullptr;
    }
    if (!made) {
        primClassTableFree(ctx);
        return kVlNoMemory;
    }
    return 0;
}

// The primitives must be gone by now: their cls pointers lead into this table and their records
// lie in these pools. The pointers are cleared so that primClassById answers null for the built-in
// ids afterwards.
int32_t primClassTableFree(VlContext* ctx)
{
    freeBytes(ctx->primClasses);
    ctx->primClasses = nullptr;
    destroyBlockMgr(ctx->primPool);
    ctx->primPool = nullptr;
    for (VlBlockMgr*& pool : ctx->polyDataPools) {
        destroyBlockMgr(pool);
        pool = nullptr;
    }
    return 0;
}

void returnPrimItem(VlBlockMgr* pool, void* item)
{
    returnBlockItem(pool, item);
    // The count is read after the item has gone back, so the last item finds it at zero.
    if (blockItemsInUse(pool) == 0)
        releaseBlockMgrBlocks(pool);
}

int32_t primUserClassesFree(VlContext* ctx)
{
    VlPrimClass* c = ctx->userClasses;
    while (c != nullptr) {
        // The link lies in the record being freed, so it is read first.
        VlPrimClass* next = c->next;
        freeBytes(c);
        c = next;
    }
    ctx->userClasses = nullptr;
    // Ids are counted from here, so the next class registered gets kBuiltinClasses again.
    ctx->userClassCount = 0;
    return 0;
}

int32_t primRegisterClass(VlContext* ctx, const VlPrimMethods* m, int32_t* classId)
{
    if (m == nullptr)
        return kVlModUserClasses | 3;
    auto* c = static_cast<VlPrimClass*>(getBytes(sizeof(VlPrimClass)));
    if (c == nullptr)
        return kVlModUserClasses | kVlNoMemory;
    *c = kDefaultPrimClass;
    // The polygon's destroy slot carries the application's primitive-destroy
    // callback once one is installed; a user class shares it.
    if (ctx->primClasses != nullptr)
        c->destroy = ctx->primClasses[kClassPolygon].destroy;
    // VlPrimMethods has no entry for destroy, the draw slots, the surface check or the depth
    // slopes, so a user class keeps what it has from above: null for all of them but destroy. The
    // intersect slot too stays null unless the application gives one.
    if (m->intersect)
        c->intersect = m->intersect;
    if (m->geometry)
        c->geometry = m->geometry;
    if (m->surface)
        c->surface = m->surface;
    if (m->expand)
        c->expand = m->expand;
    if (m->addChild)
        c->addChild = m->addChild;
    if (m->forEachChild)
        c->forEachChild = m->forEachChild;
    if (m->newData)
        c->newData = m->newData;
    if (m->freeData)
        c->freeData = m->freeData;
    if (m->dropRenderData)
        c->dropRenderData = m->dropRenderData;
    if (m->print)
        c->print = m->print;
    if (m->prepare)
        c->prepare = m->prepare;
    if (m->maxY)
        c->maxY = m->maxY;
    if (m->viewTest)
        c->viewTest = m->viewTest;
    if (m->firstSub)
        c->firstSub = m->firstSub;
    if (m->nextSub)
        c->nextSub = m->nextSub;
    if (m->unprepare)
        c->unprepare = m->unprepare;
    // The first user class gets 9, the second 10. The count goes up only at the end, so a
    // registration that fails uses no id.
    c->id = kBuiltinClasses + ctx->userClassCount;
    c->context = ctx;
    c->next = ctx->userClasses;
    ctx->userClasses = c;
    if (classId != nullptr)
        *classId = c->id;
    ++ctx->userClassCount;
    return 0;
}

// The renderer is kept in the class records, not in the primitives, and primRelease reads it from
// there. A class registered after this call has a null renderer until the next one.
int32_t primClassesSetRenderer(VlContext* ctx, VlRenderer* renderer)
{
    if (ctx->primClasses != nullptr)
        for (int i = 0; i < kBuiltinClasses; ++i)
            ctx->primClasses[i].renderer = renderer;
    for (VlPrimClass* c = ctx->userClasses; c != nullptr; c = c->next)
        c->renderer = renderer;
    return 0;
}

VlPrimClass* primClassById(VlContext* ctx, int32_t classId)
{
    if (classId < 0)
        return nullptr;
    if (classId < kBuiltinClasses)
        return ctx->primClasses != nullptr ? &ctx->primClasses[classId] : nullptr;
    // With two user classes the ids 9 and 10 pass and 11 is turned away without walking the list.
    if (classId >= kBuiltinClasses + ctx->userClassCount)
        return nullptr;
    for (VlPrimClass* c = ctx->userClasses; c != nullptr; c = c->next)
        if (c->id == classId)
            return c;
    return nullptr;
}

int32_t primNewData(VlContext* ctx, int32_t classId, void* argument, void** data)
{
    VlPrimClass* c = primClassById(ctx, classId);
    if (c == nullptr)
        return kVlUnknownClass;
    return c->newData(ctx, argument, data);
}

int32_t classFreeData(VlContext* ctx, int32_t classId, void* data)
{
    VlPrimClass* c = primClassById(ctx, classId);
    if (c == nullptr)
        return kVlUnknownClass;
    // Where the class has no freeData of its own, the default stub answers 0 and leaves the data
    // as it is.
    return c->freeData(ctx, data);
}

// Whether the positions of a polygon, a mesh or a sphere are all numbers:
// a vertex that is not would be drawn as stray pixels.
static bool finitePositions(const void* data, int32_t classId)
{
    auto finite3 = [](const float* p) { return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]); };
    if (!data)
        return true;
    if (classId == kClassPolygon) {
        const auto* pd = static_cast<const VlPolyData*>(data);
        // A vertex begins with its position, and floatsPerVertex is the step to the next: with 7
        // floats a vertex, number 2 starts at float 14. The step is widened to size_t first, so a
        // large index cannot overflow 32 bits.
        for (int32_t i = 0; i < pd->count; ++i)
            if (!finite3(pd->vertices + static_cast<size_t>(i) * pd->floatsPerVertex))
                return false;
    } else if (classId == kClassTriMesh) {
        const auto* md = static_cast<const VlMeshData*>(data);
        // A mesh without a vertex array has nothing to test and passes, as null data does above.
        for (int32_t i = 0; md->vertices && i < md->vertexCount; ++i)
            if (!finite3(md->vertices + static_cast<size_t>(i) * md->floatsPerVertex))
                return false;
    } else if (classId == kClassSphere) {
        const auto* sd = static_cast<const VlSphereData*>(data);
        return finite3(sd->centre) && std::isfinite(sd->radius);
    }
    return true;
}

int32_t primCreate(VlContext* ctx, VlPrim** out, void* data, int32_t classId)
{
    *out = nullptr;
    VlPrimClass* c = primClassById(ctx, classId);
    if (c == nullptr)
        return kVlUnknownClass;
    // Tested before anything is allocated, so a refusal needs no undoing. On every failure the
    // data remains the caller's, which is why addKitPrim frees it itself.
    if (!finitePositions(data, classId))
        return kVlBadPolygon;
    auto* p = static_cast<VlPrim*>(allocBlockItem(ctx->primPool));
    if (p == nullptr)
        return kVlNoMemory;
    // The pool hands out raw memory and no constructor runs, so every field has to be set here.
    // The count starts at 0: the creator takes the first reference with vlRef.
    p->refCount = 0;
    p->destroy = primRelease;
    p->cls = c;
    p->data = data;
    p->renderData = nullptr;
    p->flags = classId == kClassSSObject ? uint32_t{kPrimSSObject} : 0u;
    p->tag = 0;
    p->owner = nullptr;
    p->surface = nullptr;
    p->mask = 0;
    // With the counter at 41 the primitive gets 41 and the counter goes to 42. The earlier returns
    // leave it unchanged.
    p->id = static_cast<int32_t>(ctx->nextPrimId++);
    p->rayRef1 = nullptr;
    p->rayRef2 = nullptr;
    p->classWord = 0;
    // The built-in records start with a null context, and primFree needs it to find the pool the
    // record came from.
    c->context = ctx;
    *out = p;
    return 0;
}

int32_t primGetClassId(const VlPrim* prim, uint16_t* classId)
{
    *classId = static_cast<uint16_t>(prim->cls->id);
    return 0;
}

int32_t primRelease(void* object)
{
    VlPrim* p = static_cast<VlPrim*>(object);
    VlRenderer* renderer = p->cls->renderer;
    // This class may ask to live on. That has to be settled before anything is let go, since the
    // primitive must come out of this return whole.
    if (p->cls->id == kClassSSObject) {
        int32_t kept = 0;
        int32_t status = ssKeepAlive(p, &kept);
        if (status != 0 || kept)
            return status;
    }
    if (p->cls->dropRenderData != nullptr)
        p->cls->dropRenderData(renderer, p);
    releaseHeld(p->owner);
    p->owner = nullptr;
    releaseHeld(p->surface);
    p->surface = nullptr;
    p->mask = 0;
    // The first reference is released only if it is held: neither when the primitive stands for
    // itself nor when kPrimRayRefNotHeld says so. The flag is read here because the mask further
    // down clears it.
    if (p->rayRef1 != p && !(p->flags & kPrimRayRefNotHeld))
        releaseHeld(p->rayRef1);
    p->rayRef1 = nullptr;
    if (p->rayRef2 != p)
        releaseHeld(p->rayRef2);
    p->rayRef2 = nullptr;
    if (p->cls->forEachChild != nullptr) {
        // The members are reached through the primitive's class data, so they are cleared before
        // primFree gives that data up. A failing walk ends the release here, with the record not
        // yet freed.
        int32_t status = p->cls->forEachChild(renderer, p, clearMember);
        if (status != 0)
            return status;
    }
    // Read before the next line strips the bit, as it decides who disposes of the primitive. An
    // application-made one goes to the destroy slot with its record and class data still in place.
    bool kitMade = (p->flags & kPrimKitMade) != 0;
    p->flags &= kPrimKeptOnDrop & ~uint32_t{kPrimKitMade};
    if (kitMade)
        return primFree(p);
    return p->cls->destroy(p);
}

int32_t primFree(VlPrim* prim)
{
    // The data goes first, because both the class and the data pointer are read from the record
    // that the next call returns to the pool.
    if (prim->cls->freeData != nullptr)
        prim->cls->freeData(prim->cls->context, prim->data);
    returnPrimItem(prim->cls->context->primPool, prim);
    return 0;
}

int32_t primPrepare(VlRenderer* renderer, VlPrim* prim, const VlXformPair* transform)
{
    if (prim->flags & kPrimPrepared)
        return kVlAlreadyPrepared;
    int32_t status = prim->cls->prepare != nullptr ? prim->cls->prepare(renderer, prim, transform) : 0;
    // The flag is set only on success, so a failed preparation can be tried again, while a second
    // one after a success is refused until primUnprepare or a drop of the render data clears the
    // flag.
    if (status == 0)
        prim->flags |= kPrimPrepared;
    return status;
}

int32_t primUnprepare(VlRenderer* renderer, VlPrim* prim)
{
    // Unlike a second preparation, undoing one that never took place counts as success. If the
    // slot fails, the primitive still counts as prepared.
    if (!(prim->flags & kPrimPrepared))
        return 0;
    int32_t status = prim->cls->unprepare != nullptr ? prim->cls->unprepare(renderer, prim) : 0;
    if (status == 0)
        prim->flags &= ~kPrimPrepared;
    return status;
}

int32_t primGetGeometry(VlPrim* prim, int32_t selector, float box[6])
{
    if (selector != 0)
        return kVlBadSelector;
    if (prim->cls->geometry == nullptr)
        return 1;
    VlBound bound;
    // Set beforehand because a slot may answer 0 and write nothing, as geometryNone does;
    // boundToBox then still reads a defined kind.
    bound.kind = kBoundBestKind;
    int32_t status = prim->cls->geometry(prim, kBoundBestKind, &bound);
    if (status != 0)
        return status;
    return boundToBox(&bound, box);
}

int32_t primDropRenderData(VlRenderer* renderer, VlPrim* prim)
{
    // The primitive itself comes first, then its members through the same function. dropOne always
    // answers 0, so only the status of the walk is worth returning.
    dropOne(renderer, prim);
    if (prim->cls->forEachChild != nullptr)
        return prim->cls->forEachChild(renderer, prim, dropOne);
    return 0;
}

int32_t primSetChildOwner(VlRenderer* renderer, VlPrim* prim)
{
    // The owner given out is the renderer's childOwner, which therefore has to be set before this
    // call. The primitive and each member the walk visits take a reference of their own to it.
    ownOne(renderer, prim);
    if (prim->cls->forEachChild != nullptr)
        return prim->cls->forEachChild(renderer, prim, ownOne);
    return 0;
}
