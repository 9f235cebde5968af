// Scenes rendered through the kit's application interface.
#include "bench/kitscene/kitscene_lib.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>

#include "kit/kit.h"
#include "kit/kit_test_support.h"

namespace kitscene {

const int32_t kViewTooLarge = kVlViewTooLarge;

namespace {

// ---- Random numbers ---------------------------------------------------------------

// A small generator of our own, so that a seed gives the same scene on
// every machine and library.
struct Rng {
    uint64_t s;
    explicit Rng(uint32_t seed) : s(0x9E3779B97F4A7C15ull ^ seed) { next(); }
    uint64_t next()
    {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return s;
    }
    // Uniform in [lo, hi).
    double uniform(double lo, double hi) { return lo + (hi - lo) * static_cast<double>(next() >> 11) * 0x1.0p-53; }
};

// The default camera's view: eye at z = -16384 looking along +z; the half
// angle's tangent is 1 / t on the shorter side of the view.
constexpr double kDefaultEyeZ = -16384.0;
constexpr double kFov = 53.13;
double halfTangent() { return std::tan(kFov * 0.00872663888888889); }

struct Tangents {
    double x, y;
};
Tangents viewTangents(int32_t width, int32_t height)
{
    const double t = halfTangent();
    if (width >= height)
        return {t * width / height, t};
    return {t, t * height / width};
}

// ---- Shading ------------------------------------------------------------------------

constexpr int32_t kFlatLevels = 16;

void faceNormal(const Triangle& tri, double n[3])
{
    const float* v = tri.v;
    const double a[3] = {v[3] - v[0], v[4] - v[1], v[5] - v[2]};
    const double b[3] = {v[6] - v[0], v[7] - v[1], v[8] - v[2]};
    n[0] = a[1] * b[2] - a[2] * b[1];
    n[1] = a[2] * b[0] - a[0] * b[2];
    n[2] = a[0] * b[1] - a[1] * b[0];
    const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (int i = 0; i < 3; ++i)
        n[i] = len > 0 ? n[i] / len : 0.0;
}

// How much light a face turns to a light above, left and behind the eye.
double lightOf(const Triangle& tri)
{
    static const double L[3] = {-0.4 / 1.0488, 0.6 / 1.0488, -0.7 / 1.0488};
    double n[3];
    faceNormal(tri, n);
    return std::fabs(n[0] * L[0] + n[1] * L[1] + n[2] * L[2]);
}

const float kBase[3] = {0.95f, 0.78f, 0.52f};

std::vector<std::string> flatDescriptors(bool transparent)
{
    std::vector<std::string> d;
    for (int32_t i = 0; i < kFlatLevels; ++i) {
        const double g = 0.15 + 0.85 * i / (kFlatLevels - 1);
        char text[96];
        const char* alpha = transparent && i % 2 == 1 ? "0.6" : "1.0";
        std::snprintf(
            text, sizeof text, "flat color=%.4f,%.4f,%.4f,%s", g * kBase[0], g * kBase[1], g * kBase[2], alpha);
        d.push_back(text);
    }
    return d;
}

// ---- Output -------------------------------------------------------------------------

struct Delivery {
    Image* image;
    std::vector<uint8_t>* row;
    int32_t rows;
};
Delivery* gDelivery = nullptr;

int32_t onLines(VlRenderView*, int32_t done, int32_t)
{
    Delivery* d = gDelivery;
    const int32_t k = done - 1;
    const size_t bytes = static_cast<size_t>(d->image->width) * 4;
    if (k >= 0 && k < d->image->height)
        std::memcpy(&d->image->rgba[static_cast<size_t>(k) * bytes], d->row->data(), bytes);
    // Pixels without a surface keep what the buffer held: clear it for the next row.
    std::memset(d->row->data(), 0, bytes);
    ++d->rows;
    return 0;
}

// ---- Camera -------------------------------------------------------------------------

// A camera looking along +z at the centre of the triangles' bounds, just far
// enough back that the default field of view holds them all.
void fitCamera(const std::vector<Triangle>& tris, int32_t width, int32_t height, VlCamera* cam)
{
    double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
    for (const Triangle& t : tris)
        for (int i = 0; i < 9; ++i)
            lo[i % 3] = std::min(lo[i % 3], double(t.v[i])), hi[i % 3] = std::max(hi[i % 3], double(t.v[i]));
    const double c[3] = {(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2};
    const double size = std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2], 1e-6});
    const Tangents tan = viewTangents(width, height);
    double d = 0, minZ = 1e300, maxZ = -1e300;
    for (const Triangle& t : tris) {
        for (int v = 0; v < 3; ++v) {
            const double qx = t.v[3 * v] - c[0], qy = t.v[3 * v + 1] - c[1], qz = t.v[3 * v + 2] - c[2];
            d = std::max({d, std::fabs(qx) / tan.x - qz, std::fabs(qy) / tan.y - qz});
            minZ = std::min(minZ, qz);
            maxZ = std::max(maxZ, qz);
        }
    }
    // Keep the nearest point a little in front of the eye.
    d = std::max(d, -minZ + 0.05 * size) * 1.001;
    resetCamera(cam);
    cam->eye[0] = static_cast<float>(c[0]);
    cam->eye[1] = static_cast<float>(c[1]);
    cam->eye[2] = static_cast<float>(c[2] - d);
    cam->nearDist = static_cast<float>(0.5 * (minZ + d));
    cam->farDist = static_cast<float>(1.5 * (maxZ + d) + 1.0);
}

// The camera of a lit scene: eye, target and up as given, the near and far
// distances fitted to everything the scene holds.
void sceneCamera(const Scene& scene, const std::vector<Triangle>& tris, VlCamera* cam)
{
    resetCamera(cam);
    const Camera& c = scene.camera;
    std::copy(c.eye, c.eye + 3, cam->eye);
    std::copy(c.target, c.target + 3, cam->second);
    std::copy(c.up, c.up + 3, cam->up);
    cam->flags = 0;  // the second vector is a target point
    double d[3] = {c.target[0] - c.eye[0], c.target[1] - c.eye[1], c.target[2] - c.eye[2]};
    const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    for (double& v : d)
        v = len > 0 ? v / len : 0;
    double lo = 1e300, hi = -1e300;
    auto point = [&](double x, double y, double z) {
        const double t = (x - c.eye[0]) * d[0] + (y - c.eye[1]) * d[1] + (z - c.eye[2]) * d[2];
        lo = std::min(lo, t), hi = std::max(hi, t);
    };
    for (const Triangle& t : tris)
        for (int v = 0; v < 3; ++v)
            point(t.v[3 * v], t.v[3 * v + 1], t.v[3 * v + 2]);
    for (const Sphere& s : scene.spheres)
        for (int k = 0; k < 8; ++k)
            point(s.centre[0] + ((k & 1) ? s.radius : -s.radius),
                  s.centre[1] + ((k & 2) ? s.radius : -s.radius),
                  s.centre[2] + ((k & 4) ? s.radius : -s.radius));
    for (const Plane& p : scene.planes)
        for (int k = 0; k < 4; ++k)
            point((k & 1) ? p.half : -p.half, p.y, (k & 2) ? p.half : -p.half);
    for (const Box& b : scene.boxes)
        for (int k = 0; k < 8; ++k)
            point((k & 1) ? b.hi[0] : b.lo[0], (k & 2) ? b.hi[1] : b.lo[1], (k & 4) ? b.hi[2] : b.lo[2]);
    if (hi < lo)
        lo = hi = 1;
    cam->farDist = static_cast<float>(std::max(hi, 1e-3) * 1.5 + 1.0);
    cam->nearDist = static_cast<float>(std::max(lo * 0.5, cam->farDist * 1e-4));
}

// Adds a sphere or the ground square with its texture coordinates.
int32_t addSphere(VlContext* ctx, VlRenderer* r, const Sphere& s, int16_t attribute)
{
    void* data = nullptr;
    int32_t status = primNewData(ctx, kClassSphere, nullptr, &data);
    if (status)
        return status;
    auto* sd = static_cast<VlSphereData*>(data);
    std::copy(s.centre, s.centre + 3, sd->centre);
    sd->radius = s.radius;
    sd->pole[0] = 0, sd->pole[1] = 1, sd->pole[2] = 0;
    sd->seam[0] = 1, sd->seam[1] = 0, sd->seam[2] = 0;
    sd->attribute = attribute;
    sd->tessellation = 24;
    sd->expandFlags = kSphereNormals | kSphereTexture;
    VlPrim* p = nullptr;
    if ((status = primCreate(ctx, &p, data, kClassSphere)) != 0) {
        classFreeData(ctx, kClassSphere, data);
        return status;
    }
    p->flags |= kPrimKitMade;
    float box[6] = {s.centre[0] - s.radius,
                    s.centre[1] - s.radius,
                    s.centre[2] - s.radius,
                    s.centre[0] + s.radius,
                    s.centre[1] + s.radius,
                    s.centre[2] + s.radius};
    return r->addPrim(r, p, box);
}

int32_t addPlane(VlContext* ctx, VlRenderer* r, const Plane& g, int16_t attribute)
{
    const uint16_t shape[2] = {4, 5};
    void* data = nullptr;
    int32_t status = primNewData(ctx, kClassPolygon, const_cast<uint16_t*>(shape), &data);
    if (status)
        return status;
    auto* pd = static_cast<VlPolyData*>(data);
    const float h = g.half;
    const float corners[4][5] = {{-h, g.y, -h, 0, 0}, {-h, g.y, h, 0, 1}, {h, g.y, h, 1, 1}, {h, g.y, -h, 1, 0}};
    std::memcpy(pd->vertices, corners, sizeof corners);
    pd->format = kVtxTexture;
    pd->attribute = attribute;
    VlPrim* p = nullptr;
    if ((status = primCreate(ctx, &p, data, kClassPolygon)) != 0) {
        classFreeData(ctx, kClassPolygon, data);
        return status;
    }
    p->flags |= kPrimKitMade;
    float box[6] = {-h, g.y, -h, h, g.y, h};
    return r->addPrim(r, p, box);
}

// A box of six square faces, each a polygon wound so that its normal points
// out of the box.
int32_t addBox(VlContext* ctx, VlRenderer* r, const Box& b, int16_t attribute)
{
    for (int axis = 0; axis < 3; ++axis)
        for (int side = 0; side < 2; ++side) {
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            float q[4][3];
            const int corner[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
            for (int k = 0; k < 4; ++k) {
                q[k][axis] = side ? b.hi[axis] : b.lo[axis];
                q[k][u] = corner[k][0] ? b.hi[u] : b.lo[u];
                q[k][v] = corner[k][1] ? b.hi[v] : b.lo[v];
            }
            // Newell's normal of this order along the axis; turned round when
            // it points into the box.
            double n = 0;
            for (int k = 0; k < 4; ++k) {
                const float* p = q[(k + 3) % 4];
                const float* c = q[k];
                n += (static_cast<double>(p[u]) - c[u]) * (static_cast<double>(p[v]) + c[v]);
            }
            if ((n > 0) != (side == 1))
                std::swap(q[1], q[3]);
            const uint16_t shape[2] = {4, 3};
            void* data = nullptr;
            int32_t status = primNewData(ctx, kClassPolygon, const_cast<uint16_t*>(shape), &data);
            if (status)
                return status;
            auto* pd = static_cast<VlPolyData*>(data);
            std::memcpy(pd->vertices, q, sizeof q);
            pd->attribute = attribute;
            VlPrim* p = nullptr;
            if ((status = primCreate(ctx, &p, data, kClassPolygon)) != 0) {
                classFreeData(ctx, kClassPolygon, data);
                return status;
            }
            p->flags |= kPrimKitMade;
            float box[6];
            for (int c = 0; c < 3; ++c) {
                box[c] = std::min({q[0][c], q[1][c], q[2][c], q[3][c]});
                box[3 + c] = std::max({q[0][c], q[1][c], q[2][c], q[3][c]});
            }
            if ((status = r->addPrim(r, p, box)) != 0)
                return status;
        }
    return 0;
}

double seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

}  // namespace

std::vector<Triangle> syntheticScene(int64_t n, uint32_t seed, int32_t width, int32_t height)
{
    Rng rng(seed);
    const Tangents tan = viewTangents(width, height);
    const double nearD = 8000, farD = 30000, midD = 19000;
    // Enough triangles of this size to cover the view about two and a half times.
    const double area = (2 * midD * tan.x) * (2 * midD * tan.y);
    const double s = std::sqrt(2.0 * 2.5 * area / static_cast<double>(std::max<int64_t>(n, 1)));
    std::vector<Triangle> out(static_cast<size_t>(n));
    for (Triangle& t : out) {
        const double depth = rng.uniform(nearD, farD);
        const double cx = rng.uniform(-1.05, 1.05) * depth * tan.x;
        const double cy = rng.uniform(-1.05, 1.05) * depth * tan.y;
        const double cz = depth + kDefaultEyeZ;
        const double scale = s * depth / midD * rng.uniform(0.6, 1.4);
        for (int v = 0; v < 3; ++v) {
            const double a = rng.uniform(0, 6.283185307179586);
            t.v[3 * v] = static_cast<float>(cx + scale * std::cos(a));
            t.v[3 * v + 1] = static_cast<float>(cy + scale * std::sin(a));
            t.v[3 * v + 2] = static_cast<float>(cz + scale * rng.uniform(-0.7, 0.7));
        }
    }
    return out;
}

namespace {

// The twelve corners and twenty faces of the icosahedron, wound alike.
constexpr double kGolden = 1.618033988749895;
constexpr double kIcoCorners[12][3] = {{-1, kGolden, 0},
                                       {1, kGolden, 0},
                                       {-1, -kGolden, 0},
                                       {1, -kGolden, 0},
                                       {0, -1, kGolden},
                                       {0, 1, kGolden},
                                       {0, -1, -kGolden},
                                       {0, 1, -kGolden},
                                       {kGolden, 0, -1},
                                       {kGolden, 0, 1},
                                       {-kGolden, 0, -1},
                                       {-kGolden, 0, 1}};
constexpr int kIcoFaces[20][3] = {{0, 11, 5},  {0, 5, 1},  {0, 1, 7},  {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
                                  {11, 10, 2}, {10, 7, 6}, {7, 1, 8},  {3, 9, 4},  {3, 4, 2},   {3, 2, 6}, {3, 6, 8},
                                  {3, 8, 9},   {4, 9, 5},  {2, 4, 11}, {6, 2, 10}, {8, 6, 7},   {9, 8, 1}};

struct Unit {
    double v[3];
};

Unit unitOf(double x, double y, double z)
{
    const double l = std::sqrt(x * x + y * y + z * z);
    return {{x / l, y / l, z / l}};
}

// The midpoint of an edge on the sphere; a + b is the same sum whichever face
// asks, so neighbouring faces share the point to the bit.
Unit midpoint(const Unit& a, const Unit& b) { return unitOf(a.v[0] + b.v[0], a.v[1] + b.v[1], a.v[2] + b.v[2]); }

struct Displacement {
    double k[6][3];
    double phase[6];
};

// The displaced point of a direction: the same direction always gives the
// same point, so the surface stays closed.
void displaced(const Displacement& d, const Unit& u, float* out)
{
    constexpr double kRadius = 5000.0;
    double n = 0;
    for (int w = 0; w < 6; ++w)
        n += std::sin(d.k[w][0] * u.v[0] + d.k[w][1] * u.v[1] + d.k[w][2] * u.v[2] + d.phase[w]);
    const double r = kRadius * (1.0 + 0.08 * n / 6.0);
    for (int c = 0; c < 3; ++c)
        out[c] = static_cast<float>(r * u.v[c]);
}

void subdivide(const Displacement& d, const Unit& a, const Unit& b, const Unit& c, int32_t levels,
               std::vector<Triangle>* out)
{
    if (levels == 0) {
        Triangle t;
        displaced(d, a, t.v);
        displaced(d, b, t.v + 3);
        displaced(d, c, t.v + 6);
        out->push_back(t);
        return;
    }
    const Unit ab = midpoint(a, b), bc = midpoint(b, c), ca = midpoint(c, a);
    subdivide(d, a, ab, ca, levels - 1, out);
    subdivide(d, ab, b, bc, levels - 1, out);
    subdivide(d, ca, bc, c, levels - 1, out);
    subdivide(d, ab, bc, ca, levels - 1, out);
}

}  // namespace

std::vector<Triangle> icosphereScene(int32_t levels, uint32_t seed)
{
    Rng rng(seed);
    Displacement d;
    for (int w = 0; w < 6; ++w) {
        const Unit axis = unitOf(rng.uniform(-1, 1), rng.uniform(-1, 1), rng.uniform(-1, 1));
        const double f = rng.uniform(3, 14);
        for (int c = 0; c < 3; ++c)
            d.k[w][c] = f * axis.v[c];
        d.phase[w] = rng.uniform(0, 6.283185307179586);
    }
    std::vector<Triangle> out;
    out.reserve(static_cast<size_t>(20) << (2 * levels));
    for (const auto& f : kIcoFaces) {
        const double* p = kIcoCorners[f[0]];
        const double* q = kIcoCorners[f[1]];
        const double* r = kIcoCorners[f[2]];
        subdivide(d, unitOf(p[0], p[1], p[2]), unitOf(q[0], q[1], q[2]), unitOf(r[0], r[1], r[2]), levels, &out);
    }
    return out;
}

namespace {

inline bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// A decimal whose digits make an integer below 2^24 and a power of ten
// within 10^10 either way, as one product or quotient of two floats that
// hold their values exactly: a single rounding, so the float nearest the
// decimal, as from_chars gives it (which takes every other form).
constexpr float kTens[11] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
constexpr uint32_t kExact = 1u << 24;
constexpr uint32_t kIntTens[8] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};

// The eight bytes at p, the first in the lowest byte.
inline uint64_t eightBytes(const char* p)
{
    uint64_t v;
    std::memcpy(&v, p, 8);
    if constexpr (std::endian::native == std::endian::big)
        v = __builtin_bswap64(v);
    return v;
}

// How many of the eight bytes from the lowest are digits (0 to 8). A byte
// below '0' wraps in the subtraction and one above '9' carries into its
// top bit in the addition; the borrows a non-digit makes reach only the
// bytes above it, which the count never looks at.
inline int digitRun(uint64_t v)
{
    const uint64_t flags = ((v - 0x3030303030303030ull) | (v + 0x4646464646464646ull)) & 0x8080808080808080ull;
    return flags == 0 ? 8 : std::countr_zero(flags) / 8;
}

// The value of the first n digits of v (n from 0 to 7): they are moved to
// the top, the bytes below them read as leading zeros, and the digits are
// combined in pairs, fours and eights.
inline uint32_t digitsValue(uint64_t v, int n)
{
    if (n == 0)
        return 0;
    v = (v << (8 * (8 - n))) & 0x0F0F0F0F0F0F0F0Full;
    v = (v * 2561) >> 8 & 0x00FF00FF00FF00FFull;
    v = (v * 6553601) >> 16 & 0x0000FFFF0000FFFFull;
    return static_cast<uint32_t>((v * 42949672960001ull) >> 32);
}

// The common form, digits, a point and digits, seven digits in all at
// most and no exponent, read eight bytes at a time without a branch per
// digit; false for anything else, which the digit-by-digit road reads.
// The bytes up to limit may be read (past the line's end, not past the
// buffer).
bool plainDecimal(const char* p, const char* limit, const char** stop, float* out)
{
    const bool negative = *p == '-';
    p += negative;
    if (limit - p < 16)  // the two loads below
        return false;
    const uint64_t whole = eightBytes(p);
    const int n1 = digitRun(whole);
    if (n1 > 7 || p[n1] != '.')
        return false;
    const uint64_t part = eightBytes(p + n1 + 1);
    const int n2 = digitRun(part);
    const char* after = p + n1 + 1 + n2;
    if (n1 + n2 == 0 || n1 + n2 > 7 || *after == 'e' || *after == 'E')
        return false;
    const uint32_t m = digitsValue(whole, n1) * kIntTens[n2] + digitsValue(part, n2);
    const float r = static_cast<float>(m) / kTens[n2];
    *out = negative ? -r : r;
    *stop = after;
    return true;
}

bool shortDecimal(const char* p, const char* end, const char** stop, float* out)
{
    const bool negative = p < end && *p == '-';
    if (negative)
        ++p;
    // Nine digits at most fit the 32 bits; the value is checked once, at
    // the end (seven digits and fewer always fit 2^24).
    uint32_t m = 0;
    int32_t scale = 0, digits = 0;
    for (uint32_t d; p < end && (d = static_cast<uint32_t>(*p - '0')) < 10 && digits < 10; ++p, ++digits)
        m = m * 10 + d;
    if (p < end && *p == '.') {
        const char* fraction = ++p;
        for (uint32_t d; p < end && (d = static_cast<uint32_t>(*p - '0')) < 10 && digits < 10; ++p, ++digits)
            m = m * 10 + d;
        scale = static_cast<int32_t>(fraction - p);
    }
    if (digits == 0 || digits == 10 || (digits > 7 && m >= kExact))
        return false;
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        const bool down = p < end && *p == '-';
        if (p < end && (*p == '-' || *p == '+'))
            ++p;
        int32_t e = 0;
        const char* from = p;
        for (; p < end && *p >= '0' && *p <= '9' && e < 1000; ++p)
            e = e * 10 + (*p - '0');
        if (p == from || (p < end && *p >= '0' && *p <= '9'))
            return false;
        scale += down ? -e : e;
    }
    if (scale < -10 || scale > 10)
        return false;
    const float v = static_cast<float>(m);
    const float r = scale >= 0 ? v * kTens[scale] : v / kTens[-scale];
    *out = negative ? -r : r;
    *stop = p;
    return true;
}

// The next number of a line at p (blanks before it skipped, a leading plus
// taken), ending at a blank or the line's end; false for anything else.
bool nextNumber(const char*& p, const char* end, const char* limit, float* out)
{
    while (p < end && isBlank(*p))
        ++p;
    if (p < end && *p == '+')
        ++p;
    const char* stop;
    if (!plainDecimal(p, limit, &stop, out) && !shortDecimal(p, end, &stop, out)) {
        const auto [at, error] = std::from_chars(p, end, *out);
        if (error != std::errc())
            return false;
        stop = at;
    }
    if (stop < end && !isBlank(*stop))
        return false;
    p = stop;
    return std::isfinite(*out);
}

// One line of a mesh file: nothing for a blank or comment line, else a
// triangle; false with the message for anything else.
bool meshLine(const char* q, const char* eol, const char* limit, std::vector<Triangle>* out, std::string* error)
{
    while (q < eol && isBlank(*q))
        ++q;
    if (q == eol || *q == '#')
        return true;
    Triangle t;
    for (float& v : t.v) {
        if (!nextNumber(q, eol, limit, &v)) {
            *error = ": a triangle is nine numbers x y z x y z x y z";
            return false;
        }
    }
    while (q < eol && isBlank(*q))
        ++q;
    if (q != eol) {
        *error = ": more than nine numbers";
        return false;
    }
    out->push_back(t);
    return true;
}

// The file is read a piece at a time into one buffer that stays in the
// cache: a line cut at the end of a piece moves to the front of the buffer,
// which grows only for a line longer than it.
constexpr size_t kMeshPiece = size_t(1) << 20;

}  // namespace

bool readMesh(const std::string& path, std::vector<Triangle>* out, std::string* error)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        *error = "cannot open " + path;
        return false;
    }
    out->clear();
    // Some 60 bytes a triangle, so that the list is made once.
    if (std::fseek(f, 0, SEEK_END) == 0) {
        const long size = std::ftell(f);
        if (size > 0)
            out->reserve(static_cast<size_t>(size) / 60);
        std::rewind(f);
    }
    size_t capacity = kMeshPiece;
    std::unique_ptr<char[]> buffer(new char[capacity]);
    size_t held = 0;  // bytes of a cut line at the buffer's front
    int64_t number = 0;
    std::string message;
    bool atEnd = false;
    while (!atEnd) {
        if (held == capacity) {
            std::unique_ptr<char[]> larger(new char[2 * capacity]);
            std::memcpy(larger.get(), buffer.get(), held);
            buffer = std::move(larger);
            capacity *= 2;
        }
        const size_t got = std::fread(buffer.get() + held, 1, capacity - held, f);
        if (got == 0) {
            if (std::ferror(f) != 0) {
                std::fclose(f);
                *error = "cannot read " + path;
                return false;
            }
            atEnd = true;
        }
        const char* p = buffer.get();
        const char* const end = p + held + got;
        while (p < end) {
            const char* eol = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
            if (eol == nullptr) {
                if (!atEnd)
                    break;  // the rest of the line comes with the next piece
                eol = end;
            }
            ++number;
            if (!meshLine(p, eol, end, out, &message)) {
                std::fclose(f);
                *error = path + ":" + std::to_string(number) + message;
                return false;
            }
            p = eol + (eol < end ? 1 : 0);
        }
        held = static_cast<size_t>(end - p);
        std::memmove(buffer.get(), p, held);
    }
    std::fclose(f);
    if (out->empty()) {
        *error = path + ": no triangles";
        return false;
    }
    return true;
}

namespace {

// Hands the scene to a renderer: its attribute and light lists, the spheres,
// planes and boxes, and the triangles; counts the triangles the kit refuses.
int32_t feedScene(VlContext* ctx, VlRenderer* r, const std::vector<Triangle>& tris, const Options& o, int64_t* refused)
{
    const bool gouraud = o.shade == Shade::Gouraud;
    std::vector<std::string> texts = gouraud ? std::vector<std::string>{"cinterp"} : flatDescriptors(o.transparent);
    // A lit scene's materials follow the unlit descriptors.
    const int16_t materialBase = static_cast<int16_t>(texts.size());
    std::vector<int16_t> shaderIndex;
    for (std::string& m : materialDescriptors(o.scene, &shaderIndex))
        texts.push_back(std::move(m));
    for (int16_t& i : shaderIndex)
        i = static_cast<int16_t>(i + materialBase);
    // Links name entries of the whole list: the materials' move by the base.
    for (size_t k = materialBase; k < texts.size(); ++k)
        for (const char* key : {"txtColor@", "color@"}) {
            const size_t at = texts[k].find(key);
            if (at != std::string::npos) {
                const size_t from = at + std::strlen(key);
                const int index = std::atoi(texts[k].c_str() + from) + materialBase;
                const size_t to = texts[k].find(' ', from);
                texts[k].replace(from, (to == std::string::npos ? texts[k].size() : to) - from, std::to_string(index));
            }
        }
    std::vector<const char*> descriptors;
    for (const std::string& t : texts)
        descriptors.push_back(t.c_str());
    int32_t status = r->setAttrProcs(r, descriptors.data(), static_cast<int32_t>(descriptors.size()), nullptr, 0);
    const std::vector<std::string> lightTexts = lightDescriptors(o.scene, o.shadows);
    if (status == 0 && !lightTexts.empty()) {
        std::vector<const char*> lights;
        for (const std::string& t : lightTexts)
            lights.push_back(t.c_str());
        status = r->setLightProcs(r, lights.data(), static_cast<int32_t>(lights.size()), nullptr, 0);
    }
    auto attributeOf = [&](int32_t material, int16_t unlit) {
        return material >= 0 && material < static_cast<int32_t>(shaderIndex.size()) ? shaderIndex[material] : unlit;
    };
    for (const Sphere& sp : o.scene.spheres)
        if (status == 0)
            status = addSphere(ctx, r, sp, attributeOf(sp.material, kFlatLevels - 1));
    for (const Plane& pl : o.scene.planes)
        if (status == 0)
            status = addPlane(ctx, r, pl, attributeOf(pl.material, kFlatLevels - 1));
    for (const Box& b : o.scene.boxes)
        if (status == 0)
            status = addBox(ctx, r, b, attributeOf(b.material, kFlatLevels - 1));

    // Every triangle a polygon primitive with its bound; Gouraud vertices
    // carry a colour that follows position and light.
    const bool uv = o.scene.triangleUV > 0;
    const int32_t floats = gouraud ? 7 : (uv ? 5 : 3);
    const uint16_t shape[2] = {3, static_cast<uint16_t>(floats)};
    double lo = 1e300, hi = -1e300;
    for (const Triangle& t : tris)
        for (int i = 0; i < 9; ++i)
            lo = std::min(lo, double(t.v[i])), hi = std::max(hi, double(t.v[i]));
    const double f = 6.0 / std::max(hi - lo, 1e-6);
    for (size_t i = 0; i < tris.size() && status == 0; ++i) {
        const Triangle& t = tris[i];
        void* data = nullptr;
        if ((status = primNewData(ctx, kClassPolygon, const_cast<uint16_t*>(shape), &data)) != 0)
            break;
        auto* pd = static_cast<VlPolyData*>(data);
        const double light = lightOf(t);
        float box[6] = {t.v[0], t.v[1], t.v[2], t.v[0], t.v[1], t.v[2]};
        for (int v = 0; v < 3; ++v) {
            float* out = pd->vertices + v * floats;
            for (int c = 0; c < 3; ++c) {
                out[c] = t.v[3 * v + c];
                box[c] = std::min(box[c], out[c]);
                box[3 + c] = std::max(box[3 + c], out[c]);
            }
            if (uv && !gouraud) {
                out[3] = t.v[3 * v] * o.scene.triangleUV;
                out[4] = t.v[3 * v + 1] * o.scene.triangleUV;
            }
            if (gouraud) {
                const double g = 0.15 + 0.85 * light;
                out[3] = static_cast<float>(g * (0.55 + 0.45 * std::sin(t.v[3 * v] * f)));
                out[4] = static_cast<float>(g * (0.55 + 0.45 * std::sin(t.v[3 * v + 1] * f + 2.0)));
                out[5] = static_cast<float>(g * (0.55 + 0.45 * std::sin(t.v[3 * v + 2] * f + 4.0)));
                out[6] = 1.0f;
            }
        }
        pd->format = gouraud ? kVtxColour : (uv ? kVtxTexture : 0);
        pd->attribute = gouraud ? 0 : static_cast<int16_t>(std::lround(light * (kFlatLevels - 1)));
        if (o.scene.triangleMaterial >= 0)
            pd->attribute = attributeOf(o.scene.triangleMaterial, pd->attribute);
        VlPrim* p = nullptr;
        if ((status = primCreate(ctx, &p, data, kClassPolygon)) != 0) {
            classFreeData(ctx, kClassPolygon, data);
            // A triangle the kit refuses is left out; the rest is drawn.
            if (status == kVlBadPolygon) {
                status = 0;
                ++*refused;
                continue;
            }
            break;
        }
        p->flags |= kPrimKitMade;
        status = r->addPrim(r, p, box);
    }
    return status;
}

}  // namespace

Result render(const std::vector<Triangle>& tris, const Options& o, Image* image)
{
    Result res;
    const auto t0 = std::chrono::steady_clock::now();
    image->width = o.width;
    image->height = o.height;
    image->rgba.assign(static_cast<size_t>(o.width) * o.height * 4, 0);
    std::vector<uint8_t> row(static_cast<size_t>(o.width) * 4, 0);
    uint8_t* rowAddress = row.data();

    const int64_t heldBefore = vlBytesInUse();
    vlResetBytesPeak();
    VlContext* ctx = nullptr;
    if ((res.status = createKitContext(&ctx)) != 0)
        return res;
    // The shadow maps pass from the depth render to the main render through
    // the application's table cache.
    TableCache* cache = nullptr;
    if (o.shadows == Shadows::Map && (res.status = createTableCache(&cache)) != 0) {
        destroyKitContext(ctx);
        return res;
    }
    VlRenderView view{};
    view.width = static_cast<uint16_t>(o.width);
    view.height = static_cast<uint16_t>(o.height);
    // Square pixels: the longer side's pixel dimension is the view's aspect.
    view.pixelWidth = o.width >= o.height ? static_cast<float>(o.width) / o.height : 1.0f;
    view.pixelHeight = o.width >= o.height ? 1.0f : static_cast<float>(o.height) / o.width;
    view.aaMode = o.aaMode;
    view.rtLevel = 1;
    view.rowBuffer = &rowAddress;

    VlCamera* camera = newDefaultCamera();
    if (o.scene.hasCamera)
        sceneCamera(o.scene, tris, camera);
    else if (o.fitCamera)
        fitCamera(tris, o.width, o.height, camera);
    auto finish = [&]() {
        destroyCamera(camera);
        if (cache != nullptr)
            destroyTableCache(cache);
        destroyKitContext(ctx);
    };
    VlRenderer* r = nullptr;
    if (o.shadows == Shadows::Map) {
        // The depth renderer draws every shadow-casting light's maps into the
        // cache (its copy reaches the application's when it is released).
        res.status = renderStart(ctx, kRenderDepth, &r, nullptr, &view, camera, cache, nullptr);
        if (res.status == 0) {
            vlRef(r);
            res.status = feedScene(ctx, r, tris, o, &res.refused);
            if (res.status == 0)
                res.status = beginRenderCommon(r, nullptr);
            vlRelease(r);
            r = nullptr;
            res.refused = 0;
        }
        if (res.status != 0) {
            finish();
            return res;
        }
    }
    const std::string options = rendererOptions(o.scene, o.shadows);
    res.status = renderStart(ctx, kRenderScanLine, &r, nullptr, &view, camera, cache, options.c_str());
    if (res.status != 0) {
        finish();
        return res;
    }
    vlRef(r);
    Delivery delivery{image, &row, 0};
    gDelivery = &delivery;
    setOutputCallbacks(r, nullptr, onLines, nullptr);
    setCombineFunctions(r, combineOver, combineOver);
    res.status = feedScene(ctx, r, tris, o, &res.refused);
    res.samples = rendererSampleCount(r);
    const auto t1 = std::chrono::steady_clock::now();
    res.setupSeconds = seconds(t0, t1);
    if (res.status == 0)
        res.status = beginRenderCommon(r, nullptr);
    res.renderSeconds = seconds(t1, std::chrono::steady_clock::now());
    res.rowsDelivered = delivery.rows;
    rendererAdaptiveSamples(r, &res.shadedSamples, &res.reusedSamples);
    gDelivery = nullptr;
    const auto t2 = std::chrono::steady_clock::now();
    vlRelease(r);
    finish();
    res.teardownSeconds = seconds(t2, std::chrono::steady_clock::now());
    res.peakBytes = vlBytesPeak() - heldBefore;
    return res;
}

bool writePPM(const std::string& path, const Image& image, std::string* error)
{
    std::ofstream out(path, std::ios::binary);
    if (!out) {
        *error = "cannot write " + path;
        return false;
    }
    out << "P6\n" << image.width << " " << image.height << "\n255\n";
    std::vector<char> rgb(static_cast<size_t>(image.width) * image.height * 3);
    for (size_t i = 0, n = rgb.size() / 3; i < n; ++i)
        for (int c = 0; c < 3; ++c)
            rgb[3 * i + c] = static_cast<char>(image.rgba[4 * i + c]);
    out.write(rgb.data(), static_cast<std::streamsize>(rgb.size()));
    if (!out) {
        *error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace kitscene
