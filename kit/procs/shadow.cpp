// "shadow": the marker procedure of shadow-volume polygons. It has no
// prepare and no execute slot: the shadow-volume code reads its light,
// back-face flag and colour from its parameters and its colour query.
#include <cstddef>
#include <iterator>

#include "kit/procs/proc_template.h"

namespace {

struct ShadowData {
    int32_t light;
    int32_t backface;
    float color[4];
};

constexpr ParamSpec kParams[] = {
    {"light", kPtInt, kPkValue, offsetof(ShadowData, light)},
    {"backface", kPtInt, kPkValue, offsetof(ShadowData, backface)},
    {"color", kPtFloat4, kPkValue, offsetof(ShadowData, color)},
};

void defaults(void* priv)
{
    auto* d = static_cast<ShadowData*>(priv);
    d->color[0] = d->color[1] = d->color[2] = d->color[3] = 1.0f;
}

constexpr ProcTemplate kTemplate = makeTemplate(kParams, sizeof(ShadowData), defaults);

int32_t postParse(ProcInstance*, uint32_t*, uint16_t* outputType)
{
    *outputType = kOutNone;
    return 0;
}

int32_t colorQuery(ProcInstance* p, float* out, int32_t)
{
    const float* c = static_cast<ShadowData*>(p->priv)->color;
    fillSamples4(out, 1, c[0], c[1], c[2], c[3]);
    return 0;
}

}  // namespace

extern const ProcSlots kShadowSlots = {
    .create = templateCreateSlot<kTemplate>,
    .postParse = postParse,
    .prepare = nullptr,
    .destroy = templateDestroySlot<kTemplate>,
    .execute = nullptr,
    .colorQuery = colorQuery,
};
