// "trueFlat", "trueGouraudR" and "trueGouraudRT": the scan-line renderer's
// fallback procedures, whose colours come from the extra values a span
// carries (flat, interpolated, and interpolated with a filter colour). They
// share every slot but their execute, which is pending for all three.
#include "kit/procs/proc_template.h"
#include "kit/procs/shading_pending.h"

namespace {

constexpr ParamSpec kNoParams[] = {{nullptr, 0, 0, kNoStorage}};
constexpr ProcTemplate kTemplate = {kNoParams, 0, 1, nullptr};

int32_t postParse(ProcInstance*, uint32_t* mask, uint16_t* outputType)
{
    *mask |= kMaskVaries;
    *outputType = kOutSurface;
    return 0;
}

int32_t prepare(ProcInstance*, uint32_t) { return 0; }

}  // namespace

extern const ProcSlots kTrueFlatSlots = {
    .create = templateCreateSlot<kTemplate>,
    .postParse = postParse,
    .prepare = prepare,
    .destroy = templateDestroySlot<kTemplate>,
    .execute = pendingExecute,
};

extern const ProcSlots kTrueGouraudRSlots = kTrueFlatSlots;
extern const ProcSlots kTrueGouraudRTSlots = kTrueFlatSlots;
