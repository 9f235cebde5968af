/*
 * Provides the small slots that light procedures share, all working on the LightCommon block of
 * the private data. A reset copies the colour parameter into the effective colour and each filter
 * call then multiplies into that result, so a reset has to come before a new set of occluders.
 * Saving and restoring bracket a nested evaluation; there is one saved copy per light, so a second
 * save replaces the first.
 */
#include "kit/procs/light_slots.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "kit/procs/proc.h"

void applyLightFilter(float effective[4], const LightFilterRecord* filter, bool rgbOnly)
{
    const float alpha = filter->color[3];
    if (alpha == 1.0f) {
        effective[0] = effective[1] = effective[2] = 0.0f;
        if (!rgbOnly)
            effective[3] = 0.0f;
        return;
    }
    // The sign of the count is dropped: alpha 0.25 with count -2 gives n = 2 and k = 0.75 * 0.75 =
    // 0.5625. The fourth channel is left alone on this path.
    const int32_t n = filter->count < 0 ? -filter->count : filter->count;
    const double k = n == 0 ? 1.0 : std::pow(1.0 - static_cast<double>(alpha), n);
    for (int i = 0; i < 3; ++i)
        effective[i] = static_cast<float>(effective[i] * static_cast<double>(filter->color[i]) * k);
}

// The cast holds only while LightCommon is the first member of the light's private block.
static LightCommon* common(ProcInstance* p) { return static_cast<LightCommon*>(p->priv); }

int32_t lightPostParse(ProcInstance* p, uint32_t* mask, uint16_t* outputType)
{
    const int16_t flags = common(p)->flags;
    *mask |= kMaskPositions | kMaskVaries;
    if (flags & kLightShadowMap)
        *mask |= kMaskNormals;
    if (flags & kLightRayShadows)
        *mask |= kMaskNormals | kMaskHits | kMaskRays;
    *outputType = kOutNone;
    return 0;
}

int32_t lightResetFilter(ProcInstance* p)
{
    std::memcpy(common(p)->effectiveColor, common(p)->color, sizeof common(p)->effectiveColor);
    return 0;
}

int32_t lightApplyFilter(ProcInstance* p, const LightFilterRecord* filter)
{
    applyLightFilter(common(p)->effectiveColor, filter, false);
    return 0;
}

int32_t lightApplyFilterRgb(ProcInstance* p, const LightFilterRecord* filter)
{
    applyLightFilter(common(p)->effectiveColor, filter, true);
    return 0;
}

int32_t lightFlagsSlot(ProcInstance* p, uint16_t* flags)
{
    *flags = static_cast<uint16_t>(common(p)->flags);
    return 0;
}

int32_t lightSaveState(ProcInstance* p, VlShdrContext*, const float* rgba)
{
    LightCommon* c = common(p);
    std::memcpy(c->savedColor, rgba, sizeof c->savedColor);
    if (c->lightDirs)
        std::memcpy(c->savedDir, c->lightDirs, sizeof c->savedDir);
    return 0;
}

int32_t lightRestoreState(ProcInstance* p, VlShdrContext*, float* rgba)
{
    LightCommon* c = common(p);
    std::memcpy(rgba, c->savedColor, sizeof c->savedColor);
    // This writes into the caller's array that lightDirs points to, so that array must still exist
    // at restore time.
    if (c->lightDirs)
        std::memcpy(const_cast<float*>(c->lightDirs), c->savedDir, sizeof c->savedDir);
    return 0;
}

int32_t lightBeginViews(ProcInstance* p)
{
    common(p)->viewDone = 0;
    return 0;
}

int32_t lightEndViews(ProcInstance*) { return 0; }
