/*
 * Looks up and gives back a procedure's table through its render context, and works out
 * texture-coordinate factors. The table's flags and bump mark come from the cached table if there
 * is one, otherwise from statsTable. Without a render context the cache, the kit and the search
 * path are passed on as null.
 */
#include "kit/procs/proc_tables.h"

#include "kit/core/render/renderer.h"
#include "kit/procs/proc.h"
#include "kit/procs/shader_table.h"
#include "kit/tables/context.h"
#include "kit/tables/registry.h"
#include "kit/tables/table.h"
#include "kit/tables/table_cache.h"
#include "kit/tables/table_load.h"

int32_t procTableFacts(const ProcInstance* p, const char* name, const char* secondName, const char* options,
                       ProcTableFacts* facts)
{
    // Cleared first, so a failing call leaves no flags and no bump mark.
    facts->flags = 0;
    facts->bump = false;
    const RenderContext* rc = p->renderContext;
    if (Table* t = lookupTableCache(rc ? rc->tableCache : nullptr, name, secondName)) {
        facts->flags = t->flags;
        facts->bump = t->type == kTblTypeBump;
        return 0;
    }
    VlContext* kit = rc ? rc->kit : nullptr;
    TableStats stats{};
    int32_t status = statsTable(kit ? kit->searchPath : nullptr, name, kit, &stats, nullptr, 0, options);
    if (status)
        return status;
    facts->flags = stats.flags;
    facts->bump = stats.kind == kFmtKitMipBump;
    return 0;
}

int32_t releaseProcTable(ProcInstance* p, Table** table, char** cacheName, const char* name, const char* secondName)
{
    RenderContext* rc = p->renderContext;
    return releaseShaderTable(
        table, cacheName, name, secondName && secondName[0] ? secondName : nullptr, rc ? rc->tableCache : nullptr);
}

void uvScaleFactors(const float scale[2], const float offset[2], float invScale[2], float offsetScaled[2])
{
    for (int k = 0; k < 2; ++k) {
        // A scale of 4 with offset 2 gives 0.25 and 0.5; a scale of 0 gives 1 and the plain
        // offset.
        const float s = scale[k] == 0.0f ? 1.0f : scale[k];
        invScale[k] = 1.0f / s;
        offsetScaled[k] = offset[k] / s;
    }
}
