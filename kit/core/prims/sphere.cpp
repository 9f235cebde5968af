// The sphere primitive class.
#include "kit/core/prims/sphere.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

#include "kit/core/prims/bound.h"
#include "kit/core/prims/polygon.h"
#include "kit/core/prims/prim_helpers.h"
#include "kit/core/render/clip.h"
#include "kit/core/render/renderer.h"
#include "kit/core/system/status.h"
#include "kit/core/system/vector.h"
#include "kit/procs/proc.h"
#include "kit/procs/shading_context.h"
#include "kit/tables/context.h"

namespace {

// The data hold the sphere as it was given, untransformed; the render record holds the transformed
// copy and is null until spherePrepare has run.
inline VlSphereData* sphereData(const VlPrim* prim) { return static_cast<VlSphereData*>(prim->data); }
inline VlSphereRender* sphereRecord(const VlPrim* prim) { return static_cast<VlSphereRender*>(prim->renderData); }

// How the transform scales lengths: the cube root of its volume scale. A
// mirroring transform scales them as much as its mirror image does.
float radiusScale(const VlXformPair* t)
{
    // No transform at all counts as the identity.
    if (t == nullptr || (t->flags & kXformIdentity))
        return 1.0f;
    const float* m = t->point.m;
    // The determinant of the upper 3x3 part is the volume scale. Axis scales of 2, 4 and 1 give 8
    // and so a factor of 2: under uneven scaling the result is still a sphere, of matching volume.
    const double det =
        static_cast<double>(m[0]) * (static_cast<double>(m[5]) * m[10] - static_cast<double>(m[6]) * m[9]) -
        static_cast<double>(m[1]) * (static_cast<double>(m[4]) * m[10] - static_cast<double>(m[6]) * m[8]) +
        static_cast<double>(m[2]) * (static_cast<double>(m[4]) * m[9] - static_cast<double>(m[5]) * m[8]);
    return static_cast<float>(std::cbrt(std::fabs(det)));
}

// Sines, cosines and their products this small count as zero.
inline double negligibleToZero(double x) { return std::fabs(x) < 1.1e-19 ? 0.0 : x; }

// Writes one generated vertex at latitude phi and longitude lambda (degrees).
struct Tessellation {
    const VlSphereRender* rec;
    Matrix4f frame;    // seam, pole, third axis; the centre
    Matrix4f normals;  // the frame's adjunct
    uint16_t flags;
    int32_t floats;
    double sectorDegrees;

    // Writes the position, then the normal, texture and solid values as the flags ask. The order
    // and sizes have to agree with the float count that sphereExpand computes, because addPolygon
    // steps through the vertices by it.
    void vertex(double phi, double lambda, float* out) const
    {
        constexpr double kDegree = std::numbers::pi / 180.0;
        const double cp = negligibleToZero(std::cos(phi * kDegree)), sp = negligibleToZero(std::sin(phi * kDegree));
        const double cl = negligibleToZero(std::cos(lambda * kDegree)),
                     sl = negligibleToZero(std::sin(lambda * kDegree));
        // Components along the seam, pole and third axes. Latitude 90 points along the pole,
        // latitude 0 with longitude 0 along the seam, and longitude 90 against the third axis.
        const float dir[3] = {static_cast<float>(negligibleToZero(cl * cp)),
                              static_cast<float>(sp),
                              static_cast<float>(negligibleToZero(-sl * cp))};
        float p[3];
        scaleVec3(dir, rec->radius, p);
        xformPoint(&frame, p, out);
        float* o = out + 3;
        if (flags & kSphereNormals) {
            xformNormal(&normals, dir, o);
            o += 3;
        }
        if (flags & kSphereTexture) {
            const double v = (phi + 90.0) / 180.0;
            // At a pole the vertex stands for the whole sector: its middle.
            const double u = (v == 0.0 || v == 1.0) ? 1.0 - (lambda + sectorDegrees / 2) / 360.0 : 1.0 - lambda / 360.0;
            o[0] = static_cast<float>(u);
            o[1] = static_cast<float>(v);
            o += 2;
        }
        if (flags & kSphereSolid) {
            // Maps each component from the range -1 to 1 onto 0 to 1.
            for (int k = 0; k < 3; ++k)
                o[k] = (1.0f + dir[k]) / 2.0f;
        }
    }
};

// Makes one polygon of the corners (latitude, longitude pairs) and hands it
// to the renderer.
int32_t addPolygon(VlRenderer* r, VlPrim* sphere, const Tessellation& tess, const double (*corners)[2], int32_t count)
{
    VlContext* ctx = r->rc.kit;
    // The corner count and the floats per vertex tell primNewData how to lay out the polygon, so
    // both must be settled before the vertices are written.
    const uint16_t shape[2] = {static_cast<uint16_t>(count), static_cast<uint16_t>(tess.floats)};
    void* data;
    int32_t status = primNewData(ctx, kClassPolygon, const_cast<uint16_t*>(shape), &data);
    if (status != 0)
        return status;
    auto* pd = static_cast<VlPolyData*>(data);
    pd->format = static_cast<int16_t>(tess.flags);
    // The polygon takes over the sphere's attribute, and below its tag.
    pd->attribute = sphereData(sphere)->attribute;
    pd->flags = 0;
    for (int32_t i = 0; i < count; ++i)
        tess.vertex(corners[i][0], corners[i][1], pd->vertices + i * tess.floats);
    return addKitPrim(r, kClassPolygon, data, sphere->tag, nullptr);
}

}  // namespace

int32_t sphereNewData(VlContext*, void*, void** data)
{
    *data = getBytes(sizeof(VlSphereData));
    if (*data == nullptr)
        return kVlNoMemory;
    // A new sphere has a tessellation of 0, which sphereExpand refuses until at least 2 has been
    // set.
    std::memset(*data, 0, sizeof(VlSphereData));
    return 0;
}

int32_t sphereFreeData(VlContext*, void* data) { return freeBytes(data); }

int32_t sphereDropRender(VlRenderer*, VlPrim* prim)
{
    freeBytes(prim->renderData);
    // The null pointer is what lets spherePrepare build a new record.
    prim->renderData = nullptr;
    return 0;
}

int32_t sphereSurfaceCheck(VlRenderer*, VlPrim*) { return 0; }

// The bound is in the sphere's own space, without any transform. Centre 1, 2, 3 with radius 2
// gives the box -1, 0, 1 to 3, 4, 5. A request for the best kind gets the sphere; an unknown kind
// leaves the bound untouched.
int32_t sphereBound(VlPrim* prim, int32_t kind, VlBound* bound)
{
    const VlSphereData* sd = sphereData(prim);
    if (kind == static_cast<int32_t>(kBoundBox)) {
        bound->kind = kBoundBox;
        for (int k = 0; k < 3; ++k) {
            bound->v[k] = sd->centre[k] - sd->radius;
            bound->v[3 + k] = sd->centre[k] + sd->radius;
        }
        return 0;
    }
    if (kind == static_cast<int32_t>(kBoundSphere) || kind == static_cast<int32_t>(kBoundBestKind)) {
        bound->kind = kBoundSphere;
        for (int k = 0; k < 3; ++k)
            bound->v[k] = sd->centre[k];
        bound->v[3] = sd->radius;
        // The squared radius is stored next to the radius, and the unused sixth value is cleared.
        bound->v[4] = sd->radius * sd->radius;
        bound->v[5] = 0.0f;
        return 0;
    }
    return kVlBadSelector;
}

int32_t spherePrint(VlPrim* prim)
{
    const VlSphereData* sd = sphereData(prim);
    std::fprintf(stderr,
                 "sphere: pos %.1f %.1f %.1f rad %.1f attr %d\n",
                 sd->centre[0],
                 sd->centre[1],
                 sd->centre[2],
                 sd->radius,
                 sd->attribute);
    return 0;
}

int32_t spherePrepare(VlRenderer* r, VlPrim* prim, const VlXformPair* t)
{
    // An existing record is kept whatever transform is passed now, so a changed transform takes
    // effect only after sphereDropRender.
    if (prim->renderData != nullptr)
        return 1;
    const VlSphereData* sd = sphereData(prim);
    uint32_t mask;
    int32_t status = primSurfaceMask(r, prim, sd->attribute, &mask);
    if (status == 0)
        status = primSurfaceProc(r, prim, sd->attribute, &mask);
    if (status != 0)
        return status;
    // Allocated after the surface calls, so that their failure leaves nothing to free.
    auto* rec = static_cast<VlSphereRender*>(getBytes(sizeof(VlSphereRender)));
    if (rec == nullptr)
        return kVlNoMemory;
    const bool identity = t == nullptr || (t->flags & kXformIdentity);
    std::memcpy(rec->centre, sd->centre, sizeof rec->centre);
    std::memcpy(rec->pole, sd->pole, sizeof rec->pole);
    std::memcpy(rec->seam, sd->seam, sizeof rec->seam);
    if (!identity) {
        // The centre is a point and takes the point matrix; the two axes are directions and take
        // the normal matrix.
        xformPoint(&t->point, rec->centre, rec->centre);
        xformNormal(&t->normal, rec->pole, rec->pole);
        xformNormal(&t->normal, rec->seam, rec->seam);
    }
    // The normal matrix can change lengths, while the texture mapping and the tessellation take
    // the cosines between these axes and unit normals at face value.
    normalizeVec(rec->pole, rec->pole);
    normalizeVec(rec->seam, rec->seam);
    // Has unit length only when seam and pole are perpendicular. The order of the factors fixes
    // the handedness: sphereUV uses the opposite product, pole times seam.
    crossVec3(rec->seam, rec->pole, rec->third);
    rec->radius = sd->radius * radiusScale(t);
    // Lets sphereSurface make unit normals by multiplying; this needs a nonzero radius.
    rec->invRadius = 1.0f / rec->radius;
    prim->renderData = rec;
    return 0;
}

// Works from the sphere's data and the transform alone, so it can run before spherePrepare.
int32_t sphereMaxY(VlPrim* prim, const VlViewBox* box, const VlXformPair* t, float* y)
{
    const VlSphereData* sd = sphereData(prim);
    float c[3] = {sd->centre[0], sd->centre[1], sd->centre[2]};
    if (t != nullptr && !(t->flags & kXformIdentity))
        xformPoint(&t->point, c, c);
    // The radius is added before the division by w, so that perspective scales it along with the
    // centre.
    c[1] += sd->radius * radiusScale(t);
    divideByWRun(c, 0, 0, box);
    *y = c[1] + 2.0f;
    return 0;
}

int32_t sphereIntersect(RenderContext* rc, VlPrim* prim, intptr_t value, VlRay* ray, float, float, int32_t, VlHit** hit,
                        int32_t* found)
{
    *found = 0;
    const VlSphereRender* rec = sphereRecord(prim);
    // An answer of 1 means the sphere has not been prepared; a plain miss answers 0 with found
    // left at 0.
    if (rec == nullptr)
        return 1;
    const float* o = ray->origin;
    const float* d = ray->dir;
    const float l[3] = {rec->centre[0] - o[0], rec->centre[1] - o[1], rec->centre[2] - o[2]};
    const float d2 = dotVec3(l, l);
    // The distance along the ray to the point nearest the centre, which holds only for a direction
    // of unit length.
    const float tca = dotVec3(l, d);
    // A ray launched from this sphere, or from a polygon expanded from it,
    // can only be leaving it.
    const VlPrim* from = ray->launcher;
    const bool leaving = from != nullptr && (from == prim || from->rayRef2 == prim);
    if (leaving && tca <= 0.0f)
        return 0;
    const float r2 = rec->radius * rec->radius;
    // The origin is outside and the centre lies behind it, so both crossings are behind as well.
    if (r2 < d2 && tca < 0.0f)
        return 0;
    // The square of half the chord that the ray cuts; below zero the ray passes by.
    const float disc = tca * tca - d2 + r2;
    if (disc < 0.0f)
        return 0;
    const float root = std::sqrt(disc);
    // From outside the nearer crossing counts, from inside the farther one. A centre 5 ahead with
    // radius 2 gives disc = 25 - 25 + 4 = 4 and t = 3. A leaving ray starts on the surface, where
    // the nearer crossing is about 0 and would be the start point again, so it takes the farther
    // one.
    const float t = (d2 > r2 && !leaving) ? tca - root : tca + root;
    void* item;
    // An item is taken only once the hit is certain, so misses cost the pool nothing.
    if (allocContextItem40(rc->kit, &item) != 0)
        return kVlNoMemory;
    VlHit* h = static_cast<VlHit*>(item);
    for (int k = 0; k < 3; ++k)
        h->point[k] = o[k] + t * d[k];
    h->prim = prim;
    h->t = t;
    // Not barycentric: the rest of the record carries no triangle.
    h->value = value;
    h->alpha = h->beta = 0.0f;
    h->index = 0;
    h->serial = ray->serial;
    *hit = h;
    *found = 1;
    return 0;
}

// Inverts the mapping of Tessellation::vertex, so that traced and tessellated spheres carry the
// same texture. All three vectors have to be of unit length.
void sphereUV(const float* n, const float* pole, const float* seam, float* u, float* v)
{
    constexpr double kPi = std::numbers::pi;
    // Rounding can take a cosine of unit vectors just past 1.
    const double c = std::clamp(-static_cast<double>(dotVec3(pole, n)), -1.0, 1.0);
    const double theta = std::acos(c);
    const double vv = theta / kPi;
    *v = static_cast<float>(vv);
    // At the poles the sine below vanishes and u has no meaning, so it is set to 0 before the
    // division.
    if (vv == 0.0 || vv == 1.0) {
        *u = 0.0f;
        return;
    }
    const double q = std::clamp(static_cast<double>(dotVec3(seam, n)) / std::sin(theta), -1.0, 1.0);
    // The arc cosine covers only half a turn, 0 to 0.5; the side on which the normal lies selects
    // the other half. At longitude 90 phi is 0.25 and the normal lies on the positive side, so u
    // is 0.75, as in the tessellation.
    const double phi = std::acos(q) / (2.0 * kPi);
    float across[3];
    crossVec3(pole, seam, across);
    *u = static_cast<float>(dotVec3(across, n) > 0.0f ? 1.0 - phi : phi);
}

int32_t sphereSurface(VlPrim* prim, VlHit* hit, VlRay* ray, void* variables)
{
    const VlSphereRender* rec = sphereRecord(prim);
    if (rec == nullptr)
        return 1;
    auto* sc = static_cast<VlShdrContext*>(variables);
    const uint32_t mask = prim->mask;
    const float* p = hit->point;
    const float* d = ray->dir;
    std::memcpy(sc->positions, p, 3 * sizeof(float));
    float n[3] = {0.0f, 0.0f, 0.0f}, outward[3] = {0.0f, 0.0f, 0.0f};
    float g = 0.0f;
    bool back = false;
    // The bump basis needs the normal too.
    if (mask & (kMaskNormals | kMaskReflections | kMaskFacing | kMaskTexture | kMaskSolid | kMaskBumpBasis)) {
        // The vector n may be turned towards the ray's origin below, while outward keeps pointing
        // away from the centre. Texture and solid values use outward, so a point maps alike from
        // inside and outside.
        for (int k = 0; k < 3; ++k)
            outward[k] = n[k] = (p[k] - rec->centre[k]) * rec->invRadius;
        g = dotVec3(n, d);
        // The normal runs along the ray, so the surface is seen from within. Afterwards g is never
        // positive, which keeps the facing value at 0 or above.
        if (g >= 0.0f) {
            n[0] = -n[0], n[1] = -n[1], n[2] = -n[2];
            g = -g;
            back = true;
        }
    }
    if (mask & kMaskNormals)
        std::memcpy(sc->normals, n, sizeof n);
    if (mask & kMaskTexture) {
        float u, v;
        sphereUV(outward, rec->pole, rec->seam, &u, &v);
        sc->uv[0] = sc->uv2[0] = sc->uv3[0] = u;
        sc->uv[1] = sc->uv2[1] = sc->uv3[1] = v;
    }
    // A traced sample has no neighbours: its pixel-right and row-up depths are its own.
    sc->uvAux1[0] = sc->uvAux2[0] = p[2];
    sc->footprint[0] = sc->footprint[1] = 0.0f;
    if (mask & kMaskReflections)
        for (int k = 0; k < 3; ++k)
            sc->reflections[k] = d[k] - 2.0f * g * n[k];
    if (mask & kMaskFacing)
        sc->facing[0] = -g;
    if (mask & kMaskSolid) {
        // Each value runs from 0 to 256, with 128 on the plane through the centre.
        sc->solid[0] = 128.0f * (1.0f + dotVec3(outward, rec->seam));
        sc->solid[1] = 128.0f * (1.0f + dotVec3(outward, rec->pole));
        sc->solid[2] = 128.0f * (1.0f + dotVec3(outward, rec->third));
    }
    if (mask & kMaskBumpBasis) {
        const float k = dotVec3(n, rec->pole);
        float t[3], b[3];
        // At a pole the cross product would be zero, so the seam serves as the tangent.
        if (k > -1.0f && k < 1.0f)
            crossVec3(rec->pole, n, t);
        else
            std::memcpy(t, rec->seam, sizeof t);  // at a pole
        crossVec3(n, t, b);
        // Both vectors reverse together between the sides. Where the outward normal is the seam,
        // the outside gets bumpU = -pole and bumpV = third, the inside bumpU = pole and bumpV =
        // -third.
        if (!back)
            b[0] = -b[0], b[1] = -b[1], b[2] = -b[2];
        std::memcpy(sc->bumpU, b, sizeof b);
        for (int i = 0; i < 3; ++i)
            sc->bumpV[i] = -t[i];
    }
    if (mask & kMaskVertexColors)
        return 2;  // a sphere has no vertex colours
    if (mask & kMaskFlagBytes)
        sc->flags[0] = back ? 1 : 0;
    // A wanted ramp also answers 2, but only after the other variables have been filled.
    return (mask & kMaskRamp) ? 2 : 0;
}

// Makes 2n polygons for each of the n zones: with n = 4 that is 8 triangles, 16 quads and 8
// triangles. It needs the render record. When a polygon fails the expansion stops, and those
// already added stay.
int32_t sphereExpand(VlRenderer* r, VlPrim* prim)
{
    const VlSphereData* sd = sphereData(prim);
    const VlSphereRender* rec = sphereRecord(prim);
    if (rec == nullptr)
        return 1;
    const int32_t n = sd->tessellation;
    if (n < 2)
        return kVlBadPolygon;
    Tessellation tess;
    tess.rec = rec;
    tess.flags = static_cast<uint16_t>(sd->expandFlags & (kSphereNormals | kSphereTexture | kSphereSolid));
    // With all three options a vertex takes 3 + 3 + 2 + 3 = 11 floats.
    tess.floats = 3 + ((tess.flags & kSphereNormals) ? 3 : 0) + ((tess.flags & kSphereTexture) ? 2 : 0) +
                  ((tess.flags & kSphereSolid) ? 3 : 0);
    identityMatrix(&tess.frame);
    for (int k = 0; k < 3; ++k) {
        // The axes go in at unit length; the radius is applied to each direction in vertex, which
        // leaves the frame a pure change of axes plus the centre.
        tess.frame.m[k] = rec->seam[k];
        tess.frame.m[4 + k] = rec->pole[k];
        tess.frame.m[8 + k] = rec->third[k];
        tess.frame.m[12 + k] = rec->centre[k];
    }
    // Must follow the loop, since the normals are derived from the finished frame.
    adjunct(&tess.frame, &tess.normals);
    // n zones of latitude and 2n sectors of longitude, counted in integers so
    // that no rounding adds or drops one.
    const double s = 180.0 / n, w = 360.0 / (2 * n);
    tess.sectorDegrees = w;
    const int32_t sectors = 2 * n;
    for (int32_t j = 0; j < sectors; ++j) {
        // A sector's end angle is computed exactly as the next one's start, so neighbours share
        // identical corners. The last sector ends at 360 and not at 0, which lets u run down to 0
        // instead of jumping back to 1.
        const double l0 = j * w, l1 = (j + 1) * w;
        const double cap[3][2] = {{90.0, l0}, {90.0 - s, l0}, {90.0 - s, l1}};
        int32_t status = addPolygon(r, prim, tess, cap, 3);
        if (status != 0)
            return status;
    }
    // The zones between the caps; with n = 2 there are none. For n = 4 they span 45 to 0 and 0 to
    // -45 degrees.
    for (int32_t i = 0; i < n - 2; ++i) {
        const double upper = 90.0 - (i + 1) * s, lower = 90.0 - (i + 2) * s;
        for (int32_t j = 0; j < sectors; ++j) {
            const double l0 = j * w, l1 = (j + 1) * w;
            // The corners go down the l0 side and on to l1, the same turning direction as in both
            // caps, so all polygons face the same way.
            const double quad[4][2] = {{upper, l1}, {upper, l0}, {lower, l0}, {lower, l1}};
            int32_t status = addPolygon(r, prim, tess, quad, 4);
            if (status != 0)
                return status;
        }
    }
    // The lower edge of the last zone: 90 - (n - 1) * s equals s - 90 because n * s is 180. For n
    // = 4 it is -45.
    const double b = s - 90.0;
    for (int32_t j = 0; j < sectors; ++j) {
        const double l0 = j * w, l1 = (j + 1) * w;
        const double cap[3][2] = {{b, l1}, {b, l0}, {-90.0, l0}};
        int32_t status = addPolygon(r, prim, tess, cap, 3);
        if (status != 0)
            return status;
    }
    return 0;
}
