// What the module shell uses of the basic renderer and render output: the
// per-document output state and the entries. The drivers, writers, REPLAY
// and SAVEIMG are not in the module yet.
#pragma once

#include <cstddef>
#include <cstdint>

#include "output/fileoptions.h"
#include "tv/tvcore.h"

// Per-document globals, copied by the per-document state.
struct OutputGlobals {
    // Where output goes: the viewport (0) or a device (1), and of the
    // devices the file (1) or the render window (0).
    std::int32_t outputToDevice;
    std::int32_t outputToFile;
    // A render configuration is active: the drivers stay open at unload.
    std::int32_t keepRenderConfig;
    std::int16_t displayPalette;
    // The display palette's background marker: -1 once the background
    // colour was read again.
    std::int16_t paletteBackgroundMarker;
    void* basicLists[4];
    // The drawing's file-output options; a record without the marker word
    // takes the defaults when a file output is set up.
    FileOutputOptions fileOptions;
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
void outputRequestFree();
// The drivers' palette reservations: -1 a free slot.
inline constexpr int driverPaletteSlots = 16;
int* driverPaletteHandles();

// Renderer type 30: 5100 when rendered.
int renderBasic();
int replayEntry(tvResbuf* args);
int saveImageEntry(tvResbuf* args);
// Closes the drivers at unload and frees the request record.
void closeOutputDrivers();
// The current export format's extension without the dot ("bmp").
const char* fileOutputExtension();
void paletteFromTci(unsigned char* red, unsigned char* green, unsigned char* blue, double factor);
void apiSetPaletteRamp(const unsigned char* red, const unsigned char* green, const unsigned char* blue, double factor);
int setDialogPaletteFromDisplay();
// The display's maximum colour intensity (255 on a true-colour display).
int displayMaxIntensity();
