// The surface procedure of a primitive after the first of its surface: the
// answers of primSurfaceMask, primSurfaceProc and primCheckSurfaceProc when
// the owner's list entry already holds a sound instance, inline, since the
// preparation of every triangle asks them. Each answers false, having
// changed nothing, when the full function must answer instead.
#pragma once

#include <cstdint>

#include "kit/core/prims/instance.h"
#include "kit/core/prims/primitives.h"
#include "kit/core/prims/scene.h"
#include "kit/core/render/renderer.h"
#include "kit/procs/proc.h"
#include "kit/procs/proc_list.h"

// What the renderer's lights and fog add to a surface mask, and what the
// renderer kind keeps of it.
inline uint32_t primSceneMask(const VlRenderer* r, const VlPrim* prim, uint32_t mask)
{
    if (prim->owner != nullptr && prim->owner->rtLights != nullptr)
        mask |= prim->owner->rtLights->mask;
    const ProcInstance* fog = r->fogProc;
    if (fog != nullptr && !(fog->state & kProcFailed) && fog != r->errorShader)
        mask |= fog->mask;
    if (r->kind == kRenderDepth || r->kind == kRenderLineDraw)
        mask &= 16u | 8u;
    return mask;
}

// The renderer's fog needs nothing more: no fog list, or its instance made.
inline bool primFogSettled(const VlRenderer* r) { return r->fogProcs == nullptr || r->fogProc != nullptr; }

// The owner's list entry of the index, as getEntryMask finds it (and
// getProcByIdx in a list without groups); null outside the list.
inline ProcListEntry* primListEntry(const VlPrim* prim, int32_t index)
{
    ProcList* list = prim->owner != nullptr ? prim->owner->attrProcs : nullptr;
    return list != nullptr && index >= 0 && index < list->entryCount ? &list->entries[index] : nullptr;
}

// primSurfaceMask of an entry whose mask is known.
inline bool primSurfaceMaskAtHand(const VlRenderer* r, const VlPrim* prim, int32_t index, uint32_t* mask)
{
    const ProcListEntry* e = primListEntry(prim, index);
    if (e == nullptr || !e->maskKnown || !primFogSettled(r))
        return false;
    *mask = primSceneMask(r, prim, e->mask);
    return true;
}

// primSurfaceProc of a primitive without a procedure whose entry holds a
// sound instance: the entry's mask set, the instance held.
inline bool primSurfaceProcAtHand(const VlRenderer* r, VlPrim* prim, int32_t index, uint32_t* mask)
{
    if (prim->surface != nullptr || !primFogSettled(r))
        return false;
    ProcListEntry* e = primListEntry(prim, index);
    if (e == nullptr || prim->owner->attrProcs->groups != nullptr)
        return false;
    ProcInstance* made = e->instance;
    if (made == nullptr || (made->state & kProcFailed))
        return false;
    e->mask = made->mask;
    e->maskKnown = 1;
    const uint32_t m = primSceneMask(r, prim, made->mask);
    vlRef(made);
    prim->surface = made;
    prim->mask = m;
    *mask = m;
    return true;
}

// primCheckSurfaceProc of a procedure that fits.
inline bool primSurfaceFits(const VlRenderer* r, const VlPrim* prim, uint32_t mask, uint32_t allowed)
{
    if (r->kind == kRenderLineDraw || r->kind == kRenderDepth || prim->surface == nullptr)
        return true;
    const uint16_t expected = (prim->flags & kPrimNoColour) ? kOutNone : kOutSurface;
    return prim->surface->outputType == expected && !(mask & ~allowed);
}
