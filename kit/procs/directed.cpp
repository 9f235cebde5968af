// "directed": a point light whose brightness follows the angle between its
// axis and the direction toward each sample, read from a 1D table, with
// optional distance falloff. Its table look-up, directions and transform
// are pending; the filter and flag slots are its own.
#include <cstddef>
#include <iterator>

#include "kit/procs/light_slots.h"
#include "kit/procs/proc_template.h"
#include "kit/procs/shading_pending.h"

namespace {

struct DirectedData {
    LightCommon light;  // its colour and flags parameters among it
    float position[3];
    float direction[3];
    float intensity;  // kept; the colour is not scaled by it
    char* tableName;
    float falloff[3];
};

constexpr ParamSpec kParams[] = {
    {"position", kPtFloat3, kPkValue, offsetof(DirectedData, position)},
    {"direction", kPtFloat3, kPkValue, offsetof(DirectedData, direction)},
    {"color", kPtFloat4, kPkValue, offsetof(DirectedData, light.color)},
    {"intensity", kPtFloat, kPkValue, offsetof(DirectedData, intensity)},
    {"tableName", kPtStringNew, kPkValue, offsetof(DirectedData, tableName)},
    {"flags", kPtShort, kPkValue, offsetof(DirectedData, light.flags)},
    {"falloff", kPtFloat3, kPkValue, offsetof(DirectedData, falloff)},
};

void defaults(void* priv)
{
    auto* d = static_cast<DirectedData*>(priv);
    d->light.color[0] = d->light.color[1] = d->light.color[2] = d->light.color[3] = 1.0f;
    d->intensity = 1.0f;
    d->falloff[0] = 1.0f;
}

constexpr ProcTemplate kTemplate = makeTemplate(kParams, sizeof(DirectedData), defaults);

int32_t postParse(ProcInstance*, uint32_t* mask, uint16_t* outputType)
{
    *mask |= kMaskPositions | kMaskVaries;
    *outputType = kOutNone;
    return 0;
}

}  // namespace

extern const ProcSlots kDirectedSlots = {
    .create = templateCreateSlot<kTemplate>,
    .postParse = postParse,
    .prepare = pendingPrepare,
    .destroy = templateDestroySlot<kTemplate>,
    .execute = pendingExecute,
    .lightDirection = pendingLightDirection,
    .transform = pendingTransform,
    .resetFilter = lightResetFilter,
    .applyFilter = lightApplyFilter,
    .lightFlags = lightFlagsSlot,
};
