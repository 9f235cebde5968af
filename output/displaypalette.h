// The display palette: the colours that palette output asks the display for,
// fitted after the device's reserved entries, with the map from requested to
// device indexes that later pixel writes go through, and small colour
// services over the host's indexed-colour palette.
#pragma once

#include <cstdint>

inline constexpr int paletteEntries = 256;

// A colour (three doubles 0..1) and the index found for it.
struct PaletteColourRecord {
    double colour[3];
    int index;
};

// Stores one requested colour; an index outside 0..255 is ignored. Answers
// the index.
int paletteSetEntry(int index, int red, int green, int blue);
// The next paletteSetEntry starts a new table.
void paletteRequestsForget();
// The number of requested colours (the highest index set + 1; 0 when none).
int paletteRequestedCount();

// Fits n requested colours after the r reserved entries of a device palette
// of size colours: fitted receives the reserved entries followed by the kept
// colours, indexMap[i] the device index that shows requested colour i.
// Answers the number of used device entries.
int fitColours(const std::uint8_t (*requested)[3], int n, const std::uint8_t (*device)[3], int reserved, int size,
               std::uint8_t (*fitted)[3], std::uint8_t* indexMap);

// The index 0..255 of the nearest entry of the host's indexed-colour palette.
void paletteNearestIndex(PaletteColourRecord* record);

// The output goes to the module's own image: the viewport of the
// configured host display, which the module draws itself.
bool outputToOwnImage();

struct OutputRequest;
// Fits the requested colours into the display's palette, realises it and
// publishes the handle in PHANDLE.
void sendDisplayPalette(OutputRequest* request);
// Rewrites the pixel bytes of a write request (2014) from requested to
// device indexes.
void remapPalettePixels(OutputRequest* request);
// Forgets the index map and the mode-10 quantiser (the next realise makes
// new ones).
void displayPaletteForget();
// The display number whose palette handle is kept (0..63).
void setPaletteDisplay(int number);
int paletteHandleOf(int display);
// Forgets every display's handle, as a new module session starts.
void paletteHandlesForget();

// Expands requested indexes into the mode-10 colour buffer.
void requestIndexesToRgb(const std::uint8_t* indexes, int count);
// The host background colour as floats scaled by the device's levels.
void paletteCurrentColour(float* red, float* green, float* blue);
