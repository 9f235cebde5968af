// "wood": concentric rings about a grain axis, disturbed by noise. Its noise
// and colouring (prepare and execute) are pending.
#include <cstddef>
#include <iterator>

#include "kit/procs/shading_pending.h"
#include "kit/procs/solid_texture.h"

namespace {

struct WoodData {
    int16_t useXYZ;
    float scale[3];
    float offset[3];
    float center[3];
    float darkColor[kBlockSamples * 8];
    float lightColor[kBlockSamples * 8];
    int16_t grain;
    float lightDarkRatio;
    float ringDensity;
    float ringShapeVariation;
    float ringWidthVariation;
    int16_t seed;
    int16_t flag;  // stored, no effect
    float shadowColor[8];
    float lineColor[8];
};

constexpr ParamSpec kParams[] = {
    {"before", kPtNone, kPkBefore, kNoStorage},
    {"useXYZ", kPtShort, kPkValue, offsetof(WoodData, useXYZ)},
    {"scale", kPtFloat3, kPkValue, offsetof(WoodData, scale)},
    {"offset", kPtFloat3, kPkValue, offsetof(WoodData, offset)},
    {"center", kPtFloat3, kPkValue, offsetof(WoodData, center)},
    {"darkColor", kPtSurface, kPkBefore, offsetof(WoodData, darkColor)},
    {"lightColor", kPtSurface, kPkBefore, offsetof(WoodData, lightColor)},
    {"grain", kPtShort, kPkValue, offsetof(WoodData, grain)},
    {"lightDarkRatio", kPtFloat, kPkValue, offsetof(WoodData, lightDarkRatio)},
    {"ringDensity", kPtFloat, kPkValue, offsetof(WoodData, ringDensity)},
    {"ringShapeVariation", kPtFloat, kPkValue, offsetof(WoodData, ringShapeVariation)},
    {"ringWidthVariation", kPtFloat, kPkValue, offsetof(WoodData, ringWidthVariation)},
    {"seed", kPtShort, kPkValue, offsetof(WoodData, seed)},
    {"flag", kPtShort, kPkValue, offsetof(WoodData, flag)},
    {"shadowColor", kPtColor8, kPkValue, offsetof(WoodData, shadowColor)},
    {"lineColor", kPtColor8, kPkValue, offsetof(WoodData, lineColor)},
    {"after", kPtNone, kPkAfter, kNoStorage},
};

void defaults(void* priv)
{
    auto* d = static_cast<WoodData*>(priv);
    d->scale[0] = d->scale[1] = d->scale[2] = 1.0f;
    fillFirstFour(d->darkColor, 0.3f, 0.2f, 0, 1);
    fillFirstFour(d->lightColor, 0.8f, 0.6f, 0.2f, 1);
    d->grain = 1;
    d->lightDarkRatio = 0.5f;
    d->ringDensity = 6.0f;
    d->ringShapeVariation = 0.2f;
    d->ringWidthVariation = 0.4f;
    d->seed = 1;
    setColor8(d->shadowColor, -1);
    setColor8(d->lineColor, -1);
}

constexpr ProcTemplate kTemplate = makeTemplate(kParams, sizeof(WoodData), defaults);

WoodData* data(ProcInstance* p) { return static_cast<WoodData*>(p->priv); }

int32_t postParse(ProcInstance* p, uint32_t* mask, uint16_t* outputType)
{
    WoodData* d = data(p);
    const float* colors[] = {d->darkColor, d->lightColor};
    return solidPostParse(d->useXYZ, colors, 2, mask, outputType);
}

}  // namespace

extern const ProcSlots kWoodSlots = {
    .create = templateCreateSlot<kTemplate>,
    .postParse = postParse,
    .prepare = pendingPrepare,
    .destroy = templateDestroySlot<kTemplate>,
    .execute = pendingExecute,
    .colorQuery = shadowLineQuery<WoodData>,
};
