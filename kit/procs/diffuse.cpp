// "diffuse": ambient and diffuse light on a per-sample base colour. Its
// lighting (execute) is pending; prepare keeps the first colour sample for
// the user-procedure reset.
#include <cstddef>
#include <iterator>

#include "kit/procs/proc_template.h"
#include "kit/procs/shading_pending.h"

namespace {

struct DiffuseData {
    float color[kBlockSamples * 8];
    float ka;
    float kd;
    int16_t twosided;
    float shadowColor[8];
    float lineColor[8];
    float savedColor[8];
};

enum { kColor = 1 };

constexpr ParamSpec kParams[] = {
    {"before", kPtNone, kPkBefore, kNoStorage},
    {"color", kPtSurface, kPkBefore, offsetof(DiffuseData, color)},
    {"ka", kPtFloat, kPkValue, offsetof(DiffuseData, ka)},
    {"kd", kPtFloat, kPkValue, offsetof(DiffuseData, kd)},
    {"twosided", kPtShort, kPkValue, offsetof(DiffuseData, twosided)},
    {"shadowColor", kPtColor8, kPkValue, offsetof(DiffuseData, shadowColor)},
    {"lineColor", kPtColor8, kPkValue, offsetof(DiffuseData, lineColor)},
    // A procedure linked here writes the base colour.
    {"userDef", kPtSurface, kPkBefore, offsetof(DiffuseData, color)},
    {"after", kPtNone, kPkAfter, kNoStorage},
};

void defaults(void* priv)
{
    auto* d = static_cast<DiffuseData*>(priv);
    fillSamples4(d->color, kBlockSamples, 1, 0, 0, 1);
    d->ka = 0.3f;
    d->kd = 0.4f;
    d->twosided = 1;
    setColor8(d->shadowColor, -1);
    setColor8(d->lineColor, -1);
}

constexpr ProcTemplate kTemplate = makeTemplate(kParams, sizeof(DiffuseData), defaults);

DiffuseData* data(ProcInstance* p) { return static_cast<DiffuseData*>(p->priv); }

int32_t postParse(ProcInstance* p, uint32_t* mask, uint16_t* outputType)
{
    DiffuseData* d = data(p);
    if (belowOneBits(d->color[3]))
        *mask |= kMaskTransparent;
    if (d->twosided == 0)
        *mask |= kMaskOneSided;
    *mask |= kMaskNormals | kMaskVaries | kMaskUsesLights;
    *outputType = kOutSurface;
    return 0;
}

int32_t prepare(ProcInstance* p, uint32_t)
{
    std::memcpy(data(p)->savedColor, data(p)->color, sizeof data(p)->savedColor);
    return 0;
}

int32_t colorQuery(ProcInstance* p, float* out, int32_t which)
{
    DiffuseData* d = data(p);
    return queryWithBaseColor(d->shadowColor, d->lineColor, d->color, paramIsLinked(p, kColor), out, which);
}

}  // namespace

extern const ProcSlots kDiffuseSlots = {
    .create = templateCreateSlot<kTemplate>,
    .postParse = postParse,
    .prepare = prepare,
    .destroy = templateDestroySlot<kTemplate>,
    .execute = pendingExecute,
    .colorQuery = colorQuery,
};
