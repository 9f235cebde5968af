// Output runs and the pixel reconstruction filters of the adaptive modes.
#include "kit/core/output_run.h"

#include <cstring>

#include "kit/core/numeric.h"

namespace {

// A colour component on the 0..255 scale, truncated, out-of-range values
// held at the ends.
inline int32_t toByte(float v) {
    const double d = static_cast<double>(v) * 255.0;
    // NaN and everything not above 0 truncate to 0 or below.
    if (!(d > 0.0)) return 0;
    return d >= 255.0 ? 255 : static_cast<int32_t>(d);
}

}  // namespace

void outputRun(uint8_t* dest, const float* colour, int32_t count) {
    const int32_t r8 = toByte(colour[0]);
    const int32_t g8 = toByte(colour[1]);
    const int32_t b8 = toByte(colour[2]);
    const int32_t a8 = colour[3] >= 1.0f ? 255 : toByte(colour[3]);
    if (a8 == 255) {
        // Opaque: nothing of the destination shows through (k = 1 and
        // 255 x 1 >> 8 is 0), a plain fill.
        // Four pixels at a time, then the rest.
        const uint8_t px[16] = {static_cast<uint8_t>(r8), static_cast<uint8_t>(g8), static_cast<uint8_t>(b8), 255,
                                static_cast<uint8_t>(r8), static_cast<uint8_t>(g8), static_cast<uint8_t>(b8), 255,
                                static_cast<uint8_t>(r8), static_cast<uint8_t>(g8), static_cast<uint8_t>(b8), 255,
                                static_cast<uint8_t>(r8), static_cast<uint8_t>(g8), static_cast<uint8_t>(b8), 255};
        int32_t i = 0;
        for (; i + 4 <= count; i += 4) std::memcpy(dest + 4 * i, px, 16);
        for (; i < count; ++i) std::memcpy(dest + 4 * i, px, 4);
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

// ---- Pixel filters ------------------------------------------------------------

namespace {

// Weights by kernel size, row by row, and their sums.
constexpr float kWeights3[9] = {1, 1, 1, 1, 2, 1, 1, 1, 1};
constexpr float kWeights4[16] = {1, 1, 1, 1, 1, 3, 3, 1, 1, 3, 3, 1, 1, 1, 1, 1};
constexpr float kWeights5[25] = {1, 1, 1, 1, 1, 1, 2, 2, 2, 1, 1, 2, 3, 2, 1, 1, 2, 2, 2, 1, 1, 1, 1, 1, 1};

template <int N>
int32_t filterSize(int32_t* overlap, int32_t* n, int32_t* third) {
    *overlap = 1;
    *n = N;
    *third = 0;
    return 0;
}

template <int N, const float* W>
int32_t filterApply(const float* const* rows, int32_t n, int32_t overlap, float* colours, int32_t count,
                    int32_t, int32_t first, int32_t last, float* coverage, const float* const* coverageRows) {
    for (int32_t i = 0; i < count * 4; ++i) colours[i] = 0.0f;
    for (int32_t i = 0; i < count; ++i) coverage[i] = 0.0f;
    const int32_t step = n - overlap;
    for (int32_t x = first; x <= last; ++x) {
        const int32_t x0 = step * x;
        float sum[4] = {0, 0, 0, 0};
        float weights = 0.0f, cover = 0.0f;
        for (int32_t i = 0; i < N; ++i) {
            for (int32_t j = 0; j < N; ++j) {
                const float* s = rows[i] + 4 * (x0 + j);
                // An all-zero sample was never shaded: it takes no part.
                if (s[0] == 0.0f && s[1] == 0.0f && s[2] == 0.0f && s[3] == 0.0f) continue;
                const float w = W[i * N + j];
                for (int c = 0; c < 4; ++c) sum[c] += w * s[c];
                weights += w;
                cover += coverageRows[i][x0 + j];
            }
        }
        float* out = colours + 4 * x;
        if (weights != 0.0f)
            for (int c = 0; c < 4; ++c) out[c] = sum[c] / weights;
        coverage[x] = cover * (1.0f / static_cast<float>(N * N));
    }
    return 0;
}

int32_t filterRelease() { return 0; }

constexpr VlPixelFilter kFilters[3] = {
    {filterSize<3>, filterApply<3, kWeights3>, filterRelease},
    {filterSize<4>, filterApply<4, kWeights4>, filterRelease},
    {filterSize<5>, filterApply<5, kWeights5>, filterRelease},
};

}  // namespace

const VlPixelFilter* pixelFilterOf(int32_t aaMode) {
    return aaMode >= 6 && aaMode <= 8 ? &kFilters[aaMode - 6] : nullptr;
}
