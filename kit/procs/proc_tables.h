// What a texture-reading procedure learns of its table at post-parse: the
// table's flags and whether it is a bump table, from the renderer's table
// cache when the table is cached, else from the file's header.
#pragma once

#include <cstdint>

#include "kit/procs/proc_template.h"

struct ProcInstance;
struct Table;

struct ProcTableFacts {
    uint32_t flags;
    bool bump;
};

int32_t procTableFacts(const ProcInstance* p, const char* name, const char* secondName, const char* options,
                       ProcTableFacts* facts);

// Gives back the procedure's table (its reference under the name it was
// cached as) and clears the fields; an empty second name is none.
int32_t releaseProcTable(ProcInstance* p, Table** table, char** cacheName, const char* name, const char* secondName);

// The destroy slot of a procedure that reads its table through the shader
// tables (private fields table, cacheName, name and secondName).
template <typename Data, const ProcTemplate& T> int32_t tableProcDestroySlot(ProcInstance* p)
{
    int32_t status = 0;
    if (auto* d = static_cast<Data*>(p->priv))
        status = releaseProcTable(p, &d->table, &d->cacheName, d->name, d->secondName);
    int32_t destroyed = templateDestroy(p, T);
    return status ? status : destroyed;
}

// The texture-coordinate factors of a scale and an offset: 1 / scale and
// offset / scale per axis, a scale of 0 counting as 1 (it would give
// infinite coordinates).
void uvScaleFactors(const float scale[2], const float offset[2], float invScale[2], float offsetScaled[2]);
