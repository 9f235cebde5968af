// "infinite": the distant light, parallel light from one direction,
// shadowed by an orthographic shadow map or by shadow rays. Its lighting,
// directions, transform and shadow-map view are pending; its filter, flag,
// saved-colour and view-protocol slots are its own.
#include <cfloat>
#include <cstddef>
#include <iterator>

#include "kit/procs/light_slots.h"
#include "kit/procs/proc_template.h"
#include "kit/procs/shading_pending.h"

namespace {

struct InfiniteData {
    LightCommon light;  // its colour and flags parameters among it
    float direction[3];
    float intensity;  // kept; not used by the light's output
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
    float camOrigin[3];  // the largest float: fitted
    float projPlaneSize;
};

constexpr ParamSpec kParams[] = {
    {"direction", kPtFloat3, kPkValue, offsetof(InfiniteData, direction)},
    {"color", kPtFloat4, kPkValue, offsetof(InfiniteData, light.color)},
    {"intensity", kPtFloat, kPkValue, offsetof(InfiniteData, intensity)},
    {"flags", kPtShort, kPkValue, offsetof(InfiniteData, light.flags)},
    {"minBias", kPtFloat, kPkValue, offsetof(InfiniteData, minBias)},
    {"maxBias", kPtFloat, kPkValue, offsetof(InfiniteData, maxBias)},
    {"sMapName", kPtStringNew, kPkValue, offsetof(InfiniteData, sMapName)},
    {"xRes", kPtInt, kPkValue, offsetof(InfiniteData, xRes)},
    {"yRes", kPtInt, kPkValue, offsetof(InfiniteData, yRes)},
    {"resFactor", kPtFloat, kPkValue, offsetof(InfiniteData, resFactor)},
    {"numSamples", kPtInt, kPkValue, offsetof(InfiniteData, numSamples)},
    {"hither", kPtFloat, kPkValue, offsetof(InfiniteData, hither)},
    {"yon", kPtFloat, kPkValue, offsetof(InfiniteData, yon)},
    {"noise", kPtFloat, kPkValue, offsetof(InfiniteData, noise)},
    {"camOrigin", kPtFloat3, kPkValue, offsetof(InfiniteData, camOrigin)},
    {"projPlaneSize", kPtFloat, kPkValue, offsetof(InfiniteData, projPlaneSize)},
};

void defaults(void* priv)
{
    auto* d = static_cast<InfiniteData*>(priv);
    d->direction[0] = d->direction[1] = d->direction[2] = -1.0f;
    d->light.color[0] = d->light.color[1] = d->light.color[2] = d->light.color[3] = 1.0f;
    d->intensity = 1.0f;
    d->minBias = 2.0f;
    d->maxBias = 4.0f;
    d->xRes = d->yRes = 256;
    d->resFactor = 3.0f;
    d->numSamples = 10;
    d->hither = d->yon = -1.0f;
    d->noise = 0.2f;
    d->camOrigin[0] = d->camOrigin[1] = d->camOrigin[2] = FLT_MAX;
    d->projPlaneSize = -1.0f;
}

constexpr ProcTemplate kTemplate = makeTemplate(kParams, sizeof(InfiniteData), defaults);

InfiniteData* data(ProcInstance* p) { return static_cast<InfiniteData*>(p->priv); }

int32_t postParse(ProcInstance* p, uint32_t* mask, uint16_t* outputType)
{
    const int16_t flags = data(p)->light.flags;
    if (flags & kLightRayShadows)
        *mask |= kMaskPositions | kMaskNormals | kMaskVaries | kMaskHits;
    else if (flags & kLightShadowMap)
        *mask |= kMaskPositions | kMaskNormals | kMaskVaries;
    *outputType = kOutNone;
    return 0;
}

}  // namespace

extern const ProcSlots kInfiniteSlots = {
    .create = templateCreateSlot<kTemplate>,
    .postParse = postParse,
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
    .beginShadowViews = lightBeginViews,
    .nextShadowView = pendingNextShadowView,
    .endShadowViews = lightEndViews,
};
