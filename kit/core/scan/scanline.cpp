// The scan-line renderer (renderer kind 1): creation with its option table,
// the render driver from the application's scene root to the scan loop, the
// bound passes over the instance tree, the filing of visible primitives in
// the Y-sort list, and destruction.
#include <cmath>
#include <cstring>

#include "kit/core/prims/bound.h"
#include "kit/core/prims/composites.h"
#include "kit/core/prims/instance.h"
#include "kit/core/prims/primitives.h"
#include "kit/core/prims/scene.h"
#include "kit/core/render/camera.h"
#include "kit/core/render/renderer.h"
#include "kit/core/render/renderers.h"
#include "kit/core/scan/adaptive.h"
#include "kit/core/scan/add_methods.h"
#include "kit/core/scan/edges.h"
#include "kit/core/scan/markers.h"
#include "kit/core/scan/scan_loop.h"
#include "kit/core/scan/scene_walk.h"
#include "kit/core/scan/shadow_volumes.h"
#include "kit/core/scan/skeleton.h"
#include "kit/core/system/stats.h"
#include "kit/core/system/status.h"
#include "kit/procs/proc.h"
#include "kit/procs/proc_list.h"
#include "kit/procs/shading_context.h"
#include "kit/tables/table_options.h"

namespace {

struct VlScanOptions {
    int32_t flags;
    int32_t rayTreeDepth;
    float pruningThreshold;
    float mapFilterScale;
    float interReflect, interRefract, intraReflect, intraRefract;
    float interShadow, intraShadow;
    float contrastTolerance;
};

int32_t parseScanOptions(const char* text, VlScanOptions* o)
{
    *o = VlScanOptions{0, 4, 0.0f, 1.0f, 0.001f, 0.001f, 1.0f, 1.0f, 0.001f, 1.0f, 0.01f};
    const TableOption templates[] = {
        {"flags", &o->flags, kOptOneInt},
        {"rayTreeDepth", &o->rayTreeDepth, kOptOneInt},
        {"rayTracePruningThreshold", &o->pruningThreshold, kOptOneFloat},
        {"rayTraceMapFilterScale", &o->mapFilterScale, kOptOneFloat},
        {"rayTraceInterReflectScale", &o->interReflect, kOptOneFloat},
        {"rayTraceInterRefractScale", &o->interRefract, kOptOneFloat},
        {"rayTraceIntraReflectScale", &o->intraReflect, kOptOneFloat},
        {"rayTraceIntraRefractScale", &o->intraRefract, kOptOneFloat},
        {"rayTraceInterShadowScale", &o->interShadow, kOptOneFloat},
        {"rayTraceIntraShadowScale", &o->intraShadow, kOptOneFloat},
        {"aaaContrastTolerance", &o->contrastTolerance, kOptOneFloat},
        {nullptr, nullptr, 0},
    };
    if (text == nullptr || *text == 0)
        return 0;
    return parseTableOptions(templates, text);
}

inline void releaseHeld(void* object)
{
    if (object != nullptr)
        vlRelease(static_cast<VlObject*>(object));
}

int32_t addInstancePrims(VlRenderer* r, VlInstMarker* s, void*)
{
    const bool rayTrace = (r->flags & kScanRayTrace) != 0;
    if ((s->flags & kInstUnbound) || s->prims == nullptr)
        return 0;
    const VlInstMarker* parent = s->parent;
    // A bound that stands for the parent's was never checked against it: its
    // instance does not inherit the parent's "wholly inside".
    if (parent != nullptr && (parent->flags & kInstInside) && !(s->flags & kInstShared))
        s->flags |= kInstInside;
    if (parent != nullptr && (parent->flags & kInstHidden))
        s->flags |= kInstHidden;
    if ((s->flags & kInstHidden) && !rayTrace)
        return 0;

    Visibility iv{-1, 0.0f, -1.0f};
    const bool inside = (s->flags & kInstInside) != 0;
    if (!(s->flags & kInstHidden)) {
        int32_t status = boundVisibility(r, s, &s->bound, inside, &iv);
        if (status != 0)
            return status;
    }
    if (iv.cls == 1)
        s->flags |= kInstInside;

    // The bound nodes were carved one after another and the list holds them
    // newest first, a block's nodes together: unless some went back to the
    // pool, each block is done once its nodes are, and goes back to the heap
    // then, so that the markers made here take the nodes' room instead of
    // adding to it. A node found outside the newest block returns to the
    // pool, and its block stays until the end.
    VlBlockMgr* nodes = s->boundNodes;
    int32_t nodesLeft = nodes != nullptr && nodes->freeCount == 0 ? newestBlockCarved(nodes) : 0;
    const char *blockFirst = nullptr, *blockEnd = nullptr;
    if (nodesLeft > 0)
        newestBlockRoom(nodes, &blockFirst, &blockEnd);

    // Every bound below is tested under the instance's matrix.
    VlBoxViewer viewer;
    prepareBoxViewer(r->rc.viewBox, &s->point, &viewer);
    int32_t status = 0;
    bool killMade = false;
    while (s->prims != nullptr) {
        VlPrimNode* node = s->prims;
        s->prims = node->next;
        VlPrim* prim = node->prim;
        const VlBound* bound = primNodeBound(node);
        const char* at = reinterpret_cast<const char*>(node);
        const bool byBlock = nodesLeft > 0 && bound != nullptr && at >= blockFirst && at < blockEnd;
        if (status == 0 && iv.cls >= 0) {
            if (s->flags & kInstInside)
                prim->flags |= kPrimInsideView;
            Visibility pv = iv;
            if (bound != nullptr)
                status = boundVisibilityWith(r, &viewer, bound, (s->flags & kInstInside) != 0, &pv);
            if (status == 0) {
                if (pv.cls == 1)
                    prim->flags |= kPrimInsideView;
                if (pv.cls >= 0) {
                    // The primitive waits for its top row; the instance
                    // leaves the tree behind the row of its bottom.
                    float top = pv.top;
                    YSortEntry* marker = nullptr;
                    status = addINYSM(r, prim, &top, pv.cls, &marker);
                    // A ray that reaches the instance's box first needs it
                    // before the scan does.
                    if (status == 0 && rayTrace)
                        status = registerForRays(r, prim, marker, top);
                    if (status == 0 && !killMade) {
                        killMade = true;
                        status = addInstanceKillMarker(r, s, iv.bottom);
                    }
                } else {
                    int32_t flag = 0;
                    status = rtOnly(r, prim, &flag);
                }
            }
        } else if (status == 0) {
            // Out of the camera's sight: only rays may still want it.
            int32_t flag = 0;
            status = rtOnly(r, prim, &flag);
        }
        releaseHeld(prim);
        if (!byBlock) {
            freePrimListNode(s, node);
        } else if (--nodesLeft == 0) {
            releaseNewestBlock(nodes);
            nodesLeft = newestBlockCarved(nodes);
            newestBlockRoom(nodes, &blockFirst, &blockEnd);
        }
    }
    destroyPrimListPools(s);
    return status;
}

int32_t instanceLights(VlRenderer* r, VlInstMarker* s, void*) { return setupRTLL(r, s); }

// ---- Ray-tracing hierarchy ---------------------------------------------------------

// Gives the instance its bounding box for rays, a member of its parent's:
// the box holds the instance (its owner, whose matrix carries the bound to
// camera space); the instance only links to it, since the box outlives the
// instance's place in the tree. An instance whose bound stands for its
// parent's shares the parent's box.
int32_t makeInstanceBox(VlRenderer* r, VlInstMarker* s, void*)
{
    VlInstMarker* parent = s->parent;
    VlPrim* parentBox = parent != nullptr ? parent->ssObject : nullptr;
    if ((s->flags & kInstShared) && parentBox != nullptr) {
        s->ssObject = parentBox;
        return 0;
    }
    VlContext* ctx = r->rc.kit;
    void* data = nullptr;
    int32_t status = primNewData(ctx, kClassBBox, nullptr, &data);
    if (status != 0)
        return status;
    auto* d = static_cast<VlBBoxData*>(data);
    d->flags = s->bound.kind == kBoundEverything ? uint32_t{kBBoxUnbounded} : 0u;
    d->bound = s->bound;
    d->value = 0;
    VlPrim* box = nullptr;
    status = primCreate(ctx, &box, data, kClassBBox);
    if (status != 0) {
        classFreeData(ctx, kClassBBox, data);
        return status;
    }
    box->flags |= kPrimKitMade;
    box->owner = s;
    vlRef(s);
    vlRef(box);
    if (parentBox != nullptr)
        status = parentBox->cls->addChild(parentBox, box, nullptr);
    else
        r->rc.hierarchy = box;
    if (parentBox != nullptr)
        vlRelease(box);
    if (status != 0)
        return status;
    s->ssObject = box;
    return 0;
}

int32_t buildRayHierarchy(VlRenderer* r, VlInstMarker* top)
{
    // A render before this one leaves its boxes, and the ray-trace-only
    // markers registered with them.
    releaseHeld(r->rc.hierarchy);
    r->rc.hierarchy = nullptr;
    flushRayOnlyList(r->skeleton);
    if (top == nullptr)
        return 0;
    return ourTraverse(r, top, makeInstanceBox, nullptr);
}

// ---- Render ------------------------------------------------------------------------

int32_t scanLineRender(VlRenderer* r, void*)
{
    VlSkeleton* sk = r->skeleton;
    sk->od->combine = r->combineFront;
    releaseHeld(sk->fogProcs);
    sk->fogProcs = r->fogProcs;
    if (sk->fogProcs != nullptr)
        vlRef(sk->fogProcs);
    sk->fogSlot = &r->fogProc;
    releaseHeld(sk->errorShader);
    sk->errorShader = r->errorShader;
    if (sk->errorShader != nullptr)
        vlRef(sk->errorShader);
    // The fog procedure is the fog list's first entry.
    if (r->fogProc == nullptr && r->fogProcs != nullptr && r->fogProcs->entryCount > 0) {
        uint32_t mask = 0;
        ProcInstance* fog = nullptr;
        int32_t status = getProcByIdx(r->fogProcs, &r->rc, 0, 0, &mask, &fog);
        if (vlIsStop(status))
            return status;
        if (fog != nullptr) {
            vlRef(fog);
            r->fogProc = fog;
        }
    }

    int32_t status = buildInstanceTree(r);
    if (status != 0)
        return status;
    VlInstMarker* top = r->rootState;
    instanceBoundPasses(r);

    // The lights of the scene, and the lights of each instance.
    status = buildGlobalLights(r);
    if (status == 0)
        status = ourTraverse(r, top, instanceLights, nullptr);
    if (status != 0)
        return status;

    // Shadow volumes hang under the root as instances of their own.
    if (r->flags & kScanShadowVolumes) {
        status = ourTraversePost(r, top, instShadows, nullptr);
        if (status != 0)
            return status;
    }

    // Rays walk the instances' boxes; the primitives wait in them until a
    // ray or the scan reaches them.
    if (r->flags & kScanRayTrace) {
        status = buildRayHierarchy(r, top);
        if (status != 0)
            return status;
    }

    status = ourTraverse(r, top, addInstancePrims, nullptr);
    if (status != 0)
        return status;
    return aascan(r);
}

// The four add methods put one primitive on the current attribute state.
inline const VlBound* boxOf(const float* b, VlBound* bound)
{
    if (b == nullptr)
        return nullptr;
    bound->kind = kBoundBox;
    std::memcpy(bound->v, b, 6 * sizeof(float));
    return bound;
}

}  // namespace

int32_t scanAddOldValue(VlRenderer* r, void* value, const float* box)
{
    VlBound bound;
    return instAddNodeObject(r, r->currentState, value, boxOf(box, &bound));
}

int32_t scanAddOldObject(VlRenderer* r, VlObject* object, const float* box)
{
    VlBound bound;
    return instAddKitObject(r, r->currentState, object, boxOf(box, &bound));
}

int32_t scanAddPrim(VlRenderer* r, VlPrim* prim, const float* box)
{
    // A primitive that continues the one before it takes its id.
    if (prim->flags & kPrimContinues)
        prim->id = static_cast<int32_t>(r->lastPrimId);
    else
        r->lastPrimId = prim->id;
    VlBound bound;
    return instAddPrim(r, r->currentState, prim, boxOf(box, &bound));
}

int32_t scanAddGeomMarker(VlRenderer* r, void* value, const float* box)
{
    VlBound bound;
    return instAddMarker(r, r->currentState, value, boxOf(box, &bound));
}

int32_t newScanLineRenderer(VlContext* ctx, int32_t, VlRenderer** out, void* userValue, VlRenderView* view,
                            VlCamera* camera, TableCache* appTableCache, const char* options)
{
    *out = nullptr;
    printStats("Start");
    VlScanOptions o;
    int32_t status = parseScanOptions(options, &o);
    if (status != 0)
        return status | kVlModRenderer;

    uint16_t flags = static_cast<uint16_t>(o.flags);
    // Without ray tracing the view's sample level is 1, whatever it was.
    if (!(flags & kScanRayTrace))
        view->rtLevel = 1;
    if (view->rtLevel < 1 || view->rtLevel > 3)
        return kVlModRenderer | kVlBadRTLevel;
    if (view->aaMode < 1 || view->aaMode > 8)
        return kVlModRenderer | kVlBadAAMode;
    if (flags & kScanRayTrace)
        flags |= kScanRayRegister;
    else
        flags &= static_cast<uint16_t>(~kScanConeFootprints);

    VlRenderer* r;
    status = newRendererRecord(ctx, appTableCache, freeScanLineRenderer, view, userValue, flags, camera, &r);
    if (status != 0)
        return status;
    r->render = scanLineRender;
    r->addOldValue = scanAddOldValue;
    r->addOldObject = scanAddOldObject;
    r->addPrim = scanAddPrim;
    r->addGeomMarker = scanAddGeomMarker;

    if (flags & kScanRayTrace) {
        const float scales[6] = {
            o.interReflect, o.interRefract, o.interShadow, o.intraReflect, o.intraRefract, o.intraShadow};
        std::memcpy(r->rayScales, scales, sizeof scales);
    }
    if (flags & kScanConeFootprints) {
        float m = view->width < view->height ? view->width : view->height;
        if (m < 1.0f)
            m = 1.0f;
        r->coneFactor = camera->kind == kCameraPerspective
                            ? camera->fov / m * o.mapFilterScale * 2.828f * 3.14159265358979f / 180.0f
                            : o.mapFilterScale / m * 23166.976f;
    }
    r->rc.rayTreeDepth = o.rayTreeDepth;
    r->rc.rayPruneThreshold = o.pruningThreshold;

    // The output descriptor fixes the sample grid; the camera and the
    // skeleton see the view in samples.
    VlOutputDesc* od = allocOutputDesc();
    if (od == nullptr) {
        freeScanLineRenderer(r);
        return kVlModRenderer | kVlNoMemory;
    }
    vlRef(od);
    printStats("newOutputDesc");
    status = newOutputDesc(od, view, r, flags);
    if (status == 0) {
        printStats("initOutputDesc");
        VlRenderView samples = *view;
        samples.width = od->sampleWidth;
        samples.height = od->sampleHeight;
        r->view = &samples;
        status = setCamera(r, camera);
        if (status == 0)
            status = initRender(&r->skeleton, od, ctx, flags, r->rc.viewBox, &r->camera, &samples);
        r->view = view;
    }
    vlRelease(od);
    if (status != 0) {
        freeScanLineRenderer(r);
        return status | kVlModRenderer;
    }
    VlSkeleton* sk = r->skeleton;
    sk->userValue = userValue;
    sk->renderer = r;
    sk->contrastTolerance = o.contrastTolerance;
    status = newAdaptiveState(&sk->adaptive, view, flags, o.contrastTolerance);
    if (status != 0) {
        freeScanLineRenderer(r);
        return status | kVlModRenderer;
    }

    status = attachShadingContext(r, kScanShadingMask);
    if (status == 0) {
        r->rc.shading->renderContext = &r->rc;
        status = sk->od->openOutput(sk);
        if (status != 0)
            status |= kVlModRenderer;
    }
    if (status != 0) {
        freeScanLineRenderer(r);
        return status;
    }
    *out = r;
    return 0;
}

int32_t freeScanLineRenderer(void* object)
{
    auto* r = static_cast<VlRenderer*>(object);
    releaseHeld(r->rtLights);
    r->rtLights = nullptr;
    if (r->flags & kScanRayTrace)
        releaseHeld(r->rc.hierarchy);
    r->rc.hierarchy = nullptr;
    VlSkeleton* sk = r->skeleton;
    if (sk != nullptr) {
        if (sk->od != nullptr)
            sk->od->closeOutput(sk);
        freeSkeleton(sk);
        r->skeleton = nullptr;
    }
    if (r->rootState != nullptr)
        ourTraverse(r, r->rootState, dropInstancePrims, nullptr);
    freeRendererStates(r);
    freeRendererCommon(r);
    freeBytes(r);
    printStats("Finish");
    return 0;
}
