// The render preferences: the Pref settings record (kind 1, version 7,
// fields 5 to 31), its upgrade from older versions, its read-out into the
// module's copies when a drawing is prepared, and the setters that the
// preference dialogs and RPREF call (store 0: the module copy only,
// store 1: the record in the drawing too).
#pragma once

#include <cstdint>

#include "drawingdata/settings.h"

inline constexpr int prefFieldCount = 27;  // fields 5 to 31
inline constexpr int prefVersion = 7;
inline constexpr std::size_t northSystemSize = 32;

// Pref fields by number.
enum PrefFieldNumber {
    prefFieldRenderer = 5,
    prefFieldDestination = 6,
    prefFieldSmooth = 7,
    prefFieldMerge = 8,
    prefFieldScene = 9,
    prefFieldSelection = 10,
    prefFieldReserved = 11,
    prefFieldPaletteMode = 12,
    prefFieldIconScale = 13,
    prefFieldFinish = 14,
    prefFieldKa = 15,
    prefFieldKd = 16,
    prefFieldKs = 17,
    prefFieldRoughness = 18,
    prefFieldMaterialColor = 19,
    prefFieldAmbient = 20,
    prefFieldFalloff = 21,
    prefFieldShadow = 22,
    prefFieldSkipDialog = 23,
    prefFieldAmbientColor = 24,
    prefFieldSmoothingAngle = 25,
    prefFieldSubSampling = 26,
    prefFieldCropWindow = 27,
    prefFieldNorthSystem = 28,
    prefFieldNorthAngle = 29,
    prefFieldCache = 30,
    prefFieldPreviewScale = 31,
};

// The toggles by kind, as prefSetByKind numbers them.
enum PrefToggle {
    toggleSmooth = 0,
    toggleMerge = 1,
    toggleRman = 2,
    toggleFinish = 3,
    toggleShadow = 4,
    toggleSkipDialog = 5,
    toggleCropWindow = 6,
    toggleCache = 7,
    toggleCount = 8,
};

// The module's copies of the preferences (per drawing).
struct PrefSettings {
    std::int32_t toggles[toggleCount];
    double iconScale;
    // The falloff given to lights as two flags: linear and square.
    double falloffLinear;
    double falloffSquare;
    double ka, kd, ks, roughness;
    double ambientIntensity;
    double ambientColor[3];
    double smoothingAngle;
    std::int16_t subSampling;
    char northSystem[northSystemSize];
    float northAngle;
    double previewMapScale;
};

PrefSettings prefSettingsDefaults();

// The Pref field that stores a toggle, 0 for RMAN (none).
int toggleField(int kind);

// The group code of Pref field N (1 to 31); 0 past the record.
int prefFieldCode(int field);

// A new record's fields 5 to 31. The destination and the icon scale
// follow the current output and the host's settings file.
void prefDefaults(FieldDefault fields[prefFieldCount]);

// Brings a stored Pref list to version 7 with the full layout; true when
// it changed (the caller writes it back).
bool prefUpgrade(tvResbuf* list);
// Reads fields 5 to 31 of a checked list into the module's copies.
void prefReadOut(const tvResbuf* list);
// The renderer type as stored in field 5.
int prefStoredRenderer(const tvResbuf* list);

// Setters (the answer is the Part's: 1 unless said otherwise).
int prefSetDestination(int code, int store);
int prefSetPaletteMode(int mode, int store);
int prefSetIconScale(double scale, int store);
// Mode -1 asks; '0', '1', '2' set; the falloff in force as a character, or
// -1 for a mode that is none of these.
int prefLightIconMode(int mode, int store);
int prefSetSelectMode(int mode, int store);
int prefSetRendererType(int index);
int setSmoothingAngle(double degrees, int store);
void setSubSampling(int factor, int store);

// Scales the light and shader inserts to a new icon scale about their
// insertion points: 5000 when the drawing has none, else 5100.
int rescaleRenderBlocks(double newScale);
