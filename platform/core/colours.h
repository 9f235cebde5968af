// The host's 256 indexed colours (TCI), shared by the dialogs' image tiles
// and the viewport pictures.
#pragma once

#include <cstdint>

namespace tvplat {

// The colour of index 0..255 as 0xRRGGBB (0 black, 1 to 7 red, yellow,
// green, cyan, blue, magenta, white, 8 and 9 greys, 10 to 249 24 hues of
// ten shades, 250 to 255 a grey ramp). Another index reads as 7.
uint32_t tciColour(int index);

}  // namespace tvplat
