// The depth renderer for shadow maps: it renders the scene from every view
// of the lights that cast shadow maps and stores, per view, a map of the
// nearest depths with their slopes, kept in the table cache or written to a
// table file under the map's name. It shares the scan machinery of the
// scan-line renderer but draws no colour.
#include <cmath>
#include <cstring>
#include <string>

#include "kit/core/prims/instance.h"
#include "kit/core/prims/primitives.h"
#include "kit/core/prims/scene.h"
#include "kit/core/render/camera.h"
#include "kit/core/render/clip_interp.h"
#include "kit/core/render/renderer.h"
#include "kit/core/render/renderers.h"
#include "kit/core/scan/add_methods.h"
#include "kit/core/scan/markers.h"
#include "kit/core/scan/output_desc.h"
#include "kit/core/scan/scan_loop.h"
#include "kit/core/scan/scene_walk.h"
#include "kit/core/scan/skeleton.h"
#include "kit/core/scan/span.h"
#include "kit/core/scan/span_shading.h"
#include "kit/core/system/matrix.h"
#include "kit/core/system/numeric.h"
#include "kit/core/system/stats.h"
#include "kit/core/system/status.h"
#include "kit/procs/light_list.h"
#include "kit/procs/light_shadow.h"
#include "kit/procs/light_slots.h"
#include "kit/procs/proc.h"
#include "kit/procs/shading_context.h"
#include "kit/tables/registry.h"
#include "kit/tables/table.h"
#include "kit/tables/table_cache.h"
#include "kit/tables/table_load.h"
#include "kit/tables/table_options.h"

namespace {

// Where maps that are not kept in memory are written; empty: under their
// bare names.
std::string gDepthMapDirectory;

// The header words of a depth map after its four floats (near, far,
// smallest and largest depth written).
enum : int32_t {
    kOriginX = 0,
    kOriginY = 1,
    kMapWidth = 2,
    kMapHeight = 3,
    kFirstCol = 4,
    kLastCol = 5,
    kFirstRow = 6,
    kLastRow = 7,
};

// Half a sample, 16.16.
constexpr int32_t kFixHalf = 0x8000;
// A render that a light procedure ends answers this.
constexpr int32_t kDepthRenderEnded = 1;
// The largest depth of a map nothing was drawn into.
constexpr float kEmptyDepth = -1.0f;

inline Table* mapOf(const VlSkeleton* sk) { return static_cast<Table*>(sk->mapTable); }

// A slope between two neighbouring samples as the map stores it.
inline int16_t storedSlope(float slope)
{
    if (!(slope > -32768.0f))
        return slope != slope ? 0 : -32768;
    if (slope > 32767.0f)
        return 32767;
    return static_cast<int16_t>(slope);
}

// ---- The map -------------------------------------------------------------------------

// A map of w by h texels (all zero) with the header of an unwritten map.
int32_t newMapTable(VlContext* ctx, const VlCamera* camera, int32_t w, int32_t h, const char* name, Table** out)
{
    *out = nullptr;
    Table* t = nullptr;
    int32_t status = newTable(&t, ctx, kTblMemory);
    if (status != 0)
        return status;
    const int32_t sizes[2] = {w, h};
    status = createTable(t, kTblTypeDepth, sizes, kTblLayoutDepth, name, 0, nullptr);
    if (status != 0) {
        releaseTable(t);
        return status;
    }
    DepthBlock* b = t->mipInfo.depth;
    b->lead[0] = camera->nearDist;
    b->lead[1] = camera->farDist;
    b->lead[2] = camera->farDist + 1.0f;
    b->lead[3] = kEmptyDepth;
    b->words[kOriginX] = b->words[kOriginY] = 0;
    b->words[kMapWidth] = static_cast<uint32_t>(w);
    b->words[kMapHeight] = static_cast<uint32_t>(h);
    b->words[kFirstCol] = static_cast<uint32_t>(w);
    b->words[kLastCol] = 0;
    b->words[kFirstRow] = static_cast<uint32_t>(h);
    b->words[kLastRow] = 0;
    b->tail[0] = camera->viewWidth;
    std::memcpy(&b->tail[1], camera->eye, sizeof camera->eye);
    *out = t;
    return 0;
}

// The map of the view under the skeleton's name; 155 without a name.
int32_t newDepthMap(VlRenderer* r, VlSkeleton* sk)
{
    if (sk->mapName == nullptr || sk->mapName[0] == 0)
        return kVlNoMapName;
    Table* t = nullptr;
    const int32_t status = newMapTable(r->rc.kit, &r->camera, r->view->width, r->view->height, sk->mapName, &t);
    if (status != 0)
        return status;
    sk->mapTable = t;
    return 0;
}

void dropMap(VlSkeleton* sk)
{
    if (sk->mapTable != nullptr)
        releaseTable(mapOf(sk));
    sk->mapTable = nullptr;
}

// The written part of the map as a map of its own (the rectangle moved to
// the front), or an empty map of 0 x 0 when nothing was written.
int32_t cropMap(VlRenderer* r, VlSkeleton* sk)
{
    Table* map = mapOf(sk);
    DepthBlock* b = map->mipInfo.depth;
    const int32_t w = map->sizes[0], h = map->sizes[1];
    const bool empty = b->lead[3] == kEmptyDepth;
    const int32_t c0 = empty ? 0 : static_cast<int32_t>(b->words[kFirstCol]);
    const int32_t c1 = empty ? -1 : static_cast<int32_t>(b->words[kLastCol]);
    const int32_t r0 = empty ? 0 : static_cast<int32_t>(b->words[kFirstRow]);
    const int32_t r1 = empty ? -1 : static_cast<int32_t>(b->words[kLastRow]);
    if (!empty && c0 == 0 && r0 == 0 && c1 == w - 1 && r1 == h - 1)
        return 0;
    const int32_t cw = c1 - c0 + 1, ch = r1 - r0 + 1;
    Table* cropped = nullptr;
    int32_t status = newMapTable(r->rc.kit, &r->camera, cw, ch, sk->mapName, &cropped);
    if (status != 0)
        return status;
    DepthBlock* c = cropped->mipInfo.depth;
    *c = *b;
    if (empty) {
        c->lead[2] = r->camera.farDist + 1.0f;
        c->lead[3] = kEmptyDepth;
    } else {
        c->words[kOriginX] = static_cast<uint32_t>(c0);
        c->words[kOriginY] = static_cast<uint32_t>(r0);
        for (int32_t row = 0; row < ch; ++row)
            std::memcpy(cropped->texels + 8 * static_cast<size_t>(row) * cw,
                        map->texels + 8 * (static_cast<size_t>(row + r0) * w + c0),
                        8 * static_cast<size_t>(cw));
    }
    dropMap(sk);
    sk->mapTable = cropped;
    return 0;
}

// After the scan of a view: the map cropped to what was written, then kept
// in the renderer's table cache or written to its file; released either way.
int32_t finishDepthMap(VlRenderer* r, VlSkeleton* sk)
{
    int32_t status = cropMap(r, sk);
    Table* map = mapOf(sk);
    if (status == 0 && sk->keepInMemory) {
        status = insertTableCache(r->tableCache, sk->mapName, nullptr, map);
    } else if (status == 0) {
        const std::string path =
            gDepthMapDirectory.empty() ? std::string(sk->mapName) : gDepthMapDirectory + "/" + sk->mapName;
        Table* file = nullptr;
        status = newTable(&file, r->rc.kit, kTblFile);
        if (status == 0) {
            const int32_t sizes[2] = {map->sizes[0], map->sizes[1]};
            status = createTable(file, kTblTypeDepth, sizes, kFmtKitDepth, path.c_str(), 0, nullptr);
            if (status == 0)
                status = copyTable(map, file, nullptr);
            const int32_t released = releaseTable(file);
            if (status == 0)
                status = released;
        }
    }
    dropMap(sk);
    return status;
}

// ---- Depth spans ------------------------------------------------------------------

// The eye depth of a sample-grid depth.
inline float eyeDepth(VlClipInfo* clip, float x, float y, float z)
{
    float p[3] = {x, y, z};
    unDoZ(clip, p);
    return p[2];
}

// The slope of the eye depth one sample along a screen-depth gradient g: the
// larger of the forward and the backward difference.
inline float eyeSlope(VlClipInfo* clip, float x, float y, float z, float d, float g)
{
    const float forward = eyeDepth(clip, x, y, z + g) - d;
    const float backward = d - eyeDepth(clip, x, y, z - g);
    return std::fabs(forward) > std::fabs(backward) ? forward : backward;
}

// Writes the front surface's texel of one sample at column col, and the mean
// with the second surface's depth when one lies behind it.
void writeDepthSample(VlSkeleton* sk, VlSpan* front, int32_t sampleX, int32_t col, float gx, float gy)
{
    Table* map = mapOf(sk);
    const int32_t w = map->sizes[0];
    const int32_t row = sk->row;
    if (col < 0 || col >= w || row < 0 || row >= map->sizes[1])
        return;
    adjustVars(front, sampleX);
    // Sample row r lies at y = r.
    const float x = static_cast<float>(sampleX / 65536.0), y = static_cast<float>(row);
    const float z = front->cur[2];
    float depth = eyeDepth(sk->clip, x, y, z);
    const int16_t sx = storedSlope(eyeSlope(sk->clip, x, y, z, depth, gx));
    const int16_t sy = storedSlope(eyeSlope(sk->clip, x, y, z, depth, gy));
    if (VlSpan* second = front->next) {
        adjustVars(second, sampleX);
        depth = (depth + eyeDepth(sk->clip, x, y, second->cur[2])) * 0.5f;
    }
    uint8_t* texel = map->texels + 8 * (static_cast<size_t>(row) * w + col);
    std::memcpy(texel, &depth, 4);
    std::memcpy(texel + 4, &sx, 2);
    std::memcpy(texel + 6, &sy, 2);
    DepthBlock* b = map->mipInfo.depth;
    b->lead[2] = std::fmin(b->lead[2], depth);
    b->lead[3] = std::fmax(b->lead[3], depth);
    const auto c = static_cast<uint32_t>(col), rw = static_cast<uint32_t>(row);
    if (c < b->words[kFirstCol])
        b->words[kFirstCol] = c;
    if (c > b->words[kLastCol])
        b->words[kLastCol] = c;
    if (rw < b->words[kFirstRow])
        b->words[kFirstRow] = rw;
    if (rw > b->words[kLastRow])
        b->words[kLastRow] = rw;
}

// The span draw of the depth renderer: the front surface's depth at the
// centre of every pixel of [x0, x1) that holds its centre (so that the
// intervals of a row write each pixel once), in blocks of at most 32
// samples with the abort poll before each block.
int32_t depthSpans(VlRenderer* renderer, VlOutputDesc*, VlSpan* front, int32_t x0, int32_t x1)
{
    if (x1 <= x0 || front == nullptr)
        return 0;
    VlSkeleton* sk = renderer->skeleton;
    if (sk->mapTable == nullptr)
        return 0;
    // The polygon's two screen-depth gradients: the second along x, the first along y.
    float gy = 0.0f, gx = 0.0f;
    VlPrim* prim = front->prim;
    if (prim == nullptr || prim->cls->depthSlopes == nullptr || prim->cls->depthSlopes(prim, &gy, &gx) != 0)
        gx = gy = 0.0f;
    const int32_t first = (x0 - kFixHalf) >> 16, last = (x1 - 1 - kFixHalf) >> 16;
    for (int32_t col = first + (((first << 16) + kFixHalf) < x0 ? 1 : 0), n = 0; col <= last; ++col, ++n) {
        if (n % kBlockEntries == 0) {
            if (const int32_t stop = pollAbort(renderer); stop != 0)
                return stop;
        }
        writeDepthSample(sk, front, (col << 16) + kFixHalf, col, gx, gy);
    }
    return 0;
}

// ---- Views ------------------------------------------------------------------------

// Every instance keeps its model matrix for the light views.
int32_t saveModelMatrix(VlRenderer*, VlInstMarker* s, void*)
{
    s->third = s->point;
    return 0;
}

int32_t clearInside(VlRenderer*, VlInstMarker* s, void*)
{
    s->flags &= ~kInstInside;
    return 0;
}

int32_t instanceLightsOf(VlRenderer* r, VlInstMarker* s, void*) { return instanceShadowLights(r, s); }

// Files the shadow-casting primitives of an instance for the view; the
// primitive nodes stay for the next view.
int32_t addDepthPrims(VlRenderer* r, VlInstMarker* s, void*)
{
    multMatrix(&s->third, &r->viewMatrix, &s->point);
    adjunct(&s->point, &s->normal);
    if ((s->flags & kInstUnbound) || s->prims == nullptr)
        return 0;
    const VlInstMarker* parent = s->parent;
    if (parent != nullptr && (parent->flags & kInstInside) && !(s->flags & kInstShared))
        s->flags |= kInstInside;
    Visibility v{0, static_cast<float>(r->skeleton->od->sampleHeight), -1.0f};
    const bool inside = (s->flags & kInstInside) != 0;
    if (inside || !(s->flags & kInstNoBound)) {
        const int32_t status = boundVisibility(r, s, &s->bound, inside, &v);
        if (status != 0)
            return status;
    }
    if (v.cls == -1)
        return 0;
    if (v.cls == 1)
        s->flags |= kInstInside;
    for (VlPrimNode* node = s->prims; node != nullptr; node = node->next) {
        VlPrim* prim = node->prim;
        if (prim == nullptr || (prim->flags & kPrimNoShadow))
            continue;
        // What the previous view prepared was made for its camera.
        int32_t status = primUnprepare(r, prim);
        prim->flags &= ~kPrimInsideView;
        if (s->flags & kInstInside)
            prim->flags |= kPrimInsideView;
        float top = v.top;
        YSortEntry* marker = nullptr;
        if (status == 0)
            status = addINYSM(r, prim, &top, v.cls, &marker);
        if (status != 0)
            return status;
    }
    return 0;
}

// Starts a view: its descriptor, skeleton and map.
int32_t initDepthView(VlRenderer* r, const char* name)
{
    VlOutputDesc* od = allocOutputDesc();
    if (od == nullptr)
        return kVlNoMemory;
    vlRef(od);
    newDepthOutputDesc(od, r->view, r->flags, depthSpans);
    int32_t status = initRender(&r->skeleton, od, r->rc.kit, r->flags, r->rc.viewBox, &r->camera, r->view);
    vlRelease(od);
    if (status != 0)
        return status;
    VlSkeleton* sk = r->skeleton;
    sk->userValue = r->userValue;
    sk->renderer = r;
    sk->depthMode = 1;
    const size_t n = std::strlen(name);
    sk->mapName = static_cast<char*>(getBytes(n + 1));
    if (sk->mapName == nullptr)
        return kVlNoMemory;
    std::memcpy(sk->mapName, name, n + 1);
    return newDepthMap(r, sk);
}

void freeView(VlRenderer* r)
{
    if (VlSkeleton* sk = r->skeleton) {
        dropMap(sk);
        freeSkeleton(sk);
        r->skeleton = nullptr;
    }
}

// One view of a light: its camera and view record stand in for the
// renderer's while its map is drawn.
int32_t depthView(VlRenderer* r, const char* name, const VlRenderView& view, const VlCamera& camera, bool keep)
{
    const VlCamera savedCamera = r->camera;
    const VlRenderView savedView = *r->view;
    *r->view = view;
    int32_t status = setCamera(r, &camera);
    if (status == 0)
        status = initDepthView(r, name);
    if (status == 0) {
        r->skeleton->keepInMemory = keep ? 1 : 0;
        status = ourTraverse(r, r->rootState, addDepthPrims, nullptr);
        if (status == 0)
            status = aascan(r);
        ourTraverse(r, r->rootState, clearInside, nullptr);
        if (status == 0)
            status = finishDepthMap(r, r->skeleton);
    }
    freeView(r);
    r->camera = savedCamera;
    identityMatrix(&r->viewMatrix);
    identityMatrix(&r->normalMatrix);
    *r->view = savedView;
    return status;
}

// Every view of one light.
int32_t lightViews(VlRenderer* r, ProcInstance* light)
{
    int32_t answer = light->slots.beginShadowViews(light);
    if (answer == -1)
        return kDepthRenderEnded;
    if (answer == 1)
        return 0;
    uint16_t flags = 0;
    int32_t status = light->slots.lightFlags(light, &flags);
    if (status != 0)
        return status;
    for (;;) {
        VlCamera camera{};
        VlRenderView view{};
        char name[kShadowNameBytes] = {};
        answer = light->slots.nextShadowView(light, name, &view, &camera, &r->camera, r->view);
        if (answer == 1)
            break;
        if (answer != 0)
            return answer;
        if ((status = depthView(r, name, view, camera, (flags & kLightKeepMap) != 0)) != 0)
            return status;
    }
    return light->slots.endShadowViews(light) == -1 ? kDepthRenderEnded : 0;
}

int32_t instanceLightViews(VlRenderer* r, VlInstMarker* s, void*)
{
    LightList* list = s->shadowLights;
    if (list == nullptr || (s != r->rootState && list == r->shadowLights))
        return 0;
    for (int32_t i = 0; i < list->count; ++i) {
        const int32_t status = lightViews(r, list->entries[i].proc);
        if (status != 0)
            return status;
    }
    return 0;
}

int32_t depthRender(VlRenderer* r, void*)
{
    int32_t status = buildInstanceTree(r);
    if (status != 0)
        return status;
    VlInstMarker* top = r->rootState;
    instanceBoundPasses(r);
    ourTraverse(r, top, saveModelMatrix, nullptr);
    status = setupShadowLights(r);
    if (status == 0)
        status = ourTraverse(r, top, instanceLightsOf, nullptr);
    if (status == 0)
        status = ourTraversePost(r, top, instanceLightViews, nullptr);
    // The scene does not outlive the render.
    ourTraversePost(r, top, dropInstancePrims, nullptr);
    return status;
}

}  // namespace

void setDepthMapDirectory(const char* directory) { gDepthMapDirectory = directory != nullptr ? directory : ""; }

int32_t newDepthRenderer(VlContext* ctx, int32_t, VlRenderer** out, void* userValue, VlRenderView* view,
                         VlCamera* camera, TableCache* appTableCache, const char* options)
{
    *out = nullptr;
    int32_t flags = 0;
    const TableOption templates[] = {{"flags", &flags, kOptOneInt}, {nullptr, nullptr, 0}};
    int32_t status = parseTableOptions(templates, options);
    if (status != 0)
        return status | kVlModRenderer;

    VlRenderer* r;
    status = newRendererRecord(
        ctx, appTableCache, freeDepthRenderer, view, userValue, static_cast<uint16_t>(flags), camera, &r);
    if (status != 0)
        return status;
    r->render = depthRender;
    r->addOldValue = scanAddOldValue;
    r->addOldObject = scanAddOldObject;
    r->addPrim = scanAddPrim;
    r->addGeomMarker = scanAddGeomMarker;
    status = attachShadingContext(r, kDepthShadingMask);
    if (status != 0) {
        freeDepthRenderer(r);
        return status;
    }
    r->rc.shading->renderContext = &r->rc;
    identityMatrix(&r->viewMatrix);
    identityMatrix(&r->normalMatrix);
    *out = r;
    return 0;
}

int32_t freeDepthRenderer(void* object)
{
    auto* r = static_cast<VlRenderer*>(object);
    freeView(r);
    if (r->rootState != nullptr)
        ourTraverse(r, r->rootState, dropInstancePrims, nullptr);
    freeRendererStates(r);
    // Maps kept in memory reach the application through its table cache.
    int32_t status = 0;
    if (r->tableCache != nullptr && r->appTableCache != nullptr)
        status = copyTableCache(r->tableCache, r->appTableCache);
    freeRendererCommon(r);
    freeBytes(r);
    printStats("Finish");
    return status == 0 ? 0 : status | kVlModRenderer;
}
