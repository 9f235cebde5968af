// "inset": one linked shader inside a rectangle of texture space, another
// outside it, with a soft border and an optional rotation of the rectangle.
// A shader that no sample needs is not run.
#include <cmath>
#include <cstddef>
#include <cstring>
#include <iterator>

#include "kit/procs/branch_arrays.h"
#include "kit/procs/proc_list.h"
#include "kit/procs/proc_template.h"
#include "kit/procs/shading_context.h"

namespace {

// Blends two linked shaders by how far each sample lies inside a rectangle of texture space.
// prepare turns the parameters into outer bounds, a reciprocal border width and a rotation.
// execute then rotates each sample, gets its weight from insetWeight, and runs one shader or both
// depending on the weights of the whole block. The linked shaders' results are read from the
// inside and outside arrays, which hold one block of eight floats per sample.
struct InsetData {
    float inside[kBlockSamples * 8];
    float outside[kBlockSamples * 8];
    float minUV[2];
    float maxUV[2];
    float blendRegionSize;
    float shadowColor[8];
    float lineColor[8];
    float origin[2];
    float degrees;
    // From prepare.
    float outerMin[2];
    float outerMax[2];
    // 1 / blendRegionSize, or 0 when there is no border.
    float invBlend;
    float rotSin, rotCos;
    // The shift that makes the rotation turn about origin instead of (0, 0).
    float rotU, rotV;
};

// The order of the rows matters: kInside and kOutside are positions in this table, with "before"
// as row 0. A row added ahead of the two shaders would make execute run the wrong parameters.
constexpr ParamSpec kParams[] = {
    {"before", kPtNone, kPkBefore, kNoStorage},
    {"inside", kPtSurface, kPkLinked, offsetof(InsetData, inside)},
    {"outside", kPtSurface, kPkLinked, offsetof(InsetData, outside)},
    {"minUV", kPtFloat2, kPkValue, offsetof(InsetData, minUV)},
    {"maxUV", kPtFloat2, kPkValue, offsetof(InsetData, maxUV)},
    {"blendRegionSize", kPtFloat, kPkValue, offsetof(InsetData, blendRegionSize)},
    {"shadowColor", kPtColor8, kPkValue, offsetof(InsetData, shadowColor)},
    {"lineColor", kPtColor8, kPkValue, offsetof(InsetData, lineColor)},
    {"origin", kPtFloat2, kPkValue, offsetof(InsetData, origin)},
    {"degrees", kPtFloat, kPkValue, offsetof(InsetData, degrees)},
    {"after", kPtNone, kPkAfter, kNoStorage},
};

void defaults(void* priv)
{
    auto* d = static_cast<InsetData*>(priv);
    for (int i = 0; i < kBlockSamples * 8; ++i)
        d->outside[i] = 1.0f;
    d->maxUV[0] = d->maxUV[1] = 1.0f;
    setColor8(d->shadowColor, -1);
    setColor8(d->lineColor, -1);
}

constexpr ProcTemplate kTemplate = makeTemplate(kParams, sizeof(InsetData), defaults);

int32_t postParse(ProcInstance*, uint32_t* mask, uint16_t* outputType)
{
    *mask |= kMaskTexture | kMaskVaries;
    *outputType = kOutSurface;
    return 0;
}

InsetData* data(ProcInstance* p) { return static_cast<InsetData*>(p->priv); }

int32_t prepare(ProcInstance* p, uint32_t)
{
    InsetData* d = data(p);
    for (int k = 0; k < 2; ++k) {
        d->outerMin[k] = d->minUV[k] - d->blendRegionSize;
        d->outerMax[k] = d->maxUV[k] + d->blendRegionSize;
    }
    d->invBlend = isZeroBits(d->blendRegionSize) ? 0.0f : 1.0f / d->blendRegionSize;
    // The sample is turned backwards, hence the minus sign, which turns the rectangle forwards.
    // For 90 degrees about (0.5, 0.5), rotCos is 0, rotSin -1, rotU 0 and rotV 1, so the sample
    // (1, 0.5) is tested as (0.5, 0). At 0 degrees these fields are not set, and execute skips the
    // rotation by the same test.
    if (!isZeroBits(d->degrees)) {
        const double t = -static_cast<double>(d->degrees) * 3.141592653589793 * 0.005555555555555556;
        d->rotCos = static_cast<float>(std::cos(t));
        d->rotSin = static_cast<float>(std::sin(t));
        d->rotU = (1.0f - d->rotCos) * d->origin[0] + d->rotSin * d->origin[1];
        d->rotV = (1.0f - d->rotCos) * d->origin[1] - d->rotSin * d->origin[0];
    }
    return 0;
}

inline float clamp01(float w) { return w < 0.0f ? 0.0f : (w > 1.0f ? 1.0f : w); }

// The weight of the inside shader at (u, v): 1 inside the rectangle, 0
// beyond its border, falling off across the border (round at the corners).
float insetWeight(const InsetData* d, float u, float v)
{
    const float minU = d->minUV[0], minV = d->minUV[1], maxU = d->maxUV[0], maxV = d->maxUV[1];
    const bool inU = minU < u && u < maxU, inV = minV < v && v < maxV;
    if (inU && inV)
        return 1.0f;
    // Past this test the sample lies in the border, so the cases below need no check for distance.
    if (u < d->outerMin[0] || u > d->outerMax[0] || v < d->outerMin[1] || v > d->outerMax[1])
        return 0.0f;
    // Beside a straight edge only one axis counts. In the matching case for u, with maxU = 0.8 and
    // a border of 0.1, u = 0.85 gives (0.9 - 0.85) * 10 = 0.5.
    if (inU)
        return clamp01(v >= maxV ? (d->outerMax[1] - v) * d->invBlend : (v - d->outerMin[1]) * d->invBlend);
    if (inV)
        return clamp01(u >= maxU ? (d->outerMax[0] - u) * d->invBlend : (u - d->outerMin[0]) * d->invBlend);
    // At a corner the distance to the corner point counts. Offsets of 0.03 and 0.04 are 0.05 away,
    // which a border of 0.1 turns into a weight of 0.5. The sign of an offset is lost in the
    // square.
    const float du = u >= maxU ? u - maxU : u - minU;
    const float dv = v >= maxV ? v - maxV : v - minV;
    const float squares = du * du + dv * dv;
    return clamp01(1.0f - std::sqrt(squares) * d->invBlend);
}

// The parameter indices of the two shaders.
constexpr int32_t kInside = 1, kOutside = 2;

int32_t execute(ProcInstance* p, VlShdrContext* sc, void* outVoid, int32_t count)
{
    const InsetData* d = data(p);
    auto* out = static_cast<float*>(outVoid);
    float w[kBlockSamples];
    const int32_t n = count > kBlockSamples ? kBlockSamples : count;
    const bool turned = !isZeroBits(d->degrees);
    bool allIn = true, allOut = true;
    for (int32_t i = 0; i < n; ++i) {
        // Without texture coordinates each sample is taken to be at (0, 0).
        float u = sc->uv ? sc->uv[2 * i] : 0.0f, v = sc->uv ? sc->uv[2 * i + 1] : 0.0f;
        if (turned) {
            // Both results need the old u and v, so neither is overwritten until both are known.
            const float tu = d->rotCos * u - d->rotSin * v + d->rotU;
            const float tv = d->rotSin * u + d->rotCos * v + d->rotV;
            u = tu, v = tv;
        }
        w[i] = insetWeight(d, u, v);
        allIn = allIn && w[i] == 1.0f;
        allOut = allOut && w[i] == 0.0f;
    }
    const size_t bytes = 8 * sizeof(float) * static_cast<size_t>(n);
    // insetWeight returns exactly 1 or 0 off the border, so comparing for equality works. One
    // sample with another weight, or a mix of 1 and 0, is enough to need both shaders.
    if (allIn || allOut) {
        int32_t status = execLink(p, sc, allIn ? kInside : kOutside, n);
        if (status == 0)
            std::memcpy(out, allIn ? d->inside : d->outside, bytes);
        return status;
    }
    // The weight belongs to the inside shader, so outside is passed first as the result for weight
    // 0. On failure out is left unwritten.
    int32_t status = runBothBranches(p, sc, kInside, kOutside, n);
    if (status == 0)
        mixSamples(d->outside, d->inside, w, 1, out, n);
    return status;
}

}  // namespace

extern const ProcSlots kInsetSlots = {
    .create = templateCreateSlot<kTemplate>,
    .postParse = postParse,
    .prepare = prepare,
    .destroy = templateDestroySlot<kTemplate>,
    .execute = execute,
    .colorQuery = shadowLineQuery<InsetData>,
};
