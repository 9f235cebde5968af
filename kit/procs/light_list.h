// Light lists: the lights that reach a part of the scene, each as an entry
// with 32 directions and 32 colours, its procedure and its list of
// transparent-occluder filters. Constant lights are evaluated once into
// their entry when the list is filled; lights that vary over the surface are
// evaluated sample by sample (sampleLights). Also the filters that shadow
// volumes record between a sample and each light.
#pragma once

#include <cstdint>

#include "kit/core/prims/scene.h"
#include "kit/core/system/memory.h"
#include "kit/procs/light_slots.h"

struct ProcInstance;
struct ProcList;
struct RenderContext;
struct VlInstMarker;
struct VlRenderer;
struct VlShdrContext;

constexpr int32_t kLightSamples = 32;

// Entry flags.
enum : uint32_t {
    kLightEntryAmbient = 1,     // no direction
    kLightEntryFactors = 2,     // the light's mask has 0x20000000
    kLightEntryShadowSlot = 4,  // call the light's lightShadow slot after its colours
};

// The records of the occluders between a sample and one light.
struct LightFilterList : VlObject {
    LightFilterRecord* records;
    int16_t capacity;  // 2 at first, grown by 8
    int16_t count;
};

struct LightEntry {
    uint32_t flags;
    float directions[kLightSamples][3];  // unit directions toward the light
    float colors[kLightSamples][4];      // RGBA arriving at each sample
    intptr_t reserved[4];
    ProcInstance* proc;        // one counted reference
    LightFilterList* filters;  // one counted reference
};

// A light list with room for n entries and none filled; null when memory
// runs out. Its destroy method is freeLightList.
LightList* newLightList(int32_t n);
// Releases every entry's procedure and filter list, frees the entries and the list.
int32_t freeLightList(void* list);
LightFilterList* newLightFilterList();

// Whether list group g of a state's light list is a light that can be used:
// 0 with the instance and its light flags; 1 when it is not (a fresh failure
// is marked on the instance and reported as code | 0x40000); a stop code
// when the application asks to stop.
int32_t sceneLightUsable(RenderContext* rc, ProcList* list, int32_t g, ProcInstance** light, uint16_t* flags);
// The number of lights of a light list: its groups, or its entries when it
// has no group table.
int32_t sceneLightGroups(const ProcList* list);

// Adds the usable lights of the state and its descendants to *count; lights
// below the root count only when global (light flag 4). 0 or a stop code.
int32_t countSceneLights(VlInstMarker* state, RenderContext* rc, int32_t* count, int32_t global);
// Appends the same lights to the list, in the same order.
int32_t fillSceneLights(VlRenderer* renderer, VlInstMarker* state, LightList* list, int32_t global);
// Appends one light to the list: prepared with the renderer's render bits,
// its links prepared, moved into camera space by the state's matrices, and
// evaluated once when it is constant. A failure marks the light failed and
// is reported (0 when the application goes on); 4 when the list is full.
int32_t fillLightEntry(VlRenderer* renderer, VlInstMarker* state, ProcInstance* light, LightList* list);

// Evaluates the varying lights of the context's light list for count
// samples from first on; 120 at the first failed light.
int32_t sampleLights(VlShdrContext* sc, int32_t first, int32_t count);

// Occluder filters of the shadow volumes.
void lightFiltersReset(LightList* list);
// Counts occluders of one colour (compared as floats) on the light; 4 when
// the records cannot grow, with those gathered so far kept.
int32_t lightFilterAdd(LightEntry* entry, const float rgba[4], int32_t count);
// 1 when some light has a record with a count above 0.
int32_t lightFiltersAny(const LightList* list);
// Every light's filtered colour back to its colour.
int32_t lightFiltersBegin(LightList* list);
// Every light's filter slot, once for each record that counts occluders.
int32_t lightFiltersApply(LightList* list);

// The depth renderer's lights: every light whose flags (its descriptor's
// "flags=" word) have bit 2, at the root or global (bit 4), prepared and
// moved into camera space, held by the renderer and the root state. 0, 4,
// 123 for a descriptor that cannot be split, or a light's error.
int32_t setupShadowLights(VlRenderer* renderer);
// The state's own local shadow-map lights (bit 2 without bit 4, below the
// root), held by the state.
int32_t instanceShadowLights(VlRenderer* renderer, VlInstMarker* state);
// The flags a light descriptor names (0 without a number).
int32_t descriptorLightFlags(const char* descriptor, int32_t* flags);
