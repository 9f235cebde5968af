// "marble": veins from a sine of one coordinate disturbed by turbulence.
// Its noise and colouring (prepare and execute) are pending.
#include <cstddef>
#include <iterator>

#include "kit/procs/shading_pending.h"
#include "kit/procs/solid_texture.h"

namespace {

struct MarbleData {
    int16_t useXYZ;
    float scale[3];
    float offset[3];
    float veinColor[kBlockSamples * 8];
    float stoneColor[kBlockSamples * 8];
    int16_t turbulence;
    int16_t grain;
    float sharpness;
    int16_t seed;
    int16_t flag;  // stored, no effect
    float shadowColor[8];
    float lineColor[8];
};

constexpr ParamSpec kParams[] = {
    {"before", kPtNone, kPkBefore, kNoStorage},
    {"useXYZ", kPtShort, kPkValue, offsetof(MarbleData, useXYZ)},
    {"scale", kPtFloat3, kPkValue, offsetof(MarbleData, scale)},
    {"offset", kPtFloat3, kPkValue, offsetof(MarbleData, offset)},
    {"veinColor", kPtSurface, kPkBefore, offsetof(MarbleData, veinColor)},
    {"stoneColor", kPtSurface, kPkBefore, offsetof(MarbleData, stoneColor)},
    {"turbulence", kPtShort, kPkValue, offsetof(MarbleData, turbulence)},
    {"grain", kPtShort, kPkValue, offsetof(MarbleData, grain)},
    {"sharpness", kPtFloat, kPkValue, offsetof(MarbleData, sharpness)},
    {"seed", kPtShort, kPkValue, offsetof(MarbleData, seed)},
    {"flag", kPtShort, kPkValue, offsetof(MarbleData, flag)},
    {"shadowColor", kPtColor8, kPkValue, offsetof(MarbleData, shadowColor)},
    {"lineColor", kPtColor8, kPkValue, offsetof(MarbleData, lineColor)},
    {"after", kPtNone, kPkAfter, kNoStorage},
};

void defaults(void* priv)
{
    auto* d = static_cast<MarbleData*>(priv);
    d->scale[0] = d->scale[1] = d->scale[2] = 1.0f;
    fillFirstFour(d->veinColor, 0, 0, 0, 1);
    fillFirstFour(d->stoneColor, 1, 1, 1, 1);
    d->turbulence = 3;
    d->grain = 1;
    d->sharpness = 0.5f;
    d->seed = 1;
    setColor8(d->shadowColor, -1);
    setColor8(d->lineColor, -1);
}

constexpr ProcTemplate kTemplate = makeTemplate(kParams, sizeof(MarbleData), defaults);

MarbleData* data(ProcInstance* p) { return static_cast<MarbleData*>(p->priv); }

int32_t postParse(ProcInstance* p, uint32_t* mask, uint16_t* outputType)
{
    MarbleData* d = data(p);
    const float* colors[] = {d->veinColor, d->stoneColor};
    return solidPostParse(d->useXYZ, colors, 2, mask, outputType);
}

}  // namespace

extern const ProcSlots kMarbleSlots = {
    .create = templateCreateSlot<kTemplate>,
    .postParse = postParse,
    .prepare = pendingPrepare,
    .destroy = templateDestroySlot<kTemplate>,
    .execute = pendingExecute,
    .colorQuery = shadowLineQuery<MarbleData>,
};
