// Procedure lists: the arrays of descriptor strings that the application
// hands the renderer. Each entry becomes a procedure instance the first time
// something asks for it; descriptors of one list may link to each other.
// Also the preparation of a procedure with everything linked to it, the
// running of its links around it, and the shadow-colour helpers.
#pragma once

#include <cstdint>

#include "kit/core/system/memory.h"

struct ParamEntry;
struct ProcInstance;
struct RenderContext;
struct VlShdrContext;

struct ProcListEntry {
    ProcInstance* instance;  // null until first use
    char* descriptor;        // owned by the list
    uint32_t maskKnown;      // the application words: a flag and a mask
    uint32_t mask;
    uint32_t instantiating;  // set while the entry's descriptor is parsed
};

struct ProcList : VlObject {  // destroy is freeProcList
    uint16_t reserved;
    uint16_t kind;
    int16_t entryCount;
    ProcListEntry* entries;
    uint16_t* groups;  // first entry of each group, or null
    int32_t groupCount;
};

// The largest entry count a list can hold.
constexpr int32_t kProcListMaxEntries = 32767;

ProcList* newProcList(int32_t entryCount, int32_t groupCount, uint16_t kind);
// Takes over the n descriptor strings (kit allocations); copies the groups.
ProcList* newProcListFromDescs(char** descriptors, int32_t n, const uint16_t* groups, int32_t groupCount);
int32_t freeProcList(void* list);

int32_t getEntByIdx(ProcList* list, uint16_t group, int32_t index, ProcListEntry** out);
int32_t getProcByIdx(ProcList* list, RenderContext* rc, uint16_t group, int32_t index, uint32_t* mask,
                     ProcInstance** out);
int32_t getDescByIdx(ProcList* list, uint16_t group, int32_t index, const char** out);
char* newProcDesc(const char* text);

int32_t getEntryMask(ProcList* list, int32_t index, uint32_t* mask, uint32_t* known);
int32_t setEntryMask(ProcList* list, int32_t index, uint32_t mask);

int32_t initShadTree(ProcInstance* p, VlShdrContext* sc, uint32_t renderFlags);
int32_t prepareProcLinks(ParamEntry* params, VlShdrContext* sc, uint32_t renderFlags);
int32_t runProcLinks(ParamEntry* params, VlShdrContext* sc, uint16_t kind, int32_t count);
int32_t releaseProcLinks(ParamEntry* params);
int32_t execLink(ProcInstance* p, VlShdrContext* sc, int32_t index, int32_t count);

int32_t descShadowColor(const char* descriptor, float rgba[4]);
int32_t procShadowColor(const ProcListEntry* entry, float rgba[4]);
int32_t procColorBytes(ProcInstance* p, uint8_t out[4]);
