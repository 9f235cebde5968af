// The value noise of the solid textures: a table of random values seeded by
// the procedure's seed, read at the corners of the integer lattice cell
// around a point through a golden-ratio hash per axis and blended with
// s-curve weights.
#include <cmath>

#include "kit/core/render/camera.h"
#include "kit/core/render/renderer.h"
#include "kit/core/system/numeric.h"
#include "kit/core/system/status.h"
#include "kit/procs/light_helpers.h"
#include "kit/procs/shading_context.h"
#include "kit/procs/solid_texture.h"
#include "kit/tables/context.h"

namespace {

constexpr double kGolden = 0.6180339;
// Only bits 1, 2, 4, 6, 7 and 9 of a hash sum pick an entry.
constexpr int32_t kNoiseIndexMask = 0x2d6;

inline double fracToward0(double a) { return a - std::trunc(a); }

struct AxisHash {
    int32_t h[2];
    float s;  // the s-curve weight of the far corner
};

AxisHash axisHash(float v, int32_t multiplier)
{
    AxisHash a;
    const int32_t i = saturateToInt32(v);
    const double gi = kGolden * static_cast<double>(i);
    a.h[0] = saturateToInt32(fracToward0(gi) * multiplier);
    a.h[1] = saturateToInt32(fracToward0(gi + kGolden) * multiplier);
    // v - i; taken from v itself so that a coordinate past the 32-bit range
    // (an integer as a float) weighs 0 instead of the distance to the
    // saturated i.
    const float f = v - std::trunc(v);
    a.s = f <= 0.5f ? 2.0f * f * f : 1.0f - 2.0f * (1.0f - f) * (1.0f - f);
    return a;
}

}  // namespace

float solidNoise(const float* table, float x, float y, float z)
{
    const AxisHash hx = axisHash(x, 173), hy = axisHash(y, 263), hz = axisHash(z, 337);
    float c[2][2][2];
    for (int cx = 0; cx < 2; ++cx)
        for (int cy = 0; cy < 2; ++cy)
            for (int cz = 0; cz < 2; ++cz) {
                // The sum wraps as a 32-bit two's-complement integer.
                const uint32_t sum =
                    static_cast<uint32_t>(hx.h[cx]) + static_cast<uint32_t>(hy.h[cy]) + static_cast<uint32_t>(hz.h[cz]);
                c[cx][cy][cz] = table[sum & kNoiseIndexMask];
            }
    const float sx = hx.s, sy = hy.s, sz = hz.s;
    return ((c[0][1][0] * (1 - sz) + c[0][1][1] * sz) * sy + (c[0][0][0] * (1 - sz) + c[0][0][1] * sz) * (1 - sy)) *
               (1 - sx) +
           ((c[1][1][0] * (1 - sz) + c[1][1][1] * sz) * sy + (c[1][0][0] * (1 - sz) + c[1][0][1] * sz) * (1 - sy)) * sx;
}

int32_t solidNoiseInit(uint16_t* randState, float** out, int32_t n, uint16_t seed)
{
    // The table depends on the seed alone, and the renderer's own sequence
    // goes on as if nothing had been drawn.
    const uint16_t saved = *randState;
    *out = static_cast<float*>(procAlloc(static_cast<size_t>(n) * sizeof(float)));
    if (*out == nullptr) {
        *randState = saved;
        return kVlNoMemory;
    }
    seedRand(randState, seed);
    const float scale = 1.0f / 32767.0f;
    for (int32_t i = 0; i < n; ++i)
        (*out)[i] = static_cast<float>(ourRand(randState) & 0x7fff) * scale;
    *randState = saved;
    return 0;
}

void solidNoiseFree(float* table)
{
    if (table != nullptr)
        procFree(table);
}

int32_t solidNoiseTable(ProcInstance* p, int16_t seed, float** table)
{
    if (*table != nullptr)
        return 0;
    RenderContext* rc = p->renderContext;
    uint16_t scratch = 0;
    uint16_t* state = rc != nullptr && rc->kit != nullptr ? &rc->kit->randState : &scratch;
    return solidNoiseInit(state, table, kSolidNoiseEntries, static_cast<uint16_t>(seed));
}

void solidPoint(const ProcInstance* p, const VlShdrContext* sc, int32_t i, int16_t useXYZ, const float* offset,
                const float* scale, float P[3])
{
    if (useXYZ == 1) {
        const float* q = sc->positions + 3 * i;
        const RenderContext* rc = p->renderContext;
        if (rc != nullptr && rc->inverseView != nullptr)
            xformPoints(rc->inverseView, q, P);
        else
            P[0] = q[0], P[1] = q[1], P[2] = q[2];
        const VlViewBox* box = rc != nullptr ? rc->viewBox : nullptr;
        if (box != nullptr) {
            P[0] /= box->width;
            P[1] /= box->height;
            P[2] /= box->farDist;
        }
    } else {
        const float* q = sc->solid + 3 * i;
        P[0] = q[0], P[1] = q[1], P[2] = q[2];
    }
    for (int c = 0; c < 3; ++c)
        P[c] = (P[c] + offset[c]) * scale[c];
}
