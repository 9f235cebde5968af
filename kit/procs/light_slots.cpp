#include "kit/procs/light_slots.h"

#include <cmath>
#include <cstdlib>

void applyLightFilter(float effective[4], const LightFilterRecord* filter, bool rgbOnly)
{
    const float alpha = filter->color[3];
    if (alpha == 1.0f) {
        effective[0] = effective[1] = effective[2] = 0.0f;
        if (!rgbOnly)
            effective[3] = 0.0f;
        return;
    }
    const int32_t n = filter->count < 0 ? -filter->count : filter->count;
    const double k = n == 0 ? 1.0 : std::pow(1.0 - static_cast<double>(alpha), n);
    for (int i = 0; i < 3; ++i)
        effective[i] = static_cast<float>(effective[i] * static_cast<double>(filter->color[i]) * k);
}
