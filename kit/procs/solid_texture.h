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
