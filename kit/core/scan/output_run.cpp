// The pixel reconstruction filters of the adaptive modes (output runs are
// inline in the header).
#include "kit/core/scan/output_run.h"

#include <cstring>

// ---- Pixel filters ------------------------------------------------------------

namespace {

// Weights by kernel size, row by row, and their sums.
constexpr float kWeights3[9] = {1, 1, 1, 1, 2, 1, 1, 1, 1};
constexpr float kWeights4[16] = {1, 1, 1, 1, 1, 3, 3, 1, 1, 3, 3, 1, 1, 1, 1, 1};
constexpr float kWeights5[25] = {1, 1, 1, 1, 1, 1, 2, 2, 2, 1, 1, 2, 3, 2, 1, 1, 2, 2, 2, 1, 1, 1, 1, 1, 1};

template <int N> int32_t filterSize(int32_t* overlap, int32_t* n, int32_t* third)
{
    *overlap = 1;
    *n = N;
    *third = 0;
    return 0;
}

template <int N, const float* W>
int32_t filterApply(const float* const* rows, int32_t n, int32_t overlap, float* colours, int32_t count, int32_t,
                    int32_t first, int32_t last, float* coverage, const float* const* coverageRows)
{
    for (int32_t i = 0; i < count * 4; ++i)
        colours[i] = 0.0f;
    for (int32_t i = 0; i < count; ++i)
        coverage[i] = 0.0f;
    const int32_t step = n - overlap;
    for (int32_t x = first; x <= last; ++x) {
        const int32_t x0 = step * x;
        // Summed in double: a window of one colour gives that colour back
        // exactly (the products and sums of small integer weights are exact).
        double sum[4] = {0, 0, 0, 0};
        double weights = 0.0;
        float cover = 0.0f;
        for (int32_t i = 0; i < N; ++i) {
            for (int32_t j = 0; j < N; ++j) {
                const float* s = rows[i] + 4 * (x0 + j);
                // An all-zero sample was never shaded: it takes no part.
                if (s[0] == 0.0f && s[1] == 0.0f && s[2] == 0.0f && s[3] == 0.0f)
                    continue;
                const double w = W[i * N + j];
                for (int c = 0; c < 4; ++c)
                    sum[c] += w * static_cast<double>(s[c]);
                weights += w;
                cover += coverageRows[i][x0 + j];
            }
        }
        float* out = colours + 4 * x;
        if (weights != 0.0)
            for (int c = 0; c < 4; ++c)
                out[c] = static_cast<float>(sum[c] / weights);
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

const VlPixelFilter* pixelFilterOf(int32_t aaMode)
{
    return aaMode >= 6 && aaMode <= 8 ? &kFilters[aaMode - 6] : nullptr;
}
