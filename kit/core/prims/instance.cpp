// Instance objects and their primitive lists.
#include "kit/core/prims/instance.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "kit/core/prims/composites.h"
#include "kit/core/prims/poly_list.h"
#include "kit/core/prims/primitives.h"
#include "kit/core/render/renderer.h"
#include "kit/core/system/status.h"
#include "kit/tables/context.h"

namespace {

constexpr int32_t kNodesFirst = 20;
constexpr int32_t kNodesGrowth = 20;

// The null test lets callers pass fields that may never have been set, such as an owner or a light
// list.
inline void releaseHeld(void* object)
{
    if (object != nullptr)
        vlRelease(static_cast<VlObject*>(object));
}

// The state whose reference the members of a released SS object take again.
VlInstMarker* gReowner = nullptr;

// Runs once per member through the class's forEachChild, which has no argument for the new owner;
// gReowner carries it instead. The new reference is taken before the old one is dropped, so a
// member already owned by this state cannot bring its count to zero in between. Answering 0
// reports success to the walk.
int32_t takeOwnerAgain(VlRenderer*, VlPrim* member)
{
    vlRef(gReowner);
    releaseHeld(member->owner);
    member->owner = gReowner;
    return 0;
}

// The common tail of every add: the state owns the primitive, holds it in a
// node at the front of its list and widens its bound by the node's box.
void linkPrim(VlInstMarker* s, VlPrimNode* node, VlPrim* prim, const VlBound* box)
{
    // The state is referenced before the old owner is released, because the two can be the same
    // object. Nothing here can fail, so callers finish their allocations first and never have to
    // undo a half-linked primitive.
    s->flags &= ~kInstUnbound;
    vlRef(s);
    releaseHeld(prim->owner);
    prim->owner = s;
    vlRef(prim);
    node->prim = prim;
    node->next = s->prims;
    s->prims = node;
    instUpdateBound(s, box);
}

// The common steps of the wrapped adds: a node, the primitive of the class
// with the data, owned by the state and at the front of its list. The data
// is freed on failure.
int32_t addWrapped(VlRenderer* renderer, VlInstMarker* s, int32_t classId, void* data, const VlBound* box)
{
    // The node is allocated before the primitive, so each failure has only finished pieces to give
    // back. The data belongs to this function from the call on: callers must not free it after an
    // error.
    VlContext* ctx = renderer->rc.kit;
    VlPrimNode* node;
    int32_t status = allocPrimListNode(s, box, &node);
    if (status != 0) {
        classFreeData(ctx, classId, data);
        return status;
    }
    VlPrim* prim;
    status = primCreate(ctx, &prim, data, classId);
    if (status != 0) {
        classFreeData(ctx, classId, data);
        freePrimListNode(s, node);
        return status;
    }
    prim->flags |= kPrimKitMade;
    linkPrim(s, node, prim, box);
    return 0;
}

int32_t addOldIntf(VlRenderer* renderer, VlInstMarker* s, int32_t kind, void* value, const VlBound* box)
{
    void* data;
    int32_t status = primNewData(renderer->rc.kit, kClassOldIntf, nullptr, &data);
    if (status != 0)
        return status;
    auto* d = static_cast<VlOldIntfData*>(data);
    d->kind = kind;
    d->value = value;
    // Only a polygon list is counted; an application node is stored as a bare pointer. The
    // reference is taken before addWrapped, whose failure paths free the data that holds it.
    if (kind == kOldIntfPolyList)
        vlRef(static_cast<VlObject*>(value));
    return addWrapped(renderer, s, kClassOldIntf, data, box);
}

}  // namespace

VlInstMarker* newInstMarker(intptr_t creator)
{
    auto* s = static_cast<VlInstMarker*>(newObject(sizeof(VlInstMarker)));
    if (s == nullptr)
        return nullptr;
    // The zeroing covers the whole object, header included, so destroy must be set after it, and
    // the reference count starts at 0. Zero flags also mean that the bound is not valid yet,
    // although its kind is already set to box.
    std::memset(static_cast<void*>(s), 0, sizeof(VlInstMarker));
    s->destroy = instDestroy;
    identityMatrix(&s->point);
    identityMatrix(&s->normal);
    identityMatrix(&s->third);
    identityMatrix(&s->local);
    s->bound.kind = kBoundBox;
    s->nodeFirst = kNodesFirst;
    s->nodeGrowth = kNodesGrowth;
    s->creator = creator;
    return s;
}

int32_t instDestroy(void* object)
{
    auto* s = static_cast<VlInstMarker*>(object);
    VlInstMarker* child = s->firstChild;
    s->firstChild = nullptr;
    // A child can outlive this state if others hold it, so its parent and sibling links are
    // cleared before the reference is dropped; next is read first for the same reason.
    while (child != nullptr) {
        VlInstMarker* next = child->nextSibling;
        child->parent = nullptr;
        child->nextSibling = nullptr;
        releaseHeld(child);
        child = next;
    }
    releaseHeld(s->attrProcs);
    releaseHeld(s->lightProcs);
    releaseHeld(s->rtLights);
    releaseHeld(s->shadowLights);
    // Primitives in the list may still name this state as their owner; keep
    // the count high while they are released so that no release reaches it.
    s->refCount = INT32_MAX / 2;
    VlPrimNode* node = s->prims;
    s->prims = nullptr;
    while (node != nullptr) {
        VlPrimNode* next = node->next;
        releaseHeld(node->prim);
        freePrimListNode(s, node);
        node = next;
    }
    // An SS object kept alive for this state is released for good: its
    // members take their owner references again, which its release gives
    // back with everything else.
    VlSSNode* ss = s->ssList;
    VlBlockMgr* small = s->smallNodes;
    while (ss != nullptr) {
        if (ss->released) {
            VlPrim* p = ss->ss;
            // Releasing a member's old owner can destroy another state, which enters this function
            // again and sets gReowner itself. Saving and restoring it keeps the outer walk on its
            // own state.
            VlInstMarker* outer = gReowner;
            gReowner = s;
            p->cls->forEachChild(p->cls->renderer, p, takeOwnerAgain);
            gReowner = outer;
            // The mark is cleared before the release, so a lookup of this entry during it no
            // longer finds the object marked as kept.
            ss->released = 0;
            vlRelease(p);
        }
        ss = ss->next;
    }
    // The nodes go back in a second pass, so the list stays whole while the objects above are
    // released. They return straight to the small pool because freePrimListNode would read them as
    // VlPrimNode.
    ss = s->ssList;
    s->ssList = nullptr;
    while (ss != nullptr) {
        VlSSNode* next = ss->next;
        if (small != nullptr)
            returnBlockItem(small, ss);
        ss = next;
    }
    destroyPrimListPools(s);
    freeBytes(s);
    return 0;
}

int32_t initPrimListPools(VlInstMarker* s, int32_t first, int32_t growth)
{
    // The numbers are only stored here; allocPrimListNode uses them when it makes a pool, so a
    // pool that already exists keeps its old sizes.
    s->nodeFirst = first;
    s->nodeGrowth = growth;
    return 0;
}

int32_t allocPrimListNode(VlInstMarker* s, const VlBound* bound, VlPrimNode** out)
{
    *out = nullptr;
    // Two pools, each made on first use: full nodes for primitives with a bound, small ones for
    // those without. Small items are also large enough for a VlSSNode, since instAddSSObject takes
    // its nodes from the same pool.
    VlBlockMgr** pool = bound != nullptr ? &s->boundNodes : &s->smallNodes;
    if (*pool == nullptr) {
        int32_t size = bound != nullptr ? static_cast<int32_t>(sizeof(VlPrimNode))
                                        : static_cast<int32_t>(std::max(kSmallPrimNodeBytes, sizeof(VlSSNode)));
        *pool = newBlockMgr(size, s->nodeFirst, s->nodeGrowth);
        if (*pool == nullptr)
            return kVlNoMemory;
    }
    void* item = allocBlockItem(*pool);
    if (item == nullptr)
        return kVlNoMemory;
    auto* n = static_cast<VlPrimNode*>(item);
    if (bound != nullptr)
        n->bound = *bound;
    else
        n->bound.kind = kNodeUnbounded;
    *out = n;
    (*out)->prim = nullptr;
    (*out)->next = nullptr;
    return 0;
}

int32_t freePrimListNode(VlInstMarker* s, VlPrimNode* node)
{
    // The pool is chosen from the node's own bound mark, so that mark must not change between
    // allocation and return.
    VlBlockMgr* pool = primNodeBound(node) != nullptr ? s->boundNodes : s->smallNodes;
    returnBlockItem(pool, node);
    return 0;
}

int32_t destroyPrimListPools(VlInstMarker* s)
{
    destroyBlockMgr(s->smallNodes);
    destroyBlockMgr(s->boundNodes);
    s->smallNodes = nullptr;
    s->boundNodes = nullptr;
    return 0;
}

void instUpdateBound(VlInstMarker* s, const VlBound* box)
{
    // One primitive without a box makes the state's bound unusable for good: later boxes return
    // early and do not bring it back.
    if (box == nullptr) {
        s->flags |= kInstNoBound;
        s->flags &= ~kInstBoundValid;
        return;
    }
    if (s->flags & kInstNoBound)
        return;
    if (s->flags & kInstBoundValid) {
        // Minima sit in v[0..2] and maxima in v[3..5]. With x from 0 to 2 and a new box from 1 to
        // 5, the result runs from 0 to 5.
        for (int i = 0; i < 3; ++i) {
            s->bound.v[i] = std::min(s->bound.v[i], box->v[i]);
            s->bound.v[3 + i] = std::max(s->bound.v[3 + i], box->v[3 + i]);
        }
        s->bound.kind = kBoundBox;
        return;
    }
    s->bound = *box;
    s->flags |= kInstBoundValid;
}

int32_t instAddPrim(VlRenderer* renderer, VlInstMarker* s, VlPrim* prim, const VlBound* box)
{
    VlPrimNode* node;
    int32_t status = allocPrimListNode(s, box, &node);
    if (status != 0)
        return status | kVlModUserClasses;
    // A class with members needs the state set as their owner too. primSetChildOwner receives it
    // through renderer->childOwner, which is cleared afterwards on success and failure alike. This
    // happens before linking, so on failure only the node has to go back.
    if (prim->cls->forEachChild != nullptr) {
        renderer->childOwner = s;
        status = primSetChildOwner(renderer, prim);
        renderer->childOwner = nullptr;
        if (status != 0) {
            freePrimListNode(s, node);
            return status | kVlModUserClasses;
        }
    }
    linkPrim(s, node, prim, box);
    return 0;
}

int32_t instAddNodeObject(VlRenderer* renderer, VlInstMarker* s, void* node, const VlBound* box)
{
    return addOldIntf(renderer, s, kOldIntfNode, node, box);
}

int32_t instAddKitObject(VlRenderer* renderer, VlInstMarker* s, VlObject* object, const VlBound* box)
{
    // The check comes before the data is made or a reference taken, so a rejected list is left
    // untouched.
    if (polyListCheck(static_cast<const VlPolyList*>(object)) != 0)
        return kVlBadPolygon;
    return addOldIntf(renderer, s, kOldIntfPolyList, object, box);
}

int32_t instAddMarker(VlRenderer* renderer, VlInstMarker* s, void* node, const VlBound* box)
{
    void* data;
    int32_t status = primNewData(renderer->rc.kit, kClassGeomMarker, nullptr, &data);
    if (status != 0)
        return status;
    auto* d = static_cast<VlMarkerData*>(data);
    d->node = node;
    if (box != nullptr) {
        d->bound = *box;
        d->bound.kind = kBoundBox;
        d->flags = 0;
    } else {
        // Without a box the marker's bound is everything, and the null box passed on also gives an
        // unbounded node and marks the state as having no bound.
        d->bound.kind = kBoundEverything;
        for (float& v : d->bound.v)
            v = 0.0f;
        d->flags = kMarkerNoBound;
    }
    return addWrapped(renderer, s, kClassGeomMarker, data, box);
}

int32_t instAddSSObject(VlRenderer* renderer, VlPrim* prim)
{
    if (renderer->kind != kRenderScanLine && renderer->kind != kRenderDepth)
        return 0;
    VlInstMarker* s = prim->owner;
    // Adding the same object twice is harmless: the second call finds the entry and answers 0, as
    // does an object without an owner.
    if (s == nullptr || instFindSSObject(s, prim) != nullptr)
        return 0;
    VlPrimNode* node;
    if (allocPrimListNode(s, nullptr, &node) != 0)
        return kVlNoMemory;
    auto* n = reinterpret_cast<VlSSNode*>(node);
    // The entry takes no reference. While released is 0 the pointer serves only for comparison;
    // instDestroy follows it only when released is set.
    n->ss = prim;
    n->released = 0;
    n->next = s->ssList;
    s->ssList = n;
    return 0;
}

VlSSNode* instFindSSObject(VlInstMarker* s, const VlPrim* prim)
{
    for (VlSSNode* n = s->ssList; n != nullptr; n = n->next)
        if (n->ss == prim)
            return n;
    return nullptr;
}

void instXformPair(const VlPrim* prim, VlXformPair* out)
{
    if ((prim->flags & kPrimFlag8) || prim->owner == nullptr) {
        out->flags = kXformIdentity;
        identityMatrix(&out->point);
        identityMatrix(&out->normal);
        return;
    }
    // The matrices are copied, so the pair does not follow later changes to the owner. The flag is
    // 0 even if the owner's matrices happen to be identities.
    out->flags = 0;
    out->point = prim->owner->point;
    out->normal = prim->owner->normal;
}
