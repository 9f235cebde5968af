// "cinterp": the interpolated vertex colour as the surface colour. Its
// execute is pending.
#include <cstddef>
#include <iterator>

#include "kit/procs/proc_template.h"
#include "kit/procs/shading_pending.h"

namespace {

struct CinterpData {
    float shadowColor[8];
    float lineColor[8];
};

constexpr ParamSpec kParams[] = {
    {"before", kPtNone, kPkBefore, kNoStorage},
    {"shadowColor", kPtColor8, kPkValue, offsetof(CinterpData, shadowColor)},
    {"lineColor", kPtColor8, kPkValue, offsetof(CinterpData, lineColor)},
    {"after", kPtNone, kPkAfter, kNoStorage},
};

void defaults(void* priv)
{
    auto* d = static_cast<CinterpData*>(priv);
    setColor8(d->shadowColor, -1);
    setColor8(d->lineColor, -1);
}

constexpr ProcTemplate kTemplate = {kParams, static_cast<int32_t>(std::size(kParams)), sizeof(CinterpData),
                                    defaults};

int32_t create(ProcInstance* p) { return templateCreate(p, kTemplate); }
int32_t destroy(ProcInstance* p) { return templateDestroy(p, kTemplate); }

int32_t postParse(ProcInstance*, uint32_t* mask, uint16_t* outputType)
{
    *mask |= kMaskVertexColors | kMaskVaries | kMaskTransparent;
    *outputType = kOutSurface;
    return 0;
}

int32_t prepare(ProcInstance*, uint32_t) { return 0; }

int32_t colorQuery(ProcInstance* p, float* out, int32_t which)
{
    auto* d = static_cast<CinterpData*>(p->priv);
    return queryShadowOrLine(d->shadowColor, d->lineColor, out, which);
}

}  // namespace

extern const ProcSlots kCinterpSlots = {
    .create = create,
    .postParse = postParse,
    .prepare = prepare,
    .destroy = destroy,
    .execute = pendingExecute,
    .colorQuery = colorQuery,
};
