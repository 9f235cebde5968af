// Attribute states and the gathering of descriptor lists. A gathering asks
// the application for batches of descriptors (with optional group starts),
// copies each batch, and makes one procedure list of them all.
#include "kit/procs/attr_state.h"

#include <cstring>

#include "kit/core/prims/bound.h"
#include "kit/core/prims/instance.h"
#include "kit/core/prims/scene.h"
#include "kit/core/render/renderer.h"
#include "kit/core/system/status.h"
#include "kit/procs/proc_list.h"

namespace {

constexpr int32_t kGatherRoom = 32;  // first room of the scratch arrays, and their growth

void releaseHeld(VlObject* o)
{
    if (o)
        vlRelease(o);
}

// Descriptor copies and group starts of one gathering.
struct Gathering {
    // Copies owned by the gathering until makeList hands them on. An entry is null where the
    // application's was.
    char** descs = nullptr;
    int32_t count = 0, room = 0;
    // Where each group starts, counted over all batches together.
    uint16_t* groups = nullptr;
    int32_t groupCount = 0, groupRoom = 0;
    int32_t batches = 0;
    bool grouped = false;  // a batch came with group starts

    // Frees the copies still owned. After a successful makeList count is 0, so just the two arrays
    // go; on an early return everything copied so far is freed.
    ~Gathering()
    {
        for (int32_t i = 0; i < count; ++i)
            freeBytes(descs[i]);
        freeBytes(descs);
        freeBytes(groups);
    }

    // Rounds the room up in steps of kGatherRoom: from 32, a need of 70 gives 96. The pointer and
    // room change only after the allocation succeeds, so a failure leaves them matching.
    template <typename T> static bool grow(T** array, int32_t* room, int32_t needed)
    {
        if (needed <= *room)
            return true;
        int32_t wanted = *room;
        while (wanted < needed)
            wanted += kGatherRoom;
        size_t bytes = 0;
        if (!vlSizeMul(static_cast<size_t>(wanted), sizeof(T), &bytes))
            return false;
        void* block = *array ? reGetBytes(*array, bytes) : getBytes(bytes);
        if (!block)
            return false;
        *array = static_cast<T*>(block);
        *room = wanted;
        return true;
    }

    int32_t addBatch(const char* const* batch, int32_t n, const uint16_t* starts, int32_t startCount)
    {
        if (n < 0 || (starts && startCount < 0) || count + n > kProcListMaxEntries)
            return kVlNoMemory;
        ++batches;
        const int32_t base = count;
        if (!grow(&descs, &room, count + n))
            return kVlNoMemory;
        // count rises with each copy, so if one fails the destructor frees exactly those made.
        // Null entries are kept, because dropping them would shift the group starts.
        for (int32_t i = 0; i < n; ++i) {
            char* copy = batch[i] ? newProcDesc(batch[i]) : nullptr;
            if (batch[i] && !copy)
                return kVlNoMemory;
            descs[count++] = copy;
        }
        // A batch without starts becomes one group. After a first batch of 3, a second with starts
        // 0 and 2 adds 3 and 5.
        const int32_t newGroups = (starts && startCount > 0) ? startCount : 1;
        if (!grow(&groups, &groupRoom, groupCount + newGroups))
            return kVlNoMemory;
        if (starts && startCount > 0) {
            grouped = true;
            for (int32_t g = 0; g < startCount; ++g)
                groups[groupCount++] = static_cast<uint16_t>(starts[g] + base);
        } else {
            groups[groupCount++] = static_cast<uint16_t>(base);
        }
        return 0;
    }

    // The list takes over the copies.
    ProcList* makeList()
    {
        // A single batch without starts is one plain list and needs no group table.
        const bool table = batches != 1 || grouped;
        ProcList* list = newProcListFromDescs(descs, count, table ? groups : nullptr, table ? groupCount : 0);
        if (list)
            count = 0;
        return list;
    }
};

// Runs one begin, next and end exchange and puts the result in *slot. An answer of 1 from begin
// succeeds and leaves the slot as it was; 1 from next ends the batches. The old list is released
// only once the new one exists, so a failure keeps it.
int32_t gather(VlRenderer* r, VlInstMarker* state, VlGatherBegin begin, VlGatherNext next, VlGatherEnd end,
               ProcList** slot)
{
    void* user = r->userValue;
    int32_t answer = begin(user, state->node);
    if (answer == -1 || answer == -2)
        return kVlStop;
    if (answer == 1)
        return 0;
    Gathering g;
    for (;;) {
        const char* const* batch = nullptr;
        const uint16_t* starts = nullptr;
        int32_t n = 0, startCount = 0;
        uint16_t unused = 0;
        answer = next(user, state->node, &batch, &n, &starts, &startCount, &unused);
        if (answer == -1)
            return kVlStop;
        if (answer == 1)
            break;
        int32_t status = g.addBatch(batch, n, starts, startCount);
        if (status)
            return status;
        // The batch has been copied by now, so the application may take its memory back in this
        // call.
        if (end(user, state->node, batch, n, starts, startCount) == -1)
            return kVlStop;
    }
    ProcList* list = g.makeList();
    if (!list)
        return kVlNoMemory;
    releaseHeld(*slot);
    vlRef(list);
    *slot = list;
    return 0;
}

}  // namespace

int32_t initStateStack(VlRenderer* r)
{
    VlInstMarker* root = newInstMarker(0);
    if (!root)
        return kVlNoMemory;
    root->flags |= kInstUnbound;
    root->refCount = 2;  // the root field and the current-state field
    r->rootState = root;
    r->currentState = root;
    return 0;
}

int32_t resetViewState(VlRenderer* r)
{
    resetCamera(&r->camera);
    const VlCamera& c = r->camera;
    int32_t status = getVMatrix(&r->viewMatrix, c.eye, c.second, c.up, (c.flags & kCameraDirection) ? 0 : 1);
    if (status)
        return status;
    adjunct(&r->viewMatrix, &r->normalMatrix);
    // There may be no root yet, so this can run before initStateStack.
    if (r->rootState)
        identityMatrix(&r->rootState->point);
    return 0;
}

int32_t setStateProcs(VlRenderer* r, void* node, const VlBound* bound)
{
    VlInstMarker* s = r->currentState;
    s->node = node;
    if (node)
        s->flags &= ~kInstUnbound;
    if (bound)
        s->bound = *bound;
    else
        s->flags |= kInstNoBound;
    // Surface procedures are gathered even when the lights fail; if both fail, the lights' status
    // is returned.
    int32_t status = getLights(r, s);
    int32_t attrs = getAttrs(r, s);
    return status ? status : attrs;
}

// Makes a child of the current state that starts with its matrices, procedure list and rtLights.
// lightProcs is not passed on.
int32_t pushState(VlRenderer* r)
{
    VlInstMarker* parent = r->currentState;
    VlInstMarker* s = newInstMarker(0);
    if (!s)
        return kVlModRenderer | kVlNoMemory;
    s->point = parent->point;
    s->normal = parent->normal;
    // The list is shared, not copied. A later getAttrs on the child replaces the child's pointer
    // and leaves the parent's list alone.
    if ((s->attrProcs = parent->attrProcs))
        vlRef(s->attrProcs);
    if ((s->rtLights = parent->rtLights))
        vlRef(s->rtLights);
    s->flags |= kInstUnbound;
    s->parent = parent;
    // New children go in at the head, so the child list runs from newest to oldest.
    s->nextSibling = parent->firstChild;
    parent->firstChild = s;
    s->refCount = 2;  // the parent's child list and the current-state field
    r->currentState = s;
    vlRelease(parent);  // the current-state field moves on; the parent stays held
    return 0;
}

// Steps back to the parent; at the root, or with no state, it does nothing and succeeds. The
// popped state stays in the tree.
int32_t popState(VlRenderer* r)
{
    VlInstMarker* s = r->currentState;
    if (!s || !s->parent)
        return 0;
    // The parent gains the current-state field's hold before the child loses it.
    vlRef(s->parent);
    r->currentState = s->parent;
    vlRelease(s);  // still held by its parent's child list
    return 0;
}

int32_t getAttrs(VlRenderer* r, VlInstMarker* state)
{
    return gather(r, state, r->attrBegin, r->attrNext, r->attrEnd, &state->attrProcs);
}

int32_t getLights(VlRenderer* r, VlInstMarker* state)
{
    return gather(r, state, r->lightBegin, r->lightNext, r->lightEnd, &state->lightProcs);
}
