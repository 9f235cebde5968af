// The depth renderer for shadow maps: creation and destruction.
#include "kit/core/render/renderer.h"
#include "kit/core/render/renderers.h"
#include "kit/core/system/stats.h"
#include "kit/core/system/status.h"
#include "kit/tables/table_cache.h"
#include "kit/tables/table_options.h"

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
    status = attachShadingContext(r, kDepthShadingMask);
    if (status != 0) {
        freeDepthRenderer(r);
        return status;
    }
    identityMatrix(&r->viewMatrix);
    identityMatrix(&r->normalMatrix);
    *out = r;
    return 0;
}

int32_t freeDepthRenderer(void* object)
{
    auto* r = static_cast<VlRenderer*>(object);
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
