// The very end of the scan-line pipeline: outputRun turns float RGBA colours
// into 8-bit RGBA pixels of the application's row buffer, compositing each
// over what the buffer already holds (premultiplied "over"); and the pixel
// reconstruction filters of the adaptive modes 6, 7 and 8.
#pragma once

#include <cstdint>
#include <cstring>

// A colour component on the 0..255 scale, truncated in double, out-of-range
// values held at the ends and NaN read as 0; without branches, so that a
// colour's four components convert together.
inline int32_t colourByte(float v) {
    double d = static_cast<double>(v) * 255.0;
    d = d > 0.0 ? d : 0.0;
    d = d < 255.0 ? d : 255.0;
    return static_cast<int32_t>(d);
}

// Converts colour (premultiplied float RGBA) and composites it over count
// consecutive pixels starting at dest.
inline void outputRun(uint8_t* dest, const float* colour, int32_t count) {
    const int32_t r8 = colourByte(colour[0]);
    const int32_t g8 = colourByte(colour[1]);
    const int32_t b8 = colourByte(colour[2]);
    const int32_t a8 = colour[3] >= 1.0f ? 255 : colourByte(colour[3]);
    if (a8 == 255) {
        // Opaque: nothing of the destination shows through (k = 1 and
        // 255 x 1 >> 8 is 0), a plain fill.
        const uint8_t px[4] = {static_cast<uint8_t>(r8), static_cast<uint8_t>(g8), static_cast<uint8_t>(b8), 255};
        uint32_t word;
        std::memcpy(&word, px, 4);
        for (int32_t i = 0; i < count; ++i) std::memcpy(dest + 4 * i, &word, 4);
        return;
    }
    // An empty destination gives the source itself, which is also what the
    // general "over" gives it: the loop needs no branch and vectorises.
    const int32_t k = 256 - a8;
    const int32_t add[4] = {r8, g8, b8, a8};
    for (int32_t i = 0; i < count; ++i) {
        uint8_t* d = dest + 4 * i;
        for (int c = 0; c < 4; ++c) {
            int32_t v = ((d[c] * k) >> 8) + add[c];
            d[c] = static_cast<uint8_t>(v > 255 ? 255 : v);
        }
    }
}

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
