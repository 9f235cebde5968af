// "ambient": a constant light without direction; surface shaders add its
// colour as their ambient term.
#include <cstddef>
#include <iterator>

#include "kit/core/system/status.h"
#include "kit/procs/light_slots.h"
#include "kit/procs/proc_template.h"

namespace {

struct AmbientData {
    float color[4];
    float intensity;  // kept; the colour is not scaled by it
    int16_t flags;
};

constexpr ParamSpec kParams[] = {
    {"color", kPtFloat4, kPkValue, offsetof(AmbientData, color)},
    {"intensity", kPtFloat, kPkValue, offsetof(AmbientData, intensity)},
    {"flags", kPtShort, kPkValue, offsetof(AmbientData, flags)},
};

// A white light at full intensity, so a light given no parameters still adds ambient light.
void defaults(void* priv)
{
    auto* d = static_cast<AmbientData*>(priv);
    d->color[0] = d->color[1] = d->color[2] = d->color[3] = 1.0f;
    d->intensity = 1.0f;
}

constexpr ProcTemplate kTemplate = makeTemplate(kParams, sizeof(AmbientData), defaults);

AmbientData* data(ProcInstance* p) { return static_cast<AmbientData*>(p->priv); }

// Sets the ambient bit and declares no surface output; no parameter affects the answer.
int32_t postParse(ProcInstance*, uint32_t* mask, uint16_t* outputType)
{
    *mask |= kMaskAmbient;
    *outputType = kOutNone;
    return 0;
}

// Nothing is derived: execute reads the colour straight from the parameters.
int32_t prepare(ProcInstance*, uint32_t) { return 0; }

// Writes the same four floats for each sample. Shaders may therefore read the first sample alone,
// as the ADS shader does.
int32_t execute(ProcInstance* p, VlShdrContext*, void* out, int32_t count)
{
    auto* colors = static_cast<float*>(out);
    const float* c = data(p)->color;
    for (int32_t i = 0; i < count; ++i)
        std::memcpy(colors + 4 * i, c, 4 * sizeof(float));
    return 0;
}

// An ambient light has no direction; its light entry says so, and nothing
// asks.
int32_t lightDirection(ProcInstance*, VlShdrContext*, float*, int32_t) { return kVlNoDirection; }
// Without position or direction there is nothing to move, so both matrices are ignored and the
// call succeeds.
int32_t transform(ProcInstance*, const float*, const float*) { return 0; }
// Filters are accepted and have no effect on the colour.
int32_t resetFilter(ProcInstance*) { return 0; }
int32_t applyFilter(ProcInstance*, const LightFilterRecord*) { return 0; }

int32_t lightFlags(ProcInstance* p, uint16_t* flags)
{
    *flags = static_cast<uint16_t>(data(p)->flags);
    return 0;
}

}  // namespace

// colorQuery is not named here and is therefore null.
extern const ProcSlots kAmbientSlots = {
    .create = templateCreateSlot<kTemplate>,
    .postParse = postParse,
    .prepare = prepare,
    .destroy = templateDestroySlot<kTemplate>,
    .execute = execute,
    .lightDirection = lightDirection,
    .transform = transform,
    .resetFilter = resetFilter,
    .applyFilter = applyFilter,
    .lightFlags = lightFlags,
};
