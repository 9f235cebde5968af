// What the module shell uses of the basic renderer and render output: the
// per-document output state and the entries. The drivers, writers, REPLAY
// and SAVEIMG are not in the module yet.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tv/tvcore.h"

// Per-document globals, copied by the per-document state.
struct OutputGlobals {
    std::int32_t destination;        // output destination word
    std::int32_t fileOutputPending;  // RENDER and REPLAY go to a file
    std::int32_t keepRenderConfig;   // keep the render configuration in memory
    std::int16_t displayPalette;
    // The display palette's background marker: -1 once the background
    // colour was read again.
    std::int16_t paletteBackgroundMarker;
    void* basicLists[4];
};

extern OutputGlobals outputData;
OutputGlobals outputDefaults();

// The one request record that the module hands to every output driver: a
// fixed layout of 1560 bytes, made once per module session (zeroed) and
// freed when the drivers close.
inline constexpr std::size_t outputRequestSize = 1560;
struct OutputRequest {
    unsigned char bytes[outputRequestSize];
};
OutputRequest* outputRequest();
// Allocates the zeroed record: false when memory is short.
bool outputRequestAllocate();
// The drivers' palette reservations: -1 a free slot.
inline constexpr int driverPaletteSlots = 16;
int* driverPaletteHandles();

void renderBasic();
int replayEntry(tvResbuf* args);
int saveImageEntry(tvResbuf* args);
void closeOutputDrivers();
const char* fileOutputExtension();
void paletteFromTci(unsigned char* red, unsigned char* green, unsigned char* blue, double factor);
void apiSetPaletteRamp(const unsigned char* red, const unsigned char* green, const unsigned char* blue, double factor);
int setDialogPaletteFromDisplay();
// The display's maximum colour intensity (255 on a true-colour display).
int displayMaxIntensity();
