// "metal": no diffuse term; ambient light, highlights and environment tinted
// by a metal colour that tends to white at grazing angles, with opacity
// rising at edges and under highlights, and rays.
#include <cmath>
#include <cstddef>
#include <iterator>

#include "kit/procs/light_list.h"
#include "kit/procs/proc_list.h"
#include "kit/procs/proc_template.h"
#include "kit/procs/shade_helpers.h"
#include "kit/procs/shading_context.h"

namespace {

// Shades a block of samples as metal. postParse turns the parameters into the request mask,
// prepare derives the highlight constants and keeps a copy of the base colour, and execute gathers
// highlights over the lights, adds ambient and environment terms, sets the opacity and hands the
// block to shadeRays. execute keeps its scratch blocks in the private data, so two calls must not
// work on the same data at once.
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
    // Derived at prepare.
    float scale;
    float cutoff;
    // The first sample's eight floats of color as they stood at prepare; execute can spread them
    // over the block again.
    float savedColor[8];
    // The highlight tint, three floats per sample. Like highlights below, it is filled only when
    // ks is not zero.
    float metal[kBlockSamples * 3];
    float highlights[kBlockSamples * 3];
};

// Positions in kParams, counted from 0 at the "before" row: reflectance is row 3, userDef row 14.
// Inserting or moving a row there means changing these numbers too.
enum { kColor = 1, kReflectance = 3, kEnvColor = 10, kUserDef = 14 };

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
    // Rays are asked for as soon as kr or kt is set; refraction and flag bytes need kt and a
    // renderer with a ray tracer.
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

int32_t prepare(ProcInstance* p, uint32_t)
{
    MetalData* d = data(p);
    // Done once here, since execute passes scale and cutoff to hiLiteLookup for each light and
    // sample.
    hiLiteConstants(&d->sp, &d->scale, &d->cutoff);
    // Has to be taken before the first execute, while no userDef procedure has written into color
    // yet.
    std::memcpy(d->savedColor, d->color, sizeof d->savedColor);
    return 0;
}

int32_t execute(ProcInstance* p, VlShdrContext* sc, void* outVoid, int32_t count)
{
    MetalData* d = data(p);
    auto* out = static_cast<float*>(outVoid);
    // The private blocks and local arrays hold kBlockSamples samples, so a larger count is cut and
    // the samples beyond it get no output.
    const int32_t n = count > kBlockSamples ? kBlockSamples : count;
    float g[kBlockSamples], op[kBlockSamples];
    for (int32_t i = 0; i < n; ++i) {
        // Without facing data each sample counts as seen head on: g 1 gives no whitening and no
        // extra opacity at edges.
        g[i] = sc->facing ? std::fabs(sc->facing[i]) : 1.0f;
        op[i] = 0.0f;
    }
    const bool lit = !isZeroBits(d->ks);
    if (lit) {
        // A linked reflectance replaces the computed tint altogether. Its link runs here, so it
        // costs nothing when ks is 0.
        if (paramIsLinked(p, kReflectance)) {
            if (int32_t status = execLink(p, sc, kReflectance, n))
                return status;
            for (int32_t i = 0; i < n; ++i)
                for (int c = 0; c < 3; ++c)
                    d->metal[3 * i + c] = d->reflectance[8 * i + c];
        } else {
            // The tint is the base colour at g 1 and white at g 0: a component of 0.2 at g 0.5
            // gives 1 - 0.5 * 0.8 = 0.6.
            for (int32_t i = 0; i < n; ++i)
                for (int c = 0; c < 3; ++c)
                    d->metal[3 * i + c] = 1.0f - g[i] * (1.0f - d->color[8 * i + c]);
        }
        // Cleared on each call because the contributions of the lights are gathered here.
        std::memset(d->highlights, 0, sizeof(float) * 3 * static_cast<size_t>(n));
        for (int16_t k = 0; k < sc->lightCount; ++k) {
            const LightEntry& e = sc->lights[k];
            // Ambient entries give no highlight; ambient light enters through ambientSum below.
            if (e.flags & kLightEntryAmbient)
                continue;
            // hilite is scratch for one light: first the dot product of reflection and light
            // direction, then the highlight strength looked up from it.
            dotPerSample(sc->reflections, &e.directions[0][0], d->hilite, n);
            for (int32_t i = 0; i < n; ++i)
                d->hilite[i] = hiLiteLookup(d->hilite[i], d->scale, d->cutoff);
            metalHighlight(d->hilite, &e.colors[0][0], d->metal, d->highlights, d->ks, n);
            // Gathers the strengths without ks, which the opacity formula below applies once to
            // the sum.
            for (int32_t i = 0; i < n; ++i)
                op[i] += d->hilite[i];
        }
    }
    float amb[3] = {d->ka, d->ka, d->ka};
    // With ka 0, amb is already 0 and the ambient sum can be skipped.
    if (!isZeroBits(d->ka)) {
        ambientSum(sc, amb);
        for (float& a : amb)
            a *= d->ka;
    }
    const bool env = paramIsLinked(p, kEnvColor);
    for (int32_t i = 0; i < n; ++i) {
        float* o = out + 8 * i;
        const float* b = d->color + 8 * i;
        // The second four floats of the colour are passed on unshaded.
        std::memcpy(o + 4, b + 4, 4 * sizeof(float));
        for (int c = 0; c < 3; ++c) {
            o[c] = b[c] * amb[c];
            if (lit) {
                o[c] += d->highlights[3 * i + c];
                // The environment is tinted by metal, which is filled only when lit, so this term
                // has to stay inside that test.
                if (env)
                    o[c] += d->ks * d->envColor[8 * i + c] * d->metal[3 * i + c];
            }
        }
        const float a = b[3];
        if (a == 1.0f) {
            o[3] = 1.0f;
        } else {
            // k grows from 0 head on to 1 at the edge; g above 1 counts as head on. With a 0.5, g
            // 0.5, op 0.5 and ks 0.6 the opacity is 0.25 * 0.5 + 0.3 + 0.5 = 0.925.
            const float k = g[i] <= 1.0f ? 1.0f - g[i] : 0.0f;
            float v = k * k * (1.0f - a) + op[i] * d->ks + a;
            o[3] = v > 1.0f ? 1.0f : v;
        }
    }
    int32_t status = shadeRays(p, sc, out, n, d->kt, d->kr, d->ior);
    // The userDef procedure writes into the same storage as color, so the saved constant is put
    // back over the whole block. The status of shadeRays is returned only afterwards, so its
    // failure does not skip this.
    if (paramIsLinked(p, kUserDef))
        fillSamples(d->color, kBlockSamples, d->savedColor);
    return status;
}

}  // namespace

extern const ProcSlots kMetalSlots = {
    .create = templateCreateSlot<kTemplate>,
    .postParse = postParse,
    .prepare = prepare,
    .destroy = templateDestroySlot<kTemplate>,
    .execute = execute,
    .colorQuery = colorQuery,
};
