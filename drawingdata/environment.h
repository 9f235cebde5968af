// The background and the fog of renderings: one module-wide record each
// (per drawing), kept in the drawing as the settings records "BG Opt"
// (kind 9, fields 5 to 23) and "Fog Opt" (kind 8, fields 5 to 11). The
// preparation reads them here; the BACKGROUND and FOG commands write them
// back (ui/scene/environmentwrite.cpp).
#pragma once

#include <cstdint>

#include "drawingdata/settings.h"

inline constexpr std::size_t imageNameSize = 260;

enum BackgroundKind {
    backgroundSolid = 0,
    backgroundGradient = 1,
    backgroundImage = 2,
    backgroundMerge = 3,
};

struct BackgroundRecord {
    std::int32_t kind;
    std::int32_t useHostColour;
    double solidColour[3];
    double gradientColour1[3];
    double gradientColour2[3];
    double gradientColour3[3];
    double horizon;
    double height;
    double rotation;
    char imageName[imageNameSize];
    std::int32_t lockEnvironment;
    char environmentName[imageNameSize];
    std::int32_t fitToScreen;
    std::int32_t tiling;
    double scaleX, scaleY;
    double offsetX, offsetY;
    std::int32_t useImageAspect;
    // The placement dialog's aspect lock: kept in memory only.
    std::int32_t aspectLock;
};

struct FogRecord {
    std::int32_t enable;
    std::int32_t fogBackground;
    double nearDistance;
    double farDistance;
    double nearPercentage;
    double farPercentage;
    double colour[3];
};

inline constexpr int fogFieldCount = 7;  // 5 to 11
inline constexpr int bgFieldCount = 19;  // 5 to 23

BackgroundRecord backgroundDefaults();
FogRecord fogDefaults();
const FieldDefault* fogLayout();
const FieldDefault* bgLayout();

// Fill the records from a "Fog Opt" or "BG Opt" list whose layout has been
// checked (recordRepair); an item that is not what the layout says leaves
// its member at the default.
void fogRecordRead(const tvResbuf* list);
void bgRecordRead(const tvResbuf* list);
