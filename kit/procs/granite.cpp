// "granite": four colours chosen by amount-weighted noise at one or two
// scales, sharp or blended toward their mean.
#include <cstddef>
#include <cstring>
#include <iterator>

#include "kit/procs/shading_context.h"
#include "kit/procs/solid_texture.h"

namespace {

// Colours a point by comparing four noise values, weighted with the amounts, and taking the
// winner's colour. prepare must run before execute, since it supplies the noise table and rescales
// the amounts that execute multiplies with. A second pass at four times the frequency refines the
// result from a sharpness of 0.5 up, while lower values draw it toward the weighted mean. Colour
// inputs hold eight floats per sample; the first four are used, and the result is copied to both
// halves of the output.
struct GraniteData {
    int16_t useXYZ;
    float scale[3];
    float offset[3];
    float color1[kBlockSamples * 8];
    float color2[kBlockSamples * 8];
    float color3[kBlockSamples * 8];
    float color4[kBlockSamples * 8];
    float amount[4];
    float sharpness;
    int16_t seed;
    int16_t flag;  // stored, no effect
    float shadowColor[8];
    float lineColor[8];
    // From prepare.
    float* noise;
};

// amount1 to amount4 are stored one float apart in a single array, which lets prepare and execute
// loop over them.
constexpr ParamSpec kParams[] = {
    {"before", kPtNone, kPkBefore, kNoStorage},
    {"useXYZ", kPtShort, kPkValue, offsetof(GraniteData, useXYZ)},
    {"scale", kPtFloat3, kPkValue, offsetof(GraniteData, scale)},
    {"offset", kPtFloat3, kPkValue, offsetof(GraniteData, offset)},
    {"color1", kPtSurface, kPkBefore, offsetof(GraniteData, color1)},
    {"color2", kPtSurface, kPkBefore, offsetof(GraniteData, color2)},
    {"color3", kPtSurface, kPkBefore, offsetof(GraniteData, color3)},
    {"color4", kPtSurface, kPkBefore, offsetof(GraniteData, color4)},
    {"amount1", kPtFloat, kPkValue, offsetof(GraniteData, amount)},
    {"amount2", kPtFloat, kPkValue, offsetof(GraniteData, amount) + sizeof(float)},
    {"amount3", kPtFloat, kPkValue, offsetof(GraniteData, amount) + 2 * sizeof(float)},
    {"amount4", kPtFloat, kPkValue, offsetof(GraniteData, amount) + 3 * sizeof(float)},
    {"sharpness", kPtFloat, kPkValue, offsetof(GraniteData, sharpness)},
    {"seed", kPtShort, kPkValue, offsetof(GraniteData, seed)},
    {"flag", kPtShort, kPkValue, offsetof(GraniteData, flag)},
    {"shadowColor", kPtColor8, kPkValue, offsetof(GraniteData, shadowColor)},
    {"lineColor", kPtColor8, kPkValue, offsetof(GraniteData, lineColor)},
    {"after", kPtNone, kPkAfter, kNoStorage},
};

void defaults(void* priv)
{
    auto* d = static_cast<GraniteData*>(priv);
    d->scale[0] = d->scale[1] = d->scale[2] = 1.0f;
    fillFirstFour(d->color1, 1, 1, 1, 1);
    fillFirstFour(d->color2, 0.5f, 0.5f, 0.5f, 1);
    fillFirstFour(d->color3, 0, 0, 0, 1);
    fillFirstFour(d->color4, 0.7f, 0.7f, 0.7f, 1);
    d->amount[0] = d->amount[1] = d->amount[2] = d->amount[3] = 1.0f;
    d->sharpness = 1.0f;
    d->seed = 1;
    setColor8(d->shadowColor, -1);
    setColor8(d->lineColor, -1);
}

constexpr ProcTemplate kTemplate = makeTemplate(kParams, sizeof(GraniteData), defaults);

GraniteData* data(ProcInstance* p) { return static_cast<GraniteData*>(p->priv); }

int32_t postParse(ProcInstance* p, uint32_t* mask, uint16_t* outputType)
{
    GraniteData* d = data(p);
    const float* colors[] = {d->color1, d->color2, d->color3, d->color4};
    return solidPostParse(d->useXYZ, colors, 4, mask, outputType);
}

// The amounts are rescaled so that the largest is 1 (unless it is zero).
int32_t prepare(ProcInstance* p, uint32_t)
{
    GraniteData* d = data(p);
    int32_t status = solidNoiseTable(p, d->seed, &d->noise);
    if (status)
        return status;
    // Amounts of 2, 1, 0 and 4 become 0.5, 0.25, 0 and 1. Running prepare again finds a largest
    // amount of 1 and changes nothing; the zero test avoids a division by zero.
    float m = d->amount[0];
    for (int k = 1; k < 4; ++k)
        if (m < d->amount[k])
            m = d->amount[k];
    if (!isZeroBits(m))
        for (float& a : d->amount)
            a /= m;
    return 0;
}

// The colour whose weighted noise is strictly above the three others, else
// colour 4.
int32_t choose(const float w[4])
{
    for (int k = 0; k < 3; ++k) {
        bool above = true;
        // A tie for the top disqualifies both: weights 0.2, 0.6, 0.6, 0.1 give index 3, although
        // its weight is the smallest.
        for (int j = 0; j < 4 && above; ++j)
            above = j == k || w[k] > w[j];
        if (above)
            return k;
    }
    return 3;
}

int32_t execute(ProcInstance* p, VlShdrContext* sc, void* outVoid, int32_t count)
{
    const GraniteData* d = data(p);
    auto* out = static_cast<float*>(outVoid);
    const float* colors[4] = {d->color1, d->color2, d->color3, d->color4};
    // Two passes from a sharpness of 0.5 on, compared as the bits read as
    // a signed integer (so every negative sharpness gives one).
    int32_t sharpBits;
    std::memcpy(&sharpBits, &d->sharpness, 4);
    const int passes = sharpBits >= 0x3F000000 ? 2 : 1;
    float amounts = 0.0f;
    for (float a : d->amount)
        amounts += a;
    for (int32_t i = 0; i < count; ++i) {
        float P[3];
        solidPoint(p, sc, i, d->useXYZ, d->offset, d->scale, P);
        float* o = out + 8 * i;
        // A pass whose noise picks nothing keeps the colour before it; the
        // first starts from colour 4.
        const float* G = colors[3] + 8 * i;
        float g = 10.0f;
        for (int pass = 0; pass < passes; ++pass) {
            const float Q[3] = {P[0] * g, P[1] * g, P[2] * g};
            // One noise table serves for four values: the coordinates are rotated for the first
            // three and averaged in pairs for the fourth.
            const float a[4] = {
                solidNoise(d->noise, Q[0], Q[1], Q[2]),
                solidNoise(d->noise, Q[2], Q[0], Q[1]),
                solidNoise(d->noise, Q[1], Q[2], Q[0]),
                solidNoise(d->noise, (Q[0] + Q[1]) / 2, (Q[0] + Q[2]) / 2, (Q[1] + Q[2]) / 2),
            };
            // The limit on the unweighted sum is 6 in the first pass (g = 10) and 1.5 in the
            // second (g = 40), so the fine pass replaces the colour where the noise is low and
            // keeps it elsewhere.
            if (60.0f / g > a[0] + a[1] + a[2]) {
                const float w[4] = {d->amount[0] * a[0], d->amount[1] * a[1], d->amount[2] * a[2], d->amount[3] * a[3]};
                G = colors[choose(w)] + 8 * i;
            }
            // The first pass sets the colour, and at sharpness 1 the second replaces it outright.
            // In between the second is mixed in: 0.75 goes half way, and 0.5 leaves the first pass
            // unchanged.
            if (pass == 0 || d->sharpness == 1.0f) {
                std::memcpy(o, G, 4 * sizeof(float));
            } else {
                for (int c = 0; c < 4; ++c)
                    o[c] += (G[c] - o[c]) * (d->sharpness - 0.5f) * 2.0f;
            }
            g *= 4.0f;
        }
        if (d->sharpness < 0.5f) {
            // Without any amount the mean is colour 1.
            float mean[4];
            for (int c = 0; c < 4; ++c) {
                float sum = 0.0f;
                // The mean is weighted by the amounts. With the default colours and equal amounts,
                // red comes to (1 + 0.5 + 0 + 0.7) / 4 = 0.55.
                for (int k = 0; k < 4; ++k)
                    sum += colors[k][8 * i + c] * d->amount[k];
                mean[c] = amounts != 0.0f ? sum / amounts : colors[0][8 * i + c];
            }
            // Keeps a share of 2 * sharpness of the distance from the mean: 0.25 halves it and 0
            // leaves the plain mean. Toward 0.5 the share nears 1, which meets the unblended first
            // pass without a jump.
            for (int c = 0; c < 4; ++c)
                o[c] = mean[c] + (o[c] - mean[c]) * (2.0f * d->sharpness);
        }
        std::memcpy(o + 4, o, 4 * sizeof(float));
    }
    return 0;
}

}  // namespace

extern const ProcSlots kGraniteSlots = {
    .create = templateCreateSlot<kTemplate>,
    .postParse = postParse,
    .prepare = prepare,
    .destroy = solidDestroySlot<GraniteData, kTemplate>,
    .execute = execute,
    .colorQuery = shadowLineQuery<GraniteData>,
};
