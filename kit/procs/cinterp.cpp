// "cinterp": the interpolated vertex colour as the surface colour, unlit;
// the colour is its own filter.
#include <cstddef>
#include <iterator>

#include "kit/procs/proc_template.h"
#include "kit/procs/shading_context.h"

namespace {

// execute reads neither colour; they serve the colorQuery slot alone.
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

constexpr ProcTemplate kTemplate = makeTemplate(kParams, sizeof(CinterpData), defaults);

// The vertex alpha is not known while parsing, so transparency is announced in every case.
int32_t postParse(ProcInstance*, uint32_t* mask, uint16_t* outputType)
{
    *mask |= kMaskVertexColors | kMaskVaries | kMaskTransparent;
    *outputType = kOutSurface;
    return 0;
}

// Nothing is derived from the parameters, so there is nothing to prepare.
int32_t prepare(ProcInstance*, uint32_t) { return 0; }

int32_t execute(ProcInstance*, VlShdrContext* sc, void* out, int32_t count)
{
    const float* vc = sc->vertexColors;
    auto* o = static_cast<float*>(out);
    // Input advances by four floats and output by eight. A vertex colour of (0.2, 0.4, 0.6, 1) is
    // written twice, as colour and as filter. With no local buffers, the count needs no block
    // limit.
    for (int32_t i = 0; i < count; ++i, vc += 4, o += 8)
        for (int c = 0; c < 4; ++c)
            o[c] = o[4 + c] = vc[c];
    return 0;
}

}  // namespace

extern const ProcSlots kCinterpSlots = {
    .create = templateCreateSlot<kTemplate>,
    .postParse = postParse,
    .prepare = prepare,
    .destroy = templateDestroySlot<kTemplate>,
    .execute = execute,
    .colorQuery = shadowLineQuery<CinterpData>,
};
