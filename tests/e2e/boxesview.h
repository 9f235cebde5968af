// What examples/boxes.tvds holds (see tests/e2e/boxes_make.cpp) and where
// it falls in the 640 x 480 viewport under its view BOXVIEW: the boxes'
// corners, the sphere's bounding cube, the spot light, convex hulls of
// projected corners and the floor point a pixel shows.
#pragma once

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

// The view BOXVIEW: parallel, VIEWDIR (-0.8, -1, 0.9), centred on
// (10, 10, 2), VIEWSIZE 26 over the 480 rows. Display axes: z along the
// direction, x = Z x z, y = z x x.
struct BoxView {
    double x[3], y[3], z[3];
    double target[3] = {10.0, 10.0, 2.0};
    double scale = 480 / 26.0;

    BoxView()
    {
        const double dir[3] = {-0.8, -1.0, 0.9};
        const double dn = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
        for (int i = 0; i < 3; ++i)
            z[i] = dir[i] / dn;
        const double xn = std::hypot(z[1], z[0]);
        x[0] = -z[1] / xn, x[1] = z[0] / xn, x[2] = 0.0;
        y[0] = z[1] * x[2] - z[2] * x[1], y[1] = z[2] * x[0] - z[0] * x[2], y[2] = z[0] * x[1] - z[1] * x[0];
    }
};

inline void projectBoxView(const double p[3], double* col, double* row)
{
    static const BoxView v;
    const double d[3] = {p[0] - v.target[0], p[1] - v.target[1], p[2] - v.target[2]};
    *col = 640 / 2.0 + (d[0] * v.x[0] + d[1] * v.x[1] + d[2] * v.x[2]) * v.scale;
    *row = 480 / 2.0 - (d[0] * v.y[0] + d[1] * v.y[1] + d[2] * v.y[2]) * v.scale;
}

// The point of the floor (z = 0) that the view puts at (col, row).
inline void floorPointAt(double col, double row, double out[3])
{
    static const BoxView v;
    const double a = (col - 640 / 2.0) / v.scale, b = (480 / 2.0 - row) / v.scale;
    double p[3];
    for (int i = 0; i < 3; ++i)
        p[i] = v.target[i] + a * v.x[i] + b * v.y[i];
    const double t = -p[2] / v.z[2];
    for (int i = 0; i < 3; ++i)
        out[i] = p[i] + t * v.z[i];
}

// A convex hull of points in a plane, counter-clockwise in the points' own
// axes.
struct Hull {
    std::vector<std::pair<double, double>> points;
    // Signed distance of (a, b) to the border: positive inside.
    double depth(double a, double b) const
    {
        double least = 1e300;
        for (std::size_t i = 0; i < points.size(); ++i) {
            auto [ax, ay] = points[i];
            auto [bx, by] = points[(i + 1) % points.size()];
            double ex = bx - ax, ey = by - ay;
            least = std::min(least, (ex * (b - ay) - ey * (a - ax)) / std::hypot(ex, ey));
        }
        return least;
    }
};

inline Hull convexHull(std::vector<std::pair<double, double>> p)
{
    std::sort(p.begin(), p.end());
    auto cross = [](auto o, auto a, auto b) {
        return (a.first - o.first) * (b.second - o.second) - (a.second - o.second) * (b.first - o.first);
    };
    // Andrew's monotone chain: the lower then the upper chain.
    Hull hull;
    std::vector<std::pair<double, double>>& h = hull.points;
    for (int pass = 0; pass < 2; ++pass) {
        std::size_t start = h.size();
        for (auto& q : p) {
            while (h.size() >= start + 2 && cross(h[h.size() - 2], h.back(), q) <= 0)
                h.pop_back();
            h.push_back(q);
        }
        h.pop_back();
        std::reverse(p.begin(), p.end());
    }
    return hull;
}

// The hull of eight corners in the picture, in (column, row).
inline Hull boxHull(const double corners[8][3])
{
    std::vector<std::pair<double, double>> p;
    for (int i = 0; i < 8; ++i) {
        double c, r;
        projectBoxView(corners[i], &c, &r);
        p.push_back({c, r});
    }
    return convexHull(p);
}

// The corners of a box of corner (x, y, z), sides w, d, h, turned by the
// angle about its corner.
inline void corners(double x, double y, double z, double w, double d, double h, double angle, double out[8][3])
{
    for (int i = 0; i < 8; ++i) {
        double lx = (i & 1) ? w : 0, ly = (i & 2) ? d : 0;
        out[i][0] = x + lx * std::cos(angle) - ly * std::sin(angle);
        out[i][1] = y + lx * std::sin(angle) + ly * std::cos(angle);
        out[i][2] = z + ((i & 4) ? h : 0);
    }
}

// The scene's solids: the three boxes and the sphere's bounding cube.
struct BoxesSolid {
    double c[8][3];
    int channel;  // a box's dominant colour: 0 red, 1 green, 2 blue; -1 the sphere
};

inline std::vector<BoxesSolid> boxesSolids()
{
    std::vector<BoxesSolid> s(4);
    corners(3, 3, 0, 3, 3, 3, 0, s[0].c);  // the polyface mesh, green by its layer
    s[0].channel = 1;
    corners(11, 4, 0, 2.5, 2.5, 4, 0, s[1].c);  // CUBE inserted in blue
    s[1].channel = 2;
    corners(5, 12, 0, 2, 2, 2, 0.5, s[2].c);  // CUBE inserted in red, turned
    s[2].channel = 0;
    corners(11, 11, 0, 6, 6, 6, 0, s[3].c);  // the sphere of radius 3 about (14, 14, 3)
    s[3].channel = -1;
    return s;
}

// The spot light SPOT1: where it stands, where it aims, its cone's half
// angle in degrees.
inline const double spotPosition[3] = {2.0, 1.0, 16.0};
inline const double spotTarget[3] = {9.0, 9.0, 0.0};
inline const double spotHalfAngle = 40.0;

// The hull on the floor of a solid's corners projected from the spot.
inline Hull floorShadowHull(const double corners[8][3])
{
    std::vector<std::pair<double, double>> p;
    for (int i = 0; i < 8; ++i) {
        const double* q = corners[i];
        const double t = q[2] / (spotPosition[2] - q[2]);
        p.push_back({q[0] + (q[0] - spotPosition[0]) * t, q[1] + (q[1] - spotPosition[1]) * t});
    }
    return convexHull(p);
}

// The angle in degrees between the spot's axis and the way to the point.
inline double angleFromSpotAxis(const double p[3])
{
    double a[3], b[3], ab = 0, aa = 0, bb = 0;
    for (int i = 0; i < 3; ++i) {
        a[i] = spotTarget[i] - spotPosition[i];
        b[i] = p[i] - spotPosition[i];
        ab += a[i] * b[i], aa += a[i] * a[i], bb += b[i] * b[i];
    }
    return std::acos(std::clamp(ab / std::sqrt(aa * bb), -1.0, 1.0)) * 180.0 / M_PI;
}
