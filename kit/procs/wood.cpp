// "wood": concentric rings about a grain axis, disturbed by noise: light
// wood between the rings, dark wood in them.
#include <cmath>
#include <cstddef>
#include <iterator>

#include "kit/procs/shading_context.h"
#include "kit/procs/solid_texture.h"

namespace {

// The parameter fields are filled through the offsets in kParams, while noise and the ring fields
// after it are worked out by prepare, so execute depends on prepare having succeeded.
struct WoodData {
    int16_t useXYZ;
    float scale[3];
    float offset[3];
    float center[3];
    // Both colours hold eight floats per sample for a whole block; execute reads them at 8 * i, so
    // its count must not exceed kBlockSamples.
    float darkColor[kBlockSamples * 8];
    float lightColor[kBlockSamples * 8];
    int16_t grain;
    float lightDarkRatio;
    float ringDensity;
    float ringShapeVariation;
    float ringWidthVariation;
    int16_t seed;
    int16_t flag;  // stored, no effect
    float shadowColor[8];
    float lineColor[8];
    // From prepare.
    float* noise;
    float ringCenter[3];  // the centre, scaled
    float ringExponent;
    float ringThreshold;
};

// Each row ties a parameter name to a field by type and offset, so changing a field's type means
// changing its row as well.
constexpr ParamSpec kParams[] = {
    {"before", kPtNone, kPkBefore, kNoStorage},
    {"useXYZ", kPtShort, kPkValue, offsetof(WoodData, useXYZ)},
    {"scale", kPtFloat3, kPkValue, offsetof(WoodData, scale)},
    {"offset", kPtFloat3, kPkValue, offsetof(WoodData, offset)},
    {"center", kPtFloat3, kPkValue, offsetof(WoodData, center)},
    {"darkColor", kPtSurface, kPkBefore, offsetof(WoodData, darkColor)},
    {"lightColor", kPtSurface, kPkBefore, offsetof(WoodData, lightColor)},
    {"grain", kPtShort, kPkValue, offsetof(WoodData, grain)},
    {"lightDarkRatio", kPtFloat, kPkValue, offsetof(WoodData, lightDarkRatio)},
    {"ringDensity", kPtFloat, kPkValue, offsetof(WoodData, ringDensity)},
    {"ringShapeVariation", kPtFloat, kPkValue, offsetof(WoodData, ringShapeVariation)},
    {"ringWidthVariation", kPtFloat, kPkValue, offsetof(WoodData, ringWidthVariation)},
    {"seed", kPtShort, kPkValue, offsetof(WoodData, seed)},
    {"flag", kPtShort, kPkValue, offsetof(WoodData, flag)},
    {"shadowColor", kPtColor8, kPkValue, offsetof(WoodData, shadowColor)},
    {"lineColor", kPtColor8, kPkValue, offsetof(WoodData, lineColor)},
    {"after", kPtNone, kPkAfter, kNoStorage},
};

void defaults(void* priv)
{
    auto* d = static_cast<WoodData*>(priv);
    d->scale[0] = d->scale[1] = d->scale[2] = 1.0f;
    fillFirstFour(d->darkColor, 0.3f, 0.2f, 0, 1);
    fillFirstFour(d->lightColor, 0.8f, 0.6f, 0.2f, 1);
    // Any grain other than 0 or 2 takes the last branch in execute, so this default puts the rings
    // around the y axis.
    d->grain = 1;
    d->lightDarkRatio = 0.5f;
    d->ringDensity = 6.0f;
    d->ringShapeVariation = 0.2f;
    d->ringWidthVariation = 0.4f;
    d->seed = 1;
    setColor8(d->shadowColor, -1);
    setColor8(d->lineColor, -1);
}

constexpr ProcTemplate kTemplate = makeTemplate(kParams, sizeof(WoodData), defaults);

WoodData* data(ProcInstance* p) { return static_cast<WoodData*>(p->priv); }

// The count passed on must match the length of the colors array.
int32_t postParse(ProcInstance* p, uint32_t* mask, uint16_t* outputType)
{
    WoodData* d = data(p);
    const float* colors[] = {d->darkColor, d->lightColor};
    return solidPostParse(d->useXYZ, colors, 2, mask, outputType);
}

// A failed noise table returns at once, leaving the ring values below unset.
int32_t prepare(ProcInstance* p, uint32_t)
{
    WoodData* d = data(p);
    int32_t status = solidNoiseTable(p, d->seed, &d->noise);
    if (status)
        return status;
    for (int c = 0; c < 3; ++c)
        d->ringCenter[c] = d->scale[c] * d->center[c];
    float r = d->lightDarkRatio;
    // The clamp keeps the exponent within 0.1 to 3.1 and the threshold within 0 to 0.55. The
    // threshold thus stays below 0.75, and the division in lightStep never meets zero.
    r = r < 0.0f ? 0.0f : (r > 1.0f ? 1.0f : r);
    // The default ratio 0.5 gives an exponent of 1.6 and a threshold of 0.1375. A higher ratio
    // raises both, which leaves more of each ring light.
    d->ringExponent = (1.0f - r) * -3.0f + 3.1f;
    d->ringThreshold = 0.55f * r * r;
    return 0;
}

// The smooth step of the light wood, from the threshold up to 0.75 of a
// ring, and the rise of the dark ring from 0.85 to 0.95.
float lightStep(float f, float t)
{
    if (f < t)
        return 0.0f;
    if (f > 0.75f)
        return 1.0f;
    // With t = 0.1375 and f = 0.44375, a is 0.5 and so is the result.
    const float a = (f - t) / (0.75f - t);
    return a * a * (3.0f - 2.0f * a);
}
float darkStep(double f)
{
    if (f < 0.85)
        return 0.0f;
    if (f > 0.95)
        return 1.0f;
    const double b = f - 0.85;
    // This is the same smooth curve in 10 * b, multiplied out: f = 0.9 gives b = 0.05, then 0.0025
    // * 2 * 100 = 0.5.
    return static_cast<float>(b * ((10.000000000000002 * b * -2.0 + 3.0) * b) * 100.00000000000004);
}

int32_t execute(ProcInstance* p, VlShdrContext* sc, void* outVoid, int32_t count)
{
    const WoodData* d = data(p);
    auto* out = static_cast<float*>(outVoid);
    const float* rc = d->ringCenter;
    for (int32_t i = 0; i < count; ++i) {
        float P[3];
        solidPoint(p, sc, i, d->useXYZ, d->offset, d->scale, P);
        // One noise value is added to all three coordinates, so the point moves along the diagonal
        // and the rings lose their exact roundness.
        const float shift = solidNoise(d->noise, P[0], P[1], P[2]) * d->ringShapeVariation;
        for (float& c : P)
            c += shift;
        float a, b;
        // The two coordinates across the grain axis give the distance: 0 runs the grain along x, 2
        // along z and the rest along y.
        if (d->grain == 0)
            a = P[1] - rc[1], b = P[2] - rc[2];
        else if (d->grain == 2)
            a = P[1] - rc[1], b = P[0] - rc[0];
        else
            a = P[2] - rc[2], b = P[0] - rc[0];
        const float q = std::sqrt(a * a + b * b) * d->ringDensity;
        // The noise depends on q alone, so it changes the spacing of the rings but not their
        // shape. With the default variation 0.4, q = 3.3 and noise -0.5 give u = 3.5 and f = 0.5.
        const double u =
            std::fabs(solidNoise(d->noise, q, 0.0f, 0.0f)) * d->ringWidthVariation + static_cast<double>(q);
        const double f = u - std::floor(u);
        // Here m is the share of dark wood: 0 up to the threshold, 1 from 0.75 to 0.85, and back
        // to 0 from 0.95. At f = 0.9 it is 0.5, which the default exponent lowers to about 0.33.
        float m = (1.0f - darkStep(f)) * lightStep(static_cast<float>(f), d->ringThreshold);
        if (d->ringExponent != 1.0f)
            m = std::pow(m, d->ringExponent);
        const float* light = d->lightColor + 8 * i;
        const float* dark = d->darkColor + 8 * i;
        float* o = out + 8 * i;
        // Only the first four floats of each input colour are read; the blend is written twice to
        // fill all eight outputs.
        for (int c = 0; c < 4; ++c)
            o[c] = o[c + 4] = light[c] + (dark[c] - light[c]) * m;
    }
    return 0;
}

}  // namespace

extern const ProcSlots kWoodSlots = {
    .create = templateCreateSlot<kTemplate>,
    .postParse = postParse,
    .prepare = prepare,
    .destroy = solidDestroySlot<WoodData, kTemplate>,
    .execute = execute,
    .colorQuery = shadowLineQuery<WoodData>,
};
