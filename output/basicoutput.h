// The basic renderer's display output: the three callbacks that take its
// image row by row to the output stage in the current device's pixel
// format (palette indexes through the quantiser on 8-bit devices), repeat
// rows and pixels by the sub-sampling factor and lay each row over the
// background, and the end of a basic render.
#pragma once

#include <cstdint>

#include "output/basicrender.h"

int dispBeginFrame(BasicImageDesc* image);
// row: 1-based from the top of the full image; height: the image height.
int dispWriteScanline(BasicImageDesc* image, int row, int height);
int dispEndFrame(BasicImageDesc* image);
int noopCallback();
// Fills width pixels with the background of image row rowFromBottom (0 the
// bottom row); 1, or 0 for a negative row.
int dispFillBackgroundLine(std::uint8_t* row, int width, int height, int useBackground, int rowFromBottom);
// The default display palette into the three tables, loaded into the
// device.
void buildDisplayPalette(std::uint8_t* red, std::uint8_t* green, std::uint8_t* blue);
int installDisplayOutput();

// The host background colour the rows start from (red, green, blue, 0).
void setBasicBackgroundColour(const std::uint8_t rgb[3]);

// The end of a basic render: frees its buffers and reports the status
// (0 and -5001 quietly, -2 as lack of memory, a user break as such,
// anything else as a failure).
void basicRenderFinish(int status);
