// Primitive markers and ray-trace-only primitives. A marker is a Y-sort
// entry holding one reference to its primitive or instance; its enter method
// runs when the scan reaches its row (or the render ends without it: then
// only its free method runs).
#include "kit/core/scan/markers.h"

#include "kit/core/prims/bound.h"
#include "kit/core/prims/composites.h"
#include "kit/core/prims/instance.h"
#include "kit/core/prims/primitives.h"
#include "kit/core/render/renderer.h"
#include "kit/core/render/renderers.h"
#include "kit/core/scan/edges.h"
#include "kit/core/scan/skeleton.h"
#include "kit/core/system/memory.h"
#include "kit/core/system/numeric.h"
#include "kit/core/system/status.h"

namespace {

constexpr int32_t kNoYSortEntry = 0x1002B;
constexpr int32_t kNoMarkerEntry = 43;
// The row at which ray-trace-only markers are registered with their box.
constexpr float kRayOnlyRow = -100.5f;

inline VlContext* kitOf(const VlRenderer* r) { return r->rc.kit; }

// Drops a primitive that nothing took: one handed over without a reference
// goes now.
inline void dropUnheld(VlPrim* prim)
{
    if (prim->refCount < 1) {
        vlRef(prim);
        vlRelease(prim);
    }
}

// A failure of a slot: a stop passes up, anything else goes to the
// application, whose zero answer drops the primitive quietly (*dropped).
int32_t forgive(VlRenderer* r, int32_t status, bool* dropped)
{
    *dropped = false;
    if (status == 0)
        return 0;
    if (vlIsStop(status))
        return status;
    int32_t answer = reportError(status | kVlModRenderer, kitOf(r), 0);
    *dropped = answer == 0;
    return answer;
}

// Prepares the primitive unless it is, with its transform when the caller
// has it already; see forgive for the answers.
int32_t prepareMarked(VlRenderer* r, VlPrim* prim, bool* dropped, const VlXformPair* known = nullptr)
{
    *dropped = false;
    if (prim->flags & kPrimPrepared)
        return 0;
    VlXformPair xf;
    if (known == nullptr)
        instXformPair(prim, &xf);
    return forgive(r, primPrepare(r, prim, known != nullptr ? known : &xf), dropped);
}

// Makes a marker entry holding the payload; null when the pool is empty.
YSortEntry* newMarker(VlSkeleton* sk, YSortEnter enter, YSortFree free, VlObject* payload)
{
    YSortEntry* e = static_cast<YSortEntry*>(allocBlockItem(sk->ysePool));
    if (e == nullptr)
        return nullptr;
    e->enter = enter;
    e->free = free;
    e->payload = payload;
    e->next = nullptr;
    e->previous = nullptr;
    e->registration = nullptr;
    vlRef(payload);
    return e;
}
inline void dropMarker(VlSkeleton* sk, YSortEntry* e)
{
    vlRelease(static_cast<VlObject*>(e->payload));
    returnBlockItem(sk->ysePool, e);
}

// The bounding box of the instance that owns the primitive, or null.
inline VlPrim* ownerBox(const VlPrim* prim) { return prim->owner != nullptr ? prim->owner->ssObject : nullptr; }

// A marker registered with its box runs when a ray needs the box's contents
// before the scan reaches the marker's row: it leaves its bucket (or the
// ray-trace-only list) and enters at once.
int32_t completeMarker(VlPendingObject*, VlPrim* box, int32_t key, void* target)
{
    VlRenderer* r = box->cls->renderer;
    auto* e = static_cast<YSortEntry*>(target);
    if (e->registration != nullptr) {
        bboxWithdrawPending(e->registration);
        e->registration = nullptr;
    }
    VlSkeleton* sk = r->skeleton;
    int32_t status = yListRemove(sk, e, key);
    if (status != 0)
        return status;
    YSortEntry* outer = sk->enteringEntry;
    const uint8_t direct = sk->directOpen;
    sk->enteringEntry = e;
    sk->directOpen = 0;
    status = e->enter(r, e->payload);
    sk->enteringEntry = outer;
    sk->directOpen = direct;
    returnBlockItem(sk->ysePool, e);
    return status;
}
VlPendingObject gMarkerCompletion{completeMarker};

// The marker being entered gives up its registration: the scan has reached
// it first.
void withdrawEntered(VlRenderer* r)
{
    YSortEntry* e = r->skeleton->enteringEntry;
    if (e != nullptr && e->registration != nullptr) {
        bboxWithdrawPending(e->registration);
        e->registration = nullptr;
    }
}

// Ray entries: the primitive stands for itself in the ray-tracing
// subdivision.
bool needsRayEntry(const VlRenderer* r, const VlPrim* prim)
{
    return rayTraceActive(r) && prim->rayRef1 == nullptr && prim->cls->intersect != nullptr;
}
bool needsSecondRayEntry(const VlRenderer* r, const VlPrim* prim)
{
    return rayTraceActive(r) && prim->rayRef2 == nullptr && prim->cls->intersect != nullptr &&
           !(prim->flags & kPrimSSObject);
}
// A primitive that stands for itself is a member of its owner's box.
int32_t setRayEntries(const VlRenderer* r, VlPrim* prim)
{
    if (needsSecondRayEntry(r, prim))
        prim->rayRef2 = prim;
    if (!needsRayEntry(r, prim))
        return 0;
    prim->rayRef1 = prim;
    VlPrim* box = ownerBox(prim);
    return box != nullptr ? box->cls->addChild(box, prim, nullptr) : 0;
}

// A child takes the ray references of the primitive it comes from: a child
// of an SS object that stands for itself (or is reached through its own ray
// entry) is reached through the SS object and holds nothing.
void inheritRayHolder(const VlPrim* from, VlPrim* child)
{
    const bool ssSelf = (from->flags & kPrimSSObject) && (from->rayRef1 == from || (from->flags & kPrimRayRefNotHeld));
    if (from->rayRef1 != nullptr && child->rayRef1 == nullptr) {
        child->rayRef1 = from->rayRef1;
        if (ssSelf)
            child->flags |= kPrimRayRefNotHeld;
        else
            vlRef(from->rayRef1);
    } else if (ssSelf) {
        child->flags |= kPrimRayRefNotHeld;
    }
    if (from->rayRef2 != nullptr && child->rayRef2 == nullptr) {
        child->rayRef2 = from->rayRef2;
        vlRef(from->rayRef2);
    }
}

// Expands the primitive with add standing in for the renderer's add method;
// the renderer's own comes back also after a failure.
int32_t expandWith(VlRenderer* r, VlPrim* prim, VlAddPrim add)
{
    if (prim->cls->expand == nullptr)
        return 0;
    VlAddPrim saved = r->addPrim;
    VlPrim* outer = r->expandingMarker;
    r->addPrim = add;
    r->expandingMarker = prim;
    int32_t status = prim->cls->expand(r, prim);
    r->addPrim = saved;
    r->expandingMarker = outer;
    return status;
}

// Prepares the primitive, registers it for rays and expands it; a forgiven
// preparation failure drops it.
int32_t prepareAndExpand(VlRenderer* r, VlPrim* prim, VlAddPrim add)
{
    bool dropped;
    int32_t status = prepareMarked(r, prim, &dropped);
    if (status != 0 || dropped)
        return status;
    status = setRayEntries(r, prim);
    if (status != 0)
        return status;
    return expandWith(r, prim, add);
}

// Adopting a child: its transform, id and owner, and the ray
// references of the primitive being expanded.
int32_t adoptChild(VlRenderer* r, VlPrim* child)
{
    if (!(child->flags & kPrimFromExpansion))
        child->flags |= kPrimFlag8;
    if (child->flags & kPrimContinues)
        child->id = static_cast<int32_t>(r->lastPrimId);
    else
        r->lastPrimId = child->id;
    const VlPrim* from = r->expandingMarker;
    VlInstMarker* owner = child->owner != nullptr ? child->owner : from != nullptr ? from->owner : nullptr;
    if (from != nullptr)
        inheritRayHolder(from, child);
    VlInstMarker* saved = r->childOwner;
    r->childOwner = owner;
    int32_t status = primSetChildOwner(r, child);
    r->childOwner = saved;
    return status;
}

// Marks an instance and its subtree killed, children first, and takes each
// out of the tree; 1 when one is missing from its parent's list.
int32_t killSubtree(VlRenderer* r, VlInstMarker* s)
{
    int32_t status = 0;
    while (VlInstMarker* c = s->firstChild) {
        int32_t st = killSubtree(r, c);
        if (st != 0) {
            // Not found under s: unlink it here so that the walk ends.
            s->firstChild = c->nextSibling;
            c->parent = nullptr;
            c->nextSibling = nullptr;
            status = st;
        }
    }
    s->flags |= kInstKilled;
    VlInstMarker* parent = s->parent;
    if (parent == nullptr) {
        if (r->rootState != s)
            return status;
        r->rootState = nullptr;
        vlRelease(s);
        return status;
    }
    VlInstMarker** link = &parent->firstChild;
    while (*link != nullptr && *link != s)
        link = &(*link)->nextSibling;
    if (*link == nullptr)
        return 1;
    *link = s->nextSibling;
    s->parent = nullptr;
    s->nextSibling = nullptr;
    vlRelease(s);
    return status;
}

}  // namespace

int32_t registerForRays(VlRenderer*, VlPrim* prim, YSortEntry* marker, float y)
{
    VlPrim* box = ownerBox(prim);
    if (box == nullptr || marker == nullptr)
        return 0;
    return bboxAddPending(box, &gMarkerCompletion, y, marker, &marker->registration);
}

bool rayTraceActive(const VlRenderer* r)
{
    return (r->flags & (kScanRayTrace | kScanRayRegister)) == (kScanRayTrace | kScanRayRegister);
}

bool canDrawDirect(const VlRenderer* r, const VlPrim* prim)
{
    return prim->cls->scanDraw != nullptr && (!(r->flags & kScanRayTrace) || prim->cls->intersect != nullptr);
}

int32_t freeMarkerPrim(VlSkeleton*, void* prim) { return vlRelease(static_cast<VlPrim*>(prim)); }
int32_t freeMarkerInstance(VlSkeleton*, void* instance) { return vlRelease(static_cast<VlInstMarker*>(instance)); }

// ---- Making markers ----------------------------------------------------------

int32_t addINYSM(VlRenderer* r, VlPrim* prim, float* topY, int32_t visibility, YSortEntry** out)
{
    *out = nullptr;
    if (visibility == -1)
        return 0;
    VlSkeleton* sk = r->skeleton;
    YSortEntry* e = newMarker(sk, expandINYSM, freeMarkerPrim, prim);
    if (e == nullptr)
        return reportError(kNoYSortEntry, kitOf(r), 0);
    const float height = static_cast<float>(sk->od->sampleHeight);
    if (!(*topY <= height))
        *topY = height;
    int32_t status = insertYSortList(sk->ysort, e, floatToFix1616(*topY));
    if (status != 0) {
        dropMarker(sk, e);
        return status;
    }
    *out = e;
    return 0;
}

int32_t addInstanceKillMarker(VlRenderer* r, VlInstMarker* instance, float bottomY)
{
    const float b = bottomY - 1.0f;
    if (!(b >= 0.0f))
        return 0;
    VlSkeleton* sk = r->skeleton;
    YSortEntry* e = newMarker(sk, killINYSM, freeMarkerInstance, instance);
    if (e == nullptr)
        return reportError(kNoYSortEntry, kitOf(r), 0);
    int32_t status = insertYSortList(sk->ysort, e, floatToFix1616(b));
    if (status != 0)
        dropMarker(sk, e);
    return status;
}

namespace {

// The top y of a primitive's own marker, at most the row being scanned + 1
// (whose bucket is still being emptied). *wanted is false when no marker
// is made: the primitive proved invisible (and went to rays, when they are
// traced) or its failure was forgiven.
int32_t primMarkerTop(VlRenderer* r, VlPrim* prim, const VlXformPair& xf, float* topY, bool* wanted)
{
    *wanted = false;
    float y = 0.0f;
    int32_t visibility = 1;
    int32_t status;
    if (prim->owner != nullptr && (prim->owner->flags & kInstInside))
        status = prim->cls->maxY != nullptr ? prim->cls->maxY(prim, r->rc.viewBox, &xf, &y) : 0;
    else
        status = prim->cls->viewTest != nullptr ? prim->cls->viewTest(r, prim, r->rc.viewBox, &xf, &y, &visibility) : 0;
    if (status != 0) {
        bool dropped;
        int32_t answer = forgive(r, status, &dropped);
        return dropped ? 0 : (answer | kVlStop);
    }
    if (visibility == -1) {
        int32_t flag;
        return rayTraceActive(r) ? rtOnly(r, prim, &flag) : 0;
    }
    // While a bucket's entries enter, a marker may still go on it; a ray
    // that expands a primitive while the row is drawn files it no higher
    // than the next row, whose bucket enters next.
    const VlSkeleton* sk = r->skeleton;
    const float limit = static_cast<float>(sk->entering != nullptr ? sk->row + 1 : sk->row);
    if (!(y <= limit))
        y = limit;
    *topY = y;
    *wanted = true;
    return 0;
}

// Prepares and draws a primitive; see forgive for the answers.
int32_t drawMarked(VlRenderer* r, VlPrim* prim, const VlXformPair* known = nullptr)
{
    bool dropped;
    int32_t status = prepareMarked(r, prim, &dropped, known);
    if (status == 0 && !dropped)
        status = forgive(r, prim->cls->scanDraw(r, prim), &dropped);
    return status;
}

// Files the primitive's own marker at y.
int32_t filePrimMarker(VlRenderer* r, VlPrim* prim, float y, YSortEntry** out)
{
    VlSkeleton* sk = r->skeleton;
    YSortEntry* e = newMarker(sk, canDrawDirect(r, prim) ? drawPPYSM : expandPPYSM, freeMarkerPrim, prim);
    if (e == nullptr)
        return kNoMarkerEntry;
    int32_t status = insertYSortList(sk->ysort, e, floatToFix1616(y));
    if (status != 0) {
        dropMarker(sk, e);
        return status;
    }
    *out = e;
    return 0;
}

}  // namespace

int32_t inysm2ppysm(VlRenderer* r, VlPrim* prim, float* topY, YSortEntry** out)
{
    *out = nullptr;
    float y = 0.0f;
    bool wanted;
    VlXformPair xf;
    instXformPair(prim, &xf);
    int32_t status = primMarkerTop(r, prim, xf, &y, &wanted);
    if (status != 0 || !wanted)
        return status;
    status = filePrimMarker(r, prim, y, out);
    if (status == 0)
        *topY = y;
    return status;
}

int32_t rtOnly(VlRenderer* r, VlPrim* prim, int32_t* flag)
{
    *flag = 1;
    if (!rayTraceActive(r))
        return 0;
    if (prim->rayRef1 != nullptr) {
        *flag = 0;
        return 0;
    }
    VlSkeleton* sk = r->skeleton;
    YSortEntry* e = newMarker(sk, rtOnlyExpand, freeMarkerPrim, prim);
    if (e == nullptr)
        return kNoMarkerEntry;
    YSortBucket list{sk->rtOnly, 0};
    pushYSortEntry(&list, e);
    sk->rtOnly = list.head;
    int32_t status = registerForRays(r, prim, e, kRayOnlyRow);
    if (status != 0) {
        yListRemove(sk, e, kYSortRayOnly);
        dropMarker(sk, e);
    }
    return status;
}

// ---- Enter methods -------------------------------------------------------------

int32_t expandINYSM(VlRenderer* r, void* payload)
{
    VlPrim* prim = static_cast<VlPrim*>(payload);
    withdrawEntered(r);
    int32_t status = 0;
    if (canDrawDirect(r, prim)) {
        VlSkeleton* sk = r->skeleton;
        if (ownerBox(prim) != nullptr)
            status = setRayEntries(r, prim);
        float top = 0.0f;
        bool wanted = false;
        // The transform serves the view test and the preparation both.
        VlXformPair xf;
        instXformPair(prim, &xf);
        if (status == 0)
            status = primMarkerTop(r, prim, xf, &top, &wanted);
        if (status == 0 && wanted) {
            // Most primitives start on the row of their bound's top: their
            // marker would go on the bucket being emptied and be its next
            // entry, so the primitive is drawn now instead.
            if (sk->entering == &sk->ysort->buckets[sk->row] && ySortRow(floatToFix1616(top)) == sk->row) {
                status = drawMarked(r, prim, &xf);
            } else {
                YSortEntry* marker;
                status = filePrimMarker(r, prim, top, &marker);
            }
        }
    } else {
        status = prepareAndExpand(r, prim, addExpandedPrim);
    }
    vlRelease(prim);
    return status;
}

int32_t drawPPYSM(VlRenderer* r, void* payload)
{
    VlPrim* prim = static_cast<VlPrim*>(payload);
    withdrawEntered(r);
    int32_t status = drawMarked(r, prim);
    vlRelease(prim);
    return status;
}

int32_t expandPPYSM(VlRenderer* r, void* payload)
{
    VlPrim* prim = static_cast<VlPrim*>(payload);
    withdrawEntered(r);
    int32_t status = prepareAndExpand(r, prim, addExpandedPrim);
    vlRelease(prim);
    return status;
}

int32_t rtOnlyExpand(VlRenderer* r, void* payload)
{
    VlPrim* prim = static_cast<VlPrim*>(payload);
    withdrawEntered(r);
    int32_t status = prepareAndExpand(r, prim, rtOnlyAddChild);
    vlRelease(prim);
    return status;
}

int32_t killINYSM(VlRenderer* r, void* payload)
{
    VlInstMarker* s = static_cast<VlInstMarker*>(payload);
    // The marker's reference goes first; the tree's, when it is still there,
    // goes with the kill.
    if (s->refCount <= 1 || (s->flags & kInstKilled)) {
        vlRelease(s);
        return 0;
    }
    vlRelease(s);
    return killSubtree(r, s);
}

// ---- Add methods during expansion ------------------------------------------------

int32_t addExpandedPrim(VlRenderer* r, VlPrim* child, const float* bound)
{
    if (r->kind == kRenderDepth && (child->flags & kPrimNoShadow)) {
        dropUnheld(child);
        return 0;
    }
    int32_t status = adoptChild(r, child);
    if (status != 0) {
        dropUnheld(child);
        return status;
    }
    const VlPrim* from = r->expandingMarker;
    int32_t visibility = 0;
    if (from != nullptr && (from->flags & kPrimInsideView)) {
        child->flags |= kPrimInsideView;
        visibility = 1;
    } else if (bound != nullptr) {
        VlBound box{kBoundBox, {bound[0], bound[1], bound[2], bound[3], bound[4], bound[5]}};
        VlXformPair xf;
        instXformPair(child, &xf);
        float y;
        bool dropped;
        status = forgive(r, boxViewTest(r->rc.viewBox, &xf.point, &box, &y, &visibility), &dropped);
        if (status != 0) {
            dropUnheld(child);
            return status;
        }
        if (dropped)
            visibility = 0;
    }
    setRayEntries(r, child);
    if (visibility == -1) {
        int32_t flag;
        status = rayTraceActive(r) ? rtOnly(r, child, &flag) : 0;
        dropUnheld(child);
        return status;
    }
    float top = 0.0f;
    YSortEntry* marker = nullptr;
    status = inysm2ppysm(r, child, &top, &marker);
    // A child that does not stand for itself in its box waits there too.
    if (status == 0 && marker != nullptr && rayTraceActive(r) && child->rayRef1 == nullptr)
        status = registerForRays(r, child, marker, top);
    dropUnheld(child);
    return status;
}

int32_t rtOnlyAddChild(VlRenderer* r, VlPrim* child, const float*)
{
    int32_t status = adoptChild(r, child);
    if (status == 0)
        status = setRayEntries(r, child);
    if (status == 0) {
        int32_t flag;
        status = rtOnly(r, child, &flag);
    }
    dropUnheld(child);
    return status;
}
