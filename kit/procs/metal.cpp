// "metal": no diffuse term; ambient light, highlights and environment tinted
// by a metal colour that tends to white at grazing angles. Its lighting
// (prepare and execute) is pending.
#include <cstddef>
#include <iterator>

#include "kit/procs/proc_template.h"
#include "kit/procs/shading_pending.h"

namespace {

struct MetalData {
    float color[kBlockSamples * 8];
    float hilite[kBlockSamples];
    float reflectance[kBlockSamples * 8];
    float ka;
    float ks;
    float kr;
    float kt;
    float sp;
    int16_t twosided;
    float envColor[kBlockSamples * 8];
    float ior;
    float shadowColor[8];
    float lineColor[8];
};

enum { kColor = 1 };

constexpr ParamSpec kParams[] = {
    {"before", kPtNone, kPkBefore, kNoStorage},
    {"color", kPtSurface, kPkBefore, offsetof(MetalData, color)},
    {"hilite", kPtOpacity, kPkLinked, offsetof(MetalData, hilite)},
    {"reflectance", kPtSurface, kPkLinked, offsetof(MetalData, reflectance)},
    {"ka", kPtFloat, kPkValue, offsetof(MetalData, ka)},
    {"ks", kPtFloat, kPkValue, offsetof(MetalData, ks)},
    {"kr", kPtFloat, kPkValue, offsetof(MetalData, kr)},
    {"kt", kPtFloat, kPkValue, offsetof(MetalData, kt)},
    {"sp", kPtFloat, kPkValue, offsetof(MetalData, sp)},
    {"twosided", kPtShort, kPkValue, offsetof(MetalData, twosided)},
    {"envColor", kPtSurface, kPkBefore, offsetof(MetalData, envColor)},
    {"ior", kPtFloat, kPkValue, offsetof(MetalData, ior)},
    {"shadowColor", kPtColor8, kPkValue, offsetof(MetalData, shadowColor)},
    {"lineColor", kPtColor8, kPkValue, offsetof(MetalData, lineColor)},
    // A procedure linked here writes the base colour.
    {"userDef", kPtSurface, kPkBefore, offsetof(MetalData, color)},
    {"after", kPtNone, kPkAfter, kNoStorage},
};

void defaults(void* priv)
{
    auto* d = static_cast<MetalData*>(priv);
    fillSamples4(d->color, kBlockSamples, 1, 0, 0, 1);
    d->ka = 0.4f;
    d->ks = 0.6f;
    d->sp = 0.2f;
    d->twosided = 1;
    d->ior = 1.0f;
    setColor8(d->shadowColor, -1);
    setColor8(d->lineColor, -1);
}

constexpr ProcTemplate kTemplate = makeTemplate(kParams, sizeof(MetalData), defaults);

MetalData* data(ProcInstance* p) { return static_cast<MetalData*>(p->priv); }

int32_t postParse(ProcInstance* p, uint32_t* mask, uint16_t* outputType)
{
    MetalData* d = data(p);
    if (belowOneBits(d->color[3]))
        *mask |= kMaskTransparent;
    if (d->twosided == 0)
        *mask |= kMaskOneSided;
    *mask |= kMaskNormals | kMaskVaries | kMaskUsesLights | kMaskReflections | kMaskFacing;
    if (!isZeroBits(d->kr) || !isZeroBits(d->kt)) {
        *mask |= kMaskPositions | kMaskRays | kMaskHits;
        if (renderHasRayTracer(p->renderContext) && !isZeroBits(d->kt))
            *mask |= kMaskFlagBytes | kMaskRefraction;
    }
    *outputType = kOutSurface;
    return 0;
}

int32_t colorQuery(ProcInstance* p, float* out, int32_t which)
{
    MetalData* d = data(p);
    return queryWithBaseColor(d->shadowColor, d->lineColor, d->color, paramIsLinked(p, kColor), out, which);
}

}  // namespace

extern const ProcSlots kMetalSlots = {
    .create = templateCreateSlot<kTemplate>,
    .postParse = postParse,
    .prepare = pendingPrepare,
    .destroy = templateDestroySlot<kTemplate>,
    .execute = pendingExecute,
    .colorQuery = colorQuery,
};
