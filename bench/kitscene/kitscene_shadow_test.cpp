// Shadows through the application interface: a box over a ground square
// under a spot, a distant and a point light, shadowed by maps, volumes or
// rays. For every pixel the test works out from the geometry what the pixel
// sees and, for a point of the square, whether its way to the light meets
// the box; a pixel whose prediction holds over a band around it (the edge
// itself is the renderer's to place) must show the light's shadow exactly
// when predicted: the colour of the render without that light when
// shadowed, of the render without shadows when lit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "bench/kitscene/kitscene_lib.h"

namespace {

using namespace kitscene;

constexpr int kW = 200, kH = 150;

struct Geometry {
    float eye[3], target[3];
    Box box;
    float planeHalf;
    Light light;
    double reach = 1e30;  // points of the square farther from the box (in x and z) are not judged
    // The camera basis: forward, right, up (the kit's right is up x forward).
    double f[3], r[3], u[3], scale;

    void setUp()
    {
        double len = 0;
        for (int k = 0; k < 3; ++k)
            f[k] = target[k] - eye[k], len += f[k] * f[k];
        for (double& v : f)
            v /= std::sqrt(len);
        const double up[3] = {0, 1, 0};
        r[0] = up[1] * f[2] - up[2] * f[1], r[1] = up[2] * f[0] - up[0] * f[2], r[2] = up[0] * f[1] - up[1] * f[0];
        len = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
        for (double& v : r)
            v /= len;
        u[0] = f[1] * r[2] - f[2] * r[1], u[1] = f[2] * r[0] - f[0] * r[2], u[2] = f[0] * r[1] - f[1] * r[0];
        scale = (kH / 2.0) / std::tan(53.13 / 2 * M_PI / 180);
    }

    // Where the ray from o along d first meets the box (t > 0), else -1.
    double boxHit(const double o[3], const double d[3], double tMax) const
    {
        double t0 = 1e-6, t1 = tMax;
        for (int k = 0; k < 3; ++k) {
            if (std::fabs(d[k]) < 1e-12) {
                if (o[k] < box.lo[k] || o[k] > box.hi[k])
                    return -1;
                continue;
            }
            double a = (box.lo[k] - o[k]) / d[k], b = (box.hi[k] - o[k]) / d[k];
            if (a > b)
                std::swap(a, b);
            t0 = std::max(t0, a), t1 = std::min(t1, b);
            if (t0 > t1)
                return -1;
        }
        return t0;
    }

    // What the pixel position (x, y from the top left, in pixels) sees: -1
    // the box or nothing, 0 a lit point of the square, 1 a shadowed one, -3
    // a point out of reach.
    int predict(double x, double y) const
    {
        const double px = (x - kW / 2.0) / scale, py = (kH / 2.0 - y) / scale;
        double o[3], d[3];
        for (int k = 0; k < 3; ++k)
            o[k] = eye[k], d[k] = f[k] + px * r[k] + py * u[k];
        if (!(d[1] < 0))
            return -1;
        const double tp = -o[1] / d[1];
        double P[3];
        for (int k = 0; k < 3; ++k)
            P[k] = o[k] + tp * d[k];
        if (std::fabs(P[0]) > planeHalf || std::fabs(P[2]) > planeHalf)
            return -1;
        const double cx = P[0] - (box.lo[0] + box.hi[0]) / 2, cz = P[2] - (box.lo[2] + box.hi[2]) / 2;
        if (cx * cx + cz * cz > reach * reach)
            return -3;
        if (boxHit(o, d, tp) >= 0)
            return -1;
        double L[3];
        double tl = 1e30;
        if (light.kind == LightKind::Distant) {
            for (int k = 0; k < 3; ++k)
                L[k] = light.direction[k];
        } else {
            for (int k = 0; k < 3; ++k)
                L[k] = light.position[k] - P[k];
            tl = 1;
        }
        return boxHit(P, L, tl) >= 0 ? 1 : 0;
    }

    // The prediction if it holds over the band around the pixel's centre,
    // else -2.
    int steady(int col, int row, double band) const
    {
        const int centre = predict(col + 0.5, row + 0.5);
        for (int i = -2; i <= 2; ++i)
            for (int j = -2; j <= 2; ++j)
                if (predict(col + 0.5 + band * i / 2, row + 0.5 + band * j / 2) != centre)
                    return -2;
        return centre;
    }
};

Options sceneOf(const Geometry& g, Shadows shadows, bool withLight)
{
    Options o;
    o.width = kW, o.height = kH;
    o.shadows = shadows;
    Scene& s = o.scene;
    s.hasCamera = true;
    std::copy(g.eye, g.eye + 3, s.camera.eye);
    std::copy(g.target, g.target + 3, s.camera.target);
    Light ambient;
    ambient.rgb[0] = ambient.rgb[1] = ambient.rgb[2] = 0.1f;
    s.lights.push_back(ambient);
    if (withLight)
        s.lights.push_back(g.light);
    Material m;
    m.shader = Shader::Diffuse;
    m.rgb[0] = m.rgb[1] = m.rgb[2] = 0.8f;
    s.materials.push_back(m);
    s.planes.push_back({0.0f, g.planeHalf, 0});
    Box b = g.box;
    b.material = 0;
    s.boxes.push_back(b);
    return o;
}

Light distantLight(float x, float y, float z)
{
    Light l;
    l.kind = LightKind::Distant;
    l.direction[0] = x, l.direction[1] = y, l.direction[2] = z;
    return l;
}
Light pointLight(float x, float y, float z)
{
    Light l;
    l.kind = LightKind::Point;
    l.position[0] = x, l.position[1] = y, l.position[2] = z;
    return l;
}
Light spotLight(float x, float y, float z, float dx, float dy, float dz)
{
    Light l = pointLight(x, y, z);
    l.kind = LightKind::Spot;
    l.direction[0] = dx, l.direction[1] = dy, l.direction[2] = dz;
    l.inner = 140, l.outer = 150;
    return l;
}

// A cone of 60 degrees: its map's texels are a fifth of the wide spot's.
Light narrowSpotLight(float x, float y, float z, float dx, float dy, float dz)
{
    Light l = spotLight(x, y, z, dx, dy, dz);
    l.inner = 50, l.outer = 60;
    return l;
}

struct ShadowCase {
    const char* what;
    Light light;
    float eye[3], target[3];
    Box box;
};

const ShadowCase kCases[] = {
    {"distant over a standing box",
     distantLight(1, 0.8f, 0.2f),
     {0, 3, -4},
     {0, 0, 2},
     {{-0.5f, 0, 1.5f}, {0.5f, 1, 2.5f}}},
    {"point over a floating box", pointLight(1, 4, 3), {0, 3, -4}, {0, 0, 2}, {{-0.6f, 1, 1.5f}, {0.4f, 1.5f, 2.3f}}},
    {"spot over a standing box",
     spotLight(1, 4, 3, -0.3f, -1, -0.3f),
     {0, 3, -4},
     {0, 0, 2},
     {{-0.5f, 0, 1.5f}, {0.5f, 1, 2.5f}}},
    // The camera under a floating box, inside its shadow from above.
    {"camera inside the volume", distantLight(0, 1, 0.05f), {0, 0.8f, 2}, {0, 0, 7}, {{-1.5f, 2, 0}, {1.5f, 2.5f, 4}}},
};

// Maps have texels that grow with the distance from the light and along
// grazing rays, and a depth bias that lets light under an occluder standing
// on the square: their scenes float every box, and only points of the square
// near the box are judged.
const ShadowCase kMapCases[] = {
    {"distant over a floating box",
     distantLight(1, 0.8f, 0.2f),
     {0, 3, -4},
     {0, 0, 2},
     {{-0.5f, 0.5f, 1.5f}, {0.5f, 1.5f, 2.5f}}},
    kCases[1],
    {"spot over a floating box",
     narrowSpotLight(1, 4, 3, -0.3f, -1, -0.3f),
     {0, 3, -4},
     {0, 0, 2},
     {{-0.5f, 0.5f, 1.5f}, {0.5f, 1.5f, 2.5f}}},
};

template <size_t N>
void checkShadows(Shadows method, double band, const ShadowCase (&cases)[N], double reach = 1e30, float planeHalf = 8,
                  int16_t aaMode = 1)
{
    auto sceneIn = [aaMode](const Geometry& g, Shadows shadows, bool withLight) {
        Options o = sceneOf(g, shadows, withLight);
        o.aaMode = aaMode;
        return o;
    };
    for (const ShadowCase& c : cases) {
        Geometry g{};
        std::copy(c.eye, c.eye + 3, g.eye);
        std::copy(c.target, c.target + 3, g.target);
        g.box = c.box;
        g.planeHalf = planeHalf;
        g.light = c.light;
        g.reach = reach;
        g.setUp();
        Image shadowed, unshadowed, dark;
        ASSERT_EQ(render({}, sceneIn(g, method, true), &shadowed).status, 0) << c.what;
        ASSERT_EQ(render({}, sceneIn(g, Shadows::None, true), &unshadowed).status, 0) << c.what;
        ASSERT_EQ(render({}, sceneIn(g, Shadows::None, false), &dark).status, 0) << c.what;
        int lit = 0, shade = 0, wrong = 0;
        for (int row = 0; row < kH; ++row)
            for (int col = 0; col < kW; ++col) {
                const int p = g.steady(col, row, band);
                const size_t at = 4 * (static_cast<size_t>(row) * kW + col);
                const int got = shadowed.rgba[at], on = unshadowed.rgba[at], off = dark.rgba[at];
                if (p == -1) {
                    // The box, lit on the faces turned to the light and
                    // dark on the others: its own volume darkens nothing.
                    if (std::abs(got - on) > 1)
                        ++wrong;
                    continue;
                }
                if (p < 0 || on - off < 8)
                    continue;  // near an edge, or the light does not reach it anyway
                const int expected = p == 1 ? off : on;
                (p == 1 ? shade : lit)++;
                if (std::abs(got - expected) > 1) {
                    ++wrong;
                    if (wrong < 5)
                        ADD_FAILURE() << c.what << ": pixel " << col << "," << row << " is " << got << ", "
                                      << (p == 1 ? "shadowed " : "lit ") << expected;
                }
            }
        EXPECT_EQ(wrong, 0) << c.what;
        // The scenes are made so that both kinds of pixel are plenty.
        EXPECT_GT(shade, 100) << c.what;
        EXPECT_GT(lit, 1000) << c.what;
    }
}

TEST(KitsceneShadows, VolumesShadowWhatTheBoxHidesFromTheLight) { checkShadows(Shadows::Volume, 1.0, kCases); }

// The adaptive modes count the volume faces in front of every sample; a
// pixel's filter reaches half a pixel beyond it, and a reused sample may
// stand for one a sample further on.
TEST(KitsceneShadows, VolumesShadowInTheAdaptiveModes)
{
    for (int16_t mode : {6, 8}) {
        SCOPED_TRACE(mode);
        checkShadows(Shadows::Volume, 2.0, kCases, 1e30, 8, mode);
    }
}

// Shadow rays (light flag 0x20, renderer flags 16 | 8) through the ray
// hierarchy: the shadow's edge is where the rays put it, a pixel's band.
TEST(KitsceneShadows, RaysShadowWhatTheBoxHidesFromTheLight) { checkShadows(Shadows::Ray, 1.0, kCases); }

TEST(KitsceneShadows, RayFormsSetTheRendererAndLightFlags)
{
    Scene s;
    s.lights = {Light{}, distantLight(0, 1, 0), pointLight(1, 2, 3)};
    EXPECT_EQ(rendererOptions(s, Shadows::Ray), "flags=24");
    const std::vector<std::string> lights = lightDescriptors(s, Shadows::Ray);
    ASSERT_EQ(lights.size(), 3u);
    EXPECT_EQ(lights[0].find("flags="), std::string::npos) << lights[0];  // the ambient light casts none
    for (size_t i = 1; i < 3; ++i)
        EXPECT_NE(lights[i].find(" flags=32"), std::string::npos) << lights[i];
    // A material that reflects or refracts turns ray tracing on by itself.
    EXPECT_EQ(rendererOptions(s, Shadows::None), "");
    const struct {
        float reflect, refract;
    } rays[] = {{0.5f, 0}, {0, 0.5f}};
    for (const auto& r : rays) {
        Material m;
        m.reflect = r.reflect, m.refract = r.refract;
        s.materials = {Material{}, m};
        EXPECT_EQ(rendererOptions(s, Shadows::None), "flags=16");
        EXPECT_EQ(rendererOptions(s, Shadows::Ray), "flags=24");
    }
}

// Four pixels: the filter of the look-up spans three texels, which these
// views show at up to a pixel and a bit each near the box (the square is
// smaller, so that the directional light's map covers less).
TEST(KitsceneShadows, MapsShadowWhatTheBoxHidesFromTheLight) { checkShadows(Shadows::Map, 4.0, kMapCases, 3.0, 3.0f); }

}  // namespace
