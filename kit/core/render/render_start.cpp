// Renderer start and the common part of every renderer: default slots and
// callbacks, the table cache of each render, the descriptor lists, the
// callback setters and the error report.
#include <cstring>

#include "kit/core/prims/instance.h"
#include "kit/core/prims/primitives.h"
#include "kit/core/prims/scene.h"
#include "kit/core/render/combine.h"
#include "kit/core/render/renderer.h"
#include "kit/core/render/renderers.h"
#include "kit/core/system/stats.h"
#include "kit/core/system/status.h"
#include "kit/procs/attr_state.h"
#include "kit/procs/packet_log.h"
#include "kit/procs/proc.h"
#include "kit/procs/proc_list.h"
#include "kit/procs/shading_context.h"
#include "kit/tables/context.h"
#include "kit/tables/kit_stubs.h"
#include "kit/tables/table_cache.h"

namespace {

// Default slots and callbacks: with them the application's scene graph is
// empty, and geometry can only come through add methods that a concrete
// renderer installs.
int32_t renderNothing(VlRenderer*, void*) { return 0; }
// Unlike the empty render method, which answers 0, the add defaults answer kVlNotAvailable, so a
// caller learns that its geometry was not taken.
int32_t addValueUnavailable(VlRenderer*, void*, const float*) { return kVlNotAvailable; }
int32_t addObjectUnavailable(VlRenderer*, VlObject*, const float*) { return kVlNotAvailable; }
int32_t addPrimUnavailable(VlRenderer*, VlPrim*, const float*) { return kVlNotAvailable; }
// Answers 1, the same answer that the other empty gather and scene queries give, while the end and
// per-node defaults answer 0.
int32_t gatherBeginNone(void*, VlNode) { return 1; }
int32_t gatherNextNone(void*, VlNode, const char* const**, int32_t*, const uint16_t**, int32_t*, uint16_t*)
{
    // The output parameters stay unwritten here, as in the other empty queries, so a caller must
    // test the answer before it reads them.
    return 1;
}
int32_t gatherEndNone(void*, VlNode, const char* const*, int32_t, const uint16_t*, int32_t) { return 0; }
int32_t oldHasNone(void*, VlNode) { return 1; }
int32_t oldNextPolyNone(void*, VlNode, void**, uint32_t*, int32_t*) { return 1; }
int32_t oldPolyVertsNone(void*, VlNode, void*, uint16_t*, int32_t*) { return 1; }
int32_t oldNextVertexNone(void*, VlNode, void*, float*) { return 1; }
int32_t oldSpareNone(void*, VlNode) { return 0; }
int32_t rootNone(void*, VlNode*) { return 1; }
int32_t hasChildrenNone(void*, VlNode) { return 1; }
int32_t childNone(void*, VlNode, VlNode, VlNode*) { return 1; }
int32_t boundNone(void*, VlNode, float*) { return 1; }
int32_t matrixNone(void*, VlNode, Matrix4f*) { return 1; }
int32_t perNodeNone(VlRenderer*, VlNode) { return 0; }
int32_t primDestroyNone(VlPrim*) { return 1; }
// Adapts freeRendererCommon to the destroy slot, which takes a void pointer. It serves only until
// newRendererRecord stores the concrete renderer's own destroy method.
int32_t freeCommonMethod(void* renderer) { return freeRendererCommon(static_cast<VlRenderer*>(renderer)); }

// Used for both the shading-context pools and the prepared-polygon pool that initRendererCommon
// makes.
constexpr int32_t kPoolFirst = 20;
constexpr int32_t kPoolGrowth = 20;

// Drops one reference and tolerates null, so cleanup can run over fields that were never filled.
// It does not clear the caller's pointer; callers do that themselves. The cast from void adjusts
// no address, so the VlObject part must lie at the very start of whatever is passed.
inline void releaseHeld(void* object)
{
    if (object != nullptr)
        vlRelease(static_cast<VlObject*>(object));
}

// Gives the slots, callbacks and held pointers a defined value before anything is allocated. The
// failure path of initRendererCommon depends on this: it releases states, pools and the polygon
// manager whether or not they were reached. The camera is not set here; newRendererRecord copies
// it in afterwards.
void setDefaults(VlContext* ctx, VlRenderer* r, TableCache* appTableCache)
{
    r->destroy = freeCommonMethod;
    r->render = renderNothing;
    r->setTransform = setTransform;
    r->setAttrProcs = setAttrProcs;
    r->setFogProcs = setFogProcs;
    r->setBackgroundProcs = setBackgroundProcs;
    r->setLightProcs = setLightProcs;
    r->addOldValue = addValueUnavailable;
    r->addOldObject = addObjectUnavailable;
    r->addPrim = addPrimUnavailable;
    r->addGeomMarker = addValueUnavailable;
    r->pushState = pushState;
    r->popState = popState;
    r->attrBegin = gatherBeginNone;
    r->attrNext = gatherNextNone;
    r->attrEnd = gatherEndNone;
    r->lightBegin = gatherBeginNone;
    r->lightNext = gatherNextNone;
    r->lightEnd = gatherEndNone;
    r->oldHasGeometry = oldHasNone;
    r->oldNextPoly = oldNextPolyNone;
    r->oldPolyVerts = oldPolyVertsNone;
    r->oldNextVertex = oldNextVertexNone;
    r->oldSpare = oldSpareNone;
    r->sceneRoot = rootNone;
    r->sceneHasChildren = hasChildrenNone;
    r->sceneChild = childNone;
    r->sceneBound = boundNone;
    r->sceneMatrix = matrixNone;
    r->perNode = perNodeNone;
    r->primDestroy = primDestroyNone;

    // The render context is embedded in the record, so it lives exactly as long as the renderer;
    // the back pointer set below leads from it to the record.
    RenderContext& rc = r->rc;
    rc.inverseView = nullptr;
    rc.perspective = 0;
    rc.tableCache = nullptr;
    rc.kit = ctx;
    rc.viewBox = nullptr;
    rc.hierarchy = nullptr;
    rc.backgroundProcs = nullptr;
    rc.environment = nullptr;
    rc.spare = 0;
    rc.renderer = r;
    rc.rayTreeDepth = 4;
    rc.rayPruneThreshold = 0.0f;
    rc.shading = nullptr;
    for (int64_t& n : rc.raysCast)
        n = 0;

    r->view = nullptr;
    r->userValue = nullptr;
    r->outBegin = nullptr;
    r->outLines = nullptr;
    r->outEnd = nullptr;
    // Null means no polling: pollAbort then answers 0.
    r->abortPoll = nullptr;
    r->combineFront = combineFilterA;
    r->combineBack = combineFilterB;
    identityMatrix(&r->viewMatrix);
    identityMatrix(&r->normalMatrix);
    r->rootState = nullptr;
    r->currentState = nullptr;
    // Option flags stay 0 throughout initRendererCommon; newRendererRecord stores the real ones
    // only after it succeeds.
    r->flags = 0;
    r->rtLights = nullptr;
    r->shadowLights = nullptr;
    r->tableCache = nullptr;
    // Borrowed: beginRenderCommon copies its tables into the renderer's own cache, and
    // freeRendererCommon leaves it alone.
    r->appTableCache = appTableCache;
    r->fogProcs = nullptr;
    r->fogProc = nullptr;
    r->errorShader = nullptr;
    for (VlBlockMgr*& pool : r->sPools)
        pool = nullptr;
    r->sPoolFirst = r->sPoolGrowth = 0;
    r->sPoolCurrent = nullptr;
    for (int32_t& v : r->subRegion)
        v = 0;
    r->kind = 0;
    r->polyPool = nullptr;
    for (float& s : r->rayScales)
        s = 1.0f;
    r->skeleton = nullptr;
    r->childOwner = nullptr;
    r->expandingMarker = nullptr;
    r->lastPrimId = 0;
    r->coneFactor = 0.0f;
    r->shadowCollection = nullptr;
}

// The renderer's fallback surface procedure, used wherever a surface
// procedure cannot be made or does not fit.
int32_t makeErrorShader(VlContext* ctx, VlRenderer* r)
{
    // The instance is made on the render context, so setDefaults must have filled that context
    // first.
    ProcInstance* p = newProcInstance(&r->rc);
    if (p == nullptr)
        return kVlNoMemory;
    // This reference is the renderer's hold. It is dropped below on failure, otherwise by
    // freeRendererCommon.
    vlRef(p);
    // Cleared before the lookup, so mask and output type are defined even when the procedure has
    // no postParse slot to fill them.
    p->state = 0;
    p->mask = 0;
    p->outputType = 0;
    int32_t status = findProcByName(ctx, "errorShader", p);
    if (status == 0 && p->slots.postParse != nullptr)
        status = p->slots.postParse(p, &p->mask, &p->outputType);
    if (status != 0) {
        vlRelease(p);
        return status;
    }
    // Marked only after lookup and postParse have both succeeded, and stored only then, so
    // r->errorShader is either null or complete.
    p->state |= kProcFallback;
    r->errorShader = p;
    return 0;
}

// Copies the descriptors into kit allocations and makes a list of them; null
// when memory runs out (nothing is left allocated).
ProcList* listFromDescriptors(const char* const* descriptors, int32_t count, const uint16_t* groups, int32_t groupCount)
{
    // A negative count is treated as an empty list. With no entries the descriptor array is never
    // read, so it may then be null.
    if (count < 0)
        count = 0;
    // One pointer more than needed keeps the request above zero bytes: a count of 0 still asks for
    // one pointer, so a null answer can only mean lack of memory.
    auto** copies = static_cast<char**>(getBytesArray(static_cast<size_t>(count) + 1, sizeof(char*)));
    if (copies == nullptr)
        return nullptr;
    int32_t made = 0;
    for (; made < count; ++made) {
        // A null descriptor is kept as a null entry rather than skipped, so later entries keep
        // their index and the group starts still point at the right ones.
        const char* d = descriptors[made];
        copies[made] = nullptr;
        // Breaking out leaves made at the failed index. With three descriptors and a failure on
        // the second, made is 1, no list is built, and only copies[0] is freed below.
        if (d != nullptr && (copies[made] = newProcDesc(d)) == nullptr)
            break;
    }
    // On success the strings pass to the list and only the temporary array is freed here. When the
    // list cannot be made, the strings are still this function's to free.
    ProcList* list = made == count ? newProcListFromDescs(copies, count, groups, groupCount) : nullptr;
    if (list == nullptr)
        for (int32_t i = 0; i < made; ++i)
            freeBytes(copies[i]);
    freeBytes(copies);
    return list;
}

// Replaces a held list by a new one made from the descriptors.
int32_t replaceList(ProcList** slot, const char* const* descriptors, int32_t count, const uint16_t* groups,
                    int32_t groupCount)
{
    // The new list is complete before the old one is touched, so running out of memory leaves the
    // slot with its previous list.
    ProcList* list = listFromDescriptors(descriptors, count, groups, groupCount);
    if (list == nullptr)
        return kVlModRenderer | kVlNoMemory;
    // The slot's own reference is taken before the old list is let go; the slot holds exactly one
    // reference at the end.
    vlRef(list);
    releaseHeld(*slot);
    *slot = list;
    return 0;
}

// One signature for all constructors, the packet-log one included, lets renderStart choose first
// and make a single call.
typedef int32_t (*RendererCtor)(VlContext* ctx, int32_t kind, VlRenderer** out, void* userValue, VlRenderView* view,
                                VlCamera* camera, TableCache* appTableCache, const char* options);

// The constructor of each kind; the kinds without one are unknown.
RendererCtor constructorOf(int32_t kind)
{
    switch (kind) {
    case kRenderLineDraw: return ldRender;
    case kRenderScanLine: return newScanLineRenderer;
    case kRenderDepth: return newDepthRenderer;
    case kRenderRayTrace: return rtRender;
    case kRenderObject: return obRender;
    case kRenderOpenGL: return oglRender;
    default: return nullptr;
    }
}

}  // namespace

// Picks a constructor, supplies a camera if none was given, and completes the new record with what
// only this call knows: the kind, the context and the projection. The record gets no table cache
// yet; beginRenderCommon makes one for each render.
int32_t renderStart(VlContext* ctx, int32_t kind, VlRenderer** out, void* userValue, VlRenderView* view,
                    VlCamera* camera, TableCache* appTableCache, const char* options)
{
    *out = nullptr;
    // A context with a packet log records the scene, whatever the kind.
    RendererCtor ctor = ctx != nullptr && ctx->packetLog != nullptr ? newDumpRenderer : constructorOf(kind);
    // Reached with null only when there is no packet log. With one, even a kind that constructorOf
    // does not know goes to the recording renderer.
    if (ctor == nullptr)
        return kVlUnknownKind;
    // Remembers only a camera made here, so that the application's camera is never destroyed
    // below.
    VlCamera* made = nullptr;
    if (camera == nullptr) {
        made = newDefaultCamera();
        if (made == nullptr)
            return kVlModRenderer | kVlNoMemory;
        camera = made;
    }
    VlRenderer* r = nullptr;
    int32_t status = ctor(ctx, kind, &r, userValue, view, camera, appTableCache, options);
    if (status == 0 && r != nullptr) {
        // The kind as requested is stored even when the recording renderer was made in its place,
        // and rendererKind reports this value.
        r->kind = kind;
        r->tableCache = nullptr;
        r->rc.tableCache = nullptr;
        r->rc.kit = ctx;
        // Reads the camera, so it must come before the default camera is destroyed.
        r->rc.perspective = camera->kind == kCameraPerspective ? 1 : 0;
        *out = r;
    }
    // The default camera goes on success and failure alike. A renderer built through
    // newRendererRecord is unaffected, since its record holds the camera by value.
    if (made != nullptr)
        destroyCamera(made);
    return status;
}

// Builds the shared part in dependency order: defaults, view box, state stack, pools, then the
// error shader, which needs the render context. Later steps are skipped once one fails, and a
// single block undoes them all.
int32_t initRendererCommon(VlContext* ctx, VlRenderer* r, TableCache* appTableCache)
{
    primClassesSetRenderer(ctx, r);
    setDefaults(ctx, r, appTableCache);
    auto* box = static_cast<VlViewBox*>(getBytes(sizeof(VlViewBox)));
    if (box == nullptr)
        return kVlNoMemory;
    std::memset(box, 0, sizeof *box);
    r->rc.viewBox = box;
    int32_t status = initStateStack(r);
    if (status == 0) {
        initSContextPools(r, kPoolFirst, kPoolGrowth);
        r->polyPool = newGrowingBlockMgr(kPolyRenderBytes, kPoolFirst, kPoolGrowth, kScanPoolGrowLimit);
        if (r->polyPool == nullptr)
            status = kVlNoMemory;
    }
    // This is the last step that can fail, and it stores the shader only on success, so the
    // cleanup below has no shader to release.
    if (status == 0)
        status = makeErrorShader(ctx, r);
    if (status != 0) {
        // The fields are nulled as they are freed, so the record holds no stale pointers when
        // newRendererRecord discards it.
        releaseHeld(r->currentState);
        releaseHeld(r->rootState);
        r->currentState = r->rootState = nullptr;
        freeSContextPools(r);
        destroyBlockMgr(r->polyPool);
        r->polyPool = nullptr;
        freeBytes(box);
        r->rc.viewBox = nullptr;
    }
    return status;
}

int32_t newRendererRecord(VlContext* ctx, TableCache* appTableCache, int32_t (*destroy)(void*), VlRenderView* view,
                          void* userValue, uint16_t flags, const VlCamera* camera, VlRenderer** out)
{
    *out = nullptr;
    auto* r = static_cast<VlRenderer*>(newObject(sizeof(VlRenderer)));
    if (r == nullptr)
        return kVlModRenderer | kVlNoMemory;
    int32_t status = initRendererCommon(ctx, r, appTableCache);
    if (status != 0) {
        // The bytes are freed directly instead of releasing the object: the destroy slot at this
        // point leads to freeRendererCommon, and initRendererCommon has already undone its work.
        freeBytes(r);
        // The common part answers plain codes; the module bit is added here, as it is on the
        // allocation failure above.
        return status | kVlModRenderer;
    }
    // Replaces the default destroy method, so the concrete one must call freeRendererCommon
    // itself, and freeRendererStates for the states and the shading context.
    r->destroy = destroy;
    r->view = view;
    r->userValue = userValue;
    r->flags = flags;
    // The renderer keeps its own copy; the copy is no object of its own.
    r->camera = *camera;
    r->camera.refCount = 0;
    r->camera.destroy = nullptr;
    *out = r;
    return 0;
}

int32_t attachShadingContext(VlRenderer* r, uint32_t mask)
{
    VlShdrContext* sc = newShdrContext(32);
    if (sc == nullptr)
        return kVlModRenderer | kVlNoMemory;
    // Attached before it is grown, so if growing fails the context stays with the renderer and
    // freeRendererStates frees it.
    r->rc.shading = sc;
    int32_t status = growShdrContext(sc, mask, 3);
    return status == 0 ? 0 : status | kVlModRenderer;
}

void freeRendererStates(VlRenderer* r)
{
    // Both pointers are taken out of the record before either state is released, so code run by a
    // release that looks at the renderer finds no half-freed state.
    VlInstMarker* current = r->currentState;
    VlInstMarker* root = r->rootState;
    r->currentState = r->rootState = nullptr;
    releaseHeld(current);
    releaseHeld(root);
    if (r->rc.shading != nullptr)
        freeShdrContext(r->rc.shading);
    r->rc.shading = nullptr;
}

// Clears each field after freeing it. The attribute states and the shading context are not touched
// here; freeRendererStates handles those.
int32_t freeRendererCommon(VlRenderer* r)
{
    releaseHeld(r->shadowLights);
    r->shadowLights = nullptr;
    releaseHeld(r->fogProcs);
    r->fogProcs = nullptr;
    releaseHeld(r->fogProc);
    r->fogProc = nullptr;
    releaseHeld(r->rc.backgroundProcs);
    r->rc.backgroundProcs = nullptr;
    releaseHeld(r->errorShader);
    r->errorShader = nullptr;
    destroyTableCache(r->tableCache);
    r->tableCache = nullptr;
    // This is a second pointer to the cache just destroyed, not a second cache, so it is only
    // cleared.
    r->rc.tableCache = nullptr;
    printStats("Table Cache");
    freeBytes(r->rc.viewBox);
    r->rc.viewBox = nullptr;
    freeSContextPools(r);
    destroyBlockMgr(r->polyPool);
    r->polyPool = nullptr;
    return 0;
}

int32_t beginRenderCommon(VlRenderer* r, void* argument)
{
    // The previous render's tables last until here, or until the renderer is freed. Both pointers
    // are nulled before the new cache is made, so a failure leaves none dangling.
    destroyTableCache(r->tableCache);
    r->tableCache = nullptr;
    r->rc.tableCache = nullptr;
    int32_t status = createTableCache(&r->tableCache);
    if (status != 0)
        return status | kVlModRenderer;
    r->rc.tableCache = r->tableCache;
    if (r->appTableCache != nullptr) {
        // If copying fails, the partly filled cache stays attached; the next render or
        // freeRendererCommon destroys it.
        status = copyTableCache(r->appTableCache, r->tableCache);
        if (status != 0)
            return status | kVlModRenderer;
    }
    printStats("Table Cache");
    status = r->render(r, argument);
    return status == 0 ? 0 : status | kVlModRenderer;
}

int32_t setAttrProcs(VlRenderer* r, const char* const* descriptors, int32_t count, const uint16_t* groups,
                     int32_t groupCount)
{
    // The list belongs to the current attribute state, not to the renderer, so a current state
    // must exist and the change applies to that state.
    return replaceList(&r->currentState->attrProcs, descriptors, count, groups, groupCount);
}

int32_t setFogProcs(VlRenderer* r, const char* const* descriptors, int32_t count)
{
    int32_t status = replaceList(&r->fogProcs, descriptors, count, nullptr, 0);
    // On failure both the old list and the instance made from it stay, so the two still match.
    if (status == 0) {
        // The fog instance came from the list just replaced.
        releaseHeld(r->fogProc);
        r->fogProc = nullptr;
    }
    return status;
}

int32_t setBackgroundProcs(VlRenderer* r, const char* const* descriptors, int32_t count)
{
    // Held by the render context instead of the renderer's own fields, and released from there by
    // freeRendererCommon.
    return replaceList(&r->rc.backgroundProcs, descriptors, count, nullptr, 0);
}

int32_t setLightProcs(VlRenderer* r, const char* const* descriptors, int32_t count, const uint16_t* groups,
                      int32_t groupCount)
{
    int32_t status = replaceList(&r->currentState->lightProcs, descriptors, count, groups, groupCount);
    // With option flag 4 the state's ray-trace light list is made at once.
    if (status == 0 && (r->flags & 4)) {
        // Runs after the new list is in place, so a failure here is reported although the light
        // procedures have already been replaced.
        status = setupRTLL(r, r->currentState);
        // A stop answer passes through without the module bit; other failures get it.
        if (status != 0 && !(status & kVlStop))
            status |= kVlModRenderer;
    }
    return status;
}

int32_t setErrorCallback(VlContext* ctx, int32_t (*callback)(int32_t code, int32_t extra))
{
    // Kept in the context, so it serves every renderer that reports through that context. Null is
    // allowed and makes reportError answer 0 for codes without the stop bit.
    ctx->errorCallback = callback;
    return 0;
}

int32_t setOutputCallbacks(VlRenderer* r, VlOutputBegin begin, VlOutputLines lines, VlOutputEnd end)
{
    r->outBegin = begin;
    r->outLines = lines;
    r->outEnd = end;
    return 0;
}

int32_t setAbortCallback(VlRenderer* r, VlAbortPoll poll)
{
    // Null switches polling off again. A nonzero answer from the callback reaches the renderer
    // through pollAbort with the stop bit added.
    r->abortPoll = poll;
    return 0;
}

int32_t setCombineFunctions(VlRenderer* r, VlCombine front, VlCombine back)
{
    // Both are stored as given: a null does not bring back the default filters, nor keep the
    // current function as it does in setPrimCallbacks.
    r->combineFront = front;
    r->combineBack = back;
    return 0;
}

int32_t setPrimCallbacks(VlRenderer* r, VlPerNode perNode, VlPrimDestroy primDestroy)
{
    // A null argument here means keep the current callback, so either one can be changed alone.
    if (perNode != nullptr)
        r->perNode = perNode;
    if (primDestroy != nullptr) {
        // Released primitives that the application made go back to it,
        // whatever their class.
        r->primDestroy = primDestroy;
        // The class tables belong to the context, so the new destroy function applies to its
        // classes as a whole, not just to this renderer. A user class linked in after this call is
        // not covered by it.
        VlContext* ctx = r->rc.kit;
        if (ctx->primClasses != nullptr)
            for (int i = 0; i < kBuiltinClasses; ++i)
                ctx->primClasses[i].destroy = primDestroy;
        for (VlPrimClass* c = ctx->userClasses; c != nullptr; c = c->next)
            c->destroy = primDestroy;
    }
    return 0;
}

int32_t setSceneCallbacks(VlRenderer* r, VlSceneRoot root, VlSceneHasChildren hasChildren, VlSceneChild child,
                          VlSceneMatrix matrix, VlSceneBound bound)
{
    // All five are checked before any is stored, so a refused call leaves the previous set whole
    // and never a mix of two scene graphs.
    if (!root || !hasChildren || !child || !matrix || !bound)
        return kVlNullCallback;
    r->sceneRoot = root;
    r->sceneHasChildren = hasChildren;
    r->sceneChild = child;
    r->sceneMatrix = matrix;
    r->sceneBound = bound;
    return 0;
}

int32_t setAttrGatherCallbacks(VlRenderer* r, VlGatherBegin begin, VlGatherNext next, VlGatherEnd end)
{
    if (!begin || !next)
        return kVlNullCallback;
    r->attrBegin = begin;
    r->attrNext = next;
    // The end callback is optional. The empty one stands in for null, so the slot can be called
    // without a test.
    r->attrEnd = end != nullptr ? end : gatherEndNone;
    return 0;
}

int32_t setLightGatherCallbacks(VlRenderer* r, VlGatherBegin begin, VlGatherNext next, VlGatherEnd end)
{
    if (!begin || !next)
        return kVlNullCallback;
    r->lightBegin = begin;
    r->lightNext = next;
    r->lightEnd = end != nullptr ? end : gatherEndNone;
    return 0;
}

int32_t setOldIntfCallbacks(VlRenderer* r, VlOldHasGeometry a, VlOldNextPoly b, VlOldPolyVerts c, VlOldNextVertex d,
                            VlOldSpare e)
{
    if (!a || !b || !c || !d)
        return kVlNullCallback;
    r->oldHasGeometry = a;
    r->oldNextPoly = b;
    r->oldPolyVerts = c;
    r->oldNextVertex = d;
    // Only this last callback may be left out; the four before it are required together.
    r->oldSpare = e != nullptr ? e : oldSpareNone;
    return 0;
}

int32_t reportError(int32_t code, VlContext* ctx, int32_t extra)
{
    // Tested before the context, so a stop code survives even with a null context and is not
    // reported to the callback again.
    if (code & kVlStop)
        return code;
    if (ctx == nullptr || ctx->errorCallback == nullptr)
        return 0;
    // Only zero or nonzero matters in the callback's answer. For code 4, an answer of 1 or 7 gives
    // 0x60000004 either way, while 0 clears the error and lets work go on.
    return ctx->errorCallback(code, extra) != 0 ? code | kVlCallbackStop : 0;
}

int32_t rendererKind(const VlRenderer* r, int32_t* kind)
{
    *kind = r->kind;
    return 0;
}
