// The light table of a render: before every render the lights of the
// current scene are copied out of the drawing into a flat array of light
// records, which every renderer reads instead of the drawing (the older
// product's lights are read into the same record when they are converted).
// With it goes the scene light record, which exists only when the scene
// step reached the light table.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tv/tvcore.h"

inline constexpr std::size_t lightNameSize = 9;
inline constexpr std::size_t lightTypeSize = 9;

struct LightTableEntry {
    char name[lightNameSize];
    char type[lightTypeSize];  // "DIRECTED", "" (point) or "SPOT"
    double target[3];
    double position[3];
    double reals[6];
    double intensity;
    double colour[3];
    double falloffHalfAngle;  // degrees
    double coneDifference;    // degrees
    double shadowSoftness;
    double shadowMapSize;
    std::int32_t flags;
    std::int32_t falloffMode;  // 0 none, 1 inverse linear, 2 inverse square
    tvdsName boundingObjects;
};

// The entry's defaults (intensity 1.0); 1.
int lightRecordDefault(LightTableEntry* entry);
int buildLightTable();
// Nonzero when the entry was filled or defaulted; 0 for a light block of
// an unknown kind.
int lightEntryFromBlock(int index, const char* lightName);
void lightTableFree();

int lightTableCount();
const LightTableEntry* lightTableEntry(int index);
bool sceneLightRecordExists();
// The scene name of the scene light record (up to 9 characters).
const char* sceneLightName();
void setSceneLightName(const char* name);
int sceneLightIndex(int i);
