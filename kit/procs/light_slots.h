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

struct ProcInstance;
struct VlShdrContext;

// The part of a light's private block that its small slots work on; every
// light's block begins with it, and its colour and flags parameters live
// here.
struct LightCommon {
    float color[4];
    int16_t flags;
    float effectiveColor[4];  // the colour after the occluder filters
    const float* lightDirs;   // the directions of the last lightDirection call
    float savedColor[4];
    float savedDir[3];
    int32_t viewDone;  // the shadow-map view has been handed out
};

// The post-parse of the spot and point lights: positions and a result that
// varies always, normals for shadow maps, normals and the ray records for
// ray-traced shadows; no output.
int32_t lightPostParse(ProcInstance* p, uint32_t* mask, uint16_t* outputType);
int32_t lightResetFilter(ProcInstance* p);
int32_t lightApplyFilter(ProcInstance* p, const LightFilterRecord* filter);
// For the lights that keep their alpha through the filters.
int32_t lightApplyFilterRgb(ProcInstance* p, const LightFilterRecord* filter);
int32_t lightFlagsSlot(ProcInstance* p, uint16_t* flags);
// The colour, and the first direction when there are directions.
int32_t lightSaveState(ProcInstance* p, VlShdrContext* sc, const float* rgba);
int32_t lightRestoreState(ProcInstance* p, VlShdrContext* sc, float* rgba);
int32_t lightBeginViews(ProcInstance* p);
int32_t lightEndViews(ProcInstance* p);
