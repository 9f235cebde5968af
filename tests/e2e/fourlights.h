// The four lights drawing (examples/fourlights.tvds): what its maker puts
// in it, the top view the tests render it in, and the basic renderer's
// lighting model evaluated in double at a point of it.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>

namespace fourlights {

// A floor larger than the view, and a square above it whose vertices run
// clockwise seen from above (turned away from the viewer).
inline constexpr double floorFace[4][3] = {{-5, -5, 0}, {25, -5, 0}, {25, 20, 0}, {-5, 20, 0}};
inline constexpr double backFace[4][3] = {{2, 2, 0.5}, {2, 4, 0.5}, {4, 4, 0.5}, {4, 2, 0.5}};
// The box's lowest and highest corners; its top is seen from above.
inline constexpr double box[2][3] = {{8, 9, 0}, {12, 12, 1.5}};

struct Light {
    double position[3];
    double target[3];
    double colour[3];
    double intensity;
    double coneHalfAngle;  // spot: the falloff cone's half angle, degrees
    double coneDelta;      // spot: the hotspot's half angle is smaller by this
};
// The ambient light of the preferences (their default): white, 0.3.
inline constexpr double ambient = 0.3;
inline constexpr Light distant = {{20, 7.5, 20}, {10, 7.5, 0}, {1, 0, 0}, 0.5, 0, 0};
inline constexpr Light point = {{5, 7.5, 4}, {5, 7.5, 0}, {0, 1, 0}, 0.8, 0, 0};
inline constexpr Light spot = {{15, 7.5, 6}, {15, 7.5, 0}, {0, 0, 1}, 4.8, 30, 10};
// Attenuation: none for the point light, inverse linear for the spot.
inline constexpr int pointFalloff = 0;
inline constexpr int spotFalloff = 1;

// A material's colour: its diffuse colour (value 1) and, times the ambient
// value, its ambient colour; no highlight.
struct Surface {
    double colour[3];
    double ambientValue;
};
inline constexpr Surface white = {{1, 1, 1}, 0.5};       // the floor
inline constexpr Surface clay = {{0.8, 0.4, 0.2}, 0.5};  // the box and the turned-away face

// Straight down on the drawing, 15 units over the rows of the viewport.
inline const char* topView =
    "(set-view '((VIEWDIR 0.0 0.0 1.0) (TARGET 10.0 7.5 0.0) (VIEWCTR 10.0 7.5 0.0) (VIEWSIZE . 15.0)))";
inline constexpr double viewCentre[2] = {10, 7.5};
inline constexpr double viewHeight = 15;

// The world x and y of the centre of pixel (column, row) of a rendered
// image of width x height (rows from the top).
inline void pixelCentre(int column, int row, int width, int height, double* x, double* y)
{
    double scale = height / viewHeight;
    *x = viewCentre[0] + (column - (width - 1) / 2.0) / scale;
    *y = viewCentre[1] - (row - (height - 1) / 2.0) / scale;
}

// The colour (0..1 per channel) of a point of a horizontal surface seen from
// above: ambient, then the diffuse light of each light, the sum scaled down
// when a channel exceeds 1.
inline std::array<double, 3> shade(double x, double y, double z, const Surface& s)
{
    std::array<double, 3> sum{};
    for (int k = 0; k < 3; ++k)
        sum[k] = ambient * s.colour[k] * s.ambientValue;
    auto toward = [&](const double p[3], double* length) {
        std::array<double, 3> l = {p[0] - x, p[1] - y, p[2] - z};
        *length = std::sqrt(l[0] * l[0] + l[1] * l[1] + l[2] * l[2]);
        return l;
    };
    // Distant: the cosine of the direction toward the light.
    double dx = distant.position[0] - distant.target[0], dy = distant.position[1] - distant.target[1],
           dz = distant.position[2] - distant.target[2];
    double d = dz / std::sqrt(dx * dx + dy * dy + dz * dz);
    if (d > 0)
        for (int k = 0; k < 3; ++k)
            sum[k] += distant.colour[k] * distant.intensity * d * s.colour[k];
    double dist = 0;
    std::array<double, 3> l = toward(point.position, &dist);
    d = dist > 0 ? l[2] / dist : 0;
    if (d > 0)
        for (int k = 0; k < 3; ++k)
            sum[k] += point.colour[k] * point.intensity * d * s.colour[k];
    // Spot: the spot points straight down, so the cone cosine is the cosine
    // of incidence as well.
    l = toward(spot.position, &dist);
    d = dist > 0 ? l[2] / dist : 0;
    const double pi = std::acos(-1.0);
    double cosFalloff = std::cos(spot.coneHalfAngle * pi / 180);
    double cosHotspot = std::cos((spot.coneHalfAngle - spot.coneDelta) * pi / 180);
    if (d > 0 && d > cosFalloff) {
        double a = 1 / dist;
        if (d < cosHotspot)
            a *= (d - cosFalloff) / (cosHotspot - cosFalloff);
        for (int k = 0; k < 3; ++k)
            sum[k] += spot.colour[k] * spot.intensity * a * d * s.colour[k];
    }
    double m = std::max({sum[0], sum[1], sum[2]});
    if (m > 1)
        for (double& c : sum)
            c /= m;
    return sum;
}

inline std::array<int, 3> bytes(const std::array<double, 3>& c)
{
    std::array<int, 3> b{};
    for (int k = 0; k < 3; ++k)
        b[k] = c[k] <= 0 ? 0 : c[k] >= 1 ? 255 : static_cast<int>(std::floor(c[k] * 255));
    return b;
}

}  // namespace fourlights
