// "ADS": the kit's general surface shader. Ambient, diffuse and specular
// lighting of a base colour, with texture, opacity and environment inputs
// linked in, decals, self-illumination, opacity rising at edges and under
// highlights, and reflection and refraction rays.
#include <cmath>
#include <cstddef>
#include <iterator>

#include "kit/core/prims/ray.h"
#include "kit/core/render/renderer.h"
#include "kit/procs/light_list.h"
#include "kit/procs/proc_template.h"
#include "kit/procs/rays.h"
#include "kit/procs/shade_helpers.h"
#include "kit/procs/shading_context.h"

namespace {

// The fields down to specularOpacity are the shader's parameters, placed through the offsets in
// kParams. The rest is worked out by prepare, or is scratch that gatherLight fills anew for each
// block, so one instance shades one block at a time.
struct AdsData {
    float ambColor[4];
    float diffColor[4];
    float specColor[4];
    float transparency;
    float shininess;
    float txtBlend;
    float opacBlend;
    float envBlend;
    // Eight floats a sample: the colour in 0 to 2, and in 3 a value composeGeneral uses as decal
    // coverage and as opacity when opacValue is not linked.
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
    // Derived at prepare.
    float opacity;  // signed: a negative transparency gives a negative opacity
    int32_t specPower;
    float specStrength;
    float specCutoff;
    // 0 and 1 are full texture with and without highlights, 2 and 3 the same for no texture, 4 the
    // general form.
    int32_t variant;
    // 0 sums diffuse light and highlights, 1 diffuse light alone, 2 is self-illuminated: diffuse
    // fixed at 1, highlights still summed.
    int32_t lightMode;
    bool userDefLinked;
    bool txtLinked;
    bool opacLinked;
    bool envLinked;
    // The first sample of txtColor as it stood at prepare, from which execute refills the block
    // when userDef is linked.
    float savedTxtColor[8];
    float diffuseSum[kBlockSamples * 3];
    float specularSum[kBlockSamples * 3];
};

// Row numbers in kParams, counted from 0. Adding or removing a row above one of them shifts it,
// and paramIsLinked would then ask about the wrong parameter.
enum { kTxtColor = 9, kOpacValue = 10, kEnvColor = 11, kUserDef = 22 };

constexpr ParamSpec kParams[] = {
    {"before", kPtNone, kPkBefore, kNoStorage},
    {"ambColor", kPtFloat4, kPkValue, offsetof(AdsData, ambColor)},
    {"diffColor", kPtFloat4, kPkValue, offsetof(AdsData, diffColor)},
    {"specColor", kPtFloat4, kPkValue, offsetof(AdsData, specColor)},
    {"transparency", kPtFloat, kPkValue, offsetof(AdsData, transparency)},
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
    // Both colours hold -1 until they are given. colorQuery uses them when colorIsSet accepts them
    // and otherwise answers from the diffuse colour.
    setColor8(d->shadowColor, -1);
    setColor8(d->lineColor, -1);
}

constexpr ProcTemplate kTemplate = makeTemplate(kParams, sizeof(AdsData), defaults);

AdsData* data(ProcInstance* p) { return static_cast<AdsData*>(p->priv); }

// Turns the parameters into the mask of what the shader needs from the renderer. Whatever execute
// reads from the shading context must be asked for here, under a condition at least as wide as the
// one that reads it.
int32_t postParse(ProcInstance* p, uint32_t* mask, uint16_t* outputType)
{
    AdsData* d = data(p);
    *outputType = kOutSurface;
    // Type 0 is the constant form: it reads no normals or lights, so it leaves before those bits
    // are set. Any other type becomes 3.
    if (d->type == 0) {
        *mask |= kMaskAdsForm;
        if (!isZeroBits(d->transparency))
            *mask |= kMaskTransparent;
        return 0;
    }
    d->type = 3;
    if (!isZeroBits(d->specularOpacity))
        *mask |= kMaskFacing;
    if (d->twosided == 0)
        *mask |= kMaskOneSided;
    // The opacity can come from an input even when transparency is 0, so a positive opacBlend also
    // marks the surface as transparent.
    if (!isZeroBits(d->transparency) || aboveZeroBits(d->opacBlend))
        *mask |= kMaskTransparent;
    if (!isZeroBits(d->reflBlend) || !isZeroBits(d->transBlend)) {
        *mask |= kMaskPositions | kMaskRays | kMaskHits;
        if (renderHasRayTracer(p->renderContext) && !isZeroBits(d->transBlend))
            *mask |= kMaskFlagBytes | kMaskFacing | kMaskRefraction;
    }
    *mask |= kMaskNormals | kMaskVaries | kMaskUsesLights;
    // fastLightLoop takes the reflection vectors for its highlights, and it runs only with a
    // positive shininess.
    if (aboveZeroBits(d->shininess))
        *mask |= kMaskReflections;
    return 0;
}

// 1 - t, or -1 - t for a negative transparency (-0 counts as positive).
float signedOpacity(float t) { return std::signbit(t) && t != 0.0f ? -1.0f - t : 1.0f - t; }

// v[3] is the opacity before and after the instance is prepared: the
// transparency and the derived opacity are kept apart.
int32_t colorQuery(ProcInstance* p, float* v, int32_t which)
{
    AdsData* d = data(p);
    if (which < 1 || which > 3)
        return 0;
    const float* given = which == 1 ? d->shadowColor : which == 2 ? d->lineColor : nullptr;
    // A colour that was given is returned whole, its own fourth value included; the opacity below
    // is not applied to it.
    if (given && colorIsSet(given)) {
        std::memcpy(v, given, 8 * sizeof(float));
        return 0;
    }
    std::memcpy(v, d->diffColor, 4 * sizeof(float));
    std::memcpy(v + 4, v, 4 * sizeof(float));
    v[3] = signedOpacity(d->transparency);
    // For the shadow colour, the second colour fades towards white as opacity falls: 1 - opacity x
    // (1 - c). With opacity 0.25, a component of 0.2 becomes 0.05 - 0.25 + 1 = 0.8.
    if (which == 1 && v[3] != 1.0f)
        for (int i = 4; i < 7; ++i)
            v[i] = v[3] * v[i] - v[3] + 1.0f;
    return 0;
}

int32_t executeConstant(ProcInstance* p, VlShdrContext*, void* out, int32_t count)
{
    const AdsData* d = data(p);
    auto* o = static_cast<float*>(out);
    int32_t bits;
    std::memcpy(&bits, &d->opacity, 4);
    for (int32_t i = 0; i < count; ++i, o += 8) {
        o[0] = d->diffColor[0], o[1] = d->diffColor[1], o[2] = d->diffColor[2];
        // Compares the float's bits as a signed integer, 0x3F800000 being 1.0. An opacity of 1 or
        // more counts as opaque; a negative one has the sign bit set, reads as a negative integer
        // and takes the other branch with its sign kept.
        if (bits >= 0x3F800000) {
            o[3] = 1.0f;
            o[4] = o[5] = o[6] = o[7] = 0.0f;
        } else {
            o[3] = d->opacity;
            o[4] = d->diffColor[0], o[5] = d->diffColor[1], o[6] = d->diffColor[2], o[7] = 0.0f;
        }
    }
    return 0;
}

int32_t execute(ProcInstance* p, VlShdrContext* sc, void* out, int32_t count);

// Derives what execute reads: the signed opacity, the blends of inputs that are not linked (set to
// 0), the highlight terms, and the cheapest variant that gives the same colour as the general
// form.
int32_t prepare(ProcInstance* p, uint32_t)
{
    AdsData* d = data(p);
    // A transparency of 0.25 gives 0.75, and -0.25 gives -0.75; shadeRays treats the two signs
    // differently.
    d->opacity = signedOpacity(d->transparency);
    if (d->type == 0) {
        // Replaces the slot in this instance alone. None of the derived fields below is set for
        // this form, and executeConstant reads none of them.
        p->slots.execute = executeConstant;
        return 0;
    }
    d->txtLinked = paramIsLinked(p, kTxtColor);
    d->opacLinked = paramIsLinked(p, kOpacValue);
    d->envLinked = paramIsLinked(p, kEnvColor);
    d->userDefLinked = paramIsLinked(p, kUserDef);
    // Texture and userDef count here too, because composeGeneral takes the opacity from the
    // texture's fourth value when opacValue has no link.
    if (!d->opacLinked && !d->txtLinked && !d->userDefLinked)
        d->opacBlend = 0;
    // Must be saved before the linked procedure first runs, since its output lands in txtColor.
    // txtBlend also survives in this case, as the linked result is used as the texture.
    if (d->userDefLinked)
        std::memcpy(d->savedTxtColor, d->txtColor, sizeof d->savedTxtColor);
    else if (!d->txtLinked)
        d->txtBlend = 0;
    if (!d->envLinked)
        d->envBlend = 0;
    const double shininess = d->shininess;
    // Truncation gives one step for each tenth of shininess: 0.32 gives 3.205 and so 3. The 0.005
    // makes up for float rounding: 0.7f times 10 falls just under 7 and would otherwise give 6.
    d->specPower = static_cast<int32_t>(shininess * 10.0 + 0.005);
    if (!(shininess * 10.0 + 0.005 < 32.0) || d->specPower < 0)
        d->specPower = d->specPower < 0 ? 0 : 31;  // a shininess beyond any highlight
    if (d->specPower != 0) {
        // The cutoff is the base whose P-th power is 0.001, P being pow2Int(specPower), so smaller
        // cosines give a highlight too faint to matter. For a P of 8 it is about 0.42.
        d->specCutoff = static_cast<float>(std::exp2(std::log2(0.001) / pow2Int(d->specPower)));
        // A quarter sine wave: strength climbs from 0 to 1 as shininess goes from 0 to 1, and 0.32
        // gives about 0.48.
        d->specStrength = static_cast<float>(std::sin(shininess * 1.5707963267948966));
    } else {
        d->specCutoff = d->specStrength = 0.0f;
    }
    d->lightMode = d->selfIllum ? 2 : (aboveZeroBits(d->shininess) ? 0 : 1);
    d->variant = 4;
    // The short variants leave out decals, environment, opacity input and rays, so each of these
    // must be off. specularOpacity needs no test: composeGeneral applies it only where opacity
    // differs from 1, which cannot happen here. A txtBlend of 0.5, say, stays with variant 4.
    if (d->decal == 0 && isZeroBits(d->envBlend) && isZeroBits(d->opacBlend) && isZeroBits(d->reflBlend) &&
        isZeroBits(d->transBlend) && d->opacity == 1.0f) {
        const bool lit = aboveZeroBits(d->shininess);
        if (d->txtBlend == 1.0f)
            d->variant = lit ? 0 : 1;
        else if (isZeroBits(d->txtBlend))
            d->variant = lit ? 2 : 3;
    }
    return 0;
}

// Adds up the block's lights into diffuseSum and specularSum, three floats a sample. Ambient light
// is returned apart because it multiplies the ambient colour, not the diffuse one. highlights gets
// one value a sample, which composeGeneral uses to raise opacity.
void gatherLight(AdsData* d, VlShdrContext* sc, int32_t n, float ambient[3], float* highlights)
{
    const bool lit = aboveZeroBits(d->shininess);
    for (int32_t i = 0; i < 3 * n; ++i)
        d->diffuseSum[i] = d->selfIllum ? 1.0f : 0.0f;
    // specularSum keeps old values when shininess is not positive, so every reader must test for
    // highlights first, as variants 0 and 2 and composeGeneral do.
    if (lit)
        for (int32_t i = 0; i < 3 * n; ++i)
            d->specularSum[i] = 0.0f;
    for (int32_t i = 0; i < n; ++i)
        highlights[i] = 0.0f;
    ambient[0] = ambient[1] = ambient[2] = 0.0f;
    for (int16_t k = 0; k < sc->lightCount; ++k) {
        const LightEntry& e = sc->lights[k];
        // An ambient light has one colour for the whole block, so the first sample's entry is
        // enough.
        if (e.flags & kLightEntryAmbient) {
            for (int c = 0; c < 3; ++c)
                ambient[c] += e.colors[0][c];
            continue;
        }
        const float* L = &e.directions[0][0];
        const float* Lc = &e.colors[0][0];
        switch (d->lightMode) {
        case 0:
            fastLightLoop(sc->normals,
                          sc->reflections,
                          L,
                          Lc,
                          d->diffuseSum,
                          d->specularSum,
                          d->specStrength,
                          d->specCutoff,
                          d->specPower,
                          n,
                          highlights);
            break;
        case 1:
            for (int32_t i = 0; i < n; ++i) {
                const float* N = sc->normals + 3 * i;
                const float dd = N[0] * L[3 * i] + N[1] * L[3 * i + 1] + N[2] * L[3 * i + 2];
                // A light behind the surface would give a negative cosine and take light away, so
                // it is skipped.
                if (dd > 0.0f)
                    for (int c = 0; c < 3; ++c)
                        d->diffuseSum[3 * i + c] += Lc[4 * i + c] * dd;
            }
            break;
        default:
            if (lit) {
                // The diffuse result goes into an array that is dropped, which keeps diffuseSum at
                // 1 while the highlights still accumulate.
                float scratch[3 * kBlockSamples];
                fastLightLoop(sc->normals,
                              sc->reflections,
                              L,
                              Lc,
                              scratch,
                              d->specularSum,
                              d->specStrength,
                              d->specCutoff,
                              d->specPower,
                              n,
                              highlights);
            }
        }
    }
}

// Shades each sample in four steps: choose the diffuse and ambient colours, light them, find the
// opacity, then tint the second colour by it. The order matters, as the last step and shadeRays
// both use the final o[3].
void composeGeneral(AdsData* d, VlShdrContext* sc, float* out, int32_t n, const float A[3], const float* H)
{
    const bool lit = aboveZeroBits(d->shininess);
    const float tb = d->txtBlend;
    for (int32_t i = 0; i < n; ++i) {
        float* o = out + 8 * i;
        const float* T = d->txtColor + 8 * i;
        float Cd[4], Ca[3];
        if (isZeroBits(tb)) {
            std::memcpy(Cd, d->diffColor, sizeof Cd);
            std::memcpy(Ca, d->ambColor, sizeof Ca);
        } else if (d->decal == 0 || T[3] == 1.0f) {
            for (int c = 0; c < 3; ++c) {
                Cd[c] = d->diffColor[c] * (1 - tb) + T[c] * tb;
                Ca[c] = d->ambColor[c] * (1 - tb) + T[c] * tb;
            }
            Cd[3] = 0.0f;
        } else {
            // f works out to 1 - tb x T[3], so the base colour shows where the decal does not
            // cover. With tb 0.5 and coverage 0.5 it is 0.25 + 0.5 = 0.75. T is added without
            // being scaled by its coverage, so it must arrive already multiplied by it.
            const float f = (1 - tb) * T[3] + (1 - T[3]);
            for (int c = 0; c < 3; ++c) {
                Cd[c] = d->diffColor[c] * f + T[c] * tb;
                Ca[c] = d->ambColor[c] * f + T[c] * tb;
            }
            Cd[3] = 0.0f;
        }
        std::memcpy(o + 4, Cd, sizeof Cd);
        for (int c = 0; c < 3; ++c) {
            o[c] = Ca[c] * A[c] + Cd[c] * d->diffuseSum[3 * i + c];
            if (lit) {
                o[c] += d->specularSum[3 * i + c] * d->specColor[c];
                // The environment counts as part of the highlight: it is tinted by specColor,
                // scaled by shininess, and absent when shininess is not positive.
                if (!isZeroBits(d->envBlend))
                    o[c] += d->envColor[8 * i + c] * d->specColor[c] * (d->envBlend * d->shininess);
            }
        }
        // A non-zero opacBlend replaces the opacity derived from transparency; the two are not
        // multiplied.
        o[3] = isZeroBits(d->opacBlend) ? d->opacity : d->opacBlend * (d->opacLinked ? d->opacValue[i] : T[3]);
        if (!isZeroBits(d->specularOpacity) && o[3] != 1.0f && sc->facing) {
            const float g = std::fabs(sc->facing[i]);
            // k grows from 0 where the surface faces straight on to 1 at its edge, and its square
            // pulls opacity towards 1. With opacity 0.5 and facing 0.2, k is 0.8 and the result
            // 0.5 x 0.64 + 0.5 = 0.82.
            const float k = g <= 1.0f ? 1.0f - g : 0.0f;
            float a = (1.0f - o[3]) * k * k + o[3];
            const bool feeler = sc->rays && (sc->rays[i].depth & kRayShadowFeeler);
            // Highlights raise the opacity except for shadow feelers, which see the surface
            // without them.
            if (!feeler)
                a += H[i] * d->specularOpacity;
            if (a > 1.0f)
                a = 1.0f;
            o[3] = a;
        }
        if (o[3] != 1.0f)
            for (int c = 4; c < 7; ++c)
                o[c] = o[c] * o[3] + (1.0f - o[3]);
    }
}

}  // namespace

// The rays of a lit shader for count samples: refraction with the weight
// (1 - opacity) x transmission, then reflection (shared with phong and metal).
int32_t shadeRays(ProcInstance* p, VlShdrContext* sc, float* out, int32_t count, float transmit, float reflect,
                  float ior)
{
    // A shader reached through a shadow ray sends no rays of its own.
    if (p->linkFlags & kLinkInShadowRay)
        return 0;
    RenderContext* rc = sc->renderContext;
    if (!rc)
        return 0;
    if (renderHasRayTracer(rc) && !isZeroBits(transmit)) {
        for (int32_t i = 0; i < count; ++i) {
            float* o = out + 8 * i;
            if (!belowOneBits(o[3]))
                continue;
            // Tracing can shade other surfaces before it returns, so the sample is saved and put
            // back whatever happens to it. The copy back comes before the status test, so a failed
            // trace leaves the sample intact too.
            float saved[8], traced[8];
            std::memcpy(saved, o, sizeof saved);
            int32_t hit = 0;
            int32_t status = traceRefract(sc, ior, &hit, traced, i, (1.0f - o[3]) * transmit);
            std::memcpy(o, saved, sizeof saved);
            if (status)
                return status;
            float opacity = o[3];
            // A negative opacity dims the colour by its size but leaves the sample with none:
            // -0.75 scales the colour by 0.75 and sets o[3] to 0.
            if (opacity < 0.0f) {
                opacity = -opacity;
                o[3] = 0.0f;
            }
            // The colour is multiplied by opacity even when the ray hits nothing, so it is in the
            // same form with or without a combine.
            for (int c = 0; c < 3; ++c)
                o[c] *= opacity;
            if (hit & 7) {
                for (int c = 0; c < 3; ++c)
                    traced[c] *= transmit;
                if (rc->renderer && rc->renderer->combineBack)
                    rc->renderer->combineBack(o, traced, o);
            }
        }
    }
    // Reflection comes second and covers opaque samples too. Adding it after the scaling above
    // keeps it at full strength on transparent surfaces.
    if (!isZeroBits(reflect)) {
        for (int32_t i = 0; i < count; ++i) {
            float* o = out + 8 * i;
            float saved[8], traced[8];
            std::memcpy(saved, o, sizeof saved);
            int32_t hit = 0;
            int32_t status = traceReflect(sc, &hit, traced, i, reflect);
            std::memcpy(o, saved, sizeof saved);
            if (status)
                return status;
            if (hit & 7)
                for (int c = 0; c < 3; ++c)
                    o[c] += reflect * traced[c];
        }
    }
    return 0;
}

namespace {

int32_t execute(ProcInstance* p, VlShdrContext* sc, void* outVoid, int32_t count)
{
    AdsData* d = data(p);
    auto* out = static_cast<float*>(outVoid);
    // H and the arrays in AdsData have room for kBlockSamples samples, so a larger count is cut to
    // that.
    const int32_t n = count > kBlockSamples ? kBlockSamples : count;
    float A[3], H[kBlockSamples];
    gatherLight(d, sc, n, A, H);
    int32_t status = 0;
    switch (d->variant) {
    case 0:
    case 1:
        for (int32_t i = 0; i < n; ++i) {
            float* o = out + 8 * i;
            const float* T = d->txtColor + 8 * i;
            std::memcpy(o + 4, T, 4 * sizeof(float));
            for (int c = 0; c < 3; ++c) {
                // With txtBlend 1 the texture stands in for both the diffuse and the ambient
                // colour, so the two kinds of light can be added before the multiplication.
                o[c] = (d->diffuseSum[3 * i + c] + A[c]) * T[c];
                if (d->variant == 0)
                    o[c] += d->specularSum[3 * i + c] * d->specColor[c];
            }
            o[3] = 1.0f;
        }
        break;
    case 2:
    case 3:
        for (int32_t i = 0; i < n; ++i) {
            float* o = out + 8 * i;
            std::memcpy(o + 4, d->diffColor, 4 * sizeof(float));
            for (int c = 0; c < 3; ++c) {
                o[c] = d->diffuseSum[3 * i + c] * d->diffColor[c] + d->ambColor[c] * A[c];
                if (d->variant == 2)
                    o[c] += d->specularSum[3 * i + c] * d->specColor[c];
            }
            o[3] = 1.0f;
        }
        break;
    default:
        // Rays are sent only from this form, since prepare picks the others only when both ray
        // blends are 0.
        composeGeneral(d, sc, out, n, A, H);
        status = shadeRays(p, sc, out, n, d->transBlend, d->reflBlend, d->ior);
    }
    // The userDef procedure has overwritten txtColor, so the saved colour is put back for the next
    // block. This runs even when shadeRays has failed.
    if (d->userDefLinked)
        fillSamples(d->txtColor, kBlockSamples, d->savedTxtColor);
    return status;
}

}  // namespace

// A const at namespace scope is private to its file by default; extern makes the table reachable
// from others. Its execute entry is the lit form, which prepare swaps for type 0.
extern const ProcSlots kAdsSlots = {
    .create = templateCreateSlot<kTemplate>,
    .postParse = postParse,
    .prepare = prepare,
    .destroy = templateDestroySlot<kTemplate>,
    .execute = execute,
    .colorQuery = colorQuery,
};
