// The module's one true-colour-to-palette quantiser: rows of 24-bit pixels
// become palette indexes with error diffusion onto the next pixel and the
// three below. A 16x16x16 cache keeps, per cell of the colour cube, the index
// found for the first colour that fell into it, and the search only looks at
// the palette colours in the 3x3x3 coarse neighbourhood of the colour. The
// display output, the kit's rows, the previews and the palette remapping of
// 8-bit writes all map through it; one quantiser is started at a time.
#pragma once

#include <cstdint>

// Starts the quantiser for rows of width pixels. order non-zero: pixels are
// blue, green, red (a fourth byte follows); zero: red, green, blue (a fourth
// byte comes first). strength 0 or less maps without diffusion, 255 or more
// leaves errors unlimited. The palette and the look-up tables (null for none)
// stay the caller's. Non-zero when started.
int quantInit(int colours, const std::uint8_t* red, const std::uint8_t* green, const std::uint8_t* blue, int width,
              int strength, int order, const std::uint8_t* lutRed, const std::uint8_t* lutGreen,
              const std::uint8_t* lutBlue, int fourBytes);
// Maps count pixels of one row (at most the width) to one index byte each;
// nothing when the quantiser is not started.
void quantMapRow(const std::uint8_t* pixels, std::uint8_t* indexes, int count);
void quantRelease();
bool quantStarted();
// The palette index nearest to the colour among the candidates of its coarse
// cell; 0 when the cell's neighbourhood holds no palette colour.
int quantNearest(int red, int green, int blue);

// Starts the quantiser on the given palette for rows of width pixels,
// without look-up tables: 1 when it started, 0 when it could not.
int showImageWithPalette(int colours, const std::uint8_t* red, const std::uint8_t* green, const std::uint8_t* blue,
                         int width, int strength, int order, int fourBytes);
