// The basic renderer's lighting model and its three shading modes, against
// the model written out here in double precision.
#include <gtest/gtest.h>

#include <cmath>

#include "basicfixture.h"
#include "output/basicfixed.h"

namespace {

struct Vec {
    double x, y, z;
};
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec operator*(double s, Vec a) { return {s * a.x, s * a.y, s * a.z}; }
double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// A zero vector comes back unchanged, which avoids a division by zero.
Vec unit(Vec a)
{
    double l = std::sqrt(dot(a, a));
    return l > 0 ? (1 / l) * a : a;
}

// One light of the test's own model, in the renderer's frame (z negated).
struct ModelLight {
    // The model treats 1 as ambient, 2 as distant, 3 as point and 4 as spot.
    int kind;
    Vec colour;
    Vec position;
    Vec direction;  // toward the light
    // 0 keeps full strength at any distance, 1 divides by the distance and 2 by its square.
    int attenuation;
    double hotspot, falloff;  // full angles, degrees
};

struct ModelSurface {
    Vec ambient, diffuse, specular;
    double shininess;
};

// Returns the colour at point P with normal N, seen along V, which points toward the viewer. Each
// light adds its share, then the sum is scaled down if a channel exceeds 1 and negative channels
// become 0. N, V and the light directions must be unit vectors, since their dot products are used
// as cosines.
Vec shadeModel(const std::vector<ModelLight>& lights, const ModelSurface& s, Vec P, Vec N, Vec V)
{
    const double pi = 3.14159265358979323846;
    // The highlight width grows with shininess: 0 gives 0.001 and 1 gives 10 to the power -0.3,
    // about 0.5012. LightsAndSurfacesRecords checks the renderer's records against the same two
    // values.
    double k = std::pow(10.0, 2.7 * s.shininess - 3);
    bool onlyAmbient = true;
    for (const ModelLight& l : lights)
        onlyAmbient = onlyAmbient && l.kind == 1;
    // Together with the line that computes t, this gives the cosine between the mirrored light
    // direction and the view: 2(N.L)(N.V) - V.L. Ambient lights never read it, so 0 does no harm
    // when there are no others.
    double n = onlyAmbient ? 0 : 2 * dot(N, V);
    Vec A{0, 0, 0};
    auto mul = [](Vec a, Vec b) { return Vec{a.x * b.x, a.y * b.y, a.z * b.z}; };
    for (const ModelLight& l : lights) {
        if (l.kind == 1) {
            A = A + mul(l.colour, s.ambient);
            continue;
        }
        Vec L = l.direction;
        double a = 1, dist = 0;
        if (l.kind != 2) {
            Vec d = l.position - P;
            dist = std::sqrt(dot(d, d));
            L = unit(d);
            // At distance 2 the factor is 0.5 for inverse linear and 0.25 for inverse square, the
            // values the point light cases expect.
            a = l.attenuation == 1 ? 1 / dist : l.attenuation == 2 ? 1 / (dist * dist) : 1;
        }
        double d = dot(N, L);
        // A light behind the face gives neither diffuse light nor a highlight.
        if (d <= 0)
            continue;
        if (l.kind == 4) {
            // The cosine of the angle between the spot's axis and the line to the point; it falls
            // as the point moves off the axis.
            double q = dot(L, l.direction);
            // The angles are full cone angles, so dividing by 360 halves them and turns them into
            // radians: a hotspot of 20 compares against the cosine of 10 degrees.
            double ch = std::cos(l.hotspot * pi / 360), cf = std::cos(l.falloff * pi / 360);
            if (q <= cf)
                continue;
            // Between the two cones the strength rises linearly in the cosine, from 0 at the
            // falloff to 1 at the hotspot. If both angles are equal this branch cannot be reached,
            // so the divisor is never 0.
            if (q < ch)
                a *= (q - cf) / (ch - cf);
        }
        Vec D = (a * d) * s.diffuse;
        double t = d * n - dot(V, L);
        if (t > 0) {
            // The curve gives 1 at t = 1 for any width and drops faster for a small k: with k =
            // 0.001, t = 0.9 leaves only about 0.009.
            double h = t * k / (k + 1 - t);
            // A spot's highlight fades with both its cone and its distance. For a distant light or
            // an unattenuated point light the factor is 1, so skipping it changes nothing.
            if (l.kind == 4 || (l.kind == 3 && l.attenuation != 0))
                h *= a;
            D = D + h * s.specular;
        }
        // The light's colour tints the highlight as well as the diffuse part.
        A = A + mul(l.colour, D);
    }
    double m = std::max({A.x, A.y, A.z});
    // All channels are divided by the largest one, which keeps the hue: (2, 1, 0.5) becomes (1,
    // 0.5, 0.25). Clamping each channel would give (1, 1, 0.5).
    if (m > 1)
        A = (1 / m) * A;
    return {std::max(A.x, 0.0), std::max(A.y, 0.0), std::max(A.z, 0.0)};
}

// Hands a model light to the renderer in single precision. The intensity is fixed at 1, so the
// colour alone sets the strength and matches the model, which has no intensity.
void addLight(const ModelLight& m)
{
    BasicLightInput l{};
    l.kind = static_cast<std::uint32_t>(m.kind);
    l.colour[0] = static_cast<float>(m.colour.x);
    l.colour[1] = static_cast<float>(m.colour.y);
    l.colour[2] = static_cast<float>(m.colour.z);
    l.intensity = 1;
    l.position[0] = static_cast<float>(m.position.x);
    l.position[1] = static_cast<float>(m.position.y);
    l.position[2] = static_cast<float>(m.position.z);
    l.direction[0] = static_cast<float>(m.direction.x);
    l.direction[1] = static_cast<float>(m.direction.y);
    l.direction[2] = static_cast<float>(m.direction.z);
    l.attenuation = static_cast<std::uint32_t>(m.attenuation);
    l.hotspot = static_cast<float>(m.hotspot);
    l.falloff = static_cast<float>(m.falloff);
    ASSERT_EQ(basicAddLight(&l), 0);
}

// The ten floats are in a fixed order: ambient, diffuse and specular colour, then shininess.
BasicSurface* internModel(const ModelSurface& s)
{
    float v[10] = {float(s.ambient.x),
                   float(s.ambient.y),
                   float(s.ambient.z),
                   float(s.diffuse.x),
                   float(s.diffuse.y),
                   float(s.diffuse.z),
                   float(s.specular.x),
                   float(s.specular.y),
                   float(s.specular.z),
                   float(s.shininess)};
    return basicInternSurface(v);
}

// Rounds down as floatToByte does: 0.5 * 255 is 127.5 and gives 127. Negative input needs no care,
// as shadeModel returns none.
int level(double c) { return c >= 1 ? 255 : static_cast<int>(std::floor(c * 255)); }

class Shading : public BasicFrameTest {};

// Each case builds a frame, adds its lights, builds the light records and only then shades one
// point. Simple cases carry an expected colour worked out by hand, which checks the renderer
// independently of shadeModel; the others are compared with the model.
TEST_F(Shading, ShadePointFollowsTheModel)
{
    // 20 degrees is half the spot cases' falloff of 40.
    const double cf = std::cos(20 * 3.14159265358979323846 / 180);
    struct Case {
        const char* name;
        std::vector<ModelLight> lights;
        ModelSurface surface;
        Vec P, N, V;
        Vec want;  // negative: from the model
    };
    const Vec up{0, 0, -1};  // toward the viewer in the renderer's frame
    const Vec slant = unit({0.3, 0.2, -1});
    const ModelSurface grey{{1, 1, 1}, {0.8, 0.6, 0.4}, {1, 1, 1}, 0.5};
    // With a white diffuse colour and no highlight or ambient part, the result is just the light's
    // strength times the cosine at the normal, so attenuation and cone factors can be read off
    // directly.
    const ModelSurface matte{{0, 0, 0}, {1, 1, 1}, {0, 0, 0}, 0};
    // The matte spot cases hang the light 5 units above the origin, so moving the point by 5 *
    // tan(a) puts it at angle a off the axis. 0.2618 radians is 15 degrees, between the 10 degree
    // hotspot and the 20 degree falloff; the next case lies 0.0001 radians beyond the falloff and
    // must be black.
    const Case cases[] = {
        {"ambient 0.5", {{1, {0.5, 0.5, 0.5}, {}, {}, 0, 0, 0}}, grey, {}, up, up, {0.5, 0.5, 0.5}},
        {"ambient over 1 keeps its hue", {{1, {2, 1, 0.5}, {}, {}, 0, 0, 0}}, grey, {}, up, up, {1, 0.5, 0.25}},
        {"distant with highlight", {{2, {1, 1, 1}, {}, slant, 0, 0, 0}}, grey, {}, up, up, {-1, 0, 0}},
        {"distant behind the face", {{2, {1, 1, 1}, {}, {0, 0, 1}, 0, 0, 0}}, grey, {}, up, up, {0, 0, 0}},
        {"point, no attenuation", {{3, {1, 1, 1}, {0, 0, -2}, {}, 0, 0, 0}}, matte, {}, up, up, {1, 1, 1}},
        {"point, inverse linear", {{3, {1, 1, 1}, {0, 0, -2}, {}, 1, 0, 0}}, matte, {}, up, up, {0.5, 0.5, 0.5}},
        {"point, inverse square", {{3, {1, 1, 1}, {0, 0, -2}, {}, 2, 0, 0}}, matte, {}, up, up, {0.25, 0.25, 0.25}},
        {"point with highlight",
         {{3, {1, 1, 1}, {1, 2, -3}, {}, 1, 0, 0}},
         grey,
         {},
         up,
         unit({0.1, -0.2, -1}),
         {-1, 0, 0}},
        {"spot in the hotspot", {{4, {1, 1, 1}, {0, 0, -5}, up, 0, 20, 40}}, matte, {}, up, up, {1, 1, 1}},
        {"spot on the ramp",
         {{4, {1, 1, 1}, {0, 0, -5}, up, 0, 20, 40}},
         matte,
         {5 * std::tan(0.2618), 0, 0},
         up,
         up,
         {-1, 0, 0}},
        {"spot just outside the falloff",
         {{4, {1, 1, 1}, {0, 0, -5}, up, 0, 20, 40}},
         matte,
         {5 * std::tan(std::acos(cf) + 1e-4), 0, 0},
         up,
         up,
         {0, 0, 0}},
        {"spot with attenuation and highlight",
         {{4, {1, 0.5, 0.2}, {0.5, 0, -3}, up, 2, 30, 60}},
         grey,
         {},
         up,
         up,
         {-1, 0, 0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        begin();
        for (const ModelLight& l : k.lights)
            addLight(l);
        ASSERT_EQ(buildBasicLightRecords(), 0);
        basicFrame.surface = internModel(k.surface);
        // The two pointer arrays run in parallel and copy point, normal and view into the frame in
        // single precision.
        const Vec* v[3] = {&k.P, &k.N, &k.V};
        float* out[3] = {basicFrame.point, basicFrame.normal, basicFrame.view};
        for (int i = 0; i < 3; ++i) {
            out[i][0] = float(v[i]->x), out[i][1] = float(v[i]->y), out[i][2] = float(v[i]->z);
        }
        float c[3];
        basicShadePoint(c);
        Vec want = k.want.x < 0 ? shadeModel(k.lights, k.surface, k.P, k.N, k.V) : k.want;
        EXPECT_NEAR(c[0], want.x, 1e-5);
        EXPECT_NEAR(c[1], want.y, 1e-5);
        EXPECT_NEAR(c[2], want.z, 1e-5);
        // Guards the model cases against passing because both sides are black.
        if (k.want.x < 0) {
            EXPECT_GT(want.x, 0.01);
        }
        basicFreeBuffers();
    }
    // The conversion rounds down and limits its input: anything above 1 gives 255, while negative
    // infinity and NaN give 0.
    EXPECT_EQ(floatToByte(0.5f), 127);
    EXPECT_EQ(floatToByte(1.0f), 255);
    EXPECT_EQ(floatToByte(std::nanf("")), 0);
    EXPECT_EQ(floatToByte(INFINITY), 0 + 255 * 1);  // above 1 is 1
    EXPECT_EQ(floatToByte(-INFINITY), 0);
}

TEST_F(Shading, LightsAndSurfacesRecords)
{
    begin();
    BasicLightInput l{};
    l.kind = basicLightPoint;
    // A light of zero intensity is accepted but not stored, so the count and the flags stay at 0.
    // Unknown kinds, tried next with 5 and 0, are refused with -1.
    l.intensity = 0;
    EXPECT_EQ(basicAddLight(&l), 0);
    EXPECT_EQ(basicLightCount(), 0);
    EXPECT_EQ(basicLightFlags(), 0u);
    l.kind = 5;
    l.intensity = 1;
    EXPECT_EQ(basicAddLight(&l), -1);
    l.kind = 0;
    EXPECT_EQ(basicAddLight(&l), -1);
    // A light whose position equals its target has a zero direction and
    // lights nothing.
    float zero[3] = {0, 0, 0};
    // The returned length is 0 and the vector stays zero instead of turning into NaN.
    EXPECT_EQ(vecNormalizeLength(zero), 0.0);
    EXPECT_EQ(zero[0], 0.0f);
    l.kind = basicLightDistant;
    std::memcpy(l.direction, zero, sizeof zero);
    l.colour[0] = l.colour[1] = l.colour[2] = 1;
    // The light is stored and sets its flag despite its zero direction. Its cosine with any normal
    // is 0, so the shaded colour is black.
    ASSERT_EQ(basicAddLight(&l), 0);
    EXPECT_EQ(basicLightFlags(), static_cast<std::uint32_t>(lightFlagDistant));
    ASSERT_EQ(buildBasicLightRecords(), 0);
    basicFrame.surface = surface(1, 1, 1);
    basicFrame.normal[2] = basicFrame.view[2] = -1;
    float c[3];
    basicShadePoint(c);
    EXPECT_EQ(c[0], 0.0f);

    float one[3] = {1, 1, 1}, neg[3] = {0.5f, 0.5f, -0.2f}, above[3] = {0.5f, 0.5f, 1.2f},
          mixed[3] = {0.5f, 0.26f, 0.9f};
    // Each channel in 0 to 1 gives a step of 0 to 7, so regular slots run from 0 to 511. Slot 512
    // takes every colour here with a channel outside that range.
    EXPECT_EQ(basicSurfaceSlot(one), 7 * 64 + 7 * 8 + 7);
    EXPECT_EQ(basicSurfaceSlot(neg), 512);
    EXPECT_EQ(basicSurfaceSlot(above), 512);
    // The third channel weighs most: 0.9 gives step 7 times 64, 0.26 gives 2 times 8 and 0.5 gives
    // 3. That 0.5 gives 3 and not 4 fits a scale just under 8.
    EXPECT_EQ(basicSurfaceSlot(mixed), 64 * 7 + 8 * 2 + 3);
    // The two surfaces differ only in shininess, so they must become two records. Interning the
    // first again returns the same pointer, and the count grows by two, not three.
    float a[10] = {0, 0, 0, 0.5f, 0.5f, 0.5f, 1, 1, 1, 0};
    float b[10] = {0, 0, 0, 0.5f, 0.5f, 0.5f, 1, 1, 1, 1};
    int before = basicSurfaceCount();
    BasicSurface* sa = basicInternSurface(a);
    BasicSurface* sb = basicInternSurface(b);
    EXPECT_NE(sa, sb);
    EXPECT_EQ(basicInternSurface(a), sa);
    EXPECT_EQ(basicSurfaceCount(), before + 2);
    EXPECT_NEAR(sa->highlightWidth, 0.001, 1e-7);
    EXPECT_NEAR(sb->highlightWidth, 0.5012, 1e-4);
}

// Geometry of the mode tests: a triangle in front of the eye and lights.
struct Scene {
    Pixel2 p[3];
    double z[3];
};

// Draws one triangle in each shading mode and compares the pixels with shadeModel. The lights and
// the material are kept as members so that the renderer and the model get the same input.
class Modes : public BasicFrameTest {
protected:
    std::vector<ModelLight> lights;
    ModelSurface material{{0.2, 0.2, 0.2}, {0.9, 0.7, 0.5}, {0.8, 0.8, 0.8}, 0.6};

    // Called after begin, so that the lights and the surface belong to the frame being drawn. The
    // three lights cover ambient, attenuated point and spot, each through its own path in the
    // model.
    void lightsOn()
    {
        lights = {{1, {0.2, 0.2, 0.2}, {}, {}, 0, 0, 0},
                  {3, {0.8, 0.8, 0.7}, {4, 12, -6}, {}, 1, 0, 0},
                  {4, {0.6, 0.6, 0.9}, {12, 4, -9}, unit({0.2, 0.1, -1}), 0, 50, 120}};
        for (const ModelLight& l : lights)
            addLight(l);
        basicFrame.surface = internModel(material);
    }
    // The renderer's frame: x, world y, and z negated.
    Vec frame(Pixel2 p, double z) const { return {p.x, worldY(p.y), -z}; }
};

TEST_F(Modes, FlatLightsOnceAtTheVertexAverage)
{
    // The last argument picks the shading mode: 1 is flat, 2 per vertex and 3 per pixel.
    begin(16, 16, 1);
    lightsOn();
    const Pixel2 p[3] = {{1.5, 1.5}, {14.5, 3.5}, {4.5, 14.5}};
    polygon({p[0], p[1], p[2]}, 1.0);
    Vec a = frame(p[0], 1), b = frame(p[1], 1), c = frame(p[2], 1);
    Vec centre = (1.0 / 3) * (a + b + c);
    // No normals are passed to polygon here, so the face's own normal is expected, turned toward
    // the eye.
    Vec N{0, 0, -1};  // toward the eye
    Vec V{0, 0, -1};
    Vec want = shadeModel(lights, material, centre, N, V);
    // Pixels are packed with red in the lowest byte, then green and blue, and 0xFF on top.
    std::uint32_t word = static_cast<std::uint32_t>(level(want.x)) | static_cast<std::uint32_t>(level(want.y)) << 8 |
                         static_cast<std::uint32_t>(level(want.z)) << 16 | 0xFF000000u;
    int n = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if (covered(x, y)) {
                EXPECT_NEAR(static_cast<int>(at(x, y) & 0xFF), static_cast<int>(word & 0xFF), 1);
                // Flat shading gives the whole triangle one colour, so each covered pixel must
                // equal the one at (7, 7), which lies inside it.
                EXPECT_EQ(at(x, y), at(7, 7));
                ++n;
            }
    // The triangle's area is 81.5 pixels, so a count above 50 shows that the loop really compared
    // something.
    EXPECT_GT(n, 50);
}

TEST_F(Modes, PerVertexMatchesBarycentricColours)
{
    begin(16, 16, 2);
    lightsOn();
    const Pixel2 p[3] = {{1.5, 1.5}, {14.5, 3.5}, {4.5, 14.5}};
    // Normals given in the world (z up), tilted apart.
    const Vec n[3] = {unit({0.3, 0, -1}), unit({-0.2, 0.3, -1}), unit({0, -0.4, -1})};
    double normals[9];
    for (int i = 0; i < 3; ++i)
        normals[3 * i] = n[i].x, normals[3 * i + 1] = n[i].y, normals[3 * i + 2] = n[i].z;
    polygon({p[0], p[1], p[2]}, 1.0, normals);
    Vec colour[3];
    for (int i = 0; i < 3; ++i) {
        // Without neg_normal a normal is reversed into the renderer's
        // frame: (-x, -y, z).
        Vec N{-n[i].x, -n[i].y, n[i].z};
        // The tilted normal (0.3, 0, -1), before scaling, becomes (-0.3, 0, -1) and so still faces
        // the eye.
        colour[i] = shadeModel(lights, material, frame(p[i], 1), N, {0, 0, -1});
    }
    // Twice the triangle's signed area, here 13 * 13 - 3 * 2 = 163. Dividing by it gives weights
    // that are 1 at their own vertex and 0 at the other two.
    double det = (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[2].x - p[0].x) * (p[1].y - p[0].y);
    int n2 = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            if (!covered(x, y))
                continue;
            double b1 = ((x - p[0].x) * (p[2].y - p[0].y) - (p[2].x - p[0].x) * (y - p[0].y)) / det;
            double b2 = ((p[1].x - p[0].x) * (y - p[0].y) - (x - p[0].x) * (p[1].y - p[0].y)) / det;
            // Colours are mixed first and rounded afterwards, so the renderer's stepping along a
            // row may differ by one level.
            Vec c = (1 - b1 - b2) * colour[0] + b1 * colour[1] + b2 * colour[2];
            std::uint32_t px = at(x, y);
            EXPECT_NEAR(static_cast<int>(px & 0xFF), level(c.x), 1) << x << "," << y;
            EXPECT_NEAR(static_cast<int>(px >> 8 & 0xFF), level(c.y), 1) << x << "," << y;
            EXPECT_NEAR(static_cast<int>(px >> 16 & 0xFF), level(c.z), 1) << x << "," << y;
            ++n2;
        }
    EXPECT_GT(n2, 50);
}

TEST_F(Modes, PerPixelMatchesTheModelAtEveryPixel)
{
    const Pixel2 p[3] = {{1.5, 1.5}, {14.5, 3.5}, {4.5, 14.5}};
    // Unequal depths tilt the triangle, so the position used for the point and spot lights changes
    // in depth from pixel to pixel too.
    const double z[3] = {1.0, -2.0, 0.5};
    // Bit 0 of the variant tilts the vertex normals apart and bit 1 switches to perspective, so
    // the four rounds cover each combination.
    for (int variant = 0; variant < 4; ++variant) {
        SCOPED_TRACE(testing::Message() << "variant " << variant);
        begin(16, 16, 3);
        bool perspective = (variant & 2) != 0;
        if (perspective) {
            // Restart with a perspective camera 20 units from the target.
            basicFreeBuffers();
            camera.kind = 2;
            camera.eye[2] = -20;
            camera.lensAngle = 60;
            int modes[3] = {3, 1, 1};
            ASSERT_EQ(basicBeginFrame(&camera, &image, modes), 0);
        }
        // Called after the possible restart, since the frame that begin opened has been freed by
        // then in the perspective variants.
        lightsOn();
        bool differ = (variant & 1) != 0;
        Vec n[3] = {unit({0, 0, -1}), unit({0, 0, -1}), unit({0, 0, -1})};
        if (differ)
            n[0] = unit({0.3, 0, -1}), n[1] = unit({-0.2, 0.3, -1}), n[2] = unit({0, -0.4, -1});
        double normals[9];
        for (int i = 0; i < 3; ++i)
            normals[3 * i] = n[i].x, normals[3 * i + 1] = n[i].y, normals[3 * i + 2] = n[i].z;
        // These are world coordinates, so z goes in as it is; frame negates it for the model's
        // side.
        std::vector<double> v;
        for (int i = 0; i < 3; ++i) {
            v.push_back(p[i].x);
            v.push_back(worldY(p[i].y));
            v.push_back(z[i]);
        }
        ASSERT_EQ(basicTakePolygon(3, v.data(), normals), 0);
        // Screen positions of the vertices, from the camera's own geometry.
        Vec eye{camera.eye[0], camera.eye[1], camera.eye[2]};
        Pixel2 s[3];
        Vec P[3], N[3];
        for (int i = 0; i < 3; ++i) {
            P[i] = frame(p[i], z[i]);
            N[i] = {-n[i].x, -n[i].y, n[i].z};
            if (perspective) {
                Vec e = P[i] - eye;
                // Half the image width over the tangent of half the 60 degree lens angle, about
                // 13.86 pixels per unit at distance 1.
                double f = 8 / std::tan(30 * 3.14159265358979323846 / 180);
                // 7.5 is the middle of pixels 0 to 15. The y term is negated because rows count
                // downward while world y goes up.
                s[i] = {f * e.x / e.z + 7.5, -f * e.y / e.z + 7.5};
            } else {
                s[i] = {P[i].x, 15 - P[i].y};
            }
        }
        // The weights come from the projected positions, not from p, because perspective moves the
        // vertices on the screen.
        double det = (s[1].x - s[0].x) * (s[2].y - s[0].y) - (s[2].x - s[0].x) * (s[1].y - s[0].y);
        int count = 0, worst = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                if (!covered(x, y))
                    continue;
                double b1 = ((x - s[0].x) * (s[2].y - s[0].y) - (s[2].x - s[0].x) * (y - s[0].y)) / det;
                double b2 = ((s[1].x - s[0].x) * (y - s[0].y) - (x - s[0].x) * (s[1].y - s[0].y)) / det;
                double b0 = 1 - b1 - b2;
                // The maps are linear on the screen: the position and normal
                // at a pixel are the screen-barycentric sums.
                Vec at3 = b0 * P[0] + b1 * P[1] + b2 * P[2];
                // A weighted sum of unit normals is shorter than 1 when they differ, so it is
                // scaled back before it is used for cosines.
                Vec normal = unit(b0 * N[0] + b1 * N[1] + b2 * N[2]);
                // Under perspective the direction to the eye changes with each pixel; in a
                // parallel view it is the same everywhere.
                Vec view = perspective ? unit(eye - at3) : Vec{0, 0, -1};
                Vec c = shadeModel(lights, material, at3, normal, view);
                std::uint32_t px = at(x, y);
                int got[3] = {int(px & 0xFF), int(px >> 8 & 0xFF), int(px >> 16 & 0xFF)};
                int want[3] = {level(c.x), level(c.y), level(c.z)};
                for (int k = 0; k < 3; ++k) {
                    EXPECT_NEAR(got[k], want[k], 2) << x << "," << y << " channel " << k;
                    worst = std::max(worst, std::abs(got[k] - want[k]));
                }
                ++count;
            }
        EXPECT_GT(count, 30);
        basicFreeBuffers();
    }
}

// Draws the same triangle twice, once alone and once with the start of its rows hidden. The values
// stepped along a row must also advance over hidden pixels, or the visible rest would be coloured
// as if the row began later.
TEST_F(Modes, ASpanHiddenAtItsStartColoursItsVisiblePixelsAsUnhidden)
{
    const Pixel2 p[3] = {{1.5, 1.5}, {14.5, 3.5}, {4.5, 14.5}};
    const Vec n[3] = {unit({0.3, 0, -1}), unit({-0.2, 0.3, -1}), unit({0, -0.4, -1})};
    double normals[9];
    for (int i = 0; i < 3; ++i)
        normals[3 * i] = n[i].x, normals[3 * i + 1] = n[i].y, normals[3 * i + 2] = n[i].z;
    begin(16, 16, 3);
    lightsOn();
    polygon({p[0], p[1], p[2]}, 1.0, normals);
    // The pixels are copied out because the next call frees the frame's buffers.
    std::vector<std::uint32_t> open(basicFrame.colour, basicFrame.colour + basicFrame.pixelCount);
    basicFreeBuffers();

    begin(16, 16, 3);
    lightsOn();
    // The strip needs its own surface, so the lit one is set aside and put back before the
    // triangle is drawn again.
    const BasicSurface* lit = basicFrame.surface;
    basicFrame.surface = surface(0, 1, 0);
    // A nearer strip over the left part of every row.
    polygon({{-0.5, -0.5}, {6.2, -0.5}, {6.2, 15.5}, {-0.5, 15.5}}, 3.0);
    basicFrame.surface = lit;
    polygon({p[0], p[1], p[2]}, 1.0, normals);
    int compared = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 7; x < 16; ++x)
            if ((open[static_cast<std::size_t>(y) * 16 + x] >> 24) != 0) {
                // No tolerance is allowed: both drawings must reach the same values at this pixel.
                // Only pixels the first drawing covered, those with a nonzero top byte, are
                // compared.
                EXPECT_EQ(at(x, y), open[static_cast<std::size_t>(y) * 16 + x]) << x << "," << y;
                ++compared;
            }
    EXPECT_GT(compared, 20);
}

}  // namespace
