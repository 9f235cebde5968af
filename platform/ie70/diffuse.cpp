// Floyd-Steinberg error diffusion to a palette: each pixel, with the
// error carried to it, clamped to 0..255, takes the nearest of the
// space's first entries (squared distance in red, green and blue; the
// first of equals); its error goes 7/16 to the right, 3/16 below left,
// 5/16 below and 1/16 below right. Rows run left to right, top to
// bottom; alpha plays no part. The input is pulled a row at a time.
#include <algorithm>
#include <vector>

#include "ie70/engine.h"

namespace {

class DiffuseFilter final : public IeFilter {
public:
    DiffuseFilter(IeFilter* input, int count, CsSpaceRep* space) : IeFilter(0), input_(input), count_(count)
    {
        IeSize s = input->size();
        init(s, iePixTypByte, space);
        row_.assign(static_cast<size_t>(s.width), 0);
        rgba_.assign(4 * static_cast<size_t>(s.width), 0);
        here_.assign(3 * static_cast<size_t>(s.width + 2), 0.0);
        below_ = here_;
    }
    ~DiffuseFilter() override { delete input_; }

    const uint8_t* produceRow() override
    {
        const uint8_t* in = input_->getNextRow();
        if (!in)
            return nullptr;
        IeSize s = size();
        for (int32_t x = 0; x < s.width; ++x)
            tvie::pixelToRgba(input_->pixTyp(), input_->colorSpace(), in, x, &rgba_[4 * x]);
        std::fill(below_.begin(), below_.end(), 0.0);
        const uint8_t* entries = colorSpace()->entries();
        // Errors of column x live at x + 1, so that x - 1 and x + 1 always fit.
        for (int32_t x = 0; x < s.width; ++x) {
            double v[3];
            for (int c = 0; c < 3; ++c)
                v[c] = std::clamp(rgba_[4 * x + c] + here_[3 * (x + 1) + c], 0.0, 255.0);
            int best = 0;
            double bestDistance = -1;
            for (int i = 0; i < count_; ++i) {
                double d = 0;
                for (int c = 0; c < 3; ++c)
                    d += (v[c] - entries[4 * i + c]) * (v[c] - entries[4 * i + c]);
                if (bestDistance < 0 || d < bestDistance) {
                    bestDistance = d;
                    best = i;
                }
            }
            row_[x] = static_cast<uint8_t>(best);
            for (int c = 0; c < 3; ++c) {
                double e = v[c] - entries[4 * best + c];
                if (x + 1 < s.width)
                    here_[3 * (x + 2) + c] += e * 7 / 16;
                if (x > 0)
                    below_[3 * x + c] += e * 3 / 16;
                below_[3 * (x + 1) + c] += e * 5 / 16;
                if (x + 1 < s.width)
                    below_[3 * (x + 2) + c] += e * 1 / 16;
            }
        }
        here_.swap(below_);
        return row_.data();
    }

private:
    IeFilter* input_;
    int count_;
    std::vector<uint8_t> row_, rgba_;
    std::vector<double> here_, below_;
};

}  // namespace

IeFilter* newIefAdaptiveDiffuse(IeFilter* input, int count, CsSpaceRep* space)
{
    if (!input)
        return nullptr;
    if (!input->isValid() || !space || space->entryCount() < 1 || count < 1) {
        delete input;
        return nullptr;
    }
    return new DiffuseFilter(input, std::min(count, space->entryCount()), space);
}
