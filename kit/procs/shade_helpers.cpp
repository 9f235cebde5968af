/*
 * Computes the arithmetic of lit surfaces over blocks of samples and keeps no state beyond a
 * highlight table built once at start-up. The light loops add to the sums they are given, so
 * callers clear those first and then call once per light. hiLiteConstants turns an exponent into
 * the scale and cut-off with which the table is read. bumpNormals works on the shading context
 * itself, and has to run before anything that reads its normals, facing values or reflections.
 */
#include "kit/procs/shade_helpers.h"

#include <array>
#include <cmath>

#include "kit/core/render/renderer.h"
#include "kit/core/system/vector.h"
#include "kit/procs/light_helpers.h"
#include "kit/procs/light_list.h"
#include "kit/procs/shading_context.h"

void dotPerSample(const float* a, const float* b, float* out, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        out[i] = a[3 * i] * b[3 * i] + a[3 * i + 1] * b[3 * i + 1] + a[3 * i + 2] * b[3 * i + 2];
}

void accumScaledColor(const float* s, const float* colors, float* sums, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        for (int c = 0; c < 3; ++c)
            sums[3 * i + c] += colors[4 * i + c] * s[i];
}

void clampNegative(float* values, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        if (values[i] < 0.0f)
            values[i] = 0.0f;
}

// The remainder of a negative number is negative in C++, hence the added 32 and second remainder:
// -1 gives 31, and 33 gives 1.
double pow2Int(int32_t n) { return std::ldexp(1.0, ((n % 32) + 32) % 32); }

// The listed rows of the falloff, and straight lines between them, which
// keep the table falling monotonically.
static const std::array<uint8_t, kHiLiteEntries> kHiLiteBuilt = [] {
    const int rows[][2] = {{0, 255},   {1, 254},   {2, 253},  {10, 247}, {20, 240}, {50, 220}, {100, 189},
                           {200, 139}, {300, 102}, {400, 74}, {500, 53}, {600, 38}, {700, 26}, {800, 18},
                           {900, 12},  {1000, 8},  {1200, 3}, {1400, 1}, {1514, 1}, {1515, 0}};
    std::array<uint8_t, kHiLiteEntries> t{};
    const int n = sizeof rows / sizeof rows[0];
    // Each stretch stops short of the next row, which starts its own. Entry 15 lies halfway
    // between 247 and 240, and 243.5 rounds to 244. Entries from 1515 on keep the 0 they were
    // initialised with.
    for (int k = 0; k + 1 < n; ++k)
        for (int i = rows[k][0]; i < rows[k + 1][0]; ++i) {
            double f = static_cast<double>(i - rows[k][0]) / (rows[k + 1][0] - rows[k][0]);
            t[i] = static_cast<uint8_t>(std::lround(rows[k][1] + f * (rows[k + 1][1] - rows[k][1])));
        }
    return t;
}();
const uint8_t* const kHiLiteTable = kHiLiteBuilt.data();

// sp is replaced first and the scale is taken from the new value, so calling this twice on one sp
// gives wrong constants. An sp of 0.5 becomes 68, the scale 4.5 and the cut-off about 0.8356, the
// cosine at which the lookup reaches entry 1515.
void hiLiteConstants(float* sp, float* scale, float* cutoff)
{
    *sp = static_cast<float>(128.0 * *sp + 4.0);
    *scale = static_cast<float>((*sp - 4.0) * 0.0625 + 0.5);
    *cutoff = static_cast<float>(1.0 - kHiLiteLength * (1.0 / 2048.0) / *scale);
}

void fastLightLoop(const float* N, const float* R, const float* L, const float* Lc, float* D, float* S, float strength,
                   float cutoff, int32_t m, int32_t n, float* T)
{
    for (int32_t i = 0; i < n; ++i) {
        const float* l = L + 3 * i;
        const float* c = Lc + 4 * i;
        float d = N[3 * i] * l[0] + N[3 * i + 1] * l[1] + N[3 * i + 2] * l[2];
        if (d > 0.0f)
            for (int k = 0; k < 3; ++k)
                D[3 * i + k] += c[k] * d;
        float r = R[3 * i] * l[0] + R[3 * i + 1] * l[1] + R[3 * i + 2] * l[2];
        // The highlight does not depend on the diffuse test above.
        if (r > cutoff) {
            // Repeated squaring raises r to the power 2^m: with m = 3, 0.9 goes through 0.81 and
            // 0.6561 to about 0.43.
            for (int32_t k = 0; k < m; ++k)
                r *= r;
            float s = r * strength;
            T[i] += s;
            for (int k = 0; k < 3; ++k)
                S[3 * i + k] += c[k] * s;
        }
    }
}

void metalComplement(const float* colors8, float s, float* outScalar, float* out, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        for (int c = 0; c < 3; ++c)
            out[3 * i + c] = 1.0f - colors8[8 * i + c];
    *outScalar = s;
}

void metalWeightedComplement(const float* weights, float* out, const float* in, float* cleared, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        for (int c = 0; c < 3; ++c) {
            out[3 * i + c] = 1.0f - weights[i] * in[3 * i + c];
            cleared[3 * i + c] = 0.0f;
        }
}

void metalComplementVec(float* out, const float* in, float* cleared, int32_t n)
{
    for (int32_t i = 0; i < 3 * n; ++i) {
        out[i] = 1.0f - in[i];
        cleared[i] = 0.0f;
    }
}

void metalVecAt(float* out, const float* vectors, int32_t index)
{
    for (int c = 0; c < 3; ++c)
        out[c] = vectors[3 * index + c];
}

void metalHighlight(const float* h, const float* Lc, const float* F, float* H, float k, int32_t n)
{
    for (int32_t i = 0; i < n; ++i) {
        if (h[i] == 0.0f)
            continue;
        const float s = h[i] * k;
        for (int c = 0; c < 3; ++c) {
            // Light above 1 counts as 1: with s 0.5 and F 0.6, a light of 2 adds 0.3 and one of
            // 0.5 adds 0.15.
            const float l = Lc[4 * i + c];
            if (l > 0.0f)
                H[3 * i + c] += s * (l < 1.0f ? F[3 * i + c] * l : F[3 * i + c]);
        }
    }
}

void bumpNormals(VlShdrContext* sc, const float* g, float a, int32_t n)
{
    for (int32_t i = 0; i < n; ++i) {
        float* N = sc->normals + 3 * i;
        const float* b1 = sc->bumpU + 3 * i;
        const float* b2 = sc->bumpV + 3 * i;
        for (int c = 0; c < 3; ++c)
            N[c] += g[2 * i] * a * b2[c] - g[2 * i + 1] * a * b1[c];
    }
    // Lengths must be restored before the loop below, whose facing values and reflections assume
    // unit normals.
    normalizeVecs(sc->normals, n);
    const bool perspective = sc->renderContext && sc->renderContext->perspective;
    for (int32_t i = 0; i < n; ++i) {
        // Without perspective all samples share one view direction; with it, the direction runs
        // from the origin to the sample's position.
        float E[3] = {0.0f, 0.0f, 1.0f};
        if (perspective)
            normalizeVec(sc->positions + 3 * i, E);
        const float* N = sc->normals + 3 * i;
        const float d = N[0] * E[0] + N[1] * E[1] + N[2] * E[2];
        if (sc->facing)
            sc->facing[i] = -d;
        if (sc->reflections)
            for (int c = 0; c < 3; ++c)
                sc->reflections[3 * i + c] = d < 0.0f ? E[c] - 2.0f * d * N[c] : E[c];
    }
}

void ambientSum(const VlShdrContext* sc, float out[3])
{
    out[0] = out[1] = out[2] = 0.0f;
    for (int16_t k = 0; k < sc->lightCount; ++k)
        if (sc->lights[k].flags & kLightEntryAmbient)
            for (int c = 0; c < 3; ++c)
                out[c] += sc->lights[k].colors[0][c];
}

const float* sampleFootprints(const VlShdrContext* sc, const float* invScale, float* out, int32_t n)
{
    if (sc->footprint == nullptr)
        return nullptr;
    for (int32_t i = 0; i < n; ++i) {
        float du = sc->footprint[2 * i], dv = sc->footprint[2 * i + 1];
        // Scaling comes before the comparison because it can change which width is larger: 0.02
        // and 0.01 scaled by 1 and 4 give 0.04, not 0.02.
        if (invScale != nullptr)
            du *= invScale[0], dv *= invScale[1];
        out[i] = du > dv ? du : dv;
    }
    return out;
}
