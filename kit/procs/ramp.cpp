// "ramp": turns one of the extra per-sample values into a grey level
// through a 256-entry ramp table. Its table (prepare) and look-up
// (execute) are pending.
#include <cstddef>
#include <iterator>

#include "kit/procs/proc_template.h"
#include "kit/procs/shading_pending.h"

namespace {

struct RampData {
    char name[kPtStringBytes];  // accepted; nothing reads it
    int32_t ramp[2];            // start and end of the rise
    int32_t slot;               // which extra value
    float shadowColor[8];
    float lineColor[8];
};

constexpr ParamSpec kParams[] = {
    {"before", kPtNone, kPkBefore, kNoStorage},
    {"name", kPtString, kPkValue, offsetof(RampData, name)},
    {"ramp", kPtInt2, kPkValue, offsetof(RampData, ramp)},
    {"slot", kPtInt, kPkValue, offsetof(RampData, slot)},
    {"shadowColor", kPtColor8, kPkValue, offsetof(RampData, shadowColor)},
    {"lineColor", kPtColor8, kPkValue, offsetof(RampData, lineColor)},
    {"after", kPtNone, kPkAfter, kNoStorage},
};

void defaults(void* priv)
{
    auto* d = static_cast<RampData*>(priv);
    d->ramp[1] = 255;
    setColor8(d->shadowColor, -1);
    setColor8(d->lineColor, -1);
}

constexpr ProcTemplate kTemplate = makeTemplate(kParams, sizeof(RampData), defaults);

int32_t postParse(ProcInstance*, uint32_t* mask, uint16_t* outputType)
{
    *mask |= kMaskRamp | kMaskVaries | kMaskTransparent;
    *outputType = kOutSurface;
    return 0;
}

}  // namespace

extern const ProcSlots kRampSlots = {
    .create = templateCreateSlot<kTemplate>,
    .postParse = postParse,
    .prepare = pendingPrepare,
    .destroy = templateDestroySlot<kTemplate>,
    .execute = pendingExecute,
    .colorQuery = shadowLineQuery<RampData>,
};
