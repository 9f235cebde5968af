// "errorShader": one fixed colour. The renderer keeps one instance of its own
// and shades with it every surface whose procedure failed, so that the
// surface is still drawn, in a colour that shows the failure.
#include <iterator>

#include "kit/procs/proc_template.h"

namespace {

struct ErrorShaderData {
    float color[4];
};

constexpr ParamSpec kNoParams[] = {{nullptr, 0, 0, kNoStorage}};

// Opaque magenta.
void defaults(void* priv)
{
    auto* d = static_cast<ErrorShaderData*>(priv);
    d->color[0] = 1.0f;
    d->color[1] = 0.0f;
    d->color[2] = 1.0f;
    d->color[3] = 1.0f;
}

constexpr ProcTemplate kTemplate = {kNoParams, 0, sizeof(ErrorShaderData), defaults};

const float* colorOf(ProcInstance* p) { return static_cast<ErrorShaderData*>(p->priv)->color; }

int32_t postParse(ProcInstance*, uint32_t*, uint16_t* outputType)
{
    *outputType = kOutSurface;
    return 0;
}

int32_t prepare(ProcInstance*, uint32_t) { return 0; }

int32_t execute(ProcInstance* p, VlShdrContext*, void* out, int32_t count)
{
    const float* c = colorOf(p);
    fillSamples4(static_cast<float*>(out), count, c[0], c[1], c[2], c[3]);
    return 0;
}

int32_t colorQuery(ProcInstance* p, float* out, int32_t)
{
    const float* c = colorOf(p);
    fillSamples4(out, 1, c[0], c[1], c[2], c[3]);
    return 0;
}

}  // namespace

extern const ProcSlots kErrorShaderSlots = {
    .create = templateCreateSlot<kTemplate>,
    .postParse = postParse,
    .prepare = prepare,
    .destroy = templateDestroySlot<kTemplate>,
    .execute = execute,
    .colorQuery = colorQuery,
};
