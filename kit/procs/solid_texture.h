// What the three solid textures (wood, marble, granite) share at
// post-parse: their mask comes from where the point is taken and whether
// any of their colours can be transparent.
#pragma once

#include "kit/procs/proc_template.h"

// The colour defaults fill the first four values of every sample.
inline void fillFirstFour(float* samples, float r, float g, float b, float a)
{
    for (int i = 0; i < kBlockSamples; ++i) {
        samples[8 * i] = r;
        samples[8 * i + 1] = g;
        samples[8 * i + 2] = b;
        samples[8 * i + 3] = a;
    }
}

// The first sample of every colour input is looked at (alpha below 1 means
// transparent).
inline int32_t solidPostParse(int16_t useXYZ, const float* const* colors, int n, uint32_t* mask, uint16_t* outputType)
{
    *mask |= (useXYZ == 1 ? kMaskPositions : kMaskSolid) | kMaskVaries;
    for (int i = 0; i < n; ++i)
        if (belowOneBits(colors[i][3])) {
            *mask |= kMaskTransparent;
            break;
        }
    *outputType = kOutSurface;
    return 0;
}

// The noise table of every solid texture has this many entries.
constexpr int32_t kSolidNoiseEntries = 727;

// The value noise at a point: corners of the lattice cell read through a
// golden-ratio hash per axis (multipliers 173, 263, 337) and blended by
// s-curve weights. In [0, 1] for non-negative coordinates.
float solidNoise(const float* table, float x, float y, float z);
// A table of n values drawn from the kit's generator seeded with seed; the
// generator's state is put back afterwards (also on failure). 4 without
// memory.
int32_t solidNoiseInit(uint16_t* randState, float** out, int32_t n, uint16_t seed);
void solidNoiseFree(float* table);
// Makes the instance's table once, from the render context's generator.
int32_t solidNoiseTable(ProcInstance* p, int16_t seed, float** table);

struct VlShdrContext;
// The point of sample i: the position carried back to world space and
// divided by the view's width, height and far distance (useXYZ 1), else the
// solid coordinates; then offset and scaled.
void solidPoint(const ProcInstance* p, const VlShdrContext* sc, int32_t i, int16_t useXYZ, const float* offset,
                const float* scale, float P[3]);

// The destroy slot of a solid texture: its noise table, then the template.
template <typename Data, const ProcTemplate& T> int32_t solidDestroySlot(ProcInstance* p)
{
    if (auto* d = static_cast<Data*>(p->priv)) {
        solidNoiseFree(d->noise);
        d->noise = nullptr;
    }
    return templateDestroy(p, T);
}
