// Procedure lists and the machinery of links: lazy instantiation by index,
// preparation of a procedure with its links, running links around it, and
// reading shadow colours without running anything.
#include "kit/procs/proc_list.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "kit/core/render/renderer.h"
#include "kit/core/system/numeric.h"
#include "kit/core/system/status.h"
#include "kit/procs/descriptor.h"
#include "kit/procs/params.h"
#include "kit/procs/proc.h"
#include "kit/procs/shading_context.h"

ProcList* newProcList(int32_t entryCount, int32_t groupCount, uint16_t kind)
{
    // The count is kept in an int16_t, where 32768 would turn into -32768, so the range is checked
    // before the cast.
    if (entryCount < 0 || entryCount > kProcListMaxEntries)
        return nullptr;
    auto* list = static_cast<ProcList*>(newObject(sizeof(ProcList)));
    if (!list)
        return nullptr;
    list->destroy = freeProcList;
    list->reserved = 0;
    list->kind = kind;
    list->entryCount = static_cast<int16_t>(entryCount);
    list->groups = nullptr;
    list->groupCount = 0;
    // An empty list still gets room for one entry, so a null array can only mean that memory ran
    // out.
    list->entries = static_cast<ProcListEntry*>(getBytesArray(entryCount ? entryCount : 1, sizeof(ProcListEntry)));
    if (list->entries)
        std::memset(list->entries, 0, sizeof(ProcListEntry) * static_cast<size_t>(entryCount ? entryCount : 1));
    if (groupCount >= 1) {
        list->groups = static_cast<uint16_t*>(getBytesArray(static_cast<size_t>(groupCount), sizeof(uint16_t)));
        if (list->groups) {
            std::memset(list->groups, 0, sizeof(uint16_t) * static_cast<size_t>(groupCount));
            list->groupCount = groupCount;
        }
    }
    if (!list->entries || (groupCount >= 1 && !list->groups)) {
        freeBytes(list->entries);
        freeBytes(list->groups);
        freeBytes(list);
        return nullptr;
    }
    return list;
}

// If the list cannot be made, the strings have not been taken over and stay with the caller.
ProcList* newProcListFromDescs(char** descriptors, int32_t n, const uint16_t* groups, int32_t groupCount)
{
    ProcList* list = newProcList(n, groups ? groupCount : 0, 0);
    if (!list)
        return nullptr;
    for (int32_t i = 0; i < n; ++i)
        list->entries[i].descriptor = descriptors[i];
    if (list->groups)
        std::memcpy(list->groups, groups, sizeof(uint16_t) * static_cast<size_t>(groupCount));
    return list;
}

// Frees the strings, the unreferenced instances and the arrays. An instance still referenced
// elsewhere outlives the list, which is why its owner pointer must not go on pointing into the
// entry array.
int32_t freeProcList(void* object)
{
    auto* list = static_cast<ProcList*>(object);
    for (int32_t i = 0; i < list->entryCount; ++i) {
        ProcListEntry& e = list->entries[i];
        freeBytes(e.descriptor);
        e.descriptor = nullptr;
        // Destroying one instance can release others of this list through
        // their links, which clears their entries; each entry is read anew.
        if (ProcInstance* p = e.instance) {
            e.instance = nullptr;
            p->owner = nullptr;
            if (p->refCount < 1)
                p->destroy(p);
        }
    }
    freeBytes(list->entries);
    freeBytes(list->groups);
    freeBytes(list);
    return 0;
}

// Turns a group and an index into an entry. With group starts {0, 5}, group 1 and index 2 give
// entry 7; without group starts the group is ignored and index 2 is entry 2. The range check is
// against the whole list, not the group.
int32_t getEntByIdx(ProcList* list, uint16_t group, int32_t index, ProcListEntry** out)
{
    *out = nullptr;
    int32_t entry = index;
    if (list->groups) {
        if (group >= list->groupCount)
            return kVlBadListIndex;
        // A link index near INT32_MAX (from "name@2147483647") must not
        // overflow when the group's start is added.
        int32_t start = list->groups[group];
        // With groups, -1 stands for the first entry of the group; without them it stays -1 and
        // fails the range check below.
        int32_t offset = index == -1 ? 0 : index;
        if (start < 0 || offset > INT32_MAX - start || offset < -start)
            return kVlBadListIndex;
        entry = start + offset;
    }
    if (entry < 0 || entry >= list->entryCount)
        return kVlBadListIndex;
    *out = &list->entries[entry];
    return 0;
}

// Hands out the entry's instance, parsing the descriptor on the first request. An error status
// does not mean that out is null: an instance that has failed is still handed out with its mask.
int32_t getProcByIdx(ProcList* list, RenderContext* rc, uint16_t group, int32_t index, uint32_t* mask,
                     ProcInstance** out)
{
    *mask = 0;
    *out = nullptr;
    if (!list)
        return kVlNoList;
    ProcListEntry* e = nullptr;
    int32_t status = getEntByIdx(list, group, index, &e);
    if (status)
        return status;
    if (e->instance) {
        *out = e->instance;
        *mask = e->instance->mask;
        return (e->instance->state & kProcFailed) ? kVlProcFailed : 0;
    }
    if (!e->descriptor)
        return kVlNoDescriptor;
    // A link that leads back to an entry being parsed would make the entry
    // again without end: it fails like an index outside the list.
    if (e->instantiating)
        return kVlBadListIndex;
    // The flag covers just the parse. If entry 0 links to entry 1 and that links back to 0, the
    // second request for 0 finds it set and ends the recursion.
    e->instantiating = 1;
    ProcInstance* p = nullptr;
    status = descToProc(list, rc, e->descriptor, group, &p);
    e->instantiating = 0;
    if (p) {
        // The instance is kept even when the status is an error, so later requests find it here
        // instead of parsing again.
        e->instance = p;
        p->owner = e;
        *out = p;
        *mask = p->mask;
    }
    return status;
}

int32_t getDescByIdx(ProcList* list, uint16_t group, int32_t index, const char** out)
{
    *out = nullptr;
    if (!list)
        return kVlNoList;
    ProcListEntry* e = nullptr;
    int32_t status = getEntByIdx(list, group, index, &e);
    if (status)
        return status;
    if (!e->descriptor)
        return kVlNoDescriptor;
    *out = e->descriptor;
    return 0;
}

// The copy comes from getBytes so that a list can own it and freeProcList can free it.
char* newProcDesc(const char* text)
{
    size_t n = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(getBytes(n));
    if (copy)
        std::memcpy(copy, text, n);
    return copy;
}

// The index is absolute here, with no group start added. The mask is the entry's own word, not the
// instance mask that getProcByIdx reports.
int32_t getEntryMask(ProcList* list, int32_t index, uint32_t* mask, uint32_t* known)
{
    if (!list)
        return kVlNoList;
    if (index < 0 || index >= list->entryCount)
        return kVlBadListIndex;
    *mask = list->entries[index].mask;
    *known = list->entries[index].maskKnown;
    return 0;
}

int32_t setEntryMask(ProcList* list, int32_t index, uint32_t mask)
{
    if (!list)
        return kVlNoList;
    if (index < 0 || index >= list->entryCount)
        return kVlBadListIndex;
    list->entries[index].mask = mask;
    // Tells a mask set to 0 from one that was never set.
    list->entries[index].maskKnown = 1;
    return 0;
}

static VlContext* kitOf(const VlShdrContext* sc) { return sc && sc->renderContext ? sc->renderContext->kit : nullptr; }

// Prepares the procedure itself first and its links after. Both outcomes are kept in the state, so
// a later call does not repeat the work.
int32_t initShadTree(ProcInstance* p, VlShdrContext* sc, uint32_t renderFlags)
{
    if (p->state & kProcPrepared)
        return 0;
    if (p->state & kProcFailed)
        return kVlProcFailed;
    int32_t status = p->slots.prepare ? p->slots.prepare(p, renderFlags) : 0;
    if (!status && p->params)
        status = prepareProcLinks(p->params, sc, renderFlags);
    if (!status) {
        p->state |= kProcPrepared;
        return 0;
    }
    // A stop marks the procedure as failed too, but goes up unreported. For other errors the
    // result is whatever reportError answers.
    p->state |= kProcFailed;
    if (vlIsStop(status))
        return status;
    return reportError(status | kVlModProcs, kitOf(sc), 0);
}

// One failed link does not end the walk: the others are still prepared, and kVlProcFailed is
// returned at the end. A stop or a nonzero answer from reportError ends it at once.
int32_t prepareProcLinks(ParamEntry* params, VlShdrContext* sc, uint32_t renderFlags)
{
    bool failed = false;
    for (ParamEntry* e = params; e->name; ++e) {
        ProcInstance* linked = e->linked;
        if (!linked)
            continue;
        if (linked->state & kProcFailed) {
            failed = true;
            continue;
        }
        if (linked->state & kProcPrepared)
            continue;
        if (linked->slots.prepare) {
            int32_t status = linked->slots.prepare(linked, renderFlags);
            if (!status && linked->params)
                status = prepareProcLinks(linked->params, sc, renderFlags);
            if (status) {
                if (vlIsStop(status))
                    return status;
                int32_t answer = reportError(status | kVlModProcs, kitOf(sc), 0);
                if (answer)
                    return answer;
                linked->state |= kProcFailed;
                failed = true;
            }
        }
        linked->state |= kProcPrepared;
    }
    return failed ? kVlProcFailed : 0;
}

static void* entryValue(const ParamEntry* e) { return e->holder ? e->holder->value : nullptr; }

// Runs one linked procedure into a value: its inputs, itself, its outputs.
static int32_t runLinked(ProcInstance* linked, VlShdrContext* sc, void* value, int32_t count)
{
    int32_t status = 0;
    if ((linked->linkFlags & kLinkHasBefore) && linked->params)
        status = runProcLinks(linked->params, sc, kPkBefore, count);
    if (!status)
        status = linked->slots.execute(linked, sc, value, count);
    if (!status && (linked->linkFlags & kLinkHasAfter) && linked->params)
        status = runProcLinks(linked->params, sc, kPkAfter, count);
    return status;
}

// Runs the links of one kind in array order and stops at the first error. Through runLinked the
// walk goes depth first, so the before links of a linked procedure run ahead of it.
int32_t runProcLinks(ParamEntry* params, VlShdrContext* sc, uint16_t kind, int32_t count)
{
    for (ParamEntry* e = params; e->name; ++e) {
        ProcInstance* linked = e->linked;
        if (e->kind != kind || !linked || !linked->slots.execute)
            continue;
        if (linked->state & kProcFailed)
            return kVlProcFailed;
        int32_t status = runLinked(linked, sc, entryValue(e), count);
        if (status)
            return status;
    }
    return 0;
}

// Runs the link of one parameter whatever its kind. Without a link it returns 0 and the value
// stays as it is. The index is not checked and must lie inside the array.
int32_t execLink(ProcInstance* p, VlShdrContext* sc, int32_t index, int32_t count)
{
    if (!p->params)
        return kVlProcFailed;
    ParamEntry& e = p->params[index];
    ProcInstance* linked = e.linked;
    if (!linked || !linked->slots.execute)
        return 0;
    if (linked->state & kProcFailed)
        return kVlProcFailed;
    return runLinked(linked, sc, entryValue(&e), count);
}

int32_t releaseProcLinks(ParamEntry* params)
{
    for (ParamEntry* e = params; e->name; ++e)
        if (ProcInstance* linked = e->linked) {
            // Cleared before the release, so that this array no longer names an instance that the
            // release may destroy.
            e->linked = nullptr;
            procRelease(linked);
        }
    return 0;
}

// Reads the colour from the text alone. The first shadowColor wins and ends the scan; failing that
// the first color counts, and with neither the answer is white.
int32_t descShadowColor(const char* descriptor, float rgba[4])
{
    for (int i = 0; i < 4; ++i)
        rgba[i] = 1.0f;
    if (!descriptor)
        return 0;
    float fromColor[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    int colorRead = 0;
    char token[256];
    const char* p = descriptor;
    while (*p) {
        while (*p == ' ' || *p == '\t')
            ++p;
        const char* end = p;
        while (*end && *end != ' ' && *end != '\t')
            ++end;
        size_t n = static_cast<size_t>(end - p);
        // An overlong token is cut to 255 characters for the scan, yet p moves on by its full
        // length, so the tail is not taken for a new token.
        if (n >= sizeof token)
            n = sizeof token - 1;
        std::memcpy(token, p, n);
        token[n] = '\0';
        p = end;
        float v[4] = {1, 1, 1, 1};
        // Components left out stay 1: shadowColor=0,0 gives 0, 0, 1, 1.
        if (std::sscanf(token, "shadowColor=%f,%f,%f,%f", &v[0], &v[1], &v[2], &v[3]) >= 1) {
            std::memcpy(rgba, v, sizeof v);
            return 0;
        }
        if (!colorRead) {
            float c[8] = {1, 1, 1, 1, 1, 1, 1, 1};
            int got = std::sscanf(
                token, "color=%f,%f,%f,%f,%f,%f,%f,%f", &c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7]);
            if (got >= 1) {
                colorRead = got;
                std::memcpy(fromColor, c, sizeof c);
            }
        }
    }
    // A fifth number means that a second colour was begun, and that one is used: color=1,0,0,1,0.5
    // gives 0.5, 1, 1, 1.
    if (colorRead > 4)
        std::memcpy(rgba, fromColor + 4, 4 * sizeof(float));
    else if (colorRead >= 1)
        std::memcpy(rgba, fromColor, 4 * sizeof(float));
    return 0;
}

int32_t procShadowColor(const ProcListEntry* entry, float rgba[4])
{
    ProcInstance* p = entry->instance;
    if (!p) {
        for (int i = 0; i < 4; ++i)
            rgba[i] = 1.0f;
        return 0;
    }
    if (!p->slots.colorQuery)
        return 2;
    float c[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    int32_t status = p->slots.colorQuery(p, c, 1);
    if (status)
        return status;
    rgba[0] = c[4];
    rgba[1] = c[5];
    rgba[2] = c[6];
    rgba[3] = c[3];
    return 0;
}

// Rounds the first four floats of colour query 2 to bytes: 0.5 becomes 127.5 + 0.5 = 128.
int32_t procColorBytes(ProcInstance* p, uint8_t out[4])
{
    if (!p)
        return 1;
    if (!p->slots.colorQuery)
        return 2;
    float c[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    int32_t status = p->slots.colorQuery(p, c, 2);
    if (status)
        return status;
    for (int i = 0; i < 4; ++i) {
        float v = c[i];
        // Written as a negation so that a NaN, which fails every ordered comparison, also becomes
        // 0.
        if (!(v >= 0.0f))
            out[i] = 0;
        else if (v < 1.0f)
            out[i] = static_cast<uint8_t>(saturateToInt32(v * 255.0 + 0.5));
        else
            out[i] = 255;
    }
    return 0;
}
