// What the light procedures share in their small slots: the light flags,
// the transparent-occluder filter record and its rule, and the colour kept
// around nested evaluations.
#pragma once

#include <cstdint>

// Light flags (the `flags` parameter of the lights).
enum : uint16_t {
    kLightShadowVolumes = 1,
    kLightShadowMap = 2,
    kLightGlobal = 4,
    kLightKeepMap = 8,
    kLightRayShadows = 0x20,
    kLightTableAlpha = 0x40,
};

// One transparent occluder between a light and a sample: its colour and how
// many times it was crossed.
struct LightFilterRecord {
    float color[4];
    int32_t count;
};

// effective RGB *= filter RGB x (1 - alpha)^|count| (1 when count is 0); an
// alpha of exactly 1 blocks the light: all four channels become 0, or only
// the RGB for the lights that keep their alpha.
void applyLightFilter(float effective[4], const LightFilterRecord* filter, bool rgbOnly);
