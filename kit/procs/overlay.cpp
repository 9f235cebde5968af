// "overlay": lays a partly transparent foreground over a linked background.
// Its execute is pending.
#include <cstddef>
#include <iterator>

#include "kit/procs/proc_template.h"
#include "kit/procs/shading_pending.h"

namespace {

struct OverlayData {
    float background[kBlockSamples * 8];  // starts at 0, never read unset
    float foreground[kBlockSamples * 8];
    float shadowColor[8];
    float lineColor[8];
};

constexpr ParamSpec kParams[] = {
    {"before", kPtNone, kPkBefore, kNoStorage},
    {"background", kPtSurface, kPkLinked, offsetof(OverlayData, background)},
    {"foreground", kPtSurface, kPkBefore, offsetof(OverlayData, foreground)},
    {"shadowColor", kPtColor8, kPkValue, offsetof(OverlayData, shadowColor)},
    {"lineColor", kPtColor8, kPkValue, offsetof(OverlayData, lineColor)},
    {"after", kPtNone, kPkAfter, kNoStorage},
};

void defaults(void* priv)
{
    auto* d = static_cast<OverlayData*>(priv);
    fillSamples4(d->foreground, kBlockSamples, 1, 0, 0, 1);
    setColor8(d->shadowColor, -1);
    setColor8(d->lineColor, -1);
}

constexpr ProcTemplate kTemplate = makeTemplate(kParams, sizeof(OverlayData), defaults);

int32_t postParse(ProcInstance*, uint32_t*, uint16_t* outputType)
{
    *outputType = kOutSurface;
    return 0;
}

int32_t prepare(ProcInstance*, uint32_t) { return 0; }

}  // namespace

extern const ProcSlots kOverlaySlots = {
    .create = templateCreateSlot<kTemplate>,
    .postParse = postParse,
    .prepare = prepare,
    .destroy = templateDestroySlot<kTemplate>,
    .execute = pendingExecute,
    .colorQuery = shadowLineQuery<OverlayData>,
};
