// "fog": blends the finished sample colours toward a fog colour by depth,
// between nearPct at nearDist and farPct at farDist. It works in place on
// the shading context's colours.
#include <algorithm>
#include <cstddef>
#include <iterator>

#include "kit/procs/proc_template.h"
#include "kit/procs/shading_context.h"

namespace {

struct FogData {
    float nearDist;
    float farDist;
    float nearPct;
    float farPct;
    float color[4];  // only the RGB is used
    float slope;
};

constexpr ParamSpec kParams[] = {
    {"before", kPtNone, kPkBefore, kNoStorage},
    {"nearDist", kPtFloat, kPkValue, offsetof(FogData, nearDist)},
    {"farDist", kPtFloat, kPkValue, offsetof(FogData, farDist)},
    {"nearPct", kPtFloat, kPkValue, offsetof(FogData, nearPct)},
    {"farPct", kPtFloat, kPkValue, offsetof(FogData, farPct)},
    {"color", kPtFloat4, kPkValue, offsetof(FogData, color)},
    {"after", kPtNone, kPkAfter, kNoStorage},
};

void defaults(void* priv)
{
    auto* d = static_cast<FogData*>(priv);
    d->nearDist = 100.0f;
    d->farDist = 32768.0f;
    d->farPct = 1.0f;
    d->color[0] = d->color[1] = d->color[2] = 0.7f;
}

constexpr ProcTemplate kTemplate = makeTemplate(kParams, sizeof(FogData), defaults);

FogData* data(ProcInstance* p) { return static_cast<FogData*>(p->priv); }

int32_t postParse(ProcInstance*, uint32_t* mask, uint16_t* outputType)
{
    *mask |= kMaskPositions;
    *outputType = kOutNone;
    return 0;
}

int32_t prepare(ProcInstance* p, uint32_t)
{
    FogData* d = data(p);
    const float range = d->farDist - d->nearDist;
    d->slope = range >= 0.0004f ? (d->farPct - d->nearPct) / range : 0.0f;
    return 0;
}

// The amount is held between the two percentages whichever is larger, so
// that fog that thins with depth works as well as fog that thickens.
int32_t execute(ProcInstance* p, VlShdrContext* sc, void*, int32_t count)
{
    const FogData* d = data(p);
    const float lo = std::min(d->nearPct, d->farPct);
    const float hi = std::max(d->nearPct, d->farPct);
    const float* fog = d->color;
    for (int32_t i = 0; i < count; ++i) {
        float f = (sc->positions[3 * i + 2] - d->nearDist) * d->slope + d->nearPct;
        f = f < lo ? lo : (f > hi ? hi : f);
        if (!(f > 0.0f))
            continue;
        float* k = sc->colors + 8 * i;
        for (int c = 0; c < 3; ++c)
            k[c] = (1.0f - f) * k[c] + f * fog[c];
        k[3] = k[3] >= 0.0f ? 1.0f - (1.0f - k[3]) * (1.0f - f) : f;
        for (int c = 0; c < 3; ++c)
            k[4 + c] *= fog[c];
    }
    return 0;
}

}  // namespace

extern const ProcSlots kFogSlots = {
    .create = templateCreateSlot<kTemplate>,
    .postParse = postParse,
    .prepare = prepare,
    .destroy = templateDestroySlot<kTemplate>,
    .execute = execute,
};
