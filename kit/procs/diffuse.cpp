// "diffuse": ambient and diffuse light on a per-sample base colour; prepare
// keeps the first colour sample for the user-procedure reset.
#include <cstddef>
#include <iterator>

#include "kit/procs/light_list.h"
#include "kit/procs/proc_template.h"
#include "kit/procs/shade_helpers.h"
#include "kit/procs/shading_context.h"

namespace {

struct DiffuseData {
    // Eight floats for each sample of a block. The parameters color and userDef both store here,
    // so a procedure linked to userDef overwrites the base colour in place.
    float color[kBlockSamples * 8];
    float ka;
    float kd;
    int16_t twosided;
    float shadowColor[8];
    float lineColor[8];
    // The first sample of color as prepare found it, used to undo what userDef wrote.
    float savedColor[8];
};

// Positions in kParams counted from 0, for paramIsLinked. Adding or moving a parameter ahead of
// them means changing these numbers too.
enum { kColor = 1, kUserDef = 7 };

constexpr ParamSpec kParams[] = {
    {"before", kPtNone, kPkBefore, kNoStorage},
    {"color", kPtSurface, kPkBefore, offsetof(DiffuseData, color)},
    {"ka", kPtFloat, kPkValue, offsetof(DiffuseData, ka)},
    {"kd", kPtFloat, kPkValue, offsetof(DiffuseData, kd)},
    {"twosided", kPtShort, kPkValue, offsetof(DiffuseData, twosided)},
    {"shadowColor", kPtColor8, kPkValue, offsetof(DiffuseData, shadowColor)},
    {"lineColor", kPtColor8, kPkValue, offsetof(DiffuseData, lineColor)},
    // A procedure linked here writes the base colour.
    {"userDef", kPtSurface, kPkBefore, offsetof(DiffuseData, color)},
    {"after", kPtNone, kPkAfter, kNoStorage},
};

void defaults(void* priv)
{
    auto* d = static_cast<DiffuseData*>(priv);
    fillSamples4(d->color, kBlockSamples, 1, 0, 0, 1);
    d->ka = 0.3f;
    d->kd = 0.4f;
    d->twosided = 1;
    setColor8(d->shadowColor, -1);
    setColor8(d->lineColor, -1);
}

constexpr ProcTemplate kTemplate = makeTemplate(kParams, sizeof(DiffuseData), defaults);

DiffuseData* data(ProcInstance* p) { return static_cast<DiffuseData*>(p->priv); }

int32_t postParse(ProcInstance* p, uint32_t* mask, uint16_t* outputType)
{
    DiffuseData* d = data(p);
    // Looks at the alpha of the first sample only.
    if (belowOneBits(d->color[3]))
        *mask |= kMaskTransparent;
    if (d->twosided == 0)
        *mask |= kMaskOneSided;
    *mask |= kMaskNormals | kMaskVaries | kMaskUsesLights;
    *outputType = kOutSurface;
    return 0;
}

int32_t prepare(ProcInstance* p, uint32_t)
{
    // The size is that of savedColor, eight floats, so just the first sample is copied out of the
    // block.
    std::memcpy(data(p)->savedColor, data(p)->color, sizeof data(p)->savedColor);
    return 0;
}

int32_t execute(ProcInstance* p, VlShdrContext* sc, void* outVoid, int32_t count)
{
    DiffuseData* d = data(p);
    auto* out = static_cast<float*>(outVoid);
    const int32_t n = count > kBlockSamples ? kBlockSamples : count;
    // Sum of the diffuse light, three floats per sample. It starts at zero because each light adds
    // to it, and stays zero when kd is zero.
    float D[kBlockSamples * 3] = {};
    if (!isZeroBits(d->kd))
        for (int16_t k = 0; k < sc->lightCount; ++k) {
            const LightEntry& e = sc->lights[k];
            // Ambient entries are left out here; the ambient term is worked out separately below.
            if (e.flags & kLightEntryAmbient)
                continue;
            float h[kBlockSamples];
            // reserved[2] is read as a pointer only when the flag says it holds one. Such an entry
            // brings its own factors in place of the dot product.
            const float* factors =
                (e.flags & kLightEntryFactors) ? reinterpret_cast<const float*>(e.reserved[2]) : nullptr;
            // Copied, since the clamping and scaling below would otherwise change the entry's own
            // factors.
            if (factors)
                std::memcpy(h, factors, sizeof(float) * static_cast<size_t>(n));
            else
                dotPerSample(sc->normals, &e.directions[0][0], h, n);
            // A light behind the surface has a negative factor; without the clamp it would take
            // light away from the others.
            clampNegative(h, n);
            for (int32_t i = 0; i < n; ++i)
                h[i] *= d->kd;
            accumScaledColor(h, &e.colors[0][0], D, n);
        }
    float amb[3] = {d->ka, d->ka, d->ka};
    if (!isZeroBits(d->ka)) {
        ambientSum(sc, amb);
        for (float& a : amb)
            a *= d->ka;
    }
    for (int32_t i = 0; i < n; ++i) {
        float* o = out + 8 * i;
        const float* b = d->color + 8 * i;
        std::memcpy(o + 4, b + 4, 4 * sizeof(float));
        // Lighting scales the first three values only: D = 0.4 and amb = 0.3 on a base of 0.5 give
        // 0.35. Alpha and the upper four values pass through unlit.
        for (int c = 0; c < 3; ++c)
            o[c] = (D[3 * i + c] + amb[c]) * b[c];
        o[3] = b[3];
    }
    // Has to follow the loop above, which still reads the linked procedure's colours. The whole
    // block then returns to the prepared colour for the next run.
    if (paramIsLinked(p, kUserDef))
        fillSamples(d->color, kBlockSamples, d->savedColor);
    return 0;
}

int32_t colorQuery(ProcInstance* p, float* out, int32_t which)
{
    DiffuseData* d = data(p);
    return queryWithBaseColor(d->shadowColor, d->lineColor, d->color, paramIsLinked(p, kColor), out, which);
}

}  // namespace

extern const ProcSlots kDiffuseSlots = {
    .create = templateCreateSlot<kTemplate>,
    .postParse = postParse,
    .prepare = prepare,
    .destroy = templateDestroySlot<kTemplate>,
    .execute = execute,
    .colorQuery = colorQuery,
};
