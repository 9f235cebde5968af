// A primitive's surface procedure, made on demand from its owner's attribute
// list. A procedure that cannot be made or does not fit is reported to the
// application; when the application lets the render go on, the renderer's
// error shader stands in, so that the primitive is still drawn.
#include "kit/core/prims/prim_surface.h"
#include "kit/core/prims/instance.h"
#include "kit/core/prims/primitives.h"
#include "kit/core/prims/scene.h"
#include "kit/core/render/renderer.h"
#include "kit/core/render/vertex.h"
#include "kit/core/system/status.h"
#include "kit/procs/proc.h"
#include "kit/procs/proc_list.h"

namespace {

// The renderer's fog instance, made once from the fog list's first entry. A
// fog procedure with an output is reported once and then left out.
int32_t ensureFog(VlRenderer* r)
{
    if (r->fogProcs == nullptr || r->fogProc != nullptr)
        return 0;
    ProcInstance* fog;
    uint32_t mask;
    int32_t status = getProcOrErrorShader(r, r->fogProcs, 0, &fog, &mask);
    if (status != 0)
        return status;
    vlRef(fog);
    r->fogProc = fog;
    if (fog->outputType != 0 && fog != r->errorShader) {
        fog->state |= kProcFailed;
        return reportError(kVlModProcs | kVlFogOutput, r->rc.kit, 0);
    }
    return 0;
}

}  // namespace

int32_t getProcOrErrorShader(VlRenderer* r, ProcList* list, int32_t index, ProcInstance** instance, uint32_t* mask)
{
    int32_t status = getProcByIdx(list, &r->rc, 0, index, mask, instance);
    if (status != 0) {
        if (status & kVlStop)
            return status;
        int32_t answer = reportError(status | kVlModProcs, r->rc.kit, 0);
        if (answer != 0)
            return answer;
        *instance = r->errorShader;
        *mask = 0;
    }
    if (list != nullptr)
        setEntryMask(list, index, *mask);
    return 0;
}

int32_t primSurfaceProc(VlRenderer* r, VlPrim* prim, int32_t attrIndex, uint32_t* mask)
{
    if (prim->surface != nullptr) {
        *mask = prim->mask;
        return 0;
    }
    ProcList* list = prim->owner != nullptr ? prim->owner->attrProcs : nullptr;
    // Every primitive after the first of its surface finds the instance made.
    if (primSurfaceProcAtHand(r, prim, attrIndex, mask))
        return 0;
    ProcInstance* instance;
    uint32_t m;
    int32_t status = getProcOrErrorShader(r, list, attrIndex, &instance, &m);
    if (status != 0)
        return status;
    status = ensureFog(r);
    if (status != 0)
        return status;
    m = primSceneMask(r, prim, m);
    vlRef(instance);
    prim->surface = instance;
    prim->mask = m;
    *mask = m;
    return 0;
}

int32_t primSurfaceMask(VlRenderer* r, VlPrim* prim, int32_t attrIndex, uint32_t* mask)
{
    ProcList* list = prim->owner != nullptr ? prim->owner->attrProcs : nullptr;
    if (primSurfaceMaskAtHand(r, prim, attrIndex, mask))
        return 0;
    uint32_t m = 0, known = 0;
    if (list != nullptr && getEntryMask(list, attrIndex, &m, &known) == 0 && known) {
        int32_t status = ensureFog(r);
        if (status != 0)
            return status;
        *mask = primSceneMask(r, prim, m);
        return 0;
    }
    if (prim->surface != nullptr) {
        *mask = prim->mask;
        return 0;
    }
    return primSurfaceProc(r, prim, attrIndex, mask);
}

int32_t primCheckSurfaceProc(VlRenderer* r, VlPrim* prim, uint32_t* mask, uint32_t* allowed, int32_t* floatsPerVertex)
{
    if (r->kind == kRenderLineDraw || r->kind == kRenderDepth || prim->surface == nullptr)
        return 0;
    if (primSurfaceFits(r, prim, *mask, *allowed))
        return 0;
    uint16_t expected = (prim->flags & kPrimNoColour) ? kOutNone : kOutSurface;
    int32_t status = vfyShadeTree(prim->surface, *mask, *allowed, expected);
    if (status == 0)
        return 0;
    int32_t answer = reportError(status | kVlModProcs, r->rc.kit, 0);
    if (answer != 0)
        return answer;
    vlRelease(prim->surface);
    vlRef(r->errorShader);
    prim->surface = r->errorShader;
    prim->mask = 0;
    *mask = 0;
    *allowed = 0;
    *floatsPerVertex = 3;
    return 0;
}
