// Screen shots: a copy of a viewport's picture as it is now, at the depth
// the host's display has. At 32 bits a pixel is blue, green, red and 255;
// at 8 bits it is the index of the nearest of the host's 256 colours
// (squared distance, the first of equals), whose table the shot answers.
// Tests set the depth (tvhost::setScreenShotDepth): 0 makes the host give
// no shot, 16 and 24 give shots of those depths (5-6-5 and blue, green,
// red) for the callers that must refuse them.
#include <cstring>
#include <vector>

#include "core/colours.h"
#include "gs/graphics.h"
#include "tv/tvgs.h"
#include "tv/tvhost.h"

namespace tvplat {
namespace {

int shotDepth = 32;
int shotsHeld = 0;

class ScreenShot final : public TvGsScreenShot {
public:
    ScreenShot(const Picture& picture, int depth) : width_(picture.width), height_(picture.height), depth_(depth)
    {
        ++shotsHeld;
        size_t n = static_cast<size_t>(width_) * static_cast<size_t>(height_);
        int bytes = depth / 8;
        pixels_.assign(n * static_cast<size_t>(bytes), 0);
        for (int i = 0; i < 256; ++i)
            table_[i] = tciColour(i);
        for (size_t i = 0; i < n; ++i) {
            const uint8_t* p = &picture.pixels[4 * i];
            uint8_t* to = &pixels_[i * static_cast<size_t>(bytes)];
            switch (depth) {
            case 8: to[0] = nearest(p[2], p[1], p[0]); break;
            case 16: {
                uint16_t v = static_cast<uint16_t>((p[2] >> 3) << 11 | (p[1] >> 2) << 5 | p[0] >> 3);
                std::memcpy(to, &v, sizeof v);
                break;
            }
            case 24: std::memcpy(to, p, 3); break;
            default: std::memcpy(to, p, 3); to[3] = 255;
            }
        }
    }
    ~ScreenShot() { --shotsHeld; }

    int getSize(int32_t* width, int32_t* height, int32_t* depth) override
    {
        if (width)
            *width = width_;
        if (height)
            *height = height_;
        if (depth)
            *depth = depth_;
        return TV_NORMAL;
    }
    int getColour(int index, uint8_t* red, uint8_t* green, uint8_t* blue) override
    {
        if (index < 0 || index > 255)
            return TV_ERROR;
        if (red)
            *red = static_cast<uint8_t>(table_[index] >> 16);
        if (green)
            *green = static_cast<uint8_t>(table_[index] >> 8);
        if (blue)
            *blue = static_cast<uint8_t>(table_[index]);
        return TV_NORMAL;
    }
    const uint8_t* getRow(int32_t x, int32_t y) override
    {
        if (x < 0 || y < 0 || x >= width_ || y >= height_)
            return nullptr;
        return &pixels_[(static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) *
                        static_cast<size_t>(depth_ / 8)];
    }
    void release() override { delete this; }

private:
    uint8_t nearest(int r, int g, int b) const
    {
        int best = 0;
        long bestDistance = -1;
        for (int i = 0; i < 256; ++i) {
            int dr = r - static_cast<int>((table_[i] >> 16) & 0xFF), dg = g - static_cast<int>((table_[i] >> 8) & 0xFF),
                db = b - static_cast<int>(table_[i] & 0xFF);
            long d = static_cast<long>(dr) * dr + static_cast<long>(dg) * dg + static_cast<long>(db) * db;
            if (bestDistance < 0 || d < bestDistance) {
                bestDistance = d;
                best = i;
            }
        }
        return static_cast<uint8_t>(best);
    }

    int32_t width_, height_, depth_;
    std::vector<uint8_t> pixels_;
    uint32_t table_[256];
};

}  // namespace

void screenShotReset() { shotDepth = 32; }

}  // namespace tvplat

TvGsScreenShot* tvgsGetScreenShot(int viewport)
{
    using namespace tvplat;
    // The renderer names the paper-space viewport 1 as 0.
    if (viewport == 0)
        viewport = 1;
    if (shotDepth == 0 || (viewport != 1 && viewport != 2))
        return nullptr;
    Picture picture = viewportPicture(viewport);
    if (picture.width < 1 || picture.height < 1)
        return nullptr;
    return new ScreenShot(picture, shotDepth);
}

bool tvhost::setScreenShotDepth(int depth)
{
    if (depth != 0 && depth != 8 && depth != 16 && depth != 24 && depth != 32)
        return false;
    tvplat::shotDepth = depth;
    return true;
}

int tvhost::screenShotsHeld() { return tvplat::shotsHeld; }
