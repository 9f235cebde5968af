// "environment": looks a reflection direction up in a spherical or cube
// environment table. Its table look-up (prepare and execute) is pending;
// post-parse learns whether the table has an alpha channel.
#include <cstddef>
#include <iterator>

#include "kit/procs/proc_tables.h"
#include "kit/procs/proc_template.h"
#include "kit/procs/shading_pending.h"
#include "kit/tables/table.h"

namespace {

struct EnvironmentData {
    char* name;
    float color[4];
    int32_t flip;
    float shininess;
    int16_t type;  // 1 spherical, 2 cube
    int32_t localMap;
    float shadowColor[8];
    float lineColor[8];
    char properties[kPtStringBytes];
    // From post-parse.
    char secondName[kPtStringBytes];
    bool noAlpha;
};

constexpr ParamSpec kParams[] = {
    {"before", kPtNone, kPkBefore, kNoStorage},
    {"name", kPtStringNew, kPkValue, offsetof(EnvironmentData, name)},
    {"color", kPtFloat4, kPkValue, offsetof(EnvironmentData, color)},
    {"flip", kPtInt, kPkValue, offsetof(EnvironmentData, flip)},
    {"shininess", kPtFloat, kPkValue, offsetof(EnvironmentData, shininess)},
    {"type", kPtShort, kPkValue, offsetof(EnvironmentData, type)},
    {"localMap", kPtInt, kPkValue, offsetof(EnvironmentData, localMap)},
    {"shadowColor", kPtColor8, kPkValue, offsetof(EnvironmentData, shadowColor)},
    {"lineColor", kPtColor8, kPkValue, offsetof(EnvironmentData, lineColor)},
    {"properties", kPtString, kPkValue, offsetof(EnvironmentData, properties)},
    {"after", kPtNone, kPkAfter, kNoStorage},
};

void defaults(void* priv)
{
    auto* d = static_cast<EnvironmentData*>(priv);
    d->color[0] = d->color[1] = d->color[2] = d->color[3] = 1.0f;
    d->shininess = 0.32f;
    d->type = 2;
    setColor8(d->shadowColor, -1);
    setColor8(d->lineColor, -1);
}

constexpr ProcTemplate kTemplate = makeTemplate(kParams, sizeof(EnvironmentData), defaults);

EnvironmentData* data(ProcInstance* p) { return static_cast<EnvironmentData*>(p->priv); }

int32_t postParse(ProcInstance* p, uint32_t* mask, uint16_t* outputType)
{
    EnvironmentData* d = data(p);
    *mask |= kMaskReflections | kMaskVaries;
    *outputType = kOutSurface;
    if (d->properties[0])
        std::memcpy(d->secondName, d->properties, sizeof d->secondName);
    // Without a name there is no table: the procedure answers its colour.
    if (!d->name)
        return 0;
    ProcTableFacts facts;
    int32_t status = procTableFacts(p, d->name, d->secondName[0] ? d->secondName : nullptr, d->properties, &facts);
    if (status)
        return status;
    d->noAlpha = (facts.flags & kTblNoAlpha) != 0;
    return 0;
}

}  // namespace

extern const ProcSlots kEnvironmentSlots = {
    .create = templateCreateSlot<kTemplate>,
    .postParse = postParse,
    .prepare = pendingPrepare,
    .destroy = templateDestroySlot<kTemplate>,
    .execute = pendingExecute,
    .colorQuery = shadowLineQuery<EnvironmentData>,
};
