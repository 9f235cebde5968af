// A small frame of the basic renderer with a parallel camera that puts world
// point (x, y, 0) on the centre of pixel column x and row (height - 1 - y),
// so that tests give their triangles in pixel coordinates.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "output/basicframe.h"
#include "output/basicrender.h"

struct Pixel2 {
    double x, y;
};

struct BasicFrameSetup {
    BasicImageDesc image{};
    BasicCamera camera{};
    std::uint8_t* rowBuffer = nullptr;

    // Eye distance 8 and a lens of 90 degrees: the half height of the view
    // is 8 world units, and the frame is 16 pixels tall.
    void begin(int width = 16, int height = 16, int shading = 1, int cull = 1, bool crop = false,
               const std::uint16_t rect[4] = nullptr)
    {
        image.width = static_cast<std::uint16_t>(width);
        image.height = static_cast<std::uint16_t>(height);
        image.pixelAspect = 1.0f;
        image.cropFlag = crop ? 1 : 0;
        if (crop)
            std::memcpy(image.crop, rect, sizeof image.crop);
        image.rowBuffer = &rowBuffer;
        camera.kind = 1;
        double half = (height <= width ? height : width) / 2.0;
        camera.eye[0] = camera.target[0] = static_cast<float>((width - 1) / 2.0);
        camera.eye[1] = camera.target[1] = static_cast<float>((height - 1) / 2.0);
        camera.eye[2] = static_cast<float>(-half);
        camera.target[2] = 0;
        camera.up[1] = 1;
        camera.lensAngle = 90;
        camera.nearDistance = 1;
        camera.farDistance = 100;
        int modes[3] = {shading, cull, 1};
        ASSERT_EQ(basicBeginFrame(&camera, &image, modes), 0);
        basicFrame.surface = surface(0.5f, 0.5f, 0.5f);
    }

    void endFrames()
    {
        basicFreeBuffers();
        basicFreeScratch();
        setBasicNegNormal(false);
        setBasicOutputCallbacks(nullptr, nullptr, nullptr);
    }

    static BasicSurface* surface(float r, float g, float b)
    {
        float v[10] = {r, g, b, r, g, b, 0, 0, 0, 0};
        return basicInternSurface(v);
    }

    void ambient(float level = 1.0f)
    {
        BasicLightInput l{};
        l.kind = basicLightAmbient;
        l.colour[0] = l.colour[1] = l.colour[2] = 1;
        l.intensity = level;
        ASSERT_EQ(basicAddLight(&l), 0);
    }

    double worldY(double row) const { return image.height - 1 - row; }

    // A polygon given in pixel coordinates at world depth z.
    int polygon(const std::vector<Pixel2>& p, double z = 0, const double* normals = nullptr)
    {
        std::vector<double> v;
        for (const Pixel2& q : p) {
            v.push_back(q.x);
            v.push_back(worldY(q.y));
            v.push_back(z);
        }
        return basicTakePolygon(static_cast<int>(p.size()), v.data(), normals);
    }

    std::uint32_t at(int x, int y) const
    {
        return basicFrame.colour[static_cast<std::size_t>(y) * basicFrame.renderWidth + x];
    }
    bool covered(int x, int y) const { return (at(x, y) >> 24) != 0; }
    std::vector<bool> coverage() const
    {
        std::vector<bool> c(basicFrame.pixelCount);
        for (std::size_t i = 0; i < c.size(); ++i)
            c[i] = (basicFrame.colour[i] >> 24) != 0;
        return c;
    }
};

class BasicFrameTest : public ::testing::Test, public BasicFrameSetup {
protected:
    void TearDown() override { endFrames(); }
};

// The fill rule computed directly: row y is covered where y0 < y <= y2, and
// pixel x of it where the triangle's cross-section [xa, xb] has xa < x <= xb.
inline std::vector<bool> referenceCoverage(Pixel2 a, Pixel2 b, Pixel2 c, int width, int height)
{
    std::vector<bool> out(static_cast<std::size_t>(width) * height);
    Pixel2 v[3] = {a, b, c};
    double ymin = std::min({a.y, b.y, c.y}), ymax = std::max({a.y, b.y, c.y});
    for (int y = 0; y < height; ++y) {
        if (!(ymin < y && y <= ymax))
            continue;
        double xa = 1e300, xb = -1e300;
        for (int e = 0; e < 3; ++e) {
            Pixel2 p = v[e], q = v[(e + 1) % 3];
            if (p.y == q.y) {
                if (p.y == y) {
                    xa = std::min({xa, p.x, q.x});
                    xb = std::max({xb, p.x, q.x});
                }
                continue;
            }
            double lo = std::min(p.y, q.y), hi = std::max(p.y, q.y);
            if (y < lo || y > hi)
                continue;
            double x = p.x + (q.x - p.x) * (y - p.y) / (q.y - p.y);
            xa = std::min(xa, x);
            xb = std::max(xb, x);
        }
        for (int x = 0; x < width; ++x)
            if (xa < x && x <= xb)
                out[static_cast<std::size_t>(y) * width + x] = true;
    }
    return out;
}
