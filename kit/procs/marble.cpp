// "marble": veins from the sine of one coordinate disturbed by turbulence,
// between the vein and the stone colour.
#include <cmath>
#include <cstddef>
#include <iterator>

#include "kit/procs/shading_context.h"
#include "kit/procs/solid_texture.h"

namespace {

// Colours each sample with a mix of two colours, weighted by the absolute sine of one coordinate
// after noise has been added to it. postParse reports what the procedure needs, prepare fetches
// the noise table and derives the coordinate index and the exponent, and execute only reads these
// results. So prepare must have succeeded before execute runs.
struct MarbleData {
    int16_t useXYZ;
    float scale[3];
    float offset[3];
    float veinColor[kBlockSamples * 8];
    float stoneColor[kBlockSamples * 8];
    int16_t turbulence;
    int16_t grain;
    float sharpness;
    int16_t seed;
    int16_t flag;  // stored, no effect
    float shadowColor[8];
    float lineColor[8];
    // From prepare.
    float* noise;
    int32_t grainAxis;  // the coordinate of the point that carries the veins
    float veinExponent;
};

constexpr ParamSpec kParams[] = {
    {"before", kPtNone, kPkBefore, kNoStorage},
    {"useXYZ", kPtShort, kPkValue, offsetof(MarbleData, useXYZ)},
    {"scale", kPtFloat3, kPkValue, offsetof(MarbleData, scale)},
    {"offset", kPtFloat3, kPkValue, offsetof(MarbleData, offset)},
    {"veinColor", kPtSurface, kPkBefore, offsetof(MarbleData, veinColor)},
    {"stoneColor", kPtSurface, kPkBefore, offsetof(MarbleData, stoneColor)},
    {"turbulence", kPtShort, kPkValue, offsetof(MarbleData, turbulence)},
    {"grain", kPtShort, kPkValue, offsetof(MarbleData, grain)},
    {"sharpness", kPtFloat, kPkValue, offsetof(MarbleData, sharpness)},
    {"seed", kPtShort, kPkValue, offsetof(MarbleData, seed)},
    {"flag", kPtShort, kPkValue, offsetof(MarbleData, flag)},
    {"shadowColor", kPtColor8, kPkValue, offsetof(MarbleData, shadowColor)},
    {"lineColor", kPtColor8, kPkValue, offsetof(MarbleData, lineColor)},
    {"after", kPtNone, kPkAfter, kNoStorage},
};

void defaults(void* priv)
{
    auto* d = static_cast<MarbleData*>(priv);
    d->scale[0] = d->scale[1] = d->scale[2] = 1.0f;
    fillFirstFour(d->veinColor, 0, 0, 0, 1);
    fillFirstFour(d->stoneColor, 1, 1, 1, 1);
    d->turbulence = 3;
    d->grain = 1;
    d->sharpness = 0.5f;
    d->seed = 1;
    setColor8(d->shadowColor, -1);
    setColor8(d->lineColor, -1);
}

constexpr ProcTemplate kTemplate = makeTemplate(kParams, sizeof(MarbleData), defaults);

MarbleData* data(ProcInstance* p) { return static_cast<MarbleData*>(p->priv); }

int32_t postParse(ProcInstance* p, uint32_t* mask, uint16_t* outputType)
{
    MarbleData* d = data(p);
    const float* colors[] = {d->veinColor, d->stoneColor};
    return solidPostParse(d->useXYZ, colors, 2, mask, outputType);
}

constexpr int16_t kMaxTurbulence = 10;

int32_t prepare(ProcInstance* p, uint32_t)
{
    MarbleData* d = data(p);
    // The table must exist before execute samples it; on failure the derived fields below stay as
    // they were and the status goes to the caller.
    int32_t status = solidNoiseTable(p, d->seed, &d->noise);
    if (status)
        return status;
    // Grain 0 selects y, 2 selects z, and any other value, the default 1 included, selects x.
    d->grainAxis = d->grain == 0 ? 1 : (d->grain == 2 ? 2 : 0);
    float s = d->sharpness;
    s = s < 0.0f ? 0.0f : (s > 1.0f ? 1.0f : s);
    // Maps sharpness 0..1 onto an exponent from 3.1 down to about 0.1. It stays above 0, since pow
    // would otherwise turn a sine of 0 into 1 or infinity. The default 0.5 gives 1.6.
    d->veinExponent = s * -3.0f + 3.1f;
    // Caps the octaves, and so the noise calls per sample, at ten. A zero or negative count is
    // left alone: the loop in execute then does not run and the bands stay undisturbed.
    if (d->turbulence > kMaxTurbulence)
        d->turbulence = kMaxTurbulence;
    return 0;
}

int32_t execute(ProcInstance* p, VlShdrContext* sc, void* outVoid, int32_t count)
{
    const MarbleData* d = data(p);
    auto* out = static_cast<float*>(outVoid);
    for (int32_t i = 0; i < count; ++i) {
        float P[3];
        solidPoint(p, sc, i, d->useXYZ, d->offset, d->scale, P);
        float t = 0.0f, g = 1.0f;
        for (int16_t k = 0; k < d->turbulence; ++k) {
            // Each octave doubles the frequency and halves the weight: with three turns g is 1,
            // 0.5 and 0.25, so the point is scaled by 1, 2 and 4. The absolute value keeps an
            // octave from lowering t.
            t += std::fabs(solidNoise(d->noise, P[0] / g, P[1] / g, P[2] / g) * g);
            g *= 0.5f;
        }
        // v lies in 0..1: 0, where the sine crosses zero, gives the pure vein colour and 1 the
        // pure stone colour.
        float v = std::fabs(std::sin(P[d->grainAxis] + t));
        // An exponent above 1 pulls v toward 0 and widens the veins: 0.5 with the exponent 1.6
        // becomes about 0.33.
        if (d->veinExponent != 1.0f)
            v = std::pow(v, d->veinExponent);
        const float* vein = d->veinColor + 8 * i;
        const float* stone = d->stoneColor + 8 * i;
        float* o = out + 8 * i;
        // Only the first four of a sample's eight input floats are mixed; the result goes to both
        // halves of the output.
        for (int c = 0; c < 4; ++c)
            o[c] = o[c + 4] = vein[c] + (stone[c] - vein[c]) * v;
    }
    return 0;
}

}  // namespace

extern const ProcSlots kMarbleSlots = {
    .create = templateCreateSlot<kTemplate>,
    .postParse = postParse,
    .prepare = prepare,
    .destroy = solidDestroySlot<MarbleData, kTemplate>,
    .execute = execute,
    .colorQuery = shadowLineQuery<MarbleData>,
};
