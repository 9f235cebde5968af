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
    float position[3];
    float color[4];
    float intensity;  // kept; not used by the light's output
    int16_t flags;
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
    float effectiveColor[4];
    const float* lightDirs;
    float savedColor[4];
    float savedDir[3];
    int32_t nextFace;  // the face the next shadow-map view is of
};

constexpr ParamSpec kParams[] = {
    {"position", kPtFloat3, kPkValue, offsetof(LocalData, position)},
    {"color", kPtFloat4, kPkValue, offsetof(LocalData, color)},
    {"intensity", kPtFloat, kPkValue, offsetof(LocalData, intensity)},
    {"flags", kPtShort, kPkValue, offsetof(LocalData, flags)},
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
    d->color[0] = d->color[1] = d->color[2] = d->color[3] = 1.0f;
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

constexpr ProcTemplate kTemplate = {kParams, static_cast<int32_t>(std::size(kParams)), sizeof(LocalData), defaults};

LocalData* data(ProcInstance* p) { return static_cast<LocalData*>(p->priv); }

int32_t create(ProcInstance* p) { return templateCreate(p, kTemplate); }
int32_t destroy(ProcInstance* p) { return templateDestroy(p, kTemplate); }

// As the spot light's.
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

// A point light keeps its alpha through the filters.
int32_t applyFilter(ProcInstance* p, const LightFilterRecord* filter)
{
    applyLightFilter(data(p)->effectiveColor, filter, true);
    return 0;
}

int32_t lightFlags(ProcInstance* p, uint16_t* flags)
{
    *flags = static_cast<uint16_t>(data(p)->flags);
    return 0;
}

int32_t saveLightState(ProcInstance* p, VlShdrContext*, const float* rgba)
{
    LocalData* d = data(p);
    std::memcpy(d->savedColor, rgba, sizeof d->savedColor);
    if (d->lightDirs)
        std::memcpy(d->savedDir, d->lightDirs, sizeof d->savedDir);
    return 0;
}

int32_t restoreLightState(ProcInstance* p, VlShdrContext*, float* rgba)
{
    LocalData* d = data(p);
    std::memcpy(rgba, d->savedColor, sizeof d->savedColor);
    if (d->lightDirs)
        std::memcpy(const_cast<float*>(d->lightDirs), d->savedDir, sizeof d->savedDir);
    return 0;
}

int32_t endShadowViews(ProcInstance*) { return 0; }

}  // namespace

extern const ProcSlots kLocalSlots = {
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
    .beginShadowViews = pendingStep,
    .nextShadowView = pendingNextShadowView,
    .endShadowViews = endShadowViews,
};
