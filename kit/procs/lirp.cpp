// "lirp": mixes two linked shaders per sample by a one-float blend input.
// Its execute is pending.
#include <cstddef>
#include <iterator>

#include "kit/procs/proc_template.h"
#include "kit/procs/shading_pending.h"

namespace {

struct LirpData {
    float shader0[kBlockSamples * 8];
    float shader1[kBlockSamples * 8];
    float blend[kBlockSamples];
    float shadowColor[8];
    float lineColor[8];
};

constexpr ParamSpec kParams[] = {
    {"before", kPtNone, kPkBefore, kNoStorage},
    {"shader0", kPtSurface, kPkLinked, offsetof(LirpData, shader0)},
    {"shader1", kPtSurface, kPkLinked, offsetof(LirpData, shader1)},
    {"blend", kPtOpacity, kPkBefore, offsetof(LirpData, blend)},
    {"shadowColor", kPtColor8, kPkValue, offsetof(LirpData, shadowColor)},
    {"lineColor", kPtColor8, kPkValue, offsetof(LirpData, lineColor)},
    {"after", kPtNone, kPkAfter, kNoStorage},
};

void defaults(void* priv)
{
    auto* d = static_cast<LirpData*>(priv);
    for (int i = 0; i < kBlockSamples * 8; ++i)
        d->shader1[i] = 1.0f;
    for (float& b : d->blend)
        b = 1.0f;
    setColor8(d->shadowColor, -1);
    setColor8(d->lineColor, -1);
}

constexpr ProcTemplate kTemplate = makeTemplate(kParams, sizeof(LirpData), defaults);

int32_t postParse(ProcInstance*, uint32_t*, uint16_t* outputType)
{
    *outputType = kOutSurface;
    return 0;
}

int32_t prepare(ProcInstance*, uint32_t) { return 0; }

}  // namespace

extern const ProcSlots kLirpSlots = {
    .create = templateCreateSlot<kTemplate>,
    .postParse = postParse,
    .prepare = prepare,
    .destroy = templateDestroySlot<kTemplate>,
    .execute = pendingExecute,
    .colorQuery = shadowLineQuery<LirpData>,
};
