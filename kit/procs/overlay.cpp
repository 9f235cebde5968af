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

constexpr ProcTemplate kTemplate = {kParams, static_cast<int32_t>(std::size(kParams)), sizeof(OverlayData),
                                    defaults};

OverlayData* data(ProcInstance* p) { return static_cast<OverlayData*>(p->priv); }

int32_t create(ProcInstance* p) { return templateCreate(p, kTemplate); }
int32_t destroy(ProcInstance* p) { return templateDestroy(p, kTemplate); }

int32_t postParse(ProcInstance*, uint32_t*, uint16_t* outputType)
{
    *outputType = kOutSurface;
    return 0;
}

int32_t prepare(ProcInstance*, uint32_t) { return 0; }

int32_t colorQuery(ProcInstance* p, float* out, int32_t which)
{
    return queryShadowOrLine(data(p)->shadowColor, data(p)->lineColor, out, which);
}

}  // namespace

extern const ProcSlots kOverlaySlots = {
    .create = create,
    .postParse = postParse,
    .prepare = prepare,
    .destroy = destroy,
    .execute = pendingExecute,
    .colorQuery = colorQuery,
};
