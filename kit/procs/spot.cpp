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
    float position[3];
    float direction[3];
    float up[3];
    float inner;
    float outer;
    int16_t shape;      // 1 round, 2 rectangular
    float aspect;
    float color[4];
    float falloff[3];
    float intensity;    // kept; not used by the light's output
    char* name;         // projected table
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
    int16_t flags;
    float effectiveColor[4];
    const float* lightDirs;  // the directions of the last lightDirection call
    float savedColor[4];
    float savedDir[3];
    int32_t viewDone;
};

constexpr ParamSpec kParams[] = {
    {"position", kPtFloat3, kPkValue, offsetof(SpotData, position)},
    {"direction", kPtFloat3, kPkValue, offsetof(SpotData, direction)},
    {"up", kPtFloat3, kPkValue, offsetof(SpotData, up)},
    {"inner", kPtFloat, kPkValue, offsetof(SpotData, inner)},
    {"outer", kPtFloat, kPkValue, offsetof(SpotData, outer)},
    {"shape", kPtShort, kPkValue, offsetof(SpotData, shape)},
    {"aspect", kPtFloat, kPkValue, offsetof(SpotData, aspect)},
    {"color", kPtFloat4, kPkValue, offsetof(SpotData, color)},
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
    {"flags", kPtShort, kPkValue, offsetof(SpotData, flags)},
};

void defaults(void* priv)
{
    auto* d = static_cast<SpotData*>(priv);
    d->inner = d->outer = 45.0f;
    d->shape = 1;
    d->aspect = -1.0f;
    d->color[0] = d->color[1] = d->color[2] = d->color[3] = 1.0f;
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

constexpr ProcTemplate kTemplate = {kParams, static_cast<int32_t>(std::size(kParams)), sizeof(SpotData), defaults};

SpotData* data(ProcInstance* p) { return static_cast<SpotData*>(p->priv); }

int32_t create(ProcInstance* p) { return templateCreate(p, kTemplate); }
int32_t destroy(ProcInstance* p) { return templateDestroy(p, kTemplate); }

int32_t postParse(ProcInstance* p, uint32_t* mask, uint16_t* outputType)
{
    const int16_t flags = data(p)->flags;
    *mask |= kMaskPositions | kMaskVaries;
    if (flags & kLightShadowMap)
        *mask |= kMaskNormals;
    if (flags & kLightRayShadows)
        *mask |= kMaskNormals | kMaskHits | kMaskRays;
    *outputType = kOutNone;
    return 0;
}

int32_t resetFilter(ProcInstance* p)
{
    std::memcpy(data(p)->effectiveColor, data(p)->color, sizeof data(p)->effectiveColor);
    return 0;
}

int32_t applyFilter(ProcInstance* p, const LightFilterRecord* filter)
{
    applyLightFilter(data(p)->effectiveColor, filter, false);
    return 0;
}

int32_t lightFlags(ProcInstance* p, uint16_t* flags)
{
    *flags = static_cast<uint16_t>(data(p)->flags);
    return 0;
}

int32_t saveLightState(ProcInstance* p, VlShdrContext*, const float* rgba)
{
    SpotData* d = data(p);
    std::memcpy(d->savedColor, rgba, sizeof d->savedColor);
    if (d->lightDirs)
        std::memcpy(d->savedDir, d->lightDirs, sizeof d->savedDir);
    return 0;
}

int32_t restoreLightState(ProcInstance* p, VlShdrContext*, float* rgba)
{
    SpotData* d = data(p);
    std::memcpy(rgba, d->savedColor, sizeof d->savedColor);
    if (d->lightDirs)
        std::memcpy(const_cast<float*>(d->lightDirs), d->savedDir, sizeof d->savedDir);
    return 0;
}

int32_t beginShadowViews(ProcInstance* p)
{
    data(p)->viewDone = 0;
    return 0;
}

int32_t endShadowViews(ProcInstance*) { return 0; }

}  // namespace

extern const ProcSlots kSpotSlots = {
    .create = create,
    .postParse = postParse,
    .prepare = pendingPrepare,
    .destroy = destroy,
    .execute = pendingExecute,
    .lightDirection = pendingLightDirection,
    .transform = pendingTransform,
    .resetFilter = resetFilter,
    .applyFilter = applyFilter,
    .lightFlags = lightFlags,
    .saveLightState = saveLightState,
    .restoreLightState = restoreLightState,
    .beginShadowViews = beginShadowViews,
    .nextShadowView = pendingNextShadowView,
    .endShadowViews = endShadowViews,
};
