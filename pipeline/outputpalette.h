// Loading a palette display's colour map from three byte tables through
// the display palette requests, before rendered rows reach it.
#pragma once

#include <cstdint>

// The default colour map built into the tables and loaded (in palette mode
// 10 the display palette is only cleared and realised); read back from the
// device when the output does not go to the module's own viewport image.
void setupOutputPalette(std::uint8_t* red, std::uint8_t* green, std::uint8_t* blue);
// Entries below both count and the device's colour count, each component
// divided by the divisor and truncated.
void loadPalette(const std::uint8_t* red, const std::uint8_t* green, const std::uint8_t* blue, int count,
                 double divisor);
void loadPaletteDefault();
