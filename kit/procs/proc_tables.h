// What a texture-reading procedure learns of its table at post-parse: the
// table's flags and whether it is a bump table, from the renderer's table
// cache when the table is cached, else from the file's header.
#pragma once

#include <cstdint>

struct ProcInstance;

struct ProcTableFacts {
    uint32_t flags;
    bool bump;
};

int32_t procTableFacts(const ProcInstance* p, const char* name, const char* secondName, const char* options,
                       ProcTableFacts* facts);
