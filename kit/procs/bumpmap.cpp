// "bumpmap": tilts the normals by the gradients of a bump table at the
// texture coordinates; linked to a surface shader as its "before"
// procedure. Its table look-up and bump (prepare and execute) are pending.
#include <cstddef>
#include <iterator>

#include "kit/procs/proc_tables.h"
#include "kit/procs/proc_template.h"
#include "kit/procs/shading_pending.h"

namespace {

struct BumpmapData {
    float scale[2];
    float offset[2];
    uint8_t repeat;  // 255: not given
    float amp;
    char* name;
    int32_t sampletype;
    uint8_t mappingMode;  // 255: not given
    uint8_t autocache;
    char properties[kPtStringBytes];
    // From post-parse.
    char secondName[kPtStringBytes];
    bool image;      // the file holds an image, not a bump table
    bool footprint;  // mip-mapped sampling
};

constexpr ParamSpec kParams[] = {
    {"scale", kPtFloat2, kPkValue, offsetof(BumpmapData, scale)},
    {"offset", kPtFloat2, kPkValue, offsetof(BumpmapData, offset)},
    {"repeat", kPtByte, kPkValue, offsetof(BumpmapData, repeat)},
    {"amp", kPtFloat, kPkValue, offsetof(BumpmapData, amp)},
    {"name", kPtStringNew, kPkValue, offsetof(BumpmapData, name)},
    {"sampletype", kPtInt, kPkValue, offsetof(BumpmapData, sampletype)},
    {"mappingMode", kPtByte, kPkValue, offsetof(BumpmapData, mappingMode)},
    {"autocache", kPtByte, kPkValue, offsetof(BumpmapData, autocache)},
    {"properties", kPtString, kPkValue, offsetof(BumpmapData, properties)},
    {"before", kPtNone, kPkBefore, kNoStorage},
    {"after", kPtNone, kPkAfter, kNoStorage},
};

void defaults(void* priv)
{
    auto* d = static_cast<BumpmapData*>(priv);
    d->scale[0] = d->scale[1] = 1.0f;
    d->repeat = 255;
    d->amp = 1.0f;
    d->sampletype = -1;
    d->mappingMode = 255;
}

constexpr ProcTemplate kTemplate = makeTemplate(kParams, sizeof(BumpmapData), defaults);

BumpmapData* data(ProcInstance* p) { return static_cast<BumpmapData*>(p->priv); }

int32_t postParse(ProcInstance* p, uint32_t* mask, uint16_t* outputType)
{
    BumpmapData* d = data(p);
    *mask |=
        kMaskPositions | kMaskNormals | kMaskReflections | kMaskFacing | kMaskTexture | kMaskBumpBasis | kMaskVaries;
    if (d->sampletype == -1 || d->sampletype == 3)
        *mask |= kMaskMipMapped;
    *outputType = kOutNone;
    d->footprint = d->sampletype == -1 || d->sampletype == 3;
    if (d->properties[0])
        std::memcpy(d->secondName, d->properties, sizeof d->secondName);
    // Without a name there is no table to learn about; the procedure then
    // leaves the normals alone.
    if (!d->name)
        return 0;
    ProcTableFacts facts;
    int32_t status = procTableFacts(p, d->name, d->secondName[0] ? d->secondName : nullptr, d->properties, &facts);
    if (status)
        return status;
    d->image = !facts.bump;
    return 0;
}

}  // namespace

extern const ProcSlots kBumpmapSlots = {
    .create = templateCreateSlot<kTemplate>,
    .postParse = postParse,
    .prepare = pendingPrepare,
    .destroy = templateDestroySlot<kTemplate>,
    .execute = pendingExecute,
};
