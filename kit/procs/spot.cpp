// "spot": a point light limited to a round or rectangular cone with a linear
// penumbra, which can project a table through its cone, fall off with
// distance and cast shadows from a shadow map or by shadow rays. Its
// lighting, directions, transform and shadow-map view are pending; its
// filter, flag, saved-state and view-protocol slots are its own.
#include <cstddef>
#include <iterator>

#include "kit/procs/light_slots.h"
#include "kit/procs/proc_template.h"
#include "kit/procs/shading_pending.h"

namespace {

struct SpotData {
    LightCommon light;  // its colour and flags parameters among it
    float position[3];
    float direction[3];
    float up[3];
    float inner;
    float outer;
    int16_t shape;  // 1 round, 2 rectangular
    float aspect;
    float falloff[3];
    float intensity;  // kept; not used by the light's output
    char* name;       // projected table
    char properties[kPtStringBytes];
    float minBias;
    float maxBias;
    char* sMapName;
    int32_t xRes;
    int32_t yRes;
    float resFactor;
    int32_t numSamples;
    float hither;
    float yon;
    float noise;
};

constexpr ParamSpec kParams[] = {
    {"position", kPtFloat3, kPkValue, offsetof(SpotData, position)},
    {"direction", kPtFloat3, kPkValue, offsetof(SpotData, direction)},
    {"up", kPtFloat3, kPkValue, offsetof(SpotData, up)},
    {"inner", kPtFloat, kPkValue, offsetof(SpotData, inner)},
    {"outer", kPtFloat, kPkValue, offsetof(SpotData, outer)},
    {"shape", kPtShort, kPkValue, offsetof(SpotData, shape)},
    {"aspect", kPtFloat, kPkValue, offsetof(SpotData, aspect)},
    {"color", kPtFloat4, kPkValue, offsetof(SpotData, light.color)},
    {"falloff", kPtFloat3, kPkValue, offsetof(SpotData, falloff)},
    {"intensity", kPtFloat, kPkValue, offsetof(SpotData, intensity)},
    {"name", kPtStringNew, kPkValue, offsetof(SpotData, name)},
    {"properties", kPtString, kPkValue, offsetof(SpotData, properties)},
    {"minBias", kPtFloat, kPkValue, offsetof(SpotData, minBias)},
    {"maxBias", kPtFloat, kPkValue, offsetof(SpotData, maxBias)},
    {"sMapName", kPtStringNew, kPkValue, offsetof(SpotData, sMapName)},
    {"xRes", kPtInt, kPkValue, offsetof(SpotData, xRes)},
    {"yRes", kPtInt, kPkValue, offsetof(SpotData, yRes)},
    {"resFactor", kPtFloat, kPkValue, offsetof(SpotData, resFactor)},
    {"numSamples", kPtInt, kPkValue, offsetof(SpotData, numSamples)},
    {"hither", kPtFloat, kPkValue, offsetof(SpotData, hither)},
    {"yon", kPtFloat, kPkValue, offsetof(SpotData, yon)},
    {"noise", kPtFloat, kPkValue, offsetof(SpotData, noise)},
    {"flags", kPtShort, kPkValue, offsetof(SpotData, light.flags)},
};

void defaults(void* priv)
{
    auto* d = static_cast<SpotData*>(priv);
    d->inner = d->outer = 45.0f;
    d->shape = 1;
    d->aspect = -1.0f;
    d->light.color[0] = d->light.color[1] = d->light.color[2] = d->light.color[3] = 1.0f;
    d->falloff[0] = 1.0f;
    d->intensity = 1.0f;
    d->minBias = 2.0f;
    d->maxBias = 4.0f;
    d->xRes = d->yRes = 256;
    d->resFactor = 3.0f;
    d->numSamples = 10;
    d->hither = d->yon = -1.0f;
    d->noise = 0.2f;
}

constexpr ProcTemplate kTemplate = makeTemplate(kParams, sizeof(SpotData), defaults);

}  // namespace

extern const ProcSlots kSpotSlots = {
    .create = templateCreateSlot<kTemplate>,
    .postParse = lightPostParse,
    .prepare = pendingPrepare,
    .destroy = templateDestroySlot<kTemplate>,
    .execute = pendingExecute,
    .lightDirection = pendingLightDirection,
    .transform = pendingTransform,
    .resetFilter = lightResetFilter,
    .applyFilter = lightApplyFilter,
    .lightFlags = lightFlagsSlot,
    .saveLightState = lightSaveState,
    .restoreLightState = lightRestoreState,
    .beginShadowViews = lightBeginViews,
    .nextShadowView = pendingNextShadowView,
    .endShadowViews = lightEndViews,
};
