// Scaling: the input pulled whole, then each output row made from it.
// Bilinear (quality 2): output pixel x samples the input at
// u = (x + 0.5) w / W - 0.5 (clamped to the input), weighing its two
// neighbours in each direction by their distance. Area average (quality
// 3): output pixel x covers the input's [x w / W, (x + 1) w / W), each
// input pixel weighed by the part it covers. W = max(1, floor(w f + 0.5)).
// Each channel, alpha too, is rounded to the nearest level. RGBx input
// gives RGBx, any other RGBA.
#include <cmath>
#include <vector>

#include "ie70/engine.h"

namespace {

struct Tap {
    int32_t index;
    double weight;
};

// For each output position, the input positions it takes and their weights.
std::vector<std::vector<Tap>> taps(int32_t in, int32_t out, int quality)
{
    std::vector<std::vector<Tap>> all(static_cast<size_t>(out));
    double ratio = static_cast<double>(in) / out;
    for (int32_t o = 0; o < out; ++o) {
        std::vector<Tap>& t = all[o];
        if (quality == ieScaleAreaAverage) {
            double from = o * ratio, to = (o + 1) * ratio;
            int32_t first = static_cast<int32_t>(std::floor(from));
            for (int32_t i = first; i < in && i < to; ++i) {
                double cover = std::min<double>(i + 1, to) - std::max<double>(i, from);
                if (cover > 0)
                    t.push_back({i, cover / (to - from)});
            }
        } else {
            double u = (o + 0.5) * ratio - 0.5;
            u = std::max(0.0, std::min(u, static_cast<double>(in - 1)));
            int32_t i = static_cast<int32_t>(std::floor(u));
            double f = u - i;
            t.push_back({i, 1.0 - f});
            if (i + 1 < in && f > 0)
                t.push_back({i + 1, f});
        }
    }
    return all;
}

class ScaleFilter final : public IeFilter {
public:
    ScaleFilter(IeSize in, std::vector<uint8_t> pixels, IeSize out, IePixTyp type, int quality)
        : IeFilter(0), in_(in), pixels_(std::move(pixels))
    {
        init(out, type, csRgb);
        columns_ = taps(in.width, out.width, quality);
        rows_ = taps(in.height, out.height, quality);
        row_.assign(4 * static_cast<size_t>(out.width), 0);
        sums_.assign(4 * static_cast<size_t>(in.width), 0.0);
    }

    const uint8_t* produceRow() override
    {
        IeSize s = size();
        if (next_ >= s.height)
            return nullptr;
        // The rows this output row takes, summed first, then the columns.
        std::fill(sums_.begin(), sums_.end(), 0.0);
        for (const Tap& r : rows_[next_]) {
            const uint8_t* from = pixels_.data() + 4 * static_cast<size_t>(r.index) * in_.width;
            for (size_t k = 0; k < sums_.size(); ++k)
                sums_[k] += r.weight * from[k];
        }
        for (int32_t x = 0; x < s.width; ++x)
            for (int c = 0; c < 4; ++c) {
                double v = 0;
                for (const Tap& t : columns_[x])
                    v += t.weight * sums_[4 * t.index + c];
                v = std::floor(v + 0.5);
                row_[4 * x + c] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
            }
        if (pixTyp() == iePixTypRgbx)
            for (int32_t x = 0; x < s.width; ++x)
                row_[4 * x + 3] = 255;
        ++next_;
        return row_.data();
    }
    bool processRestore() override
    {
        next_ = 0;
        return true;
    }

private:
    IeSize in_;
    std::vector<uint8_t> pixels_;
    std::vector<std::vector<Tap>> columns_, rows_;
    std::vector<uint8_t> row_;
    std::vector<double> sums_;
    int32_t next_ = 0;
};

int32_t scaled(int32_t side, double factor)
{
    return std::max<int32_t>(1, static_cast<int32_t>(std::floor(side * factor + 0.5)));
}

}  // namespace

IeFilter* newIefScale(IeFilter* input, double fx, double fy, int quality)
{
    if (!input)
        return nullptr;
    IeSize in = input->size();
    bool usable = input->isValid() && std::isfinite(fx) && std::isfinite(fy) && fx > 0 && fy > 0 &&
                  (quality == ieScaleBilinear || quality == ieScaleAreaAverage);
    double w = usable ? std::floor(in.width * fx + 0.5) : 0, h = usable ? std::floor(in.height * fy + 0.5) : 0;
    if (!usable || w > ieLongestSide || h > ieLongestSide || std::max(w, 1.0) * std::max(h, 1.0) > ieMostPixels) {
        delete input;
        return nullptr;
    }
    IePixTyp type = input->pixTyp() == iePixTypRgbx ? iePixTypRgbx : iePixTypRgba;
    std::vector<uint8_t> pixels;
    if (!tvie::pullRgba(input, &in, &pixels))
        return nullptr;
    return new ScaleFilter(in, std::move(pixels), {scaled(in.width, fx), scaled(in.height, fy)}, type, quality);
}
