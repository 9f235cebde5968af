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

constexpr ProcTemplate kTemplate = {kParams, static_cast<int32_t>(std::size(kParams)), sizeof(LirpData), defaults};

LirpData* data(ProcInstance* p) { return static_cast<LirpData*>(p->priv); }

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

extern const ProcSlots kLirpSlots = {
    .create = create,
    .postParse = postParse,
    .prepare = prepare,
    .destroy = destroy,
    .execute = pendingExecute,
    .colorQuery = colorQuery,
};
