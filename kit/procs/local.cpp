// "local": the point light that can cast shadows, attenuated with distance
// and shadowed by shadow rays or by six shadow maps, one per face of a cube
// around it. Its lighting, directions, transform and shadow-map views (the
// fit of their near and far distances included) are pending; its filter,
// flag and saved-state slots are its own.
#include <cstddef>
#include <iterator>

#include "kit/procs/light_slots.h"
#include "kit/procs/proc_template.h"
#include "kit/procs/shading_pending.h"

namespace {

constexpr int kFaces = 6;

struct LocalData {
    LightCommon light;  // its colour and flags parameters among it
    float position[3];
    float intensity;  // kept; not used by the light's output
    float falloff[3];
    float minBias;
    float maxBias;
    char* sMapName[kFaces];
    int32_t xRes;
    int32_t yRes;
    float resFactor;
    int32_t numSamples;
    float hither;
    float yon;
    float noise;
    int32_t nextFace;  // the face the next shadow-map view is of
};

constexpr ParamSpec kParams[] = {
    {"position", kPtFloat3, kPkValue, offsetof(LocalData, position)},
    {"color", kPtFloat4, kPkValue, offsetof(LocalData, light.color)},
    {"intensity", kPtFloat, kPkValue, offsetof(LocalData, intensity)},
    {"flags", kPtShort, kPkValue, offsetof(LocalData, light.flags)},
    {"falloff", kPtFloat3, kPkValue, offsetof(LocalData, falloff)},
    {"minBias", kPtFloat, kPkValue, offsetof(LocalData, minBias)},
    {"maxBias", kPtFloat, kPkValue, offsetof(LocalData, maxBias)},
    {"sMapName0", kPtStringNew, kPkValue, offsetof(LocalData, sMapName)},
    {"sMapName1", kPtStringNew, kPkValue, offsetof(LocalData, sMapName) + sizeof(char*)},
    {"sMapName2", kPtStringNew, kPkValue, offsetof(LocalData, sMapName) + 2 * sizeof(char*)},
    {"sMapName3", kPtStringNew, kPkValue, offsetof(LocalData, sMapName) + 3 * sizeof(char*)},
    {"sMapName4", kPtStringNew, kPkValue, offsetof(LocalData, sMapName) + 4 * sizeof(char*)},
    {"sMapName5", kPtStringNew, kPkValue, offsetof(LocalData, sMapName) + 5 * sizeof(char*)},
    {"xRes", kPtInt, kPkValue, offsetof(LocalData, xRes)},
    {"yRes", kPtInt, kPkValue, offsetof(LocalData, yRes)},
    {"resFactor", kPtFloat, kPkValue, offsetof(LocalData, resFactor)},
    {"numSamples", kPtInt, kPkValue, offsetof(LocalData, numSamples)},
    {"hither", kPtFloat, kPkValue, offsetof(LocalData, hither)},
    {"yon", kPtFloat, kPkValue, offsetof(LocalData, yon)},
    {"noise", kPtFloat, kPkValue, offsetof(LocalData, noise)},
};

void defaults(void* priv)
{
    auto* d = static_cast<LocalData*>(priv);
    d->light.color[0] = d->light.color[1] = d->light.color[2] = d->light.color[3] = 1.0f;
    d->intensity = 1.0f;
    d->falloff[0] = 1.0f;
    d->minBias = 2.0f;
    d->maxBias = 4.0f;
    d->xRes = d->yRes = 256;
    d->resFactor = 3.0f;
    d->numSamples = 10;
    d->hither = d->yon = -1.0f;
    d->noise = 0.2f;
}

constexpr ProcTemplate kTemplate = makeTemplate(kParams, sizeof(LocalData), defaults);

}  // namespace

extern const ProcSlots kLocalSlots = {
    .create = templateCreateSlot<kTemplate>,
    .postParse = lightPostParse,
    .prepare = pendingPrepare,
    .destroy = templateDestroySlot<kTemplate>,
    .execute = pendingExecute,
    .lightDirection = pendingLightDirection,
    .transform = pendingTransform,
    .resetFilter = lightResetFilter,
    .applyFilter = lightApplyFilterRgb,
    .lightFlags = lightFlagsSlot,
    .saveLightState = lightSaveState,
    .restoreLightState = lightRestoreState,
    .beginShadowViews = pendingStep,
    .nextShadowView = pendingNextShadowView,
    .endShadowViews = lightEndViews,
};
