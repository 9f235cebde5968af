// Per-pixel lighting of the basic renderer. Each triangle gets linear maps
// from the screen to its world position, normal and view vector; every dot
// product and squared length of the lighting model is then a linear or
// quadratic polynomial in the pixel's offset from the reference point,
// stepped by forward differences in 2.30 fixed point. Lengths are normalised
// through a table of inverse square roots, so no square root or division by
// a length is taken per pixel; hidden pixels cost one depth comparison and a
// re-evaluation at the next visible one.
#include <cmath>
#include <cstring>

#include "output/basicfixed.h"
#include "output/basicscan.h"

namespace {

// Index 16384 stands for a squared length of exactly 1.0, so the table covers 0 to 1 in steps of
// 1/16384 and needs one entry more than the number of steps.
constexpr int invSqrtLast = 16384;
float invSqrtTable[invSqrtLast + 1];
bool invSqrtBuilt = false;
constexpr float fix30 = 9.313226e-10f;  // 2^-30

// A linear map from the pixel offset to a vector.
struct VectorMap {
    float dx[3], dy[3], ref[3];
};

}  // namespace

// The state of one triangle while it is scanned. polySetupSmooth keeps a single instance on its
// stack, refills it for each triangle of the fan and hands it on through TriangleRecord::lit, so
// that pointer must not be used after polySetupSmooth returns.
struct LitTriangle {
    int variant;
    const BasicSurface* surface;
    float world[3][3];  // the vertices' world positions
    VectorMap position;
    VectorMap normal;  // variant bit 0; else ref holds the constant normal
    VectorMap view;    // variant bit 1; else ref holds the constant view vector
    // The reciprocal of the largest eye-to-vertex distance. It keeps the view vector no longer
    // than 1 over the triangle, and litShade cancels it again through the table lookup of vv.
    float viewScale;
    // Normal times view, view times view and normal times normal, before any normalisation.
    Interpolant nv, vv, nn;
    std::int32_t ceilX, ceilY;
    float refX, refY;  // the reference point: ceil of the top vertex
    float xMin, xMax, yMax;
};

namespace {

float dot(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void constantOf(Interpolant* i, float v)
{
    std::memset(i, 0, sizeof *i);
    i->kind = interpConstant;
    i->value = static_cast<std::uint32_t>(floatToFix30(v));
}

// The dot product of a fixed vector with the map: with s the column offset and k the row offset
// from the reference point it equals d * s + e * k + f.
void linearOf(Interpolant* i, const float a[3], const VectorMap& m)
{
    std::memset(i, 0, sizeof *i);
    i->kind = interpLinear;
    i->d = static_cast<std::uint32_t>(floatToFix30(dot(a, m.dx)));
    i->e = static_cast<std::uint32_t>(floatToFix30(dot(a, m.dy)));
    i->f = static_cast<std::uint32_t>(floatToFix30(dot(a, m.ref)));
}

// The dot product of two maps, a * s * s + b * s * k + c * k * k + d * s + e * k + f. Passing the
// same map twice gives its squared length.
void quadraticOf(Interpolant* i, const VectorMap& A, const VectorMap& B)
{
    std::memset(i, 0, sizeof *i);
    i->kind = interpQuadratic;
    i->a = static_cast<std::uint32_t>(floatToFix30(dot(A.dx, B.dx)));
    i->b = static_cast<std::uint32_t>(floatToFix30(dot(A.dx, B.dy) + dot(A.dy, B.dx)));
    i->c = static_cast<std::uint32_t>(floatToFix30(dot(A.dy, B.dy)));
    i->d = static_cast<std::uint32_t>(floatToFix30(dot(A.dx, B.ref) + dot(A.ref, B.dx)));
    i->e = static_cast<std::uint32_t>(floatToFix30(dot(A.dy, B.ref) + dot(A.ref, B.dy)));
    i->f = static_cast<std::uint32_t>(floatToFix30(dot(A.ref, B.ref)));
}

// Evaluates the polynomial's row part at row offset k, which may be negative. The arithmetic is
// unsigned so that intermediate products wrap modulo 2^32 with defined behaviour; the result is
// right whenever the true value fits the signed 2.30 range. Constants need no row state.
void interpRowInit(Interpolant* i, std::int32_t k)
{
    std::uint32_t uk = static_cast<std::uint32_t>(k);
    if (i->kind == interpLinear) {
        i->rowValue = i->e * uk + i->f;
    } else if (i->kind == interpQuadratic) {
        // At a fixed row the terms b * k * s and d * s merge into one coefficient of s.
        i->rowX = i->b * uk + i->d;
        // One step behind on purpose: interpRowStep adds 2c before using it, which gives (2k + 1)
        // * c, the difference between c * (k + 1)^2 and c * k^2.
        i->rowY = (2 * uk - 1) * i->c;
        i->rowValue = (i->c * uk + i->e) * uk + i->f;
    }
}

// Moves the row state from k to k + 1 and leaves value untouched, so interpResync has to run
// before a pixel of the new row is read.
void interpRowStep(Interpolant* i)
{
    if (i->kind == interpLinear) {
        i->rowValue += i->e;
    } else if (i->kind == interpQuadratic) {
        i->rowX += i->b;
        // rowY must be advanced before it is added to rowValue. With c = 1 and k = 3 it goes from
        // 5 to 7, and 9 + 7 = 16 = 4 * 4.
        i->rowY += 2 * i->c;
        i->rowValue += i->e + i->rowY;
    }
}

// Evaluates value directly at column offset s from the current row state and primes pixelX, so
// that interpPixel can continue from there. It costs the same however many pixels were skipped.
void interpResync(Interpolant* i, std::int64_t s)
{
    std::uint32_t us = static_cast<std::uint32_t>(s);
    if (i->kind == interpLinear) {
        i->value = i->d * us + i->rowValue;
    } else if (i->kind == interpQuadratic) {
        i->pixelX = (2 * us - 1) * i->a;
        i->value = (i->a * us + i->rowX) * us + i->rowValue;
    }
}

// Steps value from s to s + 1. pixelX becomes (2s + 1) * a, the growth of the square term, and
// rowX supplies the linear part.
void interpPixel(Interpolant* i)
{
    if (i->kind == interpLinear) {
        i->value += i->d;
    } else if (i->kind == interpQuadratic) {
        i->pixelX += 2 * i->a;
        i->value += i->rowX + i->pixelX;
    }
}

// Reads the wrapped bits as a signed number, from -2 to just under 2.
float real(const Interpolant& i) { return static_cast<float>(static_cast<std::int32_t>(i.value)) * fix30; }

bool positive(const Interpolant& i) { return static_cast<std::int32_t>(i.value) > 0; }

// The reciprocal length of a squared length in 2.30, rounded to the nearest
// 1/16384. A square that rounding made negative counts as zero.
float tableLookup(const Interpolant& q)
{
    // Adding half a unit before the shift rounds 2.30 to 2.14; 64 bits keep that addition from
    // overflowing near the top of the range. A squared length of 0.25 is 2^28, which gives index
    // 4096 and the factor 2.
    std::int64_t index = (static_cast<std::int64_t>(static_cast<std::int32_t>(q.value)) + 32768) >> 16;
    if (index < 0)
        index = 0;
    // Rounding can push a squared length slightly above 1; it then takes the last entry, the
    // factor 1.
    if (index > invSqrtLast)
        index = invSqrtLast;
    return invSqrtTable[index];
}

// A rational curve in place of a power function. For a positive k it is 0 at t = 0 and 1 at t = 1,
// and a smaller k makes it narrower: t = 0.9 and k = 0.1 give 0.09 / 0.2 = 0.45.
float highlight(float t, float k) { return t * k / (k + 1 - t); }

float lengthOf(const float v[3]) { return std::sqrt(dot(v, v)); }

// The distance from a point to a triangle in space.
double pointTriangleDistance(const float p[3], const float a[3], const float b[3], const float c[3])
{
    // Finds the part of the triangle nearest to p by testing corner a, corner b, edge ab, corner
    // c, edge ac, edge bc and finally the interior. distanceTo(u, v) measures to a + u * ab + v *
    // ac. The differences are formed in double to limit cancellation.
    double ab[3], ac[3], ap[3];
    for (int k = 0; k < 3; ++k) {
        ab[k] = static_cast<double>(b[k]) - a[k];
        ac[k] = static_cast<double>(c[k]) - a[k];
        ap[k] = static_cast<double>(p[k]) - a[k];
    }
    auto d3 = [](const double* u, const double* v) { return u[0] * v[0] + u[1] * v[1] + u[2] * v[2]; };
    auto distanceTo = [&](double u, double v) {
        double q[3];
        for (int k = 0; k < 3; ++k)
            q[k] = a[k] + u * ab[k] + v * ac[k] - p[k];
        return std::sqrt(d3(q, q));
    };
    // Neither edge leaving a leads towards p, so a itself is nearest.
    double d1 = d3(ab, ap), d2 = d3(ac, ap);
    if (d1 <= 0 && d2 <= 0)
        return distanceTo(0, 0);
    double bp[3];
    for (int k = 0; k < 3; ++k)
        bp[k] = static_cast<double>(p[k]) - b[k];
    double d3v = d3(ab, bp), d4 = d3(ac, bp);
    if (d3v >= 0 && d4 <= d3v)
        return distanceTo(1, 0);
    // vc, vb and va are the unnormalised barycentric weights of c, b and a. One that is not
    // positive puts the projection of p on or beyond the opposite edge, and the sign tests beside
    // it check that p falls between that edge's ends.
    double vc = d1 * d4 - d3v * d2;
    if (vc <= 0 && d1 >= 0 && d3v <= 0)
        return distanceTo(d1 / (d1 - d3v), 0);
    double cp[3];
    for (int k = 0; k < 3; ++k)
        cp[k] = static_cast<double>(p[k]) - c[k];
    double d5 = d3(ab, cp), d6 = d3(ac, cp);
    if (d6 >= 0 && d5 <= d6)
        return distanceTo(0, 1);
    double vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0)
        return distanceTo(0, d2 / (d2 - d6));
    double va = d3v * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3v) >= 0 && (d5 - d6) >= 0) {
        double w = (d4 - d3v) / ((d4 - d3v) + (d5 - d6));
        return distanceTo(1 - w, w);
    }
    // The sum is zero for a triangle without area; corner a then stands in, which avoids dividing
    // by zero.
    double denom = va + vb + vc;
    if (denom == 0)
        return distanceTo(0, 0);
    return distanceTo(vb / denom, vc / denom);
}

// Shades one visible pixel and then moves every interpolant it used to the next column. On entry
// they must stand at this pixel, either through litResync or because the pixel to the left was
// shaded.
void litShade(TriangleRecord* t, std::uint32_t* pixel)
{
    LitTriangle& L = *t->lit;
    const BasicSurface& S = *L.surface;
    BasicFrame& f = basicFrame;
    // The factors that bring the normal and the view vector to length 1. Constant vectors are used
    // as they are, without a lookup.
    float nN = (L.variant & 1) != 0 ? tableLookup(L.nn) : 1.0f;
    float nV = (L.variant & 2) != 0 ? tableLookup(L.vv) : 1.0f;
    // Twice the cosine between normal and view, computed once because each light's mirror term
    // needs it.
    float n = 2 * real(L.nv) * nN * nV;
    float k = S.highlightWidth;
    float A[3] = {0, 0, 0};
    for (int li = 0; li < f.lightRecords; ++li) {
        LightShadeRecord& l = f.lights[li];
        if (l.kind == basicLightAmbient) {
            for (int c = 0; c < 3; ++c)
                A[c] += l.colour[c] * S.ambient[c];
            continue;
        }
        if (l.kind == basicLightDistant) {
            // With a constant normal and view (variant 0) a distant light gives the same colour at
            // every pixel, so the first shaded pixel stores it and later ones only add it.
            // lightInterpSetup clears the flag for each triangle.
            if (l.cached) {
                for (int c = 0; c < 3; ++c)
                    A[c] += l.cachedColour[c];
            } else if (positive(l.nl)) {
                float d = real(l.nl) * nN;
                // The cosine between the mirrored light direction and the view, 2(N.L)(N.V) - V.L.
                // Cosines of 0.8, 0.6 and 0.3 give 0.96 - 0.3 = 0.66.
                float tt = d * n - real(l.vl) * nV;
                float h = tt > l.cutoff ? highlight(tt, k) : 0.0f;
                float add[3];
                for (int c = 0; c < 3; ++c) {
                    add[c] = l.colour[c] * (d * S.diffuse[c] + h * S.specular[c]);
                    A[c] += add[c];
                }
                if (L.variant == 0) {
                    std::memcpy(l.cachedColour, add, sizeof add);
                    l.cached = true;
                }
            } else if (L.variant == 0) {
                // A light behind the surface is cached as black, so that later pixels take the
                // cached path too.
                std::memset(l.cachedColour, 0, sizeof l.cachedColour);
                l.cached = true;
            }
            // Stepped even when the light added nothing, or the next pixel would read the values
            // of this one.
            interpPixel(&l.nl);
            interpPixel(&l.vl);
            continue;
        }
        if (positive(l.nl)) {
            // ll is the squared length of the light vector scaled by l.scale. At distance 5 with a
            // farthest vertex at 10 the scale is 0.1 and ll is 0.25, so r = 2 and inv = 2 * 0.1 =
            // 0.2, which is 1 / 5.
            float r = tableLookup(l.ll);
            float inv = r * l.scale;  // 1 / distance
            float a = l.attenuation == attenuationLinear ? inv : l.attenuation == attenuationSquare ? inv * inv : 1.0f;
            bool lit = true;
            if (l.kind == basicLightSpot) {
                // The cosine between the spot's axis and the line to the light. At or below
                // cosFalloff the light is dark, from cosHotspot up it is full, and in between the
                // factor grows linearly with slope l.ramp.
                float q = real(l.dl) * r;
                if (!(q > l.cosFalloff))
                    lit = false;
                else if (q < l.cosHotspot)
                    a *= (q - l.cosFalloff) * l.ramp;
            }
            if (lit) {
                float d = real(l.nl) * r * nN;
                float tt = d * n - real(l.vl) * r * nV;
                float h = 0;
                if (tt > l.cutoff) {
                    h = highlight(tt, k);
                    // For the remaining case, an unattenuated light that is no spot, a is 1 and
                    // the product is skipped.
                    if (l.kind == basicLightSpot || l.attenuation != attenuationNone)
                        h *= a;
                }
                for (int c = 0; c < 3; ++c)
                    A[c] += l.colour[c] * (a * d * S.diffuse[c] + h * S.specular[c]);
            }
        }
        interpPixel(&l.nl);
        interpPixel(&l.vl);
        interpPixel(&l.ll);
        if (l.kind == basicLightSpot)
            interpPixel(&l.dl);
    }
    // An overbright colour is divided by its largest component, which keeps the ratios that
    // clamping would change: (2, 1, 0.5) becomes (1, 0.5, 0.25). The first component then goes to
    // the lowest byte and the top byte is set to 255.
    float m = A[0] > A[1] ? A[0] : A[1];
    m = A[2] > m ? A[2] : m;
    if (m > 1)
        for (float& c : A)
            c /= m;
    *pixel = static_cast<std::uint32_t>(floatToByte(A[0])) | static_cast<std::uint32_t>(floatToByte(A[1])) << 8 |
             static_cast<std::uint32_t>(floatToByte(A[2])) << 16 | 0xFF000000u;
    interpPixel(&L.nv);
    interpPixel(&L.vv);
    interpPixel(&L.nn);
}

// Places all interpolants at column offset s of the current row. The row state must already be
// that of the row, from lightInterpSetup or litRowStep. Records a light does not use are zeroed
// and stay at 0.
void litResync(TriangleRecord* t, std::int64_t s)
{
    LitTriangle& L = *t->lit;
    interpResync(&L.nv, s);
    interpResync(&L.vv, s);
    interpResync(&L.nn, s);
    BasicFrame& f = basicFrame;
    for (int li = 0; li < f.lightRecords; ++li) {
        LightShadeRecord& l = f.lights[li];
        interpResync(&l.nl, s);
        interpResync(&l.vl, s);
        interpResync(&l.ll, s);
        interpResync(&l.dl, s);
    }
}

}  // namespace

// Has to run before a triangle with an interpolated normal or view, or a light that is not ambient
// or distant, is shaded: until then the table holds zeros and those lengths would normalise to
// nothing. Further calls return at once.
void buildInvSqrtTable()
{
    if (invSqrtBuilt)
        return;
    // A zero-length vector gets the factor 0 instead of infinity, so its terms vanish. The largest
    // factor is that of entry 1, which is 128.
    invSqrtTable[0] = 0;
    for (int i = 1; i <= invSqrtLast; ++i)
        invSqrtTable[i] = static_cast<float>(1.0 / std::sqrt(i / 16384.0));
    invSqrtBuilt = true;
}

// Prepares depth, triangle and light interpolants for the first row to be scanned. The light part
// is written into the shared records of basicFrame, so one lit triangle must be finished before
// the next is set up.
void lightInterpSetup(TriangleRecord* t, int firstRow)
{
    LitTriangle& L = *t->lit;
    BasicFrame& f = basicFrame;
    std::int32_t k = firstRow - L.ceilY;
    t->zRow = t->zRef + t->dzdy * k;
    interpRowInit(&L.nv, k);
    interpRowInit(&L.vv, k);
    interpRowInit(&L.nn, k);
    bool normalMap = (L.variant & 1) != 0, viewMap = (L.variant & 2) != 0;
    for (int li = 0; li < f.lightRecords; ++li) {
        LightShadeRecord& l = f.lights[li];
        // All four records are cleared for each light because row steps and resyncs run over them
        // without looking at the light's kind; ambient lights and the unused dl of other kinds
        // rely on this.
        std::memset(&l.nl, 0, sizeof l.nl);
        std::memset(&l.vl, 0, sizeof l.vl);
        std::memset(&l.ll, 0, sizeof l.ll);
        std::memset(&l.dl, 0, sizeof l.dl);
        l.cached = false;
        if (l.kind == basicLightAmbient)
            continue;
        if (l.kind == basicLightDistant) {
            if (normalMap)
                linearOf(&l.nl, l.direction, L.normal);
            else
                constantOf(&l.nl, dot(L.normal.ref, l.direction));
            if (viewMap)
                linearOf(&l.vl, l.direction, L.view);
            else
                constantOf(&l.vl, dot(L.view.ref, l.direction));
            l.cutoff = specularCutoff(l.colour, L.surface);
        } else {
            float far = 0, nearest = -1;
            for (const float* w : L.world) {
                float v[3] = {l.position[0] - w[0], l.position[1] - w[1], l.position[2] - w[2]};
                float d = lengthOf(v);
                far = d > far ? d : far;
                nearest = nearest < 0 || d < nearest ? d : nearest;
            }
            // Distance is greatest at a vertex, so dividing by the farthest one keeps the light
            // vector within length 1 on the triangle and its products within 2.30. If the light
            // coincides with all three vertices the scale is 0, nl is 0 and the light adds
            // nothing.
            l.scale = far > 0 && std::isfinite(far) ? 1.0f / far : 0.0f;
            VectorMap lv;
            for (int c = 0; c < 3; ++c) {
                // The vector runs from the surface to the light, so its slopes are those of the
                // position negated.
                lv.dx[c] = -L.position.dx[c] * l.scale;
                lv.dy[c] = -L.position.dy[c] * l.scale;
                lv.ref[c] = (l.position[c] - L.position.ref[c]) * l.scale;
            }
            // The light vector varies over the screen, so the product is quadratic with an
            // interpolated normal and linear with a constant one; the same holds for the view
            // below.
            if (normalMap)
                quadraticOf(&l.nl, L.normal, lv);
            else
                linearOf(&l.nl, L.normal.ref, lv);
            if (viewMap)
                quadraticOf(&l.vl, L.view, lv);
            else
                linearOf(&l.vl, L.view.ref, lv);
            quadraticOf(&l.ll, lv, lv);
            // The axis is multiplied with the vector towards the light, so l.direction has to
            // point back from the lit side to the light for the cosine to be positive inside the
            // cone.
            if (l.kind == basicLightSpot)
                linearOf(&l.dl, l.direction, lv);
            if (l.attenuation == attenuationNone) {
                l.cutoff = specularCutoff(l.colour, L.surface);
            } else {
                // The nearest point of the triangle gets the strongest
                // highlight: the cut-off must let it through.
                double dmin = pointTriangleDistance(l.position, L.world[0], L.world[1], L.world[2]);
                if (!(dmin > 0)) {
                    l.cutoff = 1.0f;
                } else {
                    // The same attenuation litShade applies, taken at the smallest distance. With
                    // dmin = 2 the square law gives 0.25, and the cut-off is found for the colour
                    // scaled by that.
                    double fa = l.attenuation == attenuationLinear ? 1.0 / dmin : 1.0 / (dmin * dmin);
                    float scaled[3];
                    for (int c = 0; c < 3; ++c)
                        scaled[c] = static_cast<float>(l.colour[c] * fa);
                    l.cutoff = specularCutoff(scaled, L.surface);
                }
            }
        }
        interpRowInit(&l.nl, k);
        interpRowInit(&l.vl, k);
        interpRowInit(&l.ll, k);
        interpRowInit(&l.dl, k);
    }
}

// Call once for each row after lightInterpSetup, including rows where nothing is drawn; a missed
// call would leave depth and lighting one row behind.
void litRowStep(TriangleRecord* t)
{
    LitTriangle& L = *t->lit;
    t->zRow += t->dzdy;
    interpRowStep(&L.nv);
    interpRowStep(&L.vv);
    interpRowStep(&L.nn);
    BasicFrame& f = basicFrame;
    for (int li = 0; li < f.lightRecords; ++li) {
        LightShadeRecord& l = f.lights[li];
        interpRowStep(&l.nl);
        interpRowStep(&l.vl);
        interpRowStep(&l.ll);
        interpRowStep(&l.dl);
    }
}

// Draws the pixels after xl up to and including xr, clipped to the image width, so spans sharing a
// border do not draw a pixel twice. The row is not clipped here and must lie inside the buffers.
void litSpan(std::int64_t xl, std::int64_t xr, int row, TriangleRecord* t)
{
    BasicFrame& f = basicFrame;
    std::int64_t first = xl + 1 < 0 ? 0 : xl + 1;
    std::int64_t end = xr > f.renderWidth - 1 ? f.renderWidth - 1 : xr;
    if (end < first)
        return;
    // Offsets count from the reference column and are negative to the left of it.
    std::int64_t s = first - t->lit->ceilX;
    std::int64_t z = t->zRow + t->dzdx * s;
    std::size_t at = static_cast<std::size_t>(row) * f.renderWidth;
    std::uint32_t* depth = f.depth + at;
    std::uint32_t* colour = f.colour + at;
    bool resync = true;
    for (std::int64_t x = first; x <= end; ++x, ++s, z += t->dzdx) {
        // Depth is stepped in 64 bits and clamped only for the comparison, so that an excursion
        // beyond 32 bits neither wraps nor disturbs later pixels.
        std::uint32_t d = static_cast<std::uint32_t>(z < 0 ? 0 : z > 0xFFFFFFFFLL ? 0xFFFFFFFFLL : z);
        // Smaller is nearer. On equal depth the pixel drawn first stays.
        if (depth[x] > d) {
            if (resync) {
                litResync(t, s);
                resync = false;
            }
            litShade(t, colour + x);
            depth[x] = d;
        } else {
            // Hidden pixels do not step the interpolants. If 10 is visible, 11 to 14 are hidden
            // and 15 is visible, a single resync at 15 makes up for the gap.
            resync = true;
        }
    }
}

int polySetupSmooth(const BasicClipPolygon* polygon, const float vertex0[6], const float vertex1[6],
                    const float vertex2[6], int clipResult, int variant)
{
    BasicFrame& f = basicFrame;
    const float* corner[3] = {vertex0, vertex1, vertex2};
    // The attributes (position, normal) at a clip vertex.
    auto attributes = [&](int i, float out[6]) {
        if (clipResult == clipClipped) {
            // A clip vertex holds x, y, z and w, followed by its weights with respect to the three
            // original corners. Weights (0.5, 0.5, 0) give the middle of the first edge.
            const float* w = polygon->v[i] + 4;
            for (int c = 0; c < 6; ++c)
                out[c] = w[0] * corner[0][c] + w[1] * corner[1][c] + w[2] * corner[2][c];
        } else {
            std::memcpy(out, corner[i < 3 ? i : 2], sizeof(float) * 6);
        }
    };
    LitTriangle L;
    L.variant = variant;
    L.surface = f.surface;
    TriangleRecord t;
    t.kind = triangleLit;
    float screen[3][3];
    float attr[3][6];
    // The polygon is cut into a fan around vertex 0: five vertices give (0,1,2), (0,2,3) and
    // (0,3,4). Fewer than three give nothing.
    int fan[3] = {0, 0, 0};
    for (int i = 2; i < polygon->count; ++i) {
        fan[1] = i - 1;
        fan[2] = i;
        for (int j = 0; j < 3; ++j) {
            const float* v = polygon->v[fan[j]];
            screen[j][0] = v[0] / v[3];
            screen[j][1] = v[1] / v[3];
            screen[j][2] = v[2] / v[3];
            attributes(fan[j], attr[j]);
        }
        int order[3];
        if (!triangleSetup(&t, screen[0], screen[1], screen[2], order))
            continue;
        t.lit = &L;
        L.ceilX = fixCeil(t.x[0]);
        L.ceilY = fixCeil(t.y[0]);
        // The step from the top vertex to the reference point in pixels; the vertex is in 16.16. A
        // vertex at x = 10.25 has its reference column at 11, so cx = 0.75.
        double cx = L.ceilX - t.x[0] / 65536.0, cy = L.ceilY - t.y[0] / 65536.0;
        for (int j = 0; j < 3; ++j)
            std::memcpy(L.world[j], attr[order[j]], sizeof(float) * 3);
        // The maps: slopes by the depth formula, values at the reference
        // point from the top vertex.
        auto mapOf = [&](int base, VectorMap* m) {
            for (int c = 0; c < 3; ++c) {
                double value[3] = {attr[order[0]][base + c], attr[order[1]][base + c], attr[order[2]][base + c]};
                double ddx, ddy;
                planeSlopes(&t, value, &ddx, &ddy);
                m->dx[c] = static_cast<float>(ddx);
                m->dy[c] = static_cast<float>(ddy);
                m->ref[c] = static_cast<float>(value[0] + ddx * cx + ddy * cy);
            }
        };
        mapOf(0, &L.position);
        if ((variant & 1) != 0) {
            mapOf(3, &L.normal);
        } else {
            std::memset(&L.normal, 0, sizeof L.normal);
            // Without an interpolated normal the one of the first corner serves for the whole
            // triangle.
            std::memcpy(L.normal.ref, corner[0] + 3, sizeof L.normal.ref);
        }
        // Clearing the slopes first lets a constant view vector be used as a map that does not
        // vary.
        std::memset(&L.view, 0, sizeof L.view);
        if ((variant & 2) != 0) {
            float farthest = 0;
            for (const float* w : L.world) {
                float v[3] = {f.eye[0] - w[0], f.eye[1] - w[1], f.eye[2] - w[2]};
                float d = lengthOf(v);
                farthest = d > farthest ? d : farthest;
            }
            L.viewScale = farthest > 0 ? 1.0f / farthest : 0.0f;
            for (int c = 0; c < 3; ++c) {
                L.view.dx[c] = -L.position.dx[c] * L.viewScale;
                L.view.dy[c] = -L.position.dy[c] * L.viewScale;
                L.view.ref[c] = (f.eye[c] - L.position.ref[c]) * L.viewScale;
            }
        } else {
            std::memcpy(L.view.ref, f.viewVector, sizeof L.view.ref);
        }
        // The degree of normal times view is the number of the two that vary: none gives a
        // constant, one a linear and both a quadratic polynomial.
        switch (variant) {
        case 0: constantOf(&L.nv, dot(L.normal.ref, L.view.ref)); break;
        case 1: linearOf(&L.nv, L.view.ref, L.normal); break;
        case 2: linearOf(&L.nv, L.normal.ref, L.view); break;
        default: quadraticOf(&L.nv, L.normal, L.view); break;
        }
        if ((variant & 2) != 0)
            quadraticOf(&L.vv, L.view, L.view);
        else
            constantOf(&L.vv, 1.0f);
        if ((variant & 1) != 0)
            quadraticOf(&L.nn, L.normal, L.normal);
        else
            constantOf(&L.nn, 1.0f);
        // Comes last because the scan reads the maps and products through t.lit.
        scanInstallRoutines(&t);
    }
    return 0;
}
