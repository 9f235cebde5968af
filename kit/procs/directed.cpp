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
    float position[3];
    float direction[3];
    float color[4];
    float intensity;  // kept; the colour is not scaled by it
    char* tableName;
    int16_t flags;
    float falloff[3];
    float filtered[4];
};

constexpr ParamSpec kParams[] = {
    {"position", kPtFloat3, kPkValue, offsetof(DirectedData, position)},
    {"direction", kPtFloat3, kPkValue, offsetof(DirectedData, direction)},
    {"color", kPtFloat4, kPkValue, offsetof(DirectedData, color)},
    {"intensity", kPtFloat, kPkValue, offsetof(DirectedData, intensity)},
    {"tableName", kPtStringNew, kPkValue, offsetof(DirectedData, tableName)},
    {"flags", kPtShort, kPkValue, offsetof(DirectedData, flags)},
    {"falloff", kPtFloat3, kPkValue, offsetof(DirectedData, falloff)},
};

void defaults(void* priv)
{
    auto* d = static_cast<DirectedData*>(priv);
    d->color[0] = d->color[1] = d->color[2] = d->color[3] = 1.0f;
    d->intensity = 1.0f;
    d->falloff[0] = 1.0f;
}

constexpr ProcTemplate kTemplate = {kParams, static_cast<int32_t>(std::size(kParams)), sizeof(DirectedData),
                                    defaults};

DirectedData* data(ProcInstance* p) { return static_cast<DirectedData*>(p->priv); }

int32_t create(ProcInstance* p) { return templateCreate(p, kTemplate); }
int32_t destroy(ProcInstance* p) { return templateDestroy(p, kTemplate); }

int32_t postParse(ProcInstance*, uint32_t* mask, uint16_t* outputType)
{
    *mask |= kMaskPositions | kMaskVaries;
    *outputType = kOutNone;
    return 0;
}

int32_t resetFilter(ProcInstance* p)
{
    std::memcpy(data(p)->filtered, data(p)->color, sizeof data(p)->filtered);
    return 0;
}

int32_t applyFilter(ProcInstance* p, const LightFilterRecord* filter)
{
    applyLightFilter(data(p)->filtered, filter, false);
    return 0;
}

int32_t lightFlags(ProcInstance* p, uint16_t* flags)
{
    *flags = static_cast<uint16_t>(data(p)->flags);
    return 0;
}

}  // namespace

extern const ProcSlots kDirectedSlots = {
    .create = create,
    .postParse = postParse,
    .prepare = pendingPrepare,
    .destroy = destroy,
    .execute = pendingExecute,
    .lightDirection = pendingLightDirection,
    .transform = pendingTransform,
    .resetFilter = resetFilter,
    .applyFilter = applyFilter,
    .lightFlags = lightFlags,
};
