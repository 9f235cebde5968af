// The scan-line renderer: creation with its option table, and destruction.
#include <cstring>

#include "kit/core/instance.h"
#include "kit/core/render.h"
#include "kit/core/renderers.h"
#include "kit/core/stats.h"
#include "kit/core/status.h"
#include "kit/procs/shading_context.h"
#include "kit/tables/table_options.h"

namespace {

// Staging place for the parsed values: the flags and the view have to pass their checks before a
// renderer record exists to take them.
struct VlScanOptions {
    int32_t flags;
    int32_t rayTreeDepth;
    float pruningThreshold;
    float mapFilterScale;
    float interReflect, interRefract, intraReflect, intraRefract;
    float interShadow, intraShadow;
    float contrastTolerance;
};

// Sets every default first, so an option missing from the text keeps its default; null or empty
// text is valid and returns 0 with the defaults alone.
int32_t parseScanOptions(const char* text, VlScanOptions* o) {
    *o = VlScanOptions{0, 4, 0.0f, 1.0f, 0.001f, 0.001f, 1.0f, 1.0f, 0.001f, 1.0f, 0.01f};
    // Each row points straight into *o, so parsing writes the fields directly; the row with a null
    // name ends the table.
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
    if (text == nullptr || *text == 0) return 0;
    return parseTableOptions(templates, text);
}

}  // namespace

// Settles options, flags and view limits before creating anything, so those failures have nothing
// to free. *out is null from the start and gets the renderer only once the last step has
// succeeded.
int32_t newScanLineRenderer(VlContext* ctx, int32_t, VlRenderer** out, void* userValue, VlRenderView* view,
                            VlCamera* camera, TableCache* appTableCache, const char* options) {
    *out = nullptr;
    printStats("Start");
    VlScanOptions o;
    int32_t status = parseScanOptions(options, &o);
    if (status != 0) return status | kVlModRenderer;

    // Only the low 16 bits are kept: an option value of 0x10001 acts as 1.
    uint16_t flags = static_cast<uint16_t>(o.flags);
    // Without ray tracing the view's sample level is 1, whatever it was.
    if (!(flags & kScanRayTrace)) view->rtLevel = 1;
    if (view->rtLevel < 1 || view->rtLevel > 3) return kVlModRenderer | kVlBadRTLevel;
    if (view->aaMode < 1 || view->aaMode > 8) return kVlModRenderer | kVlBadAAMode;
    // Ray tracing brings kScanRayRegister with it. Without ray tracing the cone flag is dropped,
    // so the cone factor further down is computed only for ray-traced frames.
    if (flags & kScanRayTrace)
        flags |= kScanRayRegister;
    else
        flags &= static_cast<uint16_t>(~kScanConeFootprints);

    VlRenderer* r;
    status = newRendererRecord(ctx, appTableCache, freeScanLineRenderer, view, userValue, flags, camera, &r);
    if (status != 0) return status;

    if (flags & kScanRayTrace) {
        // The order here is reflect, refract, shadow for inter, then the same for intra. It
        // differs from the field order of VlScanOptions, so the struct cannot be copied directly.
        const float scales[6] = {o.interReflect, o.interRefract, o.interShadow,
                                 o.intraReflect, o.intraRefract, o.intraShadow};
        std::memcpy(r->rayScales, scales, sizeof scales);
    }
    if (flags & kScanConeFootprints) {
        float m = view->width < view->height ? view->width : view->height;
        // Keeps the divisions below from a zero or tiny view size.
        if (m < 1.0f) m = 1.0f;
        // For a perspective camera this is the field of view per pixel of the shorter side, turned
        // from degrees to radians and widened by 2.828 and the filter scale: fov 45, side 450 and
        // scale 1 give 0.1 degrees, so about 0.00494.
        r->coneFactor = camera->kind == kCameraPerspective
                            ? camera->fov / m * o.mapFilterScale * 2.828f * 3.14159265358979f / 180.0f
                            : o.mapFilterScale / m * 23166.976f;
    }
    r->rc.rayTreeDepth = o.rayTreeDepth;
    r->rc.rayPruneThreshold = o.pruningThreshold;

    status = attachShadingContext(r, kScanShadingMask);
    if (status != 0) {
        freeScanLineRenderer(r);
        return status;
    }
    *out = r;
    return 0;
}

// The record's own memory goes last, because both calls before it still work on r. Creation also
// uses this when attaching the shading context fails.
int32_t freeScanLineRenderer(void* object) {
    auto* r = static_cast<VlRenderer*>(object);
    freeRendererStates(r);
    freeRendererCommon(r);
    freeBytes(r);
    printStats("Finish");
    return 0;
}
