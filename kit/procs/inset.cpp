// "inset": one linked shader inside a rectangle of texture space, another
// outside it, with a soft border and an optional rotation. Its prepare and
// execute are pending.
#include <cstddef>
#include <iterator>

#include "kit/procs/proc_template.h"
#include "kit/procs/shading_pending.h"

namespace {

struct InsetData {
    float inside[kBlockSamples * 8];
    float outside[kBlockSamples * 8];
    float minUV[2];
    float maxUV[2];
    float blendRegionSize;
    float shadowColor[8];
    float lineColor[8];
    float origin[2];
    float degrees;
};

constexpr ParamSpec kParams[] = {
    {"before", kPtNone, kPkBefore, kNoStorage},
    {"inside", kPtSurface, kPkLinked, offsetof(InsetData, inside)},
    {"outside", kPtSurface, kPkLinked, offsetof(InsetData, outside)},
    {"minUV", kPtFloat2, kPkValue, offsetof(InsetData, minUV)},
    {"maxUV", kPtFloat2, kPkValue, offsetof(InsetData, maxUV)},
    {"blendRegionSize", kPtFloat, kPkValue, offsetof(InsetData, blendRegionSize)},
    {"shadowColor", kPtColor8, kPkValue, offsetof(InsetData, shadowColor)},
    {"lineColor", kPtColor8, kPkValue, offsetof(InsetData, lineColor)},
    {"origin", kPtFloat2, kPkValue, offsetof(InsetData, origin)},
    {"degrees", kPtFloat, kPkValue, offsetof(InsetData, degrees)},
    {"after", kPtNone, kPkAfter, kNoStorage},
};

void defaults(void* priv)
{
    auto* d = static_cast<InsetData*>(priv);
    for (int i = 0; i < kBlockSamples * 8; ++i)
        d->outside[i] = 1.0f;
    d->maxUV[0] = d->maxUV[1] = 1.0f;
    setColor8(d->shadowColor, -1);
    setColor8(d->lineColor, -1);
}

constexpr ProcTemplate kTemplate = makeTemplate(kParams, sizeof(InsetData), defaults);

int32_t postParse(ProcInstance*, uint32_t* mask, uint16_t* outputType)
{
    *mask |= kMaskTexture | kMaskVaries;
    *outputType = kOutSurface;
    return 0;
}

}  // namespace

extern const ProcSlots kInsetSlots = {
    .create = templateCreateSlot<kTemplate>,
    .postParse = postParse,
    .prepare = pendingPrepare,
    .destroy = templateDestroySlot<kTemplate>,
    .execute = pendingExecute,
    .colorQuery = shadowLineQuery<InsetData>,
};
