// The linear gradient: pixel (x, y) stands at t = ((x, y) - start) .
// (end - start) / |end - start|^2 along the line, clamped to 0..1 (0 when
// the points are one), constant across it; t runs through the space's n
// entries evenly (entry i at i / (n - 1)), each channel blended between
// the two entries around it and rounded to the nearest level. RGBx rows
// carry 255 in the fourth byte, RGBA rows the blended alpha.
#include <cmath>
#include <vector>

#include "ie70/engine.h"

namespace {

class GradientFilter final : public IeFilter {
public:
    GradientFilter(IeSize size, IePixTyp type, IePoint start, IePoint end, CsSpaceRep* space)
        : IeFilter(0), start_(start), end_(end)
    {
        init(size, type, csRgb);
        int n = space->entryCount();
        entries_.assign(space->entries(), space->entries() + 4 * n);
        row_.assign(4 * static_cast<size_t>(size.width), 0);
    }

    const uint8_t* produceRow() override
    {
        IeSize s = size();
        if (next_ >= s.height)
            return nullptr;
        double dx = end_.x - start_.x, dy = end_.y - start_.y;
        double length2 = dx * dx + dy * dy;
        int n = static_cast<int>(entries_.size() / 4);
        for (int32_t x = 0; x < s.width; ++x) {
            double t = length2 > 0 ? ((x - start_.x) * dx + (next_ - start_.y) * dy) / length2 : 0.0;
            t = t < 0 ? 0 : t > 1 ? 1 : t;
            double p = t * (n - 1);
            int i = std::min(static_cast<int>(std::floor(p)), std::max(n - 2, 0));
            double f = n > 1 ? p - i : 0.0;
            const uint8_t* a = &entries_[4 * i];
            const uint8_t* b = n > 1 ? &entries_[4 * (i + 1)] : a;
            for (int c = 0; c < 4; ++c)
                row_[4 * x + c] = static_cast<uint8_t>(std::floor(a[c] * (1 - f) + b[c] * f + 0.5));
            if (pixTyp() == iePixTypRgbx)
                row_[4 * x + 3] = 255;
        }
        ++next_;
        return row_.data();
    }
    bool processRestore() override
    {
        next_ = 0;
        return true;
    }

private:
    IePoint start_, end_;
    std::vector<uint8_t> entries_, row_;
    int32_t next_ = 0;
};

}  // namespace

IeFilter* newIefGradient(IeSize size, IePixTyp type, int kind, int gradientType, IePoint start, IePoint end,
                         CsSpaceRep* space, void*, void*)
{
    // Kind 0 and type 0, the linear blend, is the one this engine has.
    if (kind != 0 || gradientType != 0 || !space || space->entryCount() < 1 ||
        (type != iePixTypRgbx && type != iePixTypRgba) || !tvie::sizeAllowed(size.width, size.height))
        return nullptr;
    return new GradientFilter(size, type, start, end, space);
}
