// The very end of the scan-line pipeline: outputRun turns float RGBA colours
// into 8-bit RGBA pixels of the application's row buffer, compositing each
// over what the buffer already holds (premultiplied "over"); and the pixel
// reconstruction filters of the adaptive modes 6, 7 and 8.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// A colour component on the 0..255 scale, truncated in double, out-of-range
// values held at the ends and NaN read as 0; without branches, so that a
// colour's four components convert together.
inline int32_t colourByte(float v)
{
    double d = static_cast<double>(v) * 255.0;
    d = d > 0.0 ? d : 0.0;
    d = d < 255.0 ? d : 255.0;
    return static_cast<int32_t>(d);
}

// The four components of a colour as bytes, red first, as colourByte makes
// them (an alpha of 1 or more is 255 there too).
inline uint32_t colourBytes(const float* colour)
{
#if defined(__SSE2__)
    const __m128 c = _mm_loadu_ps(colour);
    const __m128d scale = _mm_set1_pd(255.0), zero = _mm_setzero_pd();
    // maxpd answers its second operand for a NaN: NaN reads as 0.
    __m128d lo = _mm_mul_pd(_mm_cvtps_pd(c), scale);
    __m128d hi = _mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(c, c)), scale);
    lo = _mm_min_pd(_mm_max_pd(lo, zero), scale);
    hi = _mm_min_pd(_mm_max_pd(hi, zero), scale);
    const __m128i words = _mm_unpacklo_epi64(_mm_cvttpd_epi32(lo), _mm_cvttpd_epi32(hi));
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(words, words), _mm_setzero_si128());
    return static_cast<uint32_t>(_mm_cvtsi128_si32(bytes));
#else
    const uint8_t px[4] = {static_cast<uint8_t>(colourByte(colour[0])),
                           static_cast<uint8_t>(colourByte(colour[1])),
                           static_cast<uint8_t>(colourByte(colour[2])),
                           static_cast<uint8_t>(colourByte(colour[3]))};
    uint32_t word;
    std::memcpy(&word, px, 4);
    return word;
#endif
}

// Converts colour (premultiplied float RGBA) and composites it over count
// consecutive pixels starting at dest.
inline void outputRun(uint8_t* dest, const float* colour, int32_t count)
{
    const uint32_t word = colourBytes(colour);
    uint8_t px[4];
    std::memcpy(px, &word, 4);
    if (px[3] == 255) {
        // Opaque: nothing of the destination shows through (k = 1 and
        // 255 x 1 >> 8 is 0), a plain fill.
        for (int32_t i = 0; i < count; ++i)
            std::memcpy(dest + 4 * i, &word, 4);
        return;
    }
    const int32_t r8 = px[0], g8 = px[1], b8 = px[2], a8 = px[3];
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
