// Light lists: gathering the lights of the state tree, filling their
// entries, sampling the varying ones, and the occluder filters.
#include "kit/procs/light_list.h"

#include <cstdio>
#include <cstring>

#include "kit/core/prims/instance.h"
#include "kit/core/render/renderer.h"
#include "kit/core/render/vertex.h"
#include "kit/core/system/status.h"
#include "kit/procs/proc.h"
#include "kit/procs/proc_list.h"
#include "kit/procs/shading_context.h"

namespace {

constexpr int16_t kFilterRoom = 2;
constexpr int16_t kFilterGrowth = 8;

// Render bits a light's prepare slot receives from the renderer's option flags.
uint32_t renderBits(const VlRenderer* r)
{
    // Two of these bits are read again by shadowPrepare: kMaskRenderBit4000000 lets a light trace
    // shadow rays and kMaskRenderBit80 lets it use a shadow map. Option flags of 9 (1 + 8) give
    // exactly those two.
    uint32_t bits = 0;
    if (r->flags & 1)
        bits |= kMaskRenderBit80;
    if (r->flags & 2)
        bits |= kMaskRenderBit40;
    if (r->flags & 8)
        bits |= kMaskRenderBit4000000;
    return bits;
}

// Gives back a reference taken on a light. The light list entry that made
// the instance holds it at count 0: the last outside reference leaves it
// there rather than destroying it, so that a failed light stays failed.
void dropLight(ProcInstance* p)
{
    // Writing the 0 directly avoids vlRelease, which would let go of the last reference in the
    // usual way.
    if (p->refCount == 1 && p->owner != nullptr)
        p->refCount = 0;
    else
        vlRelease(p);
}

int32_t destroyFilterList(void* object)
{
    auto* f = static_cast<LightFilterList*>(object);
    freeBytes(f->records);
    freeBytes(f);
    return 0;
}

inline int32_t capacityOf(const LightList* list)
{
    // The room comes from the size of the allocated block, since the list stores no capacity of
    // its own. Both fill paths compare count with it before they write an entry.
    return list->entries != nullptr ? static_cast<int32_t>(blockSize(list->entries) / sizeof(LightEntry)) : 0;
}

// Fails a light that was being entered in a list.
int32_t failLight(VlRenderer* r, ProcInstance* light, int32_t status)
{
    // The failed mark has to go on before the reference is dropped, because the drop may end the
    // instance's life. A stop code goes back unreported. Otherwise the result is the answer of
    // reportError, and 0 lets the caller go on to the next light. The list's count has not moved
    // by then, so the next light reuses the same slot.
    light->state |= kProcFailed;
    dropLight(light);
    if (status & kVlStop)
        return status;
    return reportError(status | kVlModLights, r->rc.kit, 0);
}

}  // namespace

// A new list counts no holder yet, so whoever keeps it calls vlRef first. A negative n gives null
// just as a failed allocation does, and n = 0 still allocates one entry.
LightList* newLightList(int32_t n)
{
    if (n < 0)
        return nullptr;
    auto* list = static_cast<LightList*>(newObject(sizeof(LightList)));
    if (list == nullptr)
        return nullptr;
    list->destroy = freeLightList;
    list->count = 0;
    list->mask = 0;
    list->entries = static_cast<LightEntry*>(getBytesArray(static_cast<size_t>(n > 0 ? n : 1), sizeof(LightEntry)));
    if (list->entries == nullptr) {
        // The object is freed directly because freeLightList would go on to free an entries block
        // that was not obtained.
        freeBytes(list);
        return nullptr;
    }
    std::memset(static_cast<void*>(list->entries), 0, blockSize(list->entries));
    return list;
}

int32_t freeLightList(void* object)
{
    auto* list = static_cast<LightList*>(object);
    // Only entries below count are released. An entry still being built is not counted, so the
    // function building it must give back what it took.
    for (int32_t i = 0; i < list->count; ++i) {
        LightEntry& e = list->entries[i];
        // dropLight is used here rather than vlRelease, so an instance that has an owner stays
        // alive at count 0.
        if (e.proc != nullptr)
            dropLight(e.proc);
        if (e.filters != nullptr)
            vlRelease(e.filters);
    }
    freeBytes(list->entries);
    freeBytes(list);
    return 0;
}

LightFilterList* newLightFilterList()
{
    auto* f = static_cast<LightFilterList*>(newObject(sizeof(LightFilterList)));
    if (f == nullptr)
        return nullptr;
    f->destroy = destroyFilterList;
    f->records = static_cast<LightFilterRecord*>(getBytesArray(kFilterRoom, sizeof(LightFilterRecord)));
    if (f->records == nullptr) {
        freeBytes(f);
        return nullptr;
    }
    f->capacity = kFilterRoom;
    f->count = 0;
    return f;
}

// Gives the upper bound for g in the light loops. A null list gives 0, so states without lights
// need no test of their own.
int32_t sceneLightGroups(const ProcList* list)
{
    if (list == nullptr)
        return 0;
    return list->groups != nullptr ? list->groupCount : list->entryCount;
}

// Verifies the instance's shade tree against the light mask before asking the instance for its
// flags. A light without a lightFlags slot keeps flags 0, so below the root it counts as local.
int32_t sceneLightUsable(RenderContext* rc, ProcList* list, int32_t g, ProcInstance** light, uint16_t* flags)
{
    *light = nullptr;
    *flags = 0;
    uint32_t mask = 0;
    ProcInstance* p = nullptr;
    // A list without groups is one light per entry.
    int32_t status = list->groups != nullptr ? getProcByIdx(list, rc, static_cast<uint16_t>(g), -1, &mask, &p)
                                             : getProcByIdx(list, rc, 0, g, &mask, &p);
    // A light that failed before was reported when it failed.
    if (status == kVlProcFailed)
        return 1;
    if (status == 0)
        status = vfyShadeTree(p, mask, kLightMask, kOutNone);
    if (status == 0 && p->slots.lightFlags != nullptr)
        status = p->slots.lightFlags(p, flags);
    if (status == 0) {
        *light = p;
        return 0;
    }
    // p is still null when the lookup itself failed, and then there is no instance to mark.
    if (p != nullptr)
        p->state |= kProcFailed;
    if (status & kVlStop)
        return status;
    // An answer of 0 means go on, but returning 0 here would promise a usable light while *light
    // is null. It is turned into 1, which callers skip.
    int32_t answer = reportError(status | kVlModLights, rc->kit, 0);
    return answer != 0 ? answer : 1;
}

// Children are visited with global = 0, so the caller's flag covers only the state it passes in.
// With three plain lights on the root and two on a child, one of them global, the count grows by 3
// + 1 = 4. The test must stay the same as in fillSceneLights, or a list sized by this count will
// not fit.
int32_t countSceneLights(VlInstMarker* state, RenderContext* rc, int32_t* count, int32_t global)
{
    ProcList* list = state->lightProcs;
    for (int32_t g = 0, n = sceneLightGroups(list); g < n; ++g) {
        ProcInstance* light;
        uint16_t flags;
        int32_t status = sceneLightUsable(rc, list, g, &light, &flags);
        if (status == 1)
            continue;
        if (status != 0)
            return status;
        if (global || (flags & kLightGlobal))
            ++*count;
    }
    for (VlInstMarker* c = state->firstChild; c != nullptr; c = c->nextSibling) {
        int32_t status = countSceneLights(c, rc, count, 0);
        if (status != 0)
            return status;
    }
    return 0;
}

int32_t fillSceneLights(VlRenderer* renderer, VlInstMarker* state, LightList* list, int32_t global)
{
    ProcList* lights = state->lightProcs;
    for (int32_t g = 0, n = sceneLightGroups(lights); g < n; ++g) {
        ProcInstance* light;
        uint16_t flags;
        int32_t status = sceneLightUsable(&renderer->rc, lights, g, &light, &flags);
        if (status == 1)
            continue;
        // A usable light that is neither global nor on the starting state leaves status at 0 and
        // is passed over. A light that fails inside fillLightEntry also gives 0 when the
        // application goes on, so the walk continues without it.
        if (status == 0 && (global || (flags & kLightGlobal)))
            status = fillLightEntry(renderer, state, light, list);
        if (status != 0)
            return status;
    }
    for (VlInstMarker* c = state->firstChild; c != nullptr; c = c->nextSibling) {
        int32_t status = fillSceneLights(renderer, c, list, 0);
        if (status != 0)
            return status;
    }
    return 0;
}

int32_t fillLightEntry(VlRenderer* r, VlInstMarker* state, ProcInstance* light, LightList* list)
{
    // The room is checked before the reference is taken, so this return has nothing to undo.
    if (list->count >= capacityOf(list))
        return kVlNoMemory;
    LightEntry* e = &list->entries[list->count];
    // The reference is taken before any slot runs. Every later failure must therefore pass through
    // dropLight, either directly or by way of failLight.
    vlRef(light);
    uint32_t m = light->mask & kLightMask;
    list->mask |= m;
    const uint32_t bits = renderBits(r);
    int32_t status = light->slots.prepare != nullptr ? light->slots.prepare(light, m | bits) : 0;
    uint16_t flags = 0;
    // The flags are asked for after prepare, so that flags depending on what prepare has set are
    // seen.
    if (light->slots.lightFlags != nullptr)
        light->slots.lightFlags(light, &flags);
    // Shadow volumes, shadow maps and ray-traced shadows vary per sample.
    if (flags & (kLightShadowVolumes | kLightShadowMap | kLightRayShadows)) {
        // Both copies need the bit: sampleLights reads light->mask later, while m decides below
        // how the links are prepared and whether the light is evaluated now.
        light->mask |= kMaskVaries;
        m |= kMaskVaries;
    }
    if (status != 0)
        return failLight(r, light, status);
    light->state |= kProcPrepared;
    VlShdrContext* sc = r->rc.shading;
    if (light->params != nullptr && (status = prepareProcLinks(light->params, sc, m)) != 0)
        return failLight(r, light, status);
    if (light->slots.transform != nullptr &&
        (status = light->slots.transform(light, state->point.m, state->normal.m)) != 0)
        return failLight(r, light, status);
    // A light that failed earlier in this slot may have left directions or colours behind, so the
    // slot is cleared before use.
    std::memset(static_cast<void*>(e), 0, sizeof(LightEntry));
    if (!(m & kMaskVaries)) {
        // A constant light: its 32 directions and colours once, here.
        if (!(m & kMaskAmbient) && light->slots.lightDirection != nullptr &&
            (status = light->slots.lightDirection(light, sc, &e->directions[0][0], kLightSamples)) != 0)
            return failLight(r, light, status);
        if (light->slots.execute != nullptr &&
            (status = light->slots.execute(light, sc, &e->colors[0][0], kLightSamples)) != 0)
            return failLight(r, light, status);
    }
    if (m & kMaskAmbient)
        e->flags |= kLightEntryAmbient;
    if (m & kMaskLightShadowSlot)
        e->flags |= kLightEntryShadowSlot;
    if (m & kMaskLightFlag2)
        e->flags |= kLightEntryFactors;
    // A new filter list counts no holder, so the vlRef below makes the entry its holder.
    e->filters = newLightFilterList();
    if (e->filters == nullptr) {
        dropLight(light);
        return kVlNoMemory;
    }
    vlRef(e->filters);
    // The entry is counted only once both its references are in place, so freeLightList does not
    // meet a half-built one.
    e->proc = light;
    ++list->count;
    return 0;
}

int32_t sampleLights(VlShdrContext* sc, int32_t first, int32_t count)
{
    if (first < 0 || count <= 0 || first >= kLightSamples)
        return 0;
    // Keeps first + count within the 32 samples: first = 30 with count = 5 evaluates only samples
    // 30 and 31.
    if (count > kLightSamples - first)
        count = kLightSamples - first;
    for (int16_t i = 0; i < sc->lightCount; ++i) {
        LightEntry* e = &sc->lights[i];
        ProcInstance* p = e->proc;
        // One failed light ends the whole evaluation, and the lights after it keep the values they
        // had.
        if (p->state & kProcFailed)
            return kVlProcFailed;
        // Constant lights were given all 32 samples by fillLightEntry, so there is nothing to do
        // for them here.
        if (!(p->mask & kMaskVaries))
            continue;
        int32_t status = 0;
        if (!(e->flags & kLightEntryAmbient) && p->slots.lightDirection != nullptr)
            status = p->slots.lightDirection(p, sc, &e->directions[first][0], count);
        if (status != 0)
            return status;
        std::memset(e->colors[first], 0, sizeof e->colors[first]);
        if (p->slots.execute != nullptr && (status = p->slots.execute(p, sc, &e->colors[first][0], count)) != 0)
            return status;
        if ((e->flags & kLightEntryShadowSlot) && p->slots.lightShadow != nullptr &&
            (status = p->slots.lightShadow(p, sc, e, count)) != 0)
            return status;
    }
    return 0;
}

void lightFiltersReset(LightList* list)
{
    // Only the counts go back to 0. The record arrays keep their room, so the next sample can
    // gather filters without allocating again.
    for (int32_t i = 0; i < list->count; ++i)
        if (list->entries[i].filters != nullptr)
            list->entries[i].filters->count = 0;
}

// Counts are signed and add up per colour. A volume entered with +1 and left with -1 leaves its
// record at 0, which lightFiltersAny and lightFiltersApply both pass over. Colours must match
// exactly in all four components, so a colour holding a NaN matches no record and gets a new one
// each time.
int32_t lightFilterAdd(LightEntry* entry, const float rgba[4], int32_t count)
{
    LightFilterList* f = entry->filters;
    for (int16_t i = 0; i < f->count; ++i) {
        LightFilterRecord& r = f->records[i];
        if (r.color[0] == rgba[0] && r.color[1] == rgba[1] && r.color[2] == rgba[2] && r.color[3] == rgba[3]) {
            r.count += count;
            return 0;
        }
    }
    if (f->count >= f->capacity) {
        // Capacity runs 2, 10, 18 and so on, and must stay within int16_t. The last step allowed
        // is from 32754 to 32762; a further 8 would overflow.
        if (f->capacity > INT16_MAX - kFilterGrowth)
            return kVlNoMemory;
        int16_t room = static_cast<int16_t>(f->capacity + kFilterGrowth);
        // The new pointer is held apart until it is known to be good, so a failed growth does not
        // overwrite f->records.
        void* grown = reGetBytes(f->records, static_cast<size_t>(room) * sizeof(LightFilterRecord));
        if (grown == nullptr)
            return kVlNoMemory;
        f->records = static_cast<LightFilterRecord*>(grown);
        f->capacity = room;
    }
    LightFilterRecord& r = f->records[f->count++];
    std::memcpy(r.color, rgba, sizeof r.color);
    r.count = count;
    return 0;
}

int32_t lightFiltersAny(const LightList* list)
{
    for (int32_t i = 0; i < list->count; ++i) {
        const LightFilterList* f = list->entries[i].filters;
        if (f == nullptr)
            continue;
        for (int16_t k = 0; k < f->count; ++k)
            if (f->records[k].count > 0)
                return 1;
    }
    return 0;
}

int32_t lightFiltersBegin(LightList* list)
{
    // This works on the light instances, while lightFiltersReset works on the records. It belongs
    // before lightFiltersApply, so that the filters start from the unfiltered colour.
    for (int32_t i = 0; i < list->count; ++i) {
        ProcInstance* p = list->entries[i].proc;
        if (p->slots.resetFilter != nullptr) {
            int32_t status = p->slots.resetFilter(p);
            if (status != 0)
                return status;
        }
    }
    return 0;
}

int32_t lightFiltersApply(LightList* list)
{
    for (int32_t i = 0; i < list->count; ++i) {
        LightEntry& e = list->entries[i];
        if (e.filters == nullptr || e.proc->slots.applyFilter == nullptr)
            continue;
        for (int16_t k = 0; k < e.filters->count; ++k) {
            // A negative count (a volume left more often than entered) hides
            // nothing: only occluders that are there dim the light.
            if (e.filters->records[k].count <= 0)
                continue;
            // The slot gets the whole record, so it runs once per distinct colour, with the number
            // of occluders in the record's count.
            int32_t status = e.proc->slots.applyFilter(e.proc, &e.filters->records[k]);
            if (status != 0)
                return status;
        }
    }
    return 0;
}

// For "spot flags=6" the result is 6. The first word is skipped, so "flags=6" on its own gives 0.
// The search ends at the first later word that begins with "flags", whether or not a number could
// be read from it.
int32_t descriptorLightFlags(const char* descriptor, int32_t* flags)
{
    *flags = 0;
    if (!descriptor)
        return 0;
    // The words after the first, split at blanks and tabs.
    const char* p = descriptor;
    bool first = true;
    while (*p) {
        while (*p == ' ' || *p == '\t')
            ++p;
        const char* word = p;
        while (*p && *p != ' ' && *p != '\t')
            ++p;
        // An empty word means that only blanks were left before the end of the string.
        if (p == word)
            break;
        if (!first && std::strncmp(word, "flags", 5) == 0) {
            int value = 0, used = 0;
            char buffer[32];
            const size_t n =
                static_cast<size_t>(p - word) < sizeof buffer - 1 ? static_cast<size_t>(p - word) : sizeof buffer - 1;
            // The word is copied so that it can be ended with a zero without touching the
            // descriptor. At most 31 characters are kept.
            std::memcpy(buffer, word, n);
            buffer[n] = '\0';
            // sscanf does not count %n as a conversion, so 1 means that the number was read.
            if (std::sscanf(buffer, "flags=%d%n", &value, &used) == 1)
                *flags = value;
            return 0;
        }
        first = false;
    }
    return 0;
}

namespace {

// Splits the shadow-map lights between two lists without overlap. On the global walk every such
// light of the root passes, and below the root only those with kLightGlobal. On the local walk
// only non-global lights below the root pass. A child's light with flags 2 is thus local, and one
// with flags 6 is global.
bool isShadowLight(int32_t flags, bool root, bool global)
{
    if (!(flags & kLightShadowMap))
        return false;
    return global ? (root || (flags & kLightGlobal)) : (!root && !(flags & kLightGlobal));
}

// Counts (list null) or fills the shadow lights of one state's light list.
int32_t shadowLightsOf(VlRenderer* r, VlInstMarker* s, bool global, int32_t* count, LightList* list)
{
    ProcList* lights = s->lightProcs;
    const bool root = s == r->rootState;
    for (int32_t g = 0, n = sceneLightGroups(lights); g < n; ++g) {
        // The group table maps a group to its entry. An index outside the entries is skipped in
        // the counting pass and the filling pass alike, so both see the same lights.
        const int32_t index = lights->groups ? lights->groups[g] : g;
        if (index < 0 || index >= lights->entryCount)
            continue;
        int32_t flags = 0;
        // The choice rests on the descriptor text alone, so the counting pass makes no instances.
        descriptorLightFlags(lights->entries[index].descriptor, &flags);
        if (!isShadowLight(flags, root, global))
            continue;
        if (!list) {
            ++*count;
            continue;
        }
        uint32_t mask = 0;
        ProcInstance* light = nullptr;
        int32_t status = lights->groups != nullptr
                             ? getProcByIdx(lights, &r->rc, static_cast<uint16_t>(g), -1, &mask, &light)
                             : getProcByIdx(lights, &r->rc, 0, g, &mask, &light);
        if (status)
            return status;
        if (!light || (light->state & kProcFailed))
            return kVlProcFailed;
        if (light->mask & ~kLightMask)
            return kVlMaskOutside;
        // No render bits are passed here, so a prepare slot that hands this value to shadowPrepare
        // turns on neither ray shadows nor the shadow map.
        if (light->slots.prepare && (status = light->slots.prepare(light, 0)))
            return status;
        light->state |= kProcPrepared;
        // The camera's own matrix is applied to a copy, which leaves the state's matrix alone. The
        // normal matrix must be derived after that product, or normals and points would be in
        // different spaces.
        Matrix4f point = s->point, normal;
        if (r->camera.flags & kCameraPremultiply)
            multMatrix(&s->point, &r->camera.own, &point);
        adjunct(&point, &normal);
        if (light->slots.transform && (status = light->slots.transform(light, point.m, normal.m)))
            return status;
        if (list->count >= capacityOf(list))
            return kVlNoMemory;
        LightEntry* e = &list->entries[list->count];
        std::memset(static_cast<void*>(e), 0, sizeof(LightEntry));
        e->filters = newLightFilterList();
        if (!e->filters)
            return kVlNoMemory;
        vlRef(e->filters);
        // The references are taken last, when no step can fail any more, so the error returns
        // above have none to give back.
        vlRef(light);
        e->proc = light;
        ++list->count;
    }
    return 0;
}

// Passes global = true for every state, so isShadowLight alone tells the root from its
// descendants. The first status other than 0 ends the walk.
int32_t walkShadowLights(VlRenderer* r, VlInstMarker* s, int32_t* count, LightList* list)
{
    int32_t status = shadowLightsOf(r, s, true, count, list);
    for (VlInstMarker* c = s->firstChild; status == 0 && c != nullptr; c = c->nextSibling)
        status = walkShadowLights(r, c, count, list);
    return status;
}

}  // namespace

int32_t setupShadowLights(VlRenderer* r)
{
    if (!r->rootState)
        return 0;
    // The first walk counts and the second fills a list of exactly that size. When no light
    // qualifies, the lists already held stay as they are.
    int32_t count = 0;
    int32_t status = walkShadowLights(r, r->rootState, &count, nullptr);
    if (status || count == 0)
        return status;
    LightList* list = newLightList(count);
    if (!list)
        return kVlNoMemory;
    // With this reference held, vlRelease on the failure path destroys the list together with the
    // entries filled so far.
    vlRef(list);
    if ((status = walkShadowLights(r, r->rootState, &count, list))) {
        vlRelease(list);
        return status;
    }
    // The old lists are let go only after the new one is complete, so a failure keeps them in use.
    // The second vlRef below is for the root state, as each of the two holders releases the list
    // separately.
    if (r->shadowLights)
        vlRelease(r->shadowLights);
    r->shadowLights = list;
    vlRef(list);
    if (r->rootState->shadowLights)
        vlRelease(r->rootState->shadowLights);
    r->rootState->shadowLights = list;
    return 0;
}

int32_t instanceShadowLights(VlRenderer* r, VlInstMarker* s)
{
    // The root's shadow lights are all in the list made by setupShadowLights.
    if (s == r->rootState)
        return 0;
    int32_t count = 0;
    int32_t status = shadowLightsOf(r, s, false, &count, nullptr);
    if (status || count == 0)
        return status;
    LightList* list = newLightList(count);
    if (!list)
        return kVlNoMemory;
    // The state is the only holder, so one reference is enough. Children are not visited; each
    // state needs its own call.
    vlRef(list);
    if ((status = shadowLightsOf(r, s, false, &count, list))) {
        vlRelease(list);
        return status;
    }
    if (s->shadowLights)
        vlRelease(s->shadowLights);
    s->shadowLights = list;
    return 0;
}
