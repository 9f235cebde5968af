// The per-sample loops the surface shaders share: dot products and scaled
// colour sums over a block, the inner light loop of ADS with its highlight
// by repeated squaring, the highlight falloff table of phong and metal, the
// metal colour operations, and the bump perturbation of normals.
#pragma once

#include <cstdint>

struct VlShdrContext;
struct LightEntry;

void dotPerSample(const float* a, const float* b, float* out, int32_t n);
// sums[i].rgb += colours[i].rgb x s[i]; colours 4 floats a sample, sums 3.
void accumScaledColor(const float* s, const float* colors, float* sums, int32_t n);
void clampNegative(float* values, int32_t n);
// 2^(n mod 32).
double pow2Int(int32_t n);

// The highlight table: 1515 of its 2048 entries hold the intensity x 256.
constexpr int32_t kHiLiteEntries = 2048;
constexpr int32_t kHiLiteLength = 1515;
extern const uint8_t* const kHiLiteTable;
// The table's intensity for cosine r at scale s (0 below the cut-off).
inline float hiLiteLookup(float r, float scale, float cutoff)
{
    if (!(r >= cutoff))
        return 0.0f;
    float position = (1.0f - r) * scale * 2048.0f;
    int32_t i = position < 0 ? 0 : (position >= kHiLiteEntries ? kHiLiteEntries - 1 : static_cast<int32_t>(position));
    return kHiLiteTable[i] / 256.0f;
}
// The constants of phong and metal from their exponent: sp becomes
// 128 sp + 4, the scale 8 x the parsed sp + 0.5, the cut-off
// 1 - (1515 / 2048) / scale.
void hiLiteConstants(float* sp, float* scale, float* cutoff);

// For each sample: d = N.L, D += Lc d when d > 0; r = R.L above the cut-off
// squared m times, s = r k, T += s, S += Lc s.
void fastLightLoop(const float* normals, const float* reflections, const float* directions, const float* colors,
                   float* diffuse, float* specular, float strength, float cutoff, int32_t doublings, int32_t n,
                   float* highlights);

// Metal colour operations, n samples each.
void metalComplement(const float* colors8, float s, float* outScalar, float* out, int32_t n);
void metalWeightedComplement(const float* weights, float* out, const float* in, float* cleared, int32_t n);
void metalComplementVec(float* out, const float* in, float* cleared, int32_t n);
void metalVecAt(float* out, const float* vectors, int32_t index);
void metalHighlight(const float* h, const float* lightColors, const float* metal, float* sums, float strength,
                    int32_t n);

// Tilts the normals by the gradients (du, dv per sample) along the bump
// basis, renormalises them and renews facing values and reflections.
void bumpNormals(VlShdrContext* sc, const float* gradients, float amplitude, int32_t n);
// Each sample's footprint, the larger of its two widths (in the table's
// scale when invScale is given), into out; null when the context has none.
const float* sampleFootprints(const VlShdrContext* sc, const float* invScale, float* out, int32_t n);

struct ProcInstance;
// The rays of a lit shader: refraction of every sample not fully opaque
// (weight (1 - opacity) x transmit, a negative opacity taken as its
// magnitude), then reflection; nothing while the shader runs for a shadow ray.
int32_t shadeRays(ProcInstance* p, VlShdrContext* sc, float* out, int32_t count, float transmit, float reflect,
                  float ior);
// The ambient light of a block: the sum of the first colours of the
// entries without direction.
void ambientSum(const VlShdrContext* sc, float out[3]);
