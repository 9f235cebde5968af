// The ray-tracing hierarchy of the scan-line renderer (option flag 16):
// every instance's bounding box holds the primitives that stand for
// themselves in rays, the ones the scan has not reached wait in it until a
// ray needs them, and primitives the camera cannot see are reached by rays
// alone. Whole renders through a parallel camera looking along +z, so that
// world x and y map one to one onto the sample grid and every expected
// pixel is worked out here from the geometry: a mirror sphere over a checker
// floor, refraction through a tilted slab, a square outside the view seen in
// a mirror, two facing mirrors whose light stops at the ray-tree depth, and
// the boxes of placed instances.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kit/core/prims/composites.h"
#include "kit/core/prims/instance.h"
#include "kit/core/prims/polygon.h"
#include "kit/core/prims/primitives.h"
#include "kit/core/prims/sphere.h"
#include "kit/core/render/combine.h"
#include "kit/core/render/vertex.h"
#include "kit/core/scan/edges.h"
#include "kit/core/scan_fixture.h"
#include "kit/core/system/matrix.h"

namespace {

struct V3 {
    double x, y, z;
};
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(double s, V3 a) { return {s * a.x, s * a.y, s * a.z}; }
double dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 unit(V3 a) { return (1.0 / std::sqrt(dot(a, a))) * a; }

struct RayScene : ScanWorld {
    static constexpr int32_t kSize = 64;
    VlCamera* camera = nullptr;

    void TearDown() override
    {
        if (camera != nullptr)
            destroyCamera(camera);
        ScanWorld::TearDown();
    }
    // A parallel camera at z = -1000 looking along +z whose view spans as
    // many world units as it has pixels: world (x, y) is seen at sample
    // (x + 32, y + 32).
    int32_t open(const std::string& options, std::vector<const char*> surfaces, std::vector<const char*> lights = {})
    {
        if (camera == nullptr)
            camera = newDefaultCamera();
        camera->kind = 1;
        camera->viewWidth = kSize;
        camera->eye[2] = -1000.0f;
        camera->nearDist = 1.0f;
        camera->farDist = 5000.0f;
        int32_t status = start(kSize, kSize, 1, options.c_str(), camera);
        if (status != 0)
            return status;
        setCombineFunctions(renderer, combineOver, combineOver);
        status = renderer->setAttrProcs(renderer, surfaces.data(), static_cast<int32_t>(surfaces.size()), nullptr, 0);
        if (status == 0 && !lights.empty())
            status = renderer->setLightProcs(renderer, lights.data(), static_cast<int32_t>(lights.size()), nullptr, 0);
        return status;
    }
    // A flat polygon in world coordinates with its bound.
    VlPrim* polygon(const std::vector<V3>& corners, int16_t attribute)
    {
        const uint16_t shape[2] = {static_cast<uint16_t>(corners.size()), 3};
        void* data = nullptr;
        EXPECT_EQ(primNewData(ctx, kClassPolygon, const_cast<uint16_t*>(shape), &data), 0);
        auto* pd = static_cast<VlPolyData*>(data);
        float box[6] = {1e30f, 1e30f, 1e30f, -1e30f, -1e30f, -1e30f};
        for (size_t v = 0; v < corners.size(); ++v) {
            const float p[3] = {
                static_cast<float>(corners[v].x), static_cast<float>(corners[v].y), static_cast<float>(corners[v].z)};
            for (int k = 0; k < 3; ++k) {
                pd->vertices[v * 3 + k] = p[k];
                box[k] = std::min(box[k], p[k]), box[3 + k] = std::max(box[3 + k], p[k]);
            }
        }
        pd->format = 0;
        pd->attribute = attribute;
        VlPrim* p = nullptr;
        EXPECT_EQ(primCreate(ctx, &p, data, kClassPolygon), 0);
        p->flags |= kPrimKitMade;
        EXPECT_EQ(renderer->addPrim(renderer, p, box), 0);
        return p;
    }
    // A square facing the camera (its normal toward -z), or away from it.
    VlPrim* facingSquare(double x0, double y0, double x1, double y1, double z, int16_t attribute, bool towardCamera)
    {
        std::vector<V3> c = {{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}};
        if (towardCamera)
            std::reverse(c.begin(), c.end());
        return polygon(c, attribute);
    }
    void sphere(V3 centre, float radius, int16_t attribute)
    {
        void* data = nullptr;
        ASSERT_EQ(primNewData(ctx, kClassSphere, nullptr, &data), 0);
        auto* sd = static_cast<VlSphereData*>(data);
        sd->centre[0] = static_cast<float>(centre.x);
        sd->centre[1] = static_cast<float>(centre.y);
        sd->centre[2] = static_cast<float>(centre.z);
        sd->radius = radius;
        sd->pole[0] = 0, sd->pole[1] = 1, sd->pole[2] = 0;
        sd->seam[0] = 1, sd->seam[1] = 0, sd->seam[2] = 0;
        sd->attribute = attribute;
        sd->tessellation = 24;
        sd->expandFlags = kSphereNormals;
        VlPrim* p = nullptr;
        ASSERT_EQ(primCreate(ctx, &p, data, kClassSphere), 0);
        p->flags |= kPrimKitMade;
        float box[6] = {static_cast<float>(centre.x) - radius,
                        static_cast<float>(centre.y) - radius,
                        static_cast<float>(centre.z) - radius,
                        static_cast<float>(centre.x) + radius,
                        static_cast<float>(centre.y) + radius,
                        static_cast<float>(centre.z) + radius};
        ASSERT_EQ(renderer->addPrim(renderer, p, box), 0);
    }
    // The pixel in column c, output row k from the top, and the world point
    // (x, y) of its centre.
    const uint8_t* at(const std::vector<uint8_t>& img, int32_t c, int32_t k) const
    {
        return &img[(static_cast<size_t>(k) * kSize + c) * 4];
    }
    static double worldX(int32_t c, double f = 0.5) { return c + f - kSize / 2.0; }
    static double worldY(int32_t k, double f = 0.5) { return kSize - k - f - kSize / 2.0; }
    // The root's box and its lists, while the renderer lives.
    VlBBoxData* rootBox() const
    {
        VlPrim* h = renderer->rc.hierarchy;
        return h != nullptr ? static_cast<VlBBoxData*>(h->data) : nullptr;
    }
    static int32_t count(const VlBBoxData* d, bool pending)
    {
        int32_t n = 0;
        if (pending)
            for (const VlBBoxPending* p = d->pending; p != nullptr; p = p->next)
                ++n;
        else
            for (const VlBBoxChild* c = d->children; c != nullptr; c = c->next)
                ++n;
        return n;
    }
};

// Byte of a colour component on the output scale.
int byteOf(double v) { return static_cast<int>(v * 255.0); }

// Surfaces: a pure mirror, and two flat colours.
const char* kMirror = "ADS ambColor=0,0,0 diffColor=0,0,0 specColor=0,0,0 shininess=0 reflBlend=1";
const char* kWhite = "flat color=1,1,1,1";
const char* kBlue = "flat color=0.2,0.4,0.6,1";
const char* kRed = "flat color=1,0,0,1";

TEST_F(RayScene, FlagSixteenGivesTheRootItsBoxAndTheBoxItsPrimitives)
{
    // Without ray tracing there is no hierarchy.
    ASSERT_EQ(open("", {kWhite}), 0);
    facingSquare(-10, -10, 10, 10, 100, 0, true);
    ASSERT_EQ(render(), 0);
    EXPECT_EQ(renderer->rc.hierarchy, nullptr);

    // With it the root instance's box is the hierarchy; the square, drawn,
    // stands for itself in it, and a square outside the view, which no ray
    // has needed, still waits there as a ray-trace-only registration.
    ASSERT_EQ(open("flags=16", {kWhite}), 0);
    VlPrim* seen = facingSquare(-10, -10, 10, 10, 100, 0, true);
    VlPrim* unseen = facingSquare(100, 100, 120, 120, 100, 0, true);
    ASSERT_EQ(render(), 0);
    VlPrim* h = renderer->rc.hierarchy;
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->cls->id, kClassBBox);
    // The box holds the root instance, which the scan has let go behind
    // its bottom row.
    ASSERT_NE(h->owner, nullptr);
    EXPECT_EQ(h->owner->ssObject, h);
    EXPECT_EQ(h->owner->parent, nullptr);
    const VlBBoxData* d = rootBox();
    ASSERT_EQ(count(d, false), 1);
    EXPECT_EQ(d->children->prim, seen);
    EXPECT_EQ(seen->rayRef1, seen);
    ASSERT_EQ(count(d, true), 1);
    EXPECT_EQ(d->pending->key, -100.5f);
    EXPECT_EQ(static_cast<YSortEntry*>(d->pending->target)->payload, unseen);
    // The root's bound holds both squares: the box tests rays against it.
    EXPECT_EQ(d->flags & kBBoxUnbounded, 0u);
    EXPECT_FLOAT_EQ(d->bound.v[0], -10.0f);
    EXPECT_FLOAT_EQ(d->bound.v[4], 120.0f);
}

TEST_F(RayScene, ASquareOutsideTheViewIsSeenInAMirror)
{
    // A mirror at 45 degrees sends the eye rays (0, 0, 1) straight up, to a
    // red square above the view that the scan never draws: the first ray to
    // reach the root's box expands it.
    ASSERT_EQ(open("flags=16", {kMirror, kRed}), 0);
    polygon({{-20, -20, 180}, {-20, 20, 220}, {20, 20, 220}, {20, -20, 180}}, 0);
    polygon({{-30, 60, 150}, {30, 60, 150}, {30, 60, 250}, {-30, 60, 250}}, 1);
    ASSERT_EQ(render(), 0);
    const std::vector<uint8_t> img = image();
    int mirrored = 0;
    for (int32_t k = 0; k < kSize; ++k)
        for (int32_t c = 0; c < kSize; ++c) {
            const double x = worldX(c), y = worldY(k);
            const bool inside = std::fabs(x) < 19 && std::fabs(y) < 19;
            const bool outside = std::fabs(x) > 21 || std::fabs(y) > 21;
            const uint8_t* p = at(img, c, k);
            if (inside) {
                ++mirrored;
                EXPECT_EQ(p[0], 255) << c << "," << k;
                EXPECT_EQ(p[1], 0) << c << "," << k;
                EXPECT_EQ(p[2], 0) << c << "," << k;
            } else if (outside) {
                EXPECT_EQ(p[0], 0) << c << "," << k;  // the square itself is out of sight
            }
        }
    EXPECT_GT(mirrored, 1000);
    // No registration is left: the red square stands for itself now.
    EXPECT_EQ(count(rootBox(), true), 0);
    EXPECT_EQ(count(rootBox(), false), 2);
}

TEST_F(RayScene, ARayReachesASquareBeforeTheScanAndTheScanStillDrawsIt)
{
    // A mirror in the upper rows sends the eye rays straight down, to a red
    // square in the lower rows that waits for its row in the Y-sort list:
    // the ray takes its marker off and enters it at once.
    ASSERT_EQ(open("flags=16", {kMirror, kRed}), 0);
    polygon({{-15, 30, 190}, {15, 30, 190}, {15, 10, 210}, {-15, 10, 210}}, 0);
    polygon({{-20, -10, 220}, {20, -10, 220}, {20, -30, 180}, {-20, -30, 180}}, 1);
    ASSERT_EQ(render(), 0);
    const std::vector<uint8_t> img = image();
    int mirrored = 0, drawn = 0;
    for (int32_t k = 0; k < kSize; ++k)
        for (int32_t c = 0; c < kSize; ++c) {
            const double x = worldX(c), y = worldY(k);
            const uint8_t* p = at(img, c, k);
            const bool inMirror = std::fabs(x) < 14 && y > 11 && y < 29;
            const bool inSquare = std::fabs(x) < 19 && y > -29 && y < -11;
            if (!inMirror && !inSquare)
                continue;
            ++(inMirror ? mirrored : drawn);
            EXPECT_EQ(p[0], 255) << c << "," << k;
            EXPECT_EQ(p[1], 0) << c << "," << k;
        }
    EXPECT_GT(mirrored, 300);
    EXPECT_GT(drawn, 500);
    EXPECT_EQ(count(rootBox(), true), 0);
    EXPECT_EQ(count(rootBox(), false), 2);
}

// Where the mirror direction from a point of the sphere meets the floor
// y = kFloorY: the checker cell's colour index (0 or 1), or -1 when it
// leaves above the floor or past its edge.
constexpr double kFloorY = -40, kCell = 50, kFloorHalf = 400;
int floorCell(V3 p, V3 n)
{
    const V3 d{0, 0, 1};
    const V3 r = d - (2 * dot(d, n)) * n;
    if (r.y >= -1e-9)
        return -1;
    const double t = (kFloorY - p.y) / r.y;
    const V3 q = p + t * r;
    if (std::fabs(q.x) >= kFloorHalf || std::fabs(q.z) >= kFloorHalf)
        return -1;
    const int i = static_cast<int>(std::floor(q.x / kCell)), j = static_cast<int>(std::floor(q.z / kCell));
    return ((i + j) % 2 + 2) % 2;
}

TEST_F(RayScene, MirrorSphereOverACheckerFloorShowsTheCellItsMirrorDirectionMeets)
{
    // The floor lies below the view: only the sphere's reflections show it.
    ASSERT_EQ(open("flags=16", {kMirror, kWhite, kBlue}), 0);
    const V3 centre{0, 4, 200};
    const double radius = 24;
    sphere(centre, static_cast<float>(radius), 0);
    const int n = static_cast<int>(2 * kFloorHalf / kCell);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const double x0 = -kFloorHalf + i * kCell, z0 = -kFloorHalf + j * kCell;
            const int16_t colour = static_cast<int16_t>(1 + ((i + j) % 2 + 2) % 2);
            polygon({{x0, kFloorY, z0},
                     {x0 + kCell, kFloorY, z0},
                     {x0 + kCell, kFloorY, z0 + kCell},
                     {x0, kFloorY, z0 + kCell}},
                    colour);
        }
    ASSERT_EQ(render(), 0);
    const std::vector<uint8_t> img = image();
    const double colours[3][3] = {{0, 0, 0}, {1, 1, 1}, {0.2, 0.4, 0.6}};
    int checked[3] = {0, 0, 0};
    for (int32_t k = 0; k < kSize; ++k)
        for (int32_t c = 0; c < kSize; ++c) {
            // The pixel is checked when its whole square, and normals a
            // degree off the sphere's (its facets' interpolated normals),
            // all meet the same cell.
            int cell = -2;
            bool firm = true;
            for (double fx : {0.0, 0.5, 1.0})
                for (double fy : {0.0, 0.5, 1.0})
                    for (int tilt = 0; tilt < 5 && firm; ++tilt) {
                        const double x = worldX(c, fx) - centre.x, y = worldY(k, fy) - centre.y;
                        const double rr = radius * radius - x * x - y * y;
                        if (rr < 4 * radius) {  // near or past the rim
                            firm = false;
                            break;
                        }
                        const V3 p{x + centre.x, y + centre.y, centre.z - std::sqrt(rr)};
                        V3 nrm = (1.0 / radius) * (p - centre);
                        const double e = 0.0175;
                        const V3 tilts[5] = {{0, 0, 0}, {e, 0, 0}, {-e, 0, 0}, {0, e, 0}, {0, -e, 0}};
                        nrm = unit(nrm + tilts[tilt]);
                        const int f = floorCell(p, nrm);
                        if (cell == -2)
                            cell = f;
                        else if (cell != f)
                            firm = false;
                    }
            if (!firm)
                continue;
            const int index = cell + 1;
            ++checked[index];
            const uint8_t* px = at(img, c, k);
            for (int ch = 0; ch < 3; ++ch)
                EXPECT_NEAR(px[ch], byteOf(colours[index][ch]), 1) << c << "," << k << " cell " << cell;
        }
    // Every kind of pixel was seen: the sky, and cells of both colours.
    EXPECT_GT(checked[0], 100);
    EXPECT_GT(checked[1], 30);
    EXPECT_GT(checked[2], 30);
}

// The refracted direction by the renderer's rule: eta is the ior entering
// a face and its inverse leaving one; n faces against d.
V3 refract(V3 d, V3 n, double eta)
{
    if (dot(n, d) > 0)
        n = -1.0 * n;
    const double ci = -dot(n, d);
    const double k = 1 - (1 - ci * ci) * eta * eta;
    return k >= 0 ? eta * d + (eta * ci - std::sqrt(k)) * n : d - (2 * dot(n, d)) * n;
}

TEST_F(RayScene, RefractionThroughATiltedSlabShiftsTheStripesBehindIt)
{
    // Stripes 8 units wide at z = 400 behind a slab 40 thick whose faces
    // turn 30 degrees about y; the eye rays bend in and out by the ior.
    const double theta = 30 * M_PI / 180, thickness = 40;
    const V3 nFront{std::sin(theta), 0, -std::cos(theta)}, along{std::cos(theta), 0, std::sin(theta)};
    const V3 front{0, 0, 150};
    const V3 back = front - thickness * nFront;
    for (const double ior : {1.0, 0.75}) {
        SCOPED_TRACE(ior);
        const std::string glass = "ADS ambColor=0,0,0 diffColor=0,0,0 specColor=0,0,0 shininess=0 transparency=1 "
                                  "transBlend=1 ior=" +
                                  std::to_string(ior);
        ASSERT_EQ(open("flags=16", {glass.c_str(), kRed, "flat color=0,1,0,1"}), 0);
        auto face = [&](V3 o, double half, bool towardCamera) {
            std::vector<V3> c = {o + (-half) * along + V3{0, -30, 0},
                                 o + half * along + V3{0, -30, 0},
                                 o + half * along + V3{0, 30, 0},
                                 o + (-half) * along + V3{0, 30, 0}};
            if (towardCamera)
                std::reverse(c.begin(), c.end());
            polygon(c, 0);
        };
        face(front, 20, true);
        face(back, 40, false);
        for (int s = -8; s < 8; ++s)
            facingSquare(s * 8, -32, s * 8 + 8, 32, 400, static_cast<int16_t>(1 + ((s % 2) + 2) % 2), true);
        ASSERT_EQ(render(), 0);
        const std::vector<uint8_t> img = image();

        // Where the eye ray through world x meets the stripes: through the
        // front face, across the slab, out of the back face.
        auto stripe = [&](double x, bool* throughSlab) {
            const V3 d{0, 0, 1};
            const V3 o{x, 0, 0};
            const double tf = dot(front - o, nFront) / dot(d, nFront);
            const V3 pf = o + tf * d;
            *throughSlab = std::fabs(dot(pf - front, along)) < 20;
            V3 q = o, dir = d;
            if (*throughSlab) {
                const V3 inside = unit(refract(d, nFront, ior));
                const double tb = dot(back - pf, nFront) / dot(inside, nFront);
                q = pf + tb * inside;
                dir = unit(refract(inside, nFront, 1 / ior));
            }
            const V3 hit = q + ((400 - q.z) / dir.z) * dir;
            return static_cast<int>(std::floor(hit.x / 8));
        };
        int checked = 0, shifted = 0;
        const int32_t k = kSize / 2;  // the slab's faces are upright: one row tells all
        for (int32_t c = 0; c < kSize; ++c) {
            bool s0, s1, s2;
            const int a = stripe(worldX(c, 0.0), &s0), m = stripe(worldX(c, 0.5), &s1), b = stripe(worldX(c, 1.0), &s2);
            if (a != m || m != b || s0 != s1 || s1 != s2 || !s1)
                continue;
            ++checked;
            bool straight;
            if (stripe(worldX(c), &straight) != static_cast<int>(std::floor(worldX(c) / 8)))
                ++shifted;
            const bool red = ((m % 2) + 2) % 2 == 0;
            const uint8_t* px = at(img, c, k);
            EXPECT_EQ(px[0], red ? 255 : 0) << "column " << c;
            EXPECT_EQ(px[1], red ? 0 : 255) << "column " << c;
        }
        EXPECT_GT(checked, 20);
        if (ior != 1.0) {
            EXPECT_GT(shifted, 5);  // the ior moves what the slab shows
        }
    }
}

TEST_F(RayScene, FacingMirrorsStopAtTheRayTreeDepth)
{
    // The eye rays meet a half mirror facing the camera; its reflection
    // meets a second one facing it, whose back the camera does not see, and
    // so on: each bounce adds its own colour e at half the weight of the
    // one before, for the bounces the depth allows.
    const char* half = "ADS ambColor=0.4,0.2,0.1 diffColor=0,0,0 specColor=0,0,0 shininess=0 reflBlend=0.5";
    const double e[3] = {0.4, 0.2, 0.1};
    for (const int depth : {0, 1, 2, 4}) {
        SCOPED_TRACE(depth);
        ASSERT_EQ(open("flags=16 rayTreeDepth=" + std::to_string(depth), {half}, {"ambient color=1,1,1"}), 0);
        facingSquare(-20, -20, 20, 20, 300, 0, true);
        facingSquare(-20, -20, 20, 20, 100, 0, false)->flags |= kPrimCullBack;
        ASSERT_EQ(render(), 0);
        const std::vector<uint8_t> img = image();
        double sum = 0, w = 1;
        for (int b = 0; b <= depth; ++b, w *= 0.5)
            sum += w;
        for (int32_t k = 16; k < 48; k += 5)
            for (int32_t c = 16; c < 48; c += 5)
                for (int ch = 0; ch < 3; ++ch)
                    EXPECT_NEAR(at(img, c, k)[ch], byteOf(e[ch] * sum), 1) << c << "," << k;
    }
}

TEST_F(RayScene, AOneSidedSurfaceTurnedAwayIsNotDrawn)
{
    // A one-sided square (its descriptor's twosided=0) in front of a wider
    // two-sided one: turned away from the camera it is culled, with rays on
    // too (kept for them, not drawn); turned toward it, it hides the centre.
    const char* oneSided = "ADS ambColor=0.4,0.2,0.1 diffColor=0,0,0 specColor=0,0,0 shininess=0 twosided=0";
    const char* behind = "ADS ambColor=0.1,0.3,0.5 diffColor=0,0,0 specColor=0,0,0 shininess=0";
    const double front[3] = {0.4, 0.2, 0.1}, back[3] = {0.1, 0.3, 0.5};
    for (const char* options : {"flags=0", "flags=16"})
        for (const bool toward : {false, true}) {
            SCOPED_TRACE(std::string(options) + (toward ? " toward" : " away"));
            ASSERT_EQ(open(options, {oneSided, behind}, {"ambient color=1,1,1"}), 0);
            facingSquare(-20, -20, 20, 20, 100, 0, toward);
            facingSquare(-30, -30, 30, 30, 200, 1, true);
            ASSERT_EQ(render(), 0);
            const std::vector<uint8_t> img = image();
            for (int ch = 0; ch < 3; ++ch) {
                EXPECT_EQ(at(img, 32, 32)[ch], byteOf(toward ? front[ch] : back[ch])) << ch;
                EXPECT_EQ(at(img, 5, 32)[ch], byteOf(back[ch])) << ch;  // world x = -26.5: only the wide one
            }
        }
}

// ---- Instances -------------------------------------------------------------------

// A scene node of the test application: a translation, a bound in its own
// space and the polygons its geometry marker delivers when expanded.
struct TNode {
    std::vector<TNode*> kids;
    float move[3] = {0, 0, 0};
    float bound[6] = {};
    std::vector<std::vector<V3>> polygons;
    int16_t attribute = 0;
    int expansions = 0;
};
TNode* gRoot = nullptr;
RayScene* gScene = nullptr;

int32_t rootOf(void*, VlNode* root)
{
    *root = gRoot;
    return 0;
}
int32_t hasKids(void*, VlNode node) { return static_cast<TNode*>(node)->kids.empty() ? 1 : 0; }
int32_t kidOf(void*, VlNode node, VlNode previous, VlNode* out)
{
    auto& kids = static_cast<TNode*>(node)->kids;
    auto it = previous == nullptr ? kids.begin() : std::find(kids.begin(), kids.end(), previous) + 1;
    if (it >= kids.end())
        return 1;
    *out = *it;
    return 0;
}
int32_t moveOf(void*, VlNode node, Matrix4f* m)
{
    auto* n = static_cast<TNode*>(node);
    if (n == gRoot)
        return 1;
    identityMatrix(m);
    translateMatrix(m, n->move[0], n->move[1], n->move[2]);
    return 0;
}
int32_t boundOf(void*, VlNode node, float b[6])
{
    auto* n = static_cast<TNode*>(node);
    if (n == gRoot)
        return 1;
    std::memcpy(b, n->bound, sizeof n->bound);
    return 0;
}
int32_t geometryOf(VlRenderer*, VlNode node)
{
    auto* n = static_cast<TNode*>(node);
    ++n->expansions;
    for (const std::vector<V3>& p : n->polygons)
        gScene->polygon(p, n->attribute);
    return 0;
}

TEST_F(RayScene, EachInstanceHasABoxInItsParentsAndRaysFindWhatItHolds)
{
    // Two placed instances under the root: a 45-degree mirror in view, and
    // above the view the red square it shows, delivered only when a ray
    // reaches its instance's box (moved with the instance to y = 60).
    ASSERT_EQ(open("flags=16", {kMirror, kRed}), 0);
    TNode root, mirror, square;
    root.kids = {&mirror, &square};
    mirror.move[2] = 200;
    mirror.polygons = {{{-20, -20, -20}, {-20, 20, 20}, {20, 20, 20}, {20, -20, -20}}};
    const float mb[6] = {-20, -20, -20, 20, 20, 20};
    std::memcpy(mirror.bound, mb, sizeof mb);
    square.move[1] = 60, square.move[2] = 200;
    square.polygons = {{{-30, 0, -50}, {30, 0, -50}, {30, 0, 50}, {-30, 0, 50}}};
    square.attribute = 1;
    const float sb[6] = {-30, 0, -50, 30, 0, 50};
    std::memcpy(square.bound, sb, sizeof sb);
    gRoot = &root;
    gScene = this;
    ASSERT_EQ(setSceneCallbacks(renderer, rootOf, hasKids, kidOf, moveOf, boundOf), 0);
    ASSERT_EQ(setPrimCallbacks(renderer, geometryOf, nullptr), 0);
    const int32_t status = render();
    gRoot = nullptr;
    gScene = nullptr;
    ASSERT_EQ(status, 0);

    const std::vector<uint8_t> img = image();
    int mirrored = 0;
    for (int32_t k = 0; k < kSize; ++k)
        for (int32_t c = 0; c < kSize; ++c)
            if (std::fabs(worldX(c)) < 19 && std::fabs(worldY(k)) < 19) {
                ++mirrored;
                EXPECT_EQ(at(img, c, k)[0], 255) << c << "," << k;
                EXPECT_EQ(at(img, c, k)[1], 0) << c << "," << k;
            }
    EXPECT_GT(mirrored, 1000);
    EXPECT_EQ(square.expansions, 1);
    // The root's box holds one box per instance, each owned by its
    // instance, each holding that instance's polygon.
    const VlBBoxData* d = rootBox();
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(count(d, false), 2);
    for (const VlBBoxChild* c = d->children; c != nullptr; c = c->next) {
        VlPrim* box = c->prim;
        ASSERT_EQ(box->cls->id, kClassBBox);
        ASSERT_NE(box->owner, nullptr);
        EXPECT_EQ(box->owner->ssObject, box);
        EXPECT_NE(box->owner->node, nullptr);
        const auto* inner = static_cast<const VlBBoxData*>(box->data);
        EXPECT_EQ(count(inner, true), 0);
        ASSERT_EQ(count(inner, false), 1);
        EXPECT_EQ(inner->children->prim->cls->id, kClassPolygon);
        EXPECT_EQ(inner->children->prim->owner, box->owner);
    }
}

}  // namespace
