// The attribute-state tree and the walk over the application's scene.
#include "kit/core/prims/scene.h"

#include "kit/core/prims/composites.h"
#include "kit/core/prims/instance.h"
#include "kit/core/prims/prim_helpers.h"
#include "kit/core/prims/primitives.h"
#include "kit/core/render/renderer.h"
#include "kit/core/system/status.h"
#include "kit/procs/attr_state.h"
#include "kit/procs/light_list.h"
#include "kit/procs/proc.h"

// Renderer option flag 4: test node bounds against the view while walking,
// and give every state's ray-trace light list all its own lights.
constexpr uint16_t kRenderFlag4 = 4;

// The normal matrix is derived from the finished product, so the multiplication has to come first.
// Without a current state nothing changes and the answer is still 0.
int32_t setTransform(VlRenderer* renderer, const Matrix4f* matrix)
{
    VlInstMarker* s = renderer->currentState;
    if (s == nullptr)
        return 0;
    s->local = *matrix;
    multMatrix(matrix, &s->point, &s->point);
    adjunct(&s->point, &s->normal);
    return 0;
}

// The child list is read only after fn has returned, so children that fn adds below its state are
// walked too. The next sibling is read after a child's whole subtree is done, so fn must not free
// the state it is given.
int32_t ourTraverse(VlRenderer* r, VlInstMarker* s, VlStateFn fn, void* value)
{
    if (fn == nullptr || s == nullptr)
        return 0;
    int32_t status = fn(r, s, value);
    for (VlInstMarker* c = s->firstChild; status == 0 && c != nullptr; c = c->nextSibling)
        status = ourTraverse(r, c, fn, value);
    return status;
}

int32_t ourTraversePost(VlRenderer* r, VlInstMarker* s, VlStateFn fn, void* value)
{
    if (fn == nullptr || s == nullptr)
        return 0;
    int32_t status = 0;
    for (VlInstMarker* c = s->firstChild; status == 0 && c != nullptr; c = c->nextSibling)
        status = ourTraversePost(r, c, fn, value);
    // A state is reached only when all of its children answered 0; otherwise the first nonzero
    // answer passes up through every ancestor without a further call of fn.
    return status == 0 ? fn(r, s, value) : status;
}

int32_t buildGlobalLights(VlRenderer* r)
{
    // Works in two passes over the state tree: the first counts, so that the list can be allocated
    // once at its full size, and the second fills it.
    int32_t count = 0;
    int32_t status = countSceneLights(r->rootState, &r->rc, &count, 1);
    if (status != 0)
        return status;
    if (r->rtLights != nullptr)
        vlRelease(r->rtLights);
    // The old list is dropped before the new one exists, so a failure further down leaves the
    // renderer with a null list and not with a stale one.
    r->rtLights = nullptr;
    if (count == 0)
        return 0;
    LightList* list = newLightList(count);
    if (list == nullptr)
        return kVlNoMemory;
    // This reference belongs to the renderer once the list is stored; on a failed fill the release
    // below gives it back.
    vlRef(list);
    status = fillSceneLights(r, r->rootState, list, 1);
    if (status != 0) {
        vlRelease(list);
        return status;
    }
    r->rtLights = list;
    return 0;
}

// Reads the parent's finished list, so a parent must be set up before its children, the order in
// which ourTraverse visits them. A parent without a list makes the state fall back on the global
// one.
int32_t setupRTLL(VlRenderer* r, VlInstMarker* s)
{
    ProcList* lights = s->lightProcs;
    // A state without lights keeps the list it has, while a state with lights of its own gets a
    // new list on every call.
    if (lights == nullptr && s->rtLights != nullptr)
        return 0;
    LightList* inherited = s->parent != nullptr && s->parent->rtLights != nullptr ? s->parent->rtLights : r->rtLights;
    if (lights == nullptr) {
        if (inherited != nullptr)
            vlRef(inherited);
        s->rtLights = inherited;
        return 0;
    }
    if (s->rtLights != nullptr)
        vlRelease(s->rtLights);
    s->rtLights = nullptr;

    // The state's own usable lights. Without renderer option flag 4 the
    // root's lights and the global ones are in the inherited list already.
    const bool every = (r->flags & kRenderFlag4) != 0;
    const bool root = s == r->rootState;
    const int32_t groups = sceneLightGroups(lights);
    constexpr int32_t kLocal = 32;
    ProcInstance* local[kLocal];
    // Up to 32 light groups fit on the stack; more take a heap array, which has to be freed on
    // every path below.
    ProcInstance** usable =
        groups <= kLocal ? local
                         : static_cast<ProcInstance**>(getBytesArray(static_cast<size_t>(groups), sizeof(void*)));
    if (usable == nullptr)
        return kVlNoMemory;
    int32_t own = 0, status = 0;
    for (int32_t g = 0; g < groups && status == 0; ++g) {
        ProcInstance* light;
        uint16_t flags = 0;
        const int32_t answer = sceneLightUsable(&r->rc, lights, g, &light, &flags);
        // An answer of 1 only leaves this light out; any other nonzero answer ends the loop and
        // becomes the result.
        if (answer == 1)
            continue;
        if (answer != 0) {
            status = answer;
        } else if (every || (!root && !(flags & 4))) {
            usable[own++] = light;
        }
    }
    // An upper bound used as the capacity; list->count holds the entries really present. With 3
    // own lights, one of them left out while filling, and 5 inherited, there is room for 8 and 7
    // are used.
    const int32_t count = own + (inherited != nullptr ? inherited->count : 0);
    LightList* list = nullptr;
    if (status == 0 && count > 0 && (list = newLightList(count)) == nullptr)
        status = kVlNoMemory;
    // A light to fill means that count is above 0, so here the list is either allocated or status
    // is already nonzero and the loop does not run.
    for (int32_t i = 0; i < own && status == 0; ++i)
        status = fillLightEntry(r, s, usable[i], list);
    if (usable != local)
        freeBytes(usable);
    if (list == nullptr)
        return status;
    vlRef(list);
    if (status == 0 && inherited != nullptr) {
        for (int32_t i = 0; i < inherited->count; ++i) {
            LightEntry& e = list->entries[list->count++];
            // Copying the entry copies its pointers only, so the new list takes its own references
            // to the procedure and the filters. Without them, releasing one list would pull them
            // from under the other.
            e = inherited->entries[i];
            if (e.proc != nullptr)
                vlRef(e.proc);
            if (e.filters != nullptr)
                vlRef(e.filters);
        }
        list->mask |= inherited->mask;
    }
    if (status != 0 || list->count == 0) {
        vlRelease(list);
        return status;
    }
    s->rtLights = list;
    return 0;
}

int32_t destroyEmptyPrimListPools(VlInstMarker* s)
{
    // Items never carved from a block are not on the free list, so they are taken off the total.
    // With 100 items, 60 of them uncarved, the pool is empty when 40 are free.
    auto empty = [](const VlBlockMgr* pool) {
        return pool != nullptr && pool->freeCount == pool->totalItems - pool->uncarved;
    };
    if (empty(s->smallNodes)) {
        destroyBlockMgr(s->smallNodes);
        s->smallNodes = nullptr;
    }
    if (empty(s->boundNodes)) {
        destroyBlockMgr(s->boundNodes);
        s->boundNodes = nullptr;
    }
    return 0;
}

namespace {

int32_t addOldInterface(VlRenderer* r, void* node)
{
    void* data;
    int32_t status = primNewData(r->rc.kit, kClassOldIntf, nullptr, &data);
    if (status != 0)
        return status;
    auto* d = static_cast<VlOldIntfData*>(data);
    d->kind = kOldIntfNode;
    d->value = node;
    return addKitPrim(r, kClassOldIntf, data, 0, nullptr);
}

int32_t addMarker(VlRenderer* r, void* node, const VlBound* bound)
{
    void* data;
    int32_t status = primNewData(r->rc.kit, kClassGeomMarker, nullptr, &data);
    if (status != 0)
        return status;
    auto* d = static_cast<VlMarkerData*>(data);
    d->node = node;
    float box[6];
    const float* given = nullptr;
    // A bound that cannot be turned into a box is treated like a missing one: the marker is
    // flagged as unbounded and the primitive is added without a box.
    if (bound != nullptr && boundToBox(bound, box) == 0) {
        d->bound = *bound;
        d->flags = 0;
        given = box;
    } else {
        d->bound.kind = kBoundEverything;
        for (float& v : d->bound.v)
            v = 0.0f;
        d->flags = kMarkerNoBound;
    }
    return addKitPrim(r, kClassGeomMarker, data, 0, given);
}

// The children of a node in the order the application gives them.
struct Children {
    static constexpr int32_t kLocal = 16;
    void* local[kLocal];
    void** nodes = local;
    int32_t count = 0, capacity = kLocal;

    ~Children()
    {
        if (nodes != local)
            freeBytes(nodes);
    }
    // On failure the list keeps its earlier contents and stays usable. The 17th child moves the 16
    // before it into an array for 32.
    bool push(void* node)
    {
        if (count == capacity) {
            size_t bytes;
            if (!vlSizeMul(static_cast<size_t>(capacity) * 2, sizeof(void*), &bytes))
                return false;
            void** grown = static_cast<void**>(getBytes(bytes));
            if (grown == nullptr)
                return false;
            for (int32_t i = 0; i < count; ++i)
                grown[i] = nodes[i];
            if (nodes != local)
                freeBytes(nodes);
            nodes = grown;
            capacity *= 2;
        }
        nodes[count++] = node;
        return true;
    }
};

int32_t gatherChildren(VlRenderer* r, void* node, Children* children)
{
    int32_t answer = r->sceneHasChildren(r->userValue, node);
    if (answer == -1)
        return kVlStop;
    if (answer == 1)
        return 0;
    // A null previous asks for the first child; after that each child is handed back to get the
    // one that follows.
    VlNode previous = nullptr;
    for (;;) {
        VlNode child = nullptr;
        answer = r->sceneChild(r->userValue, node, previous, &child);
        if (answer == -1)
            return kVlStop;
        if (answer == 1)
            return 0;
        if (!children->push(child)) {
            // When the report does not ask for a stop, this child is left out and the walk goes on
            // behind it.
            int32_t stop = reportError(kVlModRenderer | kVlNoMemory, r->rc.kit, 0);
            if (stop != 0)
                return stop;
        }
        previous = child;
    }
}

// What a node adds below the state bound to it: its geometry, the function
// and the children.
int32_t visitNode(VlRenderer* r, void* node, const VlBound* bound, VlStateFn fn, void* value)
{
    int32_t answer = r->oldHasGeometry(r->userValue, node);
    if (answer == -1)
        return kVlStop;
    int32_t status = 0;
    if (answer == 0 && (status = addOldInterface(r, node)) != 0)
        return status;
    if ((status = addMarker(r, node, bound)) != 0)
        return status;
    // An unbound state skips fn, but its children are walked all the same.
    VlInstMarker* s = r->currentState;
    if (!(s->flags & kInstUnbound) && fn != nullptr && (status = fn(r, s, value)) != 0)
        return status;

    Children children;
    // All children are collected before the first is visited, so the application's iteration over
    // one node is finished before it begins on another.
    if ((status = gatherChildren(r, node, &children)) != 0)
        return status;
    for (int32_t i = 0; i < children.count && status == 0; ++i) {
        float b[6];
        answer = r->sceneBound(r->userValue, children.nodes[i], b);
        if (answer == -1)
            return kVlStop;
        VlBound childBound;
        // A child without a bound is passed on with null, which keeps it from being skipped; nodes
        // below it are still tested by their own bounds.
        const VlBound* given = nullptr;
        if (answer == 0) {
            childBound.kind = kBoundBox;
            for (int k = 0; k < 6; ++k)
                childBound.v[k] = b[k];
            given = &childBound;
        }
        status = appTraverse(r, children.nodes[i], given, fn, 0, value);
    }
    return status;
}

}  // namespace

int32_t appTraverse(VlRenderer* r, void* node, const VlBound* bound, VlStateFn fn, int32_t noPush, void* value)
{
    Matrix4f local, placed;
    const int32_t answer = r->sceneMatrix(r->userValue, node, &local);
    if (answer == -1)
        return kVlStop;
    const bool moved = answer == 0;
    // The product is needed before the push, since the view test has to place the bound without
    // making a state for a node that may be skipped.
    if (moved)
        multMatrix(&local, &r->currentState->point, &placed);

    if (bound != nullptr && (r->flags & kRenderFlag4)) {
        int32_t viewClass = 0;
        // The whole subtree is dropped here, with no state to undo. If the classification itself
        // fails, the node is kept.
        if (boxViewClass(r->rc.viewBox, moved ? &placed : &r->currentState->point, bound, &viewClass) == 0 &&
            viewClass == -1)
            return 0;
    }

    int32_t status = 0;
    if (!noPush && (status = r->pushState(r)) != 0)
        return status;
    status = setStateProcs(r, node, bound);
    if (status == 0) {
        if (moved) {
            r->currentState->point = placed;
            adjunct(&placed, &r->currentState->normal);
        }
        status = visitNode(r, node, bound, fn, value);
    }
    // The pop also follows a failed visit, so the state stack stays balanced. With noPush the
    // node's matrix and procedures remain on the caller's state.
    if (!noPush)
        r->popState(r);
    return status;
}
