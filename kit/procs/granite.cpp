// "granite": four colours chosen per point by weighted noise at one or two
// scales. Its noise and colouring (prepare and execute) are pending.
#include <cstddef>
#include <iterator>

#include "kit/procs/shading_pending.h"
#include "kit/procs/solid_texture.h"

namespace {

struct GraniteData {
    int16_t useXYZ;
    float scale[3];
    float offset[3];
    float color1[kBlockSamples * 8];
    float color2[kBlockSamples * 8];
    float color3[kBlockSamples * 8];
    float color4[kBlockSamples * 8];
    float amount[4];
    float sharpness;
    int16_t seed;
    int16_t flag;  // stored, no effect
    float shadowColor[8];
    float lineColor[8];
};

constexpr ParamSpec kParams[] = {
    {"before", kPtNone, kPkBefore, kNoStorage},
    {"useXYZ", kPtShort, kPkValue, offsetof(GraniteData, useXYZ)},
    {"scale", kPtFloat3, kPkValue, offsetof(GraniteData, scale)},
    {"offset", kPtFloat3, kPkValue, offsetof(GraniteData, offset)},
    {"color1", kPtSurface, kPkBefore, offsetof(GraniteData, color1)},
    {"color2", kPtSurface, kPkBefore, offsetof(GraniteData, color2)},
    {"color3", kPtSurface, kPkBefore, offsetof(GraniteData, color3)},
    {"color4", kPtSurface, kPkBefore, offsetof(GraniteData, color4)},
    {"amount1", kPtFloat, kPkValue, offsetof(GraniteData, amount)},
    {"amount2", kPtFloat, kPkValue, offsetof(GraniteData, amount) + sizeof(float)},
    {"amount3", kPtFloat, kPkValue, offsetof(GraniteData, amount) + 2 * sizeof(float)},
    {"amount4", kPtFloat, kPkValue, offsetof(GraniteData, amount) + 3 * sizeof(float)},
    {"sharpness", kPtFloat, kPkValue, offsetof(GraniteData, sharpness)},
    {"seed", kPtShort, kPkValue, offsetof(GraniteData, seed)},
    {"flag", kPtShort, kPkValue, offsetof(GraniteData, flag)},
    {"shadowColor", kPtColor8, kPkValue, offsetof(GraniteData, shadowColor)},
    {"lineColor", kPtColor8, kPkValue, offsetof(GraniteData, lineColor)},
    {"after", kPtNone, kPkAfter, kNoStorage},
};

void defaults(void* priv)
{
    auto* d = static_cast<GraniteData*>(priv);
    d->scale[0] = d->scale[1] = d->scale[2] = 1.0f;
    fillFirstFour(d->color1, 1, 1, 1, 1);
    fillFirstFour(d->color2, 0.5f, 0.5f, 0.5f, 1);
    fillFirstFour(d->color3, 0, 0, 0, 1);
    fillFirstFour(d->color4, 0.7f, 0.7f, 0.7f, 1);
    d->amount[0] = d->amount[1] = d->amount[2] = d->amount[3] = 1.0f;
    d->sharpness = 1.0f;
    d->seed = 1;
    setColor8(d->shadowColor, -1);
    setColor8(d->lineColor, -1);
}

constexpr ProcTemplate kTemplate = makeTemplate(kParams, sizeof(GraniteData), defaults);

GraniteData* data(ProcInstance* p) { return static_cast<GraniteData*>(p->priv); }

int32_t postParse(ProcInstance* p, uint32_t* mask, uint16_t* outputType)
{
    GraniteData* d = data(p);
    const float* colors[] = {d->color1, d->color2, d->color3, d->color4};
    return solidPostParse(d->useXYZ, colors, 4, mask, outputType);
}

}  // namespace

extern const ProcSlots kGraniteSlots = {
    .create = templateCreateSlot<kTemplate>,
    .postParse = postParse,
    .prepare = pendingPrepare,
    .destroy = templateDestroySlot<kTemplate>,
    .execute = pendingExecute,
    .colorQuery = shadowLineQuery<GraniteData>,
};
