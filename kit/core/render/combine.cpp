// Colour combining. The filter forms carry an RGB transmission filter after
// the colour; every form may be handed the same array for back and result.
#include "kit/core/render/combine.h"

#include <cmath>

int32_t combineOver(const float* front, const float* back, float* out)
{
    float fa = front[3];
    if (fa >= 1.0f) {
        for (int i = 0; i < 4; ++i)
            out[i] = front[i];
        return 0;
    }
    float ba = back[3];
    float w = (1.0f - fa) * std::fabs(ba);
    for (int i = 0; i < 3; ++i)
        out[i] = back[i] * w + front[i];
    // A negative back alpha marks a colour that takes no part in coverage.
    out[3] = ba < 0.0f ? fa : 1.0f - (1.0f - ba) * (1.0f - fa);
    return 0;
}

int32_t combineFilterA(const float* front, const float* back, float* out)
{
    float fa = front[3];
    if (fa >= 1.0f) {
        for (int i = 0; i < 4; ++i)
            out[i] = front[i];
        return 0;
    }
    float ba = back[3];
    float w = (1.0f - fa) * std::fabs(ba);
    for (int i = 0; i < 3; ++i)
        out[i] = back[i] * front[4 + i] * w + front[i];
    out[3] = ba < 0.0f ? fa : 1.0f - (1.0f - ba) * (1.0f - fa);
    if (ba < 1.0f)
        for (int i = 4; i < 7; ++i)
            out[i] = back[i] * front[i];
    return 0;
}

int32_t combineFilterB(const float* front, const float* back, float* out)
{
    float fa = front[3];
    float ba = back[3];
    float w = 1.0f - fa;
    for (int i = 0; i < 3; ++i)
        out[i] = back[i] * front[4 + i] * w + front[i];
    out[3] = 1.0f - (1.0f - ba) * (1.0f - fa);
    if (ba < 1.0f)
        for (int i = 4; i < 7; ++i)
            out[i] = back[i] * front[i];
    return 0;
}
