// "grooves": a bump pattern that tilts the normals in grooves along the
// edges of every unit tile of texture space. Its bump (prepare and execute)
// is pending.
#include <cstddef>
#include <iterator>

#include "kit/procs/proc_template.h"
#include "kit/procs/shading_pending.h"

namespace {

struct GroovesData {
    float scale[2];
    float offset[2];
    uint8_t repeat;  // accepted; the pattern always repeats
    float amp;
    float width;  // "D"
};

constexpr ParamSpec kParams[] = {
    {"before", kPtNone, kPkBefore, kNoStorage},
    {"scale", kPtFloat2, kPkValue, offsetof(GroovesData, scale)},
    {"offset", kPtFloat2, kPkValue, offsetof(GroovesData, offset)},
    {"repeat", kPtByte, kPkValue, offsetof(GroovesData, repeat)},
    {"amp", kPtFloat, kPkValue, offsetof(GroovesData, amp)},
    {"D", kPtFloat, kPkValue, offsetof(GroovesData, width)},
    {"after", kPtNone, kPkAfter, kNoStorage},
};

void defaults(void* priv)
{
    auto* d = static_cast<GroovesData*>(priv);
    d->scale[0] = d->scale[1] = 1.0f;
    d->repeat = 255;
    d->amp = 1.0f;
    d->width = 0.25f;
}

constexpr ProcTemplate kTemplate = makeTemplate(kParams, sizeof(GroovesData), defaults);

int32_t postParse(ProcInstance*, uint32_t* mask, uint16_t* outputType)
{
    *mask |= kMaskNormals | kMaskBumpBasis | kMaskTexture | kMaskFacing | kMaskPositions | kMaskReflections;
    *outputType = kOutNone;
    return 0;
}

}  // namespace

extern const ProcSlots kGroovesSlots = {
    .create = templateCreateSlot<kTemplate>,
    .postParse = postParse,
    .prepare = pendingPrepare,
    .destroy = templateDestroySlot<kTemplate>,
    .execute = pendingExecute,
};
