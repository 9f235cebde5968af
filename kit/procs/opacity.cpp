// "opacity": the texture procedure with its colour reduced to one opacity
// value per sample, for links such as ADS's opacValue. Its look-up
// (prepare and execute) is pending with the texture's.
#include "kit/procs/shading_pending.h"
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

}  // namespace

extern const ProcSlots kOpacitySlots = {
    .create = create,
    .postParse = postParse,
    .prepare = pendingPrepare,
    .destroy = textureDestroy,
    .execute = pendingExecute,
};
