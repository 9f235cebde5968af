// The view the render tests give examples/sample.tvds and examples/boxes.tvds,
// and where a world point falls in the 640 x 480 viewport under it.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "pngread.h"

inline const char* sampleView =
    "(set-view '((VIEWDIR 1.0 -1.2 0.9) (TARGET 5.0 4.0 1.0) (VIEWCTR 5.0 4.0 1.0) (VIEWSIZE . 14.0)))";

// A parallel view of VIEWDIR (1, -1.2, 0.9) centred on (5, 4, 1), VIEWSIZE
// 14 over the rows. Display axes: z along the direction, x = Z x z,
// y = z x x.
inline void project(double px, double py, double pz, double* col, double* row)
{
    const double dir[3] = {1.0, -1.2, 0.9}, target[3] = {5.0, 4.0, 1.0}, viewSize = 14.0;
    const double dn = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
    const double z[3] = {dir[0] / dn, dir[1] / dn, dir[2] / dn};
    const double xn = std::hypot(z[1], z[0]);
    const double x[3] = {-z[1] / xn, z[0] / xn, 0.0};
    const double y[3] = {z[1] * x[2] - z[2] * x[1], z[2] * x[0] - z[0] * x[2], z[0] * x[1] - z[1] * x[0]};
    const double d[3] = {px - target[0], py - target[1], pz - target[2]};
    const double scale = 480 / viewSize;
    *col = 640 / 2.0 + (d[0] * x[0] + d[1] * x[1] + d[2] * x[2]) * scale;
    *row = 480 / 2.0 - (d[0] * y[0] + d[1] * y[1] + d[2] * y[2]) * scale;
}

inline Rgb pixelAt(const Png& p, double wx, double wy, double wz)
{
    double c, r;
    project(wx, wy, wz, &c, &r);
    return p.at(static_cast<int>(c), static_cast<int>(r));
}

// What any renderer must show of the sample under that view: background
// where no surface is (the corners, beyond the floor's far corner), the red
// wall of colour 1, the blue wall by its layer and the floor's open part;
// and STATS counting the seven quads' facets and triangles.
inline void expectSampleSurfaces(const Png& p, const std::string& out)
{
    ASSERT_EQ(p.width, 640) << out;
    ASSERT_EQ(p.height, 480);
    const Rgb background = p.at(0, 0);
    EXPECT_EQ(p.at(639, 0), background);
    EXPECT_EQ(p.at(0, 479), background);
    EXPECT_EQ(p.at(639, 479), background);
    EXPECT_EQ(pixelAt(p, 12.0, 10.0, 0.0), background);
    const Rgb red = pixelAt(p, 5.0, 0.0, 1.5);
    const Rgb blue = pixelAt(p, 0.0, 6.0, 1.5);
    const Rgb floor = pixelAt(p, 8.0, 7.0, 0.0);
    EXPECT_FALSE(red == background);
    EXPECT_FALSE(blue == background);
    EXPECT_FALSE(floor == background);
    EXPECT_GT(red.r, red.b);
    EXPECT_GT(blue.b, blue.r);
    EXPECT_NE(out.find(" 7.0 14.0 640.0 480.0"), std::string::npos) << out;
}

// A render sub-sampled by 2: every 2 x 2 block of the picture one colour,
// and surfaces shown.
inline void expectSubSampledBlocks(const Png& p, const std::string& out)
{
    ASSERT_EQ(p.width, 640) << out;
    int differing = 0, surfaces = 0;
    const Rgb background = p.at(0, 0);
    for (int y = 0; y + 1 < p.height; y += 2)
        for (int x = 0; x + 1 < p.width; x += 2) {
            Rgb a = p.at(x, y);
            if (!(p.at(x + 1, y) == a) || !(p.at(x, y + 1) == a) || !(p.at(x + 1, y + 1) == a))
                ++differing;
            if (!(a == background))
                ++surfaces;
        }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(surfaces, 1000);
}
