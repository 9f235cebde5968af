// "opacity": the texture procedure with its colour reduced to one opacity
// value per sample, for links such as ADS's opacValue.
#include "kit/procs/proc_template.h"
#include "kit/procs/texture.h"

namespace {

int32_t create(ProcInstance* p)
{
    int32_t status = textureCreate(p);
    if (!status)
        textureSetBlend(p, 0);
    return status;
}

int32_t postParse(ProcInstance* p, uint32_t* mask, uint16_t* outputType)
{
    int32_t status = texturePostParse(p, mask, outputType);
    *mask |= kMaskTransparent;
    *outputType = kOutOpacity;
    return status;
}

// The grey of each texture colour; where the texture writes nothing (no
// table) the surface is opaque.
int32_t execute(ProcInstance* p, VlShdrContext* sc, void* outVoid, int32_t count)
{
    const int32_t n = count > kBlockSamples ? kBlockSamples : count;
    float colors[kBlockSamples * 8];
    for (float& c : colors)
        c = 1.0f;
    int32_t status = textureExecute(p, sc, colors, n);
    if (status)
        return status;
    auto* out = static_cast<float*>(outVoid);
    for (int32_t i = 0; i < n; ++i) {
        const float* c = colors + 8 * i;
        out[i] = static_cast<float>((c[0] + c[1] + c[2]) * 0.3333333333333333);
    }
    return 0;
}

}  // namespace

extern const ProcSlots kOpacitySlots = {
    .create = create,
    .postParse = postParse,
    .prepare = texturePrepare,
    .destroy = textureDestroy,
    .execute = execute,
};
