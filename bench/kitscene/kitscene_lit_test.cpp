// Lit scenes through the application interface, checked pixel by pixel
// against what the geometry and the shading formulas give. The camera sits
// on the z axis looking along +z, so that camera space is world space moved
// by the eye, and a point (x, y, z) of camera space lands on pixel column
// W / 2 + x / z x (H / 2) / tan(26.565 degrees), row H / 2 - y / z x the same
// from the top.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "bench/kitscene/kitscene_lib.h"

namespace {

using namespace kitscene;

// The image size and the eye are shared by base(), which sets up the render, and by pixelOf() and
// the expected-value formulas, which work out where a point lands and how it is seen. The two
// sides must agree, or the tests read the wrong pixels.
constexpr int kW = 320, kH = 240;
const float kEye[3] = {0, 2, -4};

// The pixel a world point is seen on.
void pixelOf(const float p[3], int* col, int* row)
{
    // Subtracting the eye is enough to reach camera space because base() aims the camera straight
    // along +z. A point must lie in front of the eye (z > 0).
    const double x = p[0] - kEye[0], y = p[1] - kEye[1], z = p[2] - kEye[2];
    // Pixels per unit of x / z or y / z, close to 240 here. The point (0, 0, 2) has y = -2 and z =
    // 6, so it lands on column 160 and row 120 + 80 = 200.
    const double scale = (kH / 2.0) / std::tan(53.13 / 2 * M_PI / 180);
    *col = static_cast<int>(std::floor(kW / 2.0 + x / z * scale));
    *row = static_cast<int>(std::floor(kH / 2.0 - y / z * scale));
}

// The point has to project inside the image, since the index is taken as it comes.
int red(const Image& im, const float p[3])
{
    int c, r;
    pixelOf(p, &c, &r);
    return im.rgba[4 * (static_cast<size_t>(r) * im.width + c)];
}

// A one-colour TGA texture.
std::string uniformTexture(uint8_t r, uint8_t g, uint8_t b)
{
    // The process id keeps test processes that run side by side apart. Within one process the path
    // is the same at each call, so a test removes its file before another writes a new one.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("kitscene-lit-" + std::to_string(::getpid()) + ".tga")).string();
    FILE* f = std::fopen(path.c_str(), "wb");
    const uint8_t header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 4, 0, 24, 0};
    std::fwrite(header, 1, 18, f);
    // All sixteen pixels are equal, so a lookup gives the same colour wherever the texture
    // coordinates fall.
    for (int i = 0; i < 16; ++i) {
        // TGA stores its pixels blue first.
        const uint8_t px[3] = {b, g, r};
        std::fwrite(px, 1, 3, f);
    }
    // Closing flushes the file, which has to be complete before a render reads it.
    std::fclose(f);
    return path;
}

// Camera, one grey diffuse material and a ground square at y = 0, without lights. The square holds
// material index 0, so a material that a test appends becomes index 1.
Options base()
{
    Options o;
    o.width = kW, o.height = kH;
    o.scene.hasCamera = true;
    std::copy(kEye, kEye + 3, o.scene.camera.eye);
    // The target has the eye's x and y, which keeps the view direction on +z as pixelOf() assumes.
    o.scene.camera.target[0] = 0, o.scene.camera.target[1] = 2, o.scene.camera.target[2] = 0;
    Material plane;
    plane.shader = Shader::Diffuse;
    plane.rgb[0] = plane.rgb[1] = plane.rgb[2] = 0.6f;
    o.scene.materials.push_back(plane);
    o.scene.planes.push_back({0.0f, 5.0f, 0});
    return o;
}

// Clamps to 0..1 and cuts to a byte: 0.24 gives 61.2, hence 61. The render may round differently,
// so most comparisons allow one level.
int level(double v) { return static_cast<int>(std::min(255.0, std::max(0.0, v * 255.0))); }

// Checks four points: the square inside and outside the cone, and the ball's lit and dark sides.
// No shadows are asked for, so the ball does not darken the square.
TEST(KitsceneLit, TexturedSphereOnThePlaneUnderASpot)
{
    Options o = base();
    Light ambient;
    ambient.rgb[0] = ambient.rgb[1] = ambient.rgb[2] = 0.1f;
    Light spot;
    spot.kind = LightKind::Spot;
    spot.position[0] = 0, spot.position[1] = 6, spot.position[2] = 3;
    spot.direction[0] = 0, spot.direction[1] = -1, spot.direction[2] = 0;
    // Full angles, so the half angles are 15 and 20 degrees. From a height of 6 the core reaches 6
    // tan 15 = 1.6 on the square and the cone ends at 6 tan 20 = 2.2, which puts x = 1.2 in the
    // core and x = 3.5 outside.
    spot.inner = 30, spot.outer = 40;
    o.scene.lights = {ambient, spot};
    const std::string texture = uniformTexture(200, 100, 50);
    Material ball;
    ball.texture = texture;
    o.scene.materials.push_back(ball);
    // Centre, radius, material index: the ball rests on the square at (0, 0, 3).
    o.scene.spheres.push_back({{0, 1, 3}, 1, 1});
    Image im;
    const Result r = render({}, o, &im);
    // Removed before the status is asserted, so a failed render leaves no file behind.
    std::remove(texture.c_str());
    ASSERT_EQ(r.status, 0);

    // In the cone's core: diffuse (kd N.L + ka A) B.
    const float inCone[3] = {1.2f, 0, 3};
    // The light is 6 above the square and 1.2 to the side, so N.L is 0.98 and the expected level
    // is (0.392 + 0.03) x 0.6 x 255, cut to 64.
    const double nl = 6 / std::sqrt(1.2 * 1.2 + 36);
    EXPECT_NEAR(red(im, inCone), level((0.4 * nl + 0.3 * 0.1) * 0.6), 1);
    // Outside the cone (beyond 6 tan 20): the ambient term alone.
    const float outside[3] = {3.5f, 0, 3};
    EXPECT_NEAR(red(im, outside), level(0.3 * 0.1 * 0.6), 1);
    // The sphere's lit side, where its normal is (0, 0.8, -0.6): ADS on the
    // texture colour T, (N.L + A) T + the highlight (R.L)^8 sin(0.32 pi / 2).
    const double n[3] = {0, 0.8, -0.6};
    // The ball's centre (0, 1, 3) plus n, so the point lies on the sphere on the side that faces
    // the camera.
    const float p[3] = {0, 1.8f, 2.4f};
    // L runs from the point to the light, E from the eye to the point. The point is about 8
    // degrees off the spot's axis, inside the 15 degree core, so no cone attenuation enters the
    // formula.
    double L[3] = {0 - p[0], 6 - p[1], 3 - p[2]}, E[3] = {p[0] - kEye[0], p[1] - kEye[1], p[2] - kEye[2]};
    const double ll = std::sqrt(L[0] * L[0] + L[1] * L[1] + L[2] * L[2]),
                 el = std::sqrt(E[0] * E[0] + E[1] * E[1] + E[2] * E[2]);
    for (int k = 0; k < 3; ++k)
        L[k] /= ll, E[k] /= el;
    const double d = n[0] * L[0] + n[1] * L[1] + n[2] * L[2];
    const double ne = n[0] * E[0] + n[1] * E[1] + n[2] * E[2];
    double R[3];
    // Mirrors the view ray about the normal; the highlight is strongest where the mirrored ray
    // meets the light.
    for (int k = 0; k < 3; ++k)
        R[k] = E[k] - 2 * ne * n[k];
    const double rl = R[0] * L[0] + R[1] * L[1] + R[2] * L[2];
    // An eighth power of 0.001 or less counts as no highlight, which puts the cutoff for R.L near
    // 0.42. Here R.L is about 0.99.
    const double highlight = rl > std::pow(0.001, 1.0 / 8) ? std::pow(rl, 8) * std::sin(0.32 * M_PI / 2) : 0;
    // About 0.46 of highlight and 0.63 of lit texture add up to 1.09, which level() clamps to 255.
    const double expected = highlight + (d + 0.1) * 200 / 255.0;
    // The sphere is made of facets: the normal at the pixel is near, not at, n.
    EXPECT_NEAR(red(im, p), level(expected), 12);
    const float shaded[3] = {0, 0.2f, 2.4f};  // its underside, away from the light: the ambient term
    // The ambient term alone gives 0.1 x 200, about 20, far below a third of the lit side.
    EXPECT_LT(red(im, shaded), red(im, p) / 3);
}

// A distant light has neither position nor falloff, so points apart in x must all show 0.4 x 0.6 =
// 0.24, level 61.
TEST(KitsceneLit, DistantLightFromAboveLightsThePlaneTop)
{
    Options o = base();
    Light sun;
    sun.kind = LightKind::Distant;
    sun.direction[0] = 0, sun.direction[1] = 1, sun.direction[2] = 0;
    o.scene.lights = {sun};
    Image im;
    ASSERT_EQ(render({}, o, &im).status, 0);
    for (const float x : {-2.0f, 0.0f, 2.5f}) {
        const float p[3] = {x, 0, 2};
        EXPECT_NEAR(red(im, p), level(0.4 * 1.0 * 0.6), 1) << x;
    }
    // The same light from below leaves the top dark.
    o.scene.lights[0].direction[1] = -1;
    // N.L is now -1 and clamps to zero, and the scene has no ambient light, so the expected level
    // is exactly 0.
    ASSERT_EQ(render({}, o, &im).status, 0);
    const float p[3] = {0, 0, 2};
    EXPECT_EQ(red(im, p), 0);
}

// Renders the same options twice and compares all bytes, so state carried over from one render
// into the next would show up.
TEST(KitsceneLit, LitTexturedScenesRenderTheSameTwice)
{
    Options o = base();
    Light spot;
    spot.kind = LightKind::Spot;
    spot.position[1] = 6, spot.position[2] = 3;
    // The z component has to be cleared, since a Light's direction starts as (0, 0, 1).
    spot.direction[1] = -1, spot.direction[2] = 0;
    spot.inner = 20, spot.outer = 50;
    o.scene.lights = {spot};
    const std::string texture = uniformTexture(10, 200, 90);
    Material ball;
    ball.texture = texture;
    o.scene.materials.push_back(ball);
    o.scene.spheres.push_back({{0, 1, 3}, 1, 1});
    Image a, b;
    ASSERT_EQ(render({}, o, &a).status, 0);
    ASSERT_EQ(render({}, o, &b).status, 0);
    // The scene holds only the texture's file name, so the file stays until both renders are done.
    std::remove(texture.c_str());
    EXPECT_EQ(a.rgba, b.rgba);
}

// One bad coordinate must cost its own triangle only: the render still succeeds, the triangle is
// counted as refused, and the image equals the one drawn without it.
TEST(KitsceneLit, ATriangleThatIsNotNumbersIsLeftOut)
{
    Options o;
    o.width = 64, o.height = 48;
    std::vector<Triangle> tris = syntheticScene(50, 3, o.width, o.height);
    Image clean;
    ASSERT_EQ(render(tris, o, &clean).status, 0);
    Triangle stray = tris[0];
    // The y of the second vertex; the other eight numbers stay valid.
    stray.v[4] = NAN;
    tris.push_back(stray);
    Image image;
    const Result r = render(tris, o, &image);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.refused, 1);
    EXPECT_EQ(image.rgba, clean.rgba);  // the rest is drawn as without it
}

TEST(KitsceneLit, CommandLineForms)
{
    Light l;
    std::string error;
    // Five parts: kind, position, direction, colour and cone.
    ASSERT_TRUE(parseLight("spot:1,2,3:0,-1,0:0.5,0.5,0.5:10,20", &l, &error)) << error;
    EXPECT_EQ(l.kind, LightKind::Spot);
    EXPECT_EQ(l.outer, 20.0f);
    EXPECT_EQ(l.rgb[0], 0.5f);
    // A successful parse replaces the whole Light, so nothing of the spot above remains in l.
    ASSERT_TRUE(parseLight("point:0,5,0:1,1,1:1,0.1,0", &l, &error));
    EXPECT_EQ(l.falloff[1], 0.1f);
    // A spot needs a direction as well as a position.
    EXPECT_FALSE(parseLight("spot:1,2,3", &l, &error));
    EXPECT_FALSE(parseLight("laser:1,2,3", &l, &error));
    EXPECT_FALSE(parseLight("ambient:1,2", &l, &error));
    Material m;
    ASSERT_TRUE(parseMaterial("phong:1,0,0:shininess=0.5:transparency=0.25:reflect=0.1", &m, &error)) << error;
    EXPECT_EQ(m.shader, Shader::Phong);
    EXPECT_EQ(m.transparency, 0.25f);
    EXPECT_FALSE(parseMaterial("plastic", &m, &error));
    EXPECT_FALSE(parseMaterial("ads:shininess=x", &m, &error));
    Camera c;
    ASSERT_TRUE(parseCamera("0,1,-5:0,0,0", &c, &error));
    // The third part was left out, so up keeps its default of +y.
    EXPECT_EQ(c.up[1], 1.0f);
    EXPECT_FALSE(parseCamera("0,1,-5", &c, &error));
    // Descriptors: phong takes its colour with alpha 1 - T.
    Scene s;
    // m still holds the phong material: the two rejected texts above did not touch it, because
    // parseMaterial() writes its result only on success.
    s.materials.push_back(m);
    std::vector<int16_t> index;
    const std::vector<std::string> d = materialDescriptors(s, &index);
    ASSERT_EQ(d.size(), 1u);
    // The transparency of 0.25 becomes alpha 0.75 behind the three colour numbers.
    EXPECT_NE(d[0].find("color=1,0,0,0.75"), std::string::npos) << d[0];
}

}  // namespace

namespace {

using namespace kitscene;

// One lit case on the ground square: the shader, the light, a point of the
// square, and the colour the formulas give there (red channel).
struct LitCase {
    const char* what;
    Material material;
    Light light;
    float point[2];  // x, z on the square
    // Gets the case itself, so one function serves several materials and lights; P is the world
    // point to shade.
    double (*expected)(const LitCase&, const double P[3]);
};

// Scales to length 1 in place; the vector must not be zero.
void unit(double v[3])
{
    const double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (int k = 0; k < 3; ++k)
        v[k] /= l;
}

// The light's direction and colour (red) at P, cone and falloff included.
void lightAt(const Light& l, const double P[3], double L[3], double* colour)
{
    *colour = l.rgb[0];
    // The stored direction already points toward the light, and neither cone nor falloff applies.
    if (l.kind == LightKind::Distant) {
        for (int k = 0; k < 3; ++k)
            L[k] = l.direction[k];
        unit(L);
        return;
    }
    // The squared distance is summed before unit() rescales L, since the falloff needs it
    // afterwards.
    double d2 = 0;
    for (int k = 0; k < 3; ++k) {
        L[k] = l.position[k] - P[k];
        d2 += L[k] * L[k];
    }
    unit(L);
    if (l.kind == LightKind::Spot) {
        double axis[3] = {l.direction[0], l.direction[1], l.direction[2]};
        unit(axis);
        const double d = L[0] * axis[0] + L[1] * axis[1] + L[2] * axis[2];
        // L points at the light and the axis away from it, so their product is near -1 in the
        // cone's core; the cosines are negated to match. The stored angles are full angles, hence
        // the halves.
        const double ic = -std::cos(l.inner / 2 * M_PI / 180), oc = -std::cos(l.outer / 2 * M_PI / 180);
        // Zero from the outer edge on, full inside the inner one, linear in the cosine between.
        // For spot(30, 60) and x = 1.7, d is about -0.920 between -0.966 and -0.866, which leaves
        // 0.54 of the light. With equal angles one of the first two branches is taken, so the
        // division by zero is not reached.
        double att = !(d < oc) ? 0 : (ic >= d ? 255 : 255 - (d - ic) * 255 / (oc - ic));
        *colour *= att / 255;
    }
    // The linear coefficient wins over the quadratic one, and without either the constant is
    // ignored. With 0.5, 0, 0.3 and a squared distance of 6 the divisor is 2.3.
    const double a = l.falloff[1] != 0   ? l.falloff[1] * std::sqrt(d2) + l.falloff[0]
                     : l.falloff[2] != 0 ? l.falloff[2] * d2 + l.falloff[0]
                                         : 1;
    // Falloff only dims: a divisor of 1 or less leaves the colour as it is.
    if (a > 1)
        *colour /= a;
}

// L[1] is N.L on the level square, clamped for light from below. A red of 0.9 lit from straight
// above gives 0.4 x 0.9 = 0.36, level 91.
double diffuseAt(const LitCase& c, const double P[3])
{
    double L[3], lc;
    lightAt(c.light, P, L, &lc);
    return 0.4 * lc * std::max(L[1], 0.0) * c.material.rgb[0];  // N = (0, 1, 0), no ambient light
}

// Unlike diffuseAt(), the lit colour has no 0.4 weight, and the highlight is added without the
// material's colour. For the point light case R.L is about 0.99, which gives a highlight near
// 0.44.
double adsAt(const LitCase& c, const double P[3])
{
    double L[3], lc;
    lightAt(c.light, P, L, &lc);
    double E[3] = {P[0] - kEye[0], P[1] - kEye[1], P[2] - kEye[2]};
    unit(E);
    const double R[3] = {E[0], -E[1], E[2]};  // reflected about N = (0, 1, 0)
    const double rl = R[0] * L[0] + R[1] * L[1] + R[2] * L[2];
    const double s = c.material.shininess;
    // The highlight's exponent is 2 to the n: a shininess of 0.32 gives n = 3 and the eighth
    // power, 0.05 gives n = 0 and no highlight. The small addend keeps a product just under a
    // whole number from being cut to the one below.
    const int n = static_cast<int>(s * 10 + 0.005);
    double h = 0;
    if (n > 0 && rl > std::pow(0.001, 1.0 / std::ldexp(1.0, n)))
        h = std::pow(rl, std::ldexp(1.0, n)) * std::sin(s * M_PI / 2);
    return lc * (std::max(L[1], 0.0) * c.material.rgb[0] + h);
}

// Highlight strength for r = R.L, read from a table indexed by how far r falls short of 1. A
// larger sp stretches that distance and so narrows the highlight.
double tableHighlight(double r, double sp)
{
    // The cutoff is where the index reaches 1515, the row that holds zero. For sp = 0.2 the scale
    // is 2.1 and the cutoff about 0.648.
    const double scale = 8 * sp + 0.5, cutoff = 1 - (1515.0 / 2048) / scale;
    if (r < cutoff)
        return 0;
    // The table's listed rows, straight lines between them.
    static const int rows[][2] = {{0, 255},   {1, 254},   {2, 253},  {10, 247}, {20, 240}, {50, 220}, {100, 189},
                                  {200, 139}, {300, 102}, {400, 74}, {500, 53}, {600, 38}, {700, 26}, {800, 18},
                                  {900, 12},  {1000, 8},  {1200, 3}, {1400, 1}, {1514, 1}, {1515, 0}};
    // With r = 0.95 and scale 2.1 the index is 215, between rows 200 and 300: 139 - 0.15 x 37
    // rounds to 133, and the result is 133 / 256.
    const int i = static_cast<int>((1 - r) * scale * 2048);
    for (size_t k = 0; k + 1 < sizeof rows / sizeof rows[0]; ++k)
        if (i >= rows[k][0] && i < rows[k + 1][0]) {
            const double f = static_cast<double>(i - rows[k][0]) / (rows[k + 1][0] - rows[k][0]);
            return std::lround(rows[k][1] + f * (rows[k + 1][1] - rows[k][1])) / 256.0;
        }
    return 0;
}

double phongAt(const LitCase& c, const double P[3])
{
    double L[3], lc;
    lightAt(c.light, P, L, &lc);
    double E[3] = {P[0] - kEye[0], P[1] - kEye[1], P[2] - kEye[2]};
    unit(E);
    // R.L written out: mirroring about the y axis only flips E's y, hence the minus.
    const double rl = E[0] * L[0] - E[1] * L[1] + E[2] * L[2];
    return lc * (0.4 * std::max(L[1], 0.0) * c.material.rgb[0] + 0.3 * tableHighlight(rl, c.material.shininess));
}

// There is no diffuse part, so without a highlight the result is black.
double metalAt(const LitCase& c, const double P[3])
{
    double L[3], lc;
    lightAt(c.light, P, L, &lc);
    double E[3] = {P[0] - kEye[0], P[1] - kEye[1], P[2] - kEye[2]};
    unit(E);
    const double g = std::fabs(E[1]);  // |N . E|
    // The reflectance is the material's colour when seen head-on and rises to 1 at a grazing view.
    // With g = 0.316 and red 0.3 it is about 0.78.
    const double F = 1 - g * (1 - c.material.rgb[0]);
    const double rl = E[0] * L[0] - E[1] * L[1] + E[2] * L[2];
    const double h = tableHighlight(rl, c.material.shininess);
    // A light colour below 1 scales the result, but one above 1 adds nothing.
    return lc > 0 ? h * 0.6 * (lc < 1 ? F * lc : F) : 0;
}

// Only the red channel is compared, so green and blue get a fixed value.
Material shaded(Shader s, float red, float shininess = 0.32f)
{
    Material m;
    m.shader = s;
    m.rgb[0] = red, m.rgb[1] = m.rgb[2] = 0.5f;
    m.shininess = shininess;
    return m;
}

// Points toward the light and need not have length 1, since lightAt() normalises it.
Light distant(float x, float y, float z)
{
    Light l;
    l.kind = LightKind::Distant;
    l.direction[0] = x, l.direction[1] = y, l.direction[2] = z;
    return l;
}

Light point(float x, float y, float z, float c0, float c1, float c2)
{
    Light l;
    l.kind = LightKind::Point;
    l.position[0] = x, l.position[1] = y, l.position[2] = z;
    l.falloff[0] = c0, l.falloff[1] = c1, l.falloff[2] = c2;
    return l;
}

// Hangs 4 above the square and points down. With 30 and 60 degrees the core reaches 1.07 and the
// cone 2.31, so x = 0.5, 1.7 and 2.6 fall in the core, the penumbra and outside.
Light spot(float inner, float outer)
{
    Light l;
    l.kind = LightKind::Spot;
    l.position[0] = 0, l.position[1] = 4, l.position[2] = 3;
    l.direction[0] = 0, l.direction[1] = -1, l.direction[2] = 0;
    l.inner = inner, l.outer = outer;
    return l;
}

}  // namespace

TEST(KitsceneLit, LitColoursOfTheGroundSquareFollowTheFormulas)
{
    const LitCase cases[] = {
        {"diffuse, distant from above", shaded(Shader::Diffuse, 0.9f), distant(0, 1, 0), {0, 2}, diffuseAt},
        {"diffuse, distant aslant", shaded(Shader::Diffuse, 0.9f), distant(1, 1, 0.5f), {-1, 3}, diffuseAt},
        {"diffuse, point falloff c1", shaded(Shader::Diffuse, 0.9f), point(0, 2, 3, 0.2f, 0.5f, 0), {1, 3}, diffuseAt},
        {"diffuse, point falloff c2", shaded(Shader::Diffuse, 0.9f), point(0, 2, 3, 0.5f, 0, 0.3f), {1, 4}, diffuseAt},
        {"diffuse, spot core", shaded(Shader::Diffuse, 0.9f), spot(30, 60), {0.5f, 3}, diffuseAt},
        {"diffuse, spot penumbra", shaded(Shader::Diffuse, 0.9f), spot(30, 60), {1.7f, 3}, diffuseAt},
        {"diffuse, spot outside", shaded(Shader::Diffuse, 0.9f), spot(30, 60), {2.6f, 3}, diffuseAt},
        {"ADS, distant, highlight", shaded(Shader::ADS, 0.6f), distant(0, 0.6f, -0.8f), {0, 2}, adsAt},
        {"ADS, distant, no highlight", shaded(Shader::ADS, 0.6f, 0.05f), distant(0, 0.6f, -0.8f), {0, 2}, adsAt},
        {"ADS, point", shaded(Shader::ADS, 0.6f), point(0, 1, 6, 1, 0, 0), {0.3f, 3}, adsAt},
        {"phong, distant", shaded(Shader::Phong, 0.7f, 0.2f), distant(0, 0.6f, -0.8f), {0, 2}, phongAt},
        {"phong, aslant", shaded(Shader::Phong, 0.7f, 0.2f), distant(0.2f, 0.6f, -0.8f), {0.5f, 2.5f}, phongAt},
        {"metal, distant", shaded(Shader::Metal, 0.3f, 0.2f), distant(0, 0.6f, -0.8f), {0, 2}, metalAt},
    };
    for (const LitCase& c : cases) {
        Options o = base();
        // Overwrites the square's own material, so its index 0 stays right.
        Material& m = o.scene.materials[0];
        m = c.material;
        o.scene.lights = {c.light};
        Image im;
        ASSERT_EQ(render({}, o, &im).status, 0) << c.what;
        // The point of the square that the pixel's centre sees.
        const float P[3] = {c.point[0], 0, c.point[1]};
        int col, row;
        pixelOf(P, &col, &row);
        const double scale = (kH / 2.0) / std::tan(53.13 / 2 * M_PI / 180);
        // The slope of the ray through the pixel's centre rather than its corner, the inverse of
        // pixelOf() with half a pixel added.
        const double dx = (col + 0.5 - kW / 2.0) / scale, dy = (kH / 2.0 - row - 0.5) / scale;  // per unit of depth
        // The ray starts at the eye's height and meets y = 0 at this depth; dy is negative because
        // the points lie below the middle row. For (0, 0, 2), on row 200, dy is -0.335 and the
        // depth 5.96, so the formulas are evaluated at z = 1.96 instead of 2.
        const double depth = -kEye[1] / dy;
        const double Pd[3] = {kEye[0] + dx * depth, 0, kEye[2] + depth};
        EXPECT_NEAR(red(im, P), level(c.expected(c, Pd)), 1) << c.what;
    }
}
