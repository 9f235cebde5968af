// The very end of the scan-line pipeline: outputRun turns float RGBA colours
// into 8-bit RGBA pixels of the application's row buffer, compositing each
// over what the buffer already holds (premultiplied "over"); and the pixel
// reconstruction filters of the adaptive modes 6, 7 and 8.
#pragma once

#include <cstdint>

// Converts colour (premultiplied float RGBA) and composites it over count
// consecutive pixels starting at dest.
void outputRun(uint8_t* dest, const float* colour, int32_t count);

// A reconstruction filter of the adaptive modes: its size function reports
// the overlap and kernel size n; its apply function turns the n sample rows
// of a pixel row into one colour and one coverage per pixel of
// [first, last]. Answers 0.
struct VlPixelFilter {
    int32_t (*size)(int32_t* overlap, int32_t* n, int32_t* third);
    int32_t (*apply)(const float* const* rows, int32_t n, int32_t overlap, float* colours, int32_t count,
                     int32_t ignored, int32_t first, int32_t last, float* coverage, const float* const* coverageRows);
    int32_t (*release)();
};
// The filter of modes 6, 7, 8; null for any other mode.
const VlPixelFilter* pixelFilterOf(int32_t aaMode);
