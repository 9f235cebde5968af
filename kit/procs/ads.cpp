// "ADS": the kit's general surface shader. Ambient, diffuse and specular
// lighting of a base colour, with texture, opacity and environment inputs
// linked in, decals, self-illumination, and reflection and refraction.
// Its lighting (prepare and execute) is still pending.
#include <cstddef>
#include <iterator>

#include "kit/procs/proc_template.h"
#include "kit/procs/shading_pending.h"

namespace {

struct AdsData {
    float ambColor[4];
    float diffColor[4];
    float specColor[4];
    float opacity;  // the parsed transparency until prepared
    float shininess;
    float txtBlend;
    float opacBlend;
    float envBlend;
    float txtColor[kBlockSamples * 8];
    float opacValue[kBlockSamples];
    float envColor[kBlockSamples * 8];
    int16_t selfIllum;
    int16_t type;
    int16_t twosided;
    int16_t decal;
    float reflBlend;
    float transBlend;
    float ior;
    float shadowColor[8];
    float lineColor[8];
    float specularOpacity;
};

enum { kTxtColor = 9, kOpacValue = 10, kEnvColor = 11 };

constexpr ParamSpec kParams[] = {
    {"before", kPtNone, kPkBefore, kNoStorage},
    {"ambColor", kPtFloat4, kPkValue, offsetof(AdsData, ambColor)},
    {"diffColor", kPtFloat4, kPkValue, offsetof(AdsData, diffColor)},
    {"specColor", kPtFloat4, kPkValue, offsetof(AdsData, specColor)},
    {"transparency", kPtFloat, kPkValue, offsetof(AdsData, opacity)},
    {"shininess", kPtFloat, kPkValue, offsetof(AdsData, shininess)},
    {"txtBlend", kPtFloat, kPkValue, offsetof(AdsData, txtBlend)},
    {"opacBlend", kPtFloat, kPkValue, offsetof(AdsData, opacBlend)},
    {"envBlend", kPtFloat, kPkValue, offsetof(AdsData, envBlend)},
    {"txtColor", kPtSurface, kPkBefore, offsetof(AdsData, txtColor)},
    {"opacValue", kPtOpacity, kPkBefore, offsetof(AdsData, opacValue)},
    {"envColor", kPtSurface, kPkBefore, offsetof(AdsData, envColor)},
    {"selfIllum", kPtShort, kPkValue, offsetof(AdsData, selfIllum)},
    {"type", kPtShort, kPkValue, offsetof(AdsData, type)},
    {"twosided", kPtShort, kPkValue, offsetof(AdsData, twosided)},
    {"decal", kPtShort, kPkValue, offsetof(AdsData, decal)},
    {"reflBlend", kPtFloat, kPkValue, offsetof(AdsData, reflBlend)},
    {"transBlend", kPtFloat, kPkValue, offsetof(AdsData, transBlend)},
    {"ior", kPtFloat, kPkValue, offsetof(AdsData, ior)},
    {"shadowColor", kPtColor8, kPkValue, offsetof(AdsData, shadowColor)},
    {"lineColor", kPtColor8, kPkValue, offsetof(AdsData, lineColor)},
    {"specularOpacity", kPtFloat, kPkValue, offsetof(AdsData, specularOpacity)},
    // A procedure linked here writes where txtColor is read.
    {"userDef", kPtSurface, kPkBefore, offsetof(AdsData, txtColor)},
    {"after", kPtNone, kPkAfter, kNoStorage},
};

void defaults(void* priv)
{
    auto* d = static_cast<AdsData*>(priv);
    const float red[4] = {1, 0, 0, 1}, white[4] = {1, 1, 1, 1};
    std::memcpy(d->ambColor, red, sizeof red);
    std::memcpy(d->diffColor, red, sizeof red);
    std::memcpy(d->specColor, white, sizeof white);
    d->shininess = 0.32f;
    fillSamples4(d->txtColor, kBlockSamples, 1, 0, 0, 1);
    d->type = 3;
    d->twosided = 1;
    d->ior = 1.0f;
    setColor8(d->shadowColor, -1);
    setColor8(d->lineColor, -1);
}

constexpr ProcTemplate kTemplate = makeTemplate(kParams, sizeof(AdsData), defaults);

AdsData* data(ProcInstance* p) { return static_cast<AdsData*>(p->priv); }

int32_t postParse(ProcInstance* p, uint32_t* mask, uint16_t* outputType)
{
    AdsData* d = data(p);
    *outputType = kOutSurface;
    if (d->type == 0) {
        *mask |= kMaskAdsForm;
        if (!isZeroBits(d->opacity))
            *mask |= kMaskTransparent;
        return 0;
    }
    d->type = 3;
    if (!isZeroBits(d->specularOpacity))
        *mask |= kMaskFacing;
    if (d->twosided == 0)
        *mask |= kMaskOneSided;
    if (!isZeroBits(d->opacity) || aboveZeroBits(d->opacBlend))
        *mask |= kMaskTransparent;
    if (!isZeroBits(d->reflBlend) || !isZeroBits(d->transBlend)) {
        *mask |= kMaskPositions | kMaskRays | kMaskHits;
        if (renderHasRayTracer(p->renderContext) && !isZeroBits(d->transBlend))
            *mask |= kMaskFlagBytes | kMaskFacing | kMaskRefraction;
    }
    *mask |= kMaskNormals | kMaskVaries | kMaskUsesLights;
    if (aboveZeroBits(d->shininess))
        *mask |= kMaskReflections;
    return 0;
}

// The opacity field holds the transparency until the instance is prepared
// and the signed opacity afterwards.
int32_t colorQuery(ProcInstance* p, float* v, int32_t which)
{
    AdsData* d = data(p);
    if (which < 1 || which > 3)
        return 0;
    const float* given = which == 1 ? d->shadowColor : which == 2 ? d->lineColor : nullptr;
    if (given && colorIsSet(given)) {
        std::memcpy(v, given, 8 * sizeof(float));
        return 0;
    }
    std::memcpy(v, d->diffColor, 4 * sizeof(float));
    std::memcpy(v + 4, v, 4 * sizeof(float));
    v[3] = d->opacity < 0 ? -1.0f - d->opacity : 1.0f - d->opacity;
    if (which == 1 && v[3] != 1.0f)
        for (int i = 4; i < 7; ++i)
            v[i] = v[3] * v[i] - v[3] + 1.0f;
    return 0;
}

}  // namespace

extern const ProcSlots kAdsSlots = {
    .create = templateCreateSlot<kTemplate>,
    .postParse = postParse,
    .prepare = pendingPrepare,
    .destroy = templateDestroySlot<kTemplate>,
    .execute = pendingExecute,
    .colorQuery = colorQuery,
};
