// Polygon intake of the basic renderer: a facet becomes a triangle, a
// quadrilateral or a strip of triangles in the renderer's left-handed frame;
// each is oriented, culled, lit as its shading mode asks, transformed,
// clipped and handed to the triangle set-ups. Flat lighting is computed
// once per polygon and per-vertex lighting once per vertex.
#include <cmath>
#include <cstring>

#include "output/basicscan.h"
#include "shell/memory.h"

namespace {

// Checks each incoming polygon, copies it into single-precision records with z negated, and sends
// it by vertex count to scanTriangle, scanQuad or scanStrip. Those find a face normal, decide
// culling from it, clip, and pass either one colour or per-corner data to the set-ups. Everything
// works on the shared basicFrame, where shadeAt also leaves its point, normal and view, so one
// polygon must be finished before the next begins. The frame needs a current surface first, and
// long polygons borrow the scratch buffer that basicFreeScratch gives back.
constexpr float third = 0.33333334f;
// Unit normals this close count as equal: the triangle keeps one normal.
constexpr float sameNormal = 0.9999f;
// Compared with a squared cosine, so no root is needed: 0.9998 is about 0.9999 squared, an angle
// of some 0.8 degrees between the two halves.
constexpr float coplanar = 0.9998f;
constexpr int scratchMinimum = 20;

struct Vertex {
    float p[3];
    float n[3];
};

// Owned here and refilled by each polygon of more than four vertices, so no pointer into it may be
// kept past that polygon.
Vertex* scratch = nullptr;
int scratchSize = 0;

float dot(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void sub(const float a[3], const float b[3], float out[3])
{
    for (int i = 0; i < 3; ++i)
        out[i] = a[i] - b[i];
}

void cross(const float a[3], const float b[3], float out[3])
{
    // out must be neither a nor b: out[0] is written before a[0] and b[0] are read.
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// (b - a) x (c - b)
void turnNormal(const float a[3], const float b[3], const float c[3], float out[3])
{
    // The length is twice the triangle's area and the direction follows the winding: (0,0,0),
    // (1,0,0), (1,1,0) gives (0,0,1).
    float u[3], v[3];
    sub(b, a, u);
    sub(c, b, v);
    cross(u, v, out);
}

// An exact test: a sliver with any computed area still passes as a triangle.
bool isZero(const float v[3]) { return v[0] == 0 && v[1] == 0 && v[2] == 0; }

void negate(float v[3])
{
    for (int i = 0; i < 3; ++i)
        v[i] = -v[i];
}

bool perspective() { return basicFrame.projection == 2; }

// The view vector for the orientation test (not made unit).
void orientationView(const float point[3], float out[3])
{
    if (perspective())
        sub(basicFrame.eye, point, out);
    else
        std::memcpy(out, basicFrame.viewVector, sizeof(float) * 3);
}

void lightingView(const float point[3], float out[3])
{
    orientationView(point, out);
    // The parallel view vector was already made unit by basicViewSetup; the one to the eye has the
    // length of the distance.
    if (perspective())
        vecNormalizeLength(out);
}

void shadeAt(const float point[3], const float normal[3], float colour[3])
{
    BasicFrame& f = basicFrame;
    std::memcpy(f.point, point, sizeof f.point);
    std::memcpy(f.normal, normal, sizeof f.normal);
    lightingView(point, f.view);
    basicShadePoint(colour);
}

void transform(const float p[3], float out[7])
{
    // The point is a row vector, with the translation in row 3. Just x, y, z and w are filled,
    // undivided; the last three floats are left for the weights.
    const float(*m)[4] = basicFrame.total;
    for (int j = 0; j < 4; ++j)
        out[j] = p[0] * m[0][j] + p[1] * m[1][j] + p[2] * m[2][j] + m[3][j];
}

// The triangle in clip space with its barycentric weights; the clip
// result.
int clipTriangle(const float* a, const float* b, const float* c, BasicClipPolygon* poly)
{
    const float* v[3] = {a, b, c};
    poly->count = 3;
    poly->weights = basicFrame.weights ? 1 : 0;
    for (int i = 0; i < 3; ++i) {
        transform(v[i], poly->v[i]);
        // Corner i starts with weight 1 for itself, so a point cut midway between a and b carries
        // 0.5, 0.5, 0 and its attributes can be mixed from the three corners.
        for (int k = 0; k < 3; ++k)
            poly->v[i][4 + k] = i == k ? 1.0f : 0.0f;
    }
    return basicClipPolygon(poly, basicFrame.clip);
}

// What one triangle of a polygon needs: its vertices with their lighting
// normals, and how its colours are had.
struct TriangleJob {
    // Borrowed pointers into the caller's vertex array, which must outlive the job.
    const Vertex* v[3];
    bool vertexNormals;
    bool turnedAway;
    float faceNormal[3];  // unit, already reversed for a turned-away face
};

// The lighting normal of a vertex: its own, or the face's.
void lightingNormal(const TriangleJob& job, int i, float out[3])
{
    if (job.vertexNormals) {
        std::memcpy(out, job.v[i]->n, sizeof(float) * 3);
        // The face normal was already reversed under the same condition in unitFaceNormal, so the
        // other branch must not reverse it again.
        if (job.turnedAway && basicFrame.lightFlags != 0)
            negate(out);
    } else {
        std::memcpy(out, job.faceNormal, sizeof(float) * 3);
    }
}

// Modes 2 and 3 for one triangle; colours or lighting from its vertices.
// flatColour is the polygon's one colour when lighting does not vary.
int renderSmooth(const TriangleJob& job, const BasicClipPolygon& poly, int clip, const float* vertexColours[3])
{
    BasicFrame& f = basicFrame;
    if (f.shadingMode == shadingVertex) {
        // Without lights corner 0 gives the colour of the whole triangle, and colours passed by
        // the caller are not looked at.
        if (f.lightFlags == 0) {
            float colour[3], normal[3];
            lightingNormal(job, 0, normal);
            shadeAt(job.v[0]->p, normal, colour);
            return polySetupFlat(&poly, colour);
        }
        float colour[3][3];
        const float* c[3];
        for (int i = 0; i < 3; ++i) {
            // The array or single entries may be null; what is missing is shaded here into local
            // storage, which lasts until the set-up returns.
            if (vertexColours != nullptr && vertexColours[i] != nullptr) {
                c[i] = vertexColours[i];
                continue;
            }
            float normal[3];
            lightingNormal(job, i, normal);
            shadeAt(job.v[i]->p, normal, colour[i]);
            c[i] = colour[i];
        }
        return polySetupGouraud(&poly, c[0], c[1], c[2], clip);
    }
    // Bit 0 says that the normal varies over the triangle, bit 1 that the view direction does; a
    // single normal in perspective gives 2.
    int variant = 0;
    float normals[3][3];
    for (int i = 0; i < 3; ++i)
        lightingNormal(job, i, normals[i]);
    if (job.vertexNormals) {
        // The products are cosines just while the normals are unit. The vertices' own normals are
        // compared, since reversing all three would not change the result. When they agree, corner
        // 0's normal replaces the other two.
        if (dot(job.v[0]->n, job.v[1]->n) <= sameNormal || dot(job.v[0]->n, job.v[2]->n) <= sameNormal)
            variant |= 1;
        else
            for (int i = 1; i < 3; ++i)
                std::memcpy(normals[i], normals[0], sizeof normals[0]);
    }
    if (perspective())
        variant |= 2;
    // With the distant flag alone, one normal and a parallel view, nothing in the lighting changes
    // across the triangle, so one shaded point stands for all of it.
    if (f.lightFlags == lightFlagDistant && variant == 0) {
        float colour[3];
        shadeAt(job.v[0]->p, normals[0], colour);
        return polySetupFlat(&poly, colour);
    }
    float vx[3][6];
    for (int i = 0; i < 3; ++i) {
        std::memcpy(vx[i], job.v[i]->p, sizeof(float) * 3);
        std::memcpy(vx[i] + 3, normals[i], sizeof(float) * 3);
    }
    return polySetupSmooth(&poly, vx[0], vx[1], vx[2], clip, variant);
}

// Orientation and culling; false when the face is dropped.
bool orient(const float point[3], const float normal[3], bool* turnedAway)
{
    float V[3];
    // The sign alone matters, so neither vector is made unit. In perspective any point of the
    // plane gives the same sign. An edge-on face, with a product of 0, counts as facing: cullBack
    // keeps it and cullFront drops it.
    orientationView(point, V);
    *turnedAway = dot(V, normal) < 0;
    int cull = basicFrame.cullMode;
    if (cull == cullBack && *turnedAway)
        return false;
    if (cull == cullFront && !*turnedAway)
        return false;
    return true;
}

void unitFaceNormal(const float normal[3], bool turnedAway, float out[3])
{
    std::memcpy(out, normal, sizeof(float) * 3);
    vecNormalizeLength(out);
    if (turnedAway && basicFrame.lightFlags != 0)
        negate(out);
}

int scanTriangle(const Vertex* v0, const Vertex* v1, const Vertex* v2, bool vertexNormals)
{
    BasicFrame& f = basicFrame;
    float N[3];
    turnNormal(v0->p, v1->p, v2->p, N);
    // Collinear or coincident corners have no direction to orient or light by.
    if (isZero(N))
        return 0;
    float centroid[3];
    for (int k = 0; k < 3; ++k)
        centroid[k] = (v0->p[k] + v1->p[k] + v2->p[k]) * third;
    TriangleJob job{{v0, v1, v2}, vertexNormals, false, {}};
    if (!orient(f.shadingMode == shadingFlat ? centroid : v0->p, N, &job.turnedAway))
        return 0;
    BasicClipPolygon poly;
    // Clipping comes before lighting, so a triangle wholly outside costs no shading.
    int clip = clipTriangle(v0->p, v1->p, v2->p, &poly);
    if (clip == clipNothingLeft)
        return 0;
    unitFaceNormal(N, job.turnedAway, job.faceNormal);
    if (f.shadingMode == shadingFlat) {
        float colour[3];
        shadeAt(centroid, job.faceNormal, colour);
        return polySetupFlat(&poly, colour);
    }
    return renderSmooth(job, poly, clip, nullptr);
}

int scanQuad(Vertex q[4], bool vertexNormals)
{
    BasicFrame& f = basicFrame;
    // N1 and N2 belong to the halves cut along corners 0-2, N3 and N4 to those cut along 1-3.
    float N1[3], N2[3], N3[3], N4[3];
    turnNormal(q[0].p, q[1].p, q[2].p, N1);
    turnNormal(q[2].p, q[3].p, q[0].p, N2);
    float d12 = dot(N1, N2);
    // Halves that disagree mean that the 0-2 cut runs outside a concave shape or leaves a half
    // without area. For (0,0), (2,1), (4,0), (2,4) the z parts of N1 and N2 are -4 and 16, while
    // N3 and N4 both give 6, so the other diagonal is taken.
    if (!(d12 > 0)) {
        turnNormal(q[1].p, q[2].p, q[3].p, N3);
        turnNormal(q[3].p, q[0].p, q[1].p, N4);
        float d34 = dot(N3, N4);
        if (d34 > 0 || (d12 < 0 && d34 == 0)) {
            // Moving each corner down one place keeps the winding and makes the fixed halves below
            // cut along the old 1-3 diagonal. The normals and their product must move with it.
            Vertex first = q[0];
            for (int i = 0; i < 3; ++i)
                q[i] = q[i + 1];
            q[3] = first;
            std::memcpy(N1, N3, sizeof N1);
            std::memcpy(N2, N4, sizeof N2);
            d12 = d34;
        } else if (d12 == 0 && d34 == 0 && isZero(N1) && isZero(N2)) {
            return 0;
        }
    }
    float l1 = dot(N1, N1), l2 = dot(N2, N2);
    // A bent quadrilateral, or one with an empty half, is drawn as two separate triangles, each
    // with its own normal and culling; scanTriangle drops the empty one. The negated comparison
    // sends a NaN this way too.
    if (!(d12 * d12 > coplanar * l1 * l2)) {
        int r = scanTriangle(&q[0], &q[1], &q[2], vertexNormals);
        if (r != 0)
            return r;
        return scanTriangle(&q[0], &q[2], &q[3], vertexNormals);
    }
    float N[3];
    std::memcpy(N, isZero(N1) ? N2 : N1, sizeof N);
    float centre[3];
    for (int k = 0; k < 3; ++k)
        centre[k] = (q[0].p[k] + q[1].p[k] + q[2].p[k] + q[3].p[k]) * 0.25f;
    bool turnedAway = false;
    // Both halves share this one decision and one face normal, so no lighting seam appears along
    // the diagonal.
    if (!orient(f.shadingMode == shadingFlat ? centre : q[0].p, N, &turnedAway))
        return 0;
    float faceNormal[3];
    unitFaceNormal(N, turnedAway, faceNormal);
    bool flatDone = false;
    float flat[3];
    float colours[4][3];
    bool coloured[4] = {};
    // Both halves begin at corner 0, so unlit vertex shading, which takes the first corner, gives
    // them the same colour.
    const int halves[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (const auto& h : halves) {
        BasicClipPolygon poly;
        int clip = clipTriangle(q[h[0]].p, q[h[1]].p, q[h[2]].p, &poly);
        if (clip == clipNothingLeft)
            continue;
        if (f.shadingMode == shadingFlat) {
            // Shaded when the first half survives clipping, then reused.
            if (!flatDone) {
                shadeAt(centre, faceNormal, flat);
                flatDone = true;
            }
            polySetupFlat(&poly, flat);
            continue;
        }
        TriangleJob job{{&q[h[0]], &q[h[1]], &q[h[2]]}, vertexNormals, turnedAway, {}};
        std::memcpy(job.faceNormal, faceNormal, sizeof faceNormal);
        const float* known[3] = {};
        if (f.shadingMode == shadingVertex && f.lightFlags != 0) {
            for (int i = 0; i < 3; ++i) {
                int at = h[i];
                if (!coloured[at]) {
                    float normal[3];
                    // The job is indexed by the slot i and the colours by the corner: slot 1 of
                    // the second half is corner 2. Corners 0 and 2 belong to both halves, so a
                    // fully visible quadrilateral takes four shadings, not six.
                    lightingNormal(job, i, normal);
                    shadeAt(q[at].p, normal, colours[at]);
                    coloured[at] = true;
                }
                known[i] = colours[at];
            }
        }
        int r = renderSmooth(job, poly, clip, known);
        if (r != 0)
            return r;
    }
    return 0;
}

int scanStrip(const Vertex* v, int n, bool vertexNormals)
{
    BasicFrame& f = basicFrame;
    float N[3] = {0, 0, 0};
    bool found = false;
    // The first triangle with an area gives the normal for the whole polygon, which relies on the
    // polygon being planar.
    for (int j = 0; j + 2 < n && !found; ++j) {
        turnNormal(v[j].p, v[j + 1].p, v[j + 2].p, N);
        if (!isZero(N)) {
            found = true;
            // Every second triangle of a strip winds the other way, so a normal from an odd start
            // is turned back.
            if (j % 2 == 1)
                negate(N);
        }
    }
    if (!found)
        return 0;
    bool turnedAway = false;
    if (!orient(v[0].p, N, &turnedAway))
        return 0;
    float faceNormal[3];
    unitFaceNormal(N, turnedAway, faceNormal);
    float average[3] = {0, 0, 0};
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < 3; ++k)
            average[k] += v[i].p[k];
    for (int k = 0; k < 3; ++k)
        average[k] /= static_cast<float>(n);
    bool flatDone = false;
    float flat[3];
    for (int j = 2; j < n; ++j) {
        const Vertex* a = &v[j - 2];
        const Vertex* b = &v[j - 1];
        const Vertex* c = &v[j];
        // Swapping the ends restores the common winding: j = 2 gives vertices 0, 1, 2 and j = 3
        // gives 3, 2, 1.
        if (j % 2 == 1) {
            const Vertex* s = a;
            a = c;
            c = s;
        }
        BasicClipPolygon poly;
        int clip = clipTriangle(a->p, b->p, c->p, &poly);
        if (clip == clipNothingLeft)
            continue;
        if (f.shadingMode == shadingFlat) {
            if (!flatDone) {
                shadeAt(average, faceNormal, flat);
                flatDone = true;
            }
            polySetupFlat(&poly, flat);
            continue;
        }
        TriangleJob job{{a, b, c}, vertexNormals, turnedAway, {}};
        std::memcpy(job.faceNormal, faceNormal, sizeof faceNormal);
        int r = renderSmooth(job, poly, clip, nullptr);
        if (r != 0)
            return r;
    }
    return 0;
}

bool growScratch(int n)
{
    if (n <= scratchSize)
        return true;
    int size = n < scratchMinimum ? scratchMinimum : n;
    // The flag is on just for this request and then gets its former value back.
    bool wasMayFail = mayFail();
    setMayFail(true);
    auto* grown = static_cast<Vertex*>(rendMalloc(sizeof(Vertex) * static_cast<std::size_t>(size)));
    setMayFail(wasMayFail);
    if (grown == nullptr)
        return false;
    // The old buffer goes once the new one is in hand, so a failure leaves it usable. Its contents
    // are not copied, as the caller fills the buffer afresh.
    rendFreeNull(&scratch);
    scratch = grown;
    scratchSize = size;
    return true;
}

}  // namespace

void setBasicNegNormal(bool on) { basicFrame.negNormal = on; }

void basicFreeScratch()
{
    rendFreeNull(&scratch);
    // The size must fall with the pointer, or growScratch would report room in a freed buffer.
    scratchSize = 0;
}

int basicTakePolygon(int count, const double* vertices, const double* normals)
{
    BasicFrame& f = basicFrame;
    // The light records are built by the first polygon that finds them missing.
    if (!f.lightsBuilt && buildBasicLightRecords() != 0)
        return -1;
    if (count < 3 || vertices == nullptr || f.surface == nullptr)
        return 0;
    // Counted before the checks, culling and clipping that follow, so dropped polygons are
    // included; seven vertices count as 5.
    f.triangles += static_cast<std::uint32_t>(count == 3 ? 1 : count == 4 ? 2 : count - 2);
    for (int i = 0; i < 3 * count; ++i)
        if (!std::isfinite(vertices[i]))
            return 0;
    bool useNormals = normals != nullptr && f.shadingMode != shadingFlat;
    // One bad component discards all the normals, and the face normal is used instead.
    if (useNormals)
        for (int i = 0; i < 3 * count; ++i)
            if (!std::isfinite(normals[i]))
                useNormals = false;
    Vertex small[4];
    Vertex* v = small;
    if (count > 4) {
        if (!growScratch(count))
            return -1;
        v = scratch;
    }
    // The source index of the i-th vertex: reversed with neg_normal, and in
    // zig-zag order for long polygons.
    auto source = [&](int i) {
        // Up to four vertices keep their ring order. Five give 4, 0, 3, 1, 2, or 0, 4, 1, 3, 2
        // with negNormal, so that consecutive triples tile the polygon as a strip.
        if (count <= 4)
            return f.negNormal ? count - 1 - i : i;
        int half = i / 2;
        bool fromEnd = (i % 2 == 1) == f.negNormal;
        return fromEnd ? count - 1 - half : half;
    };
    for (int i = 0; i < count; ++i) {
        int s = source(i);
        for (int k = 0; k < 3; ++k)
            v[i].p[k] = static_cast<float>(vertices[3 * s + k]);
        // Mirroring z turns the winding over, so the computed face normal is the reverse of the
        // mirrored one unless the order is reversed too.
        v[i].p[2] = -v[i].p[2];
        if (useNormals) {
            float n[3] = {static_cast<float>(normals[3 * s]),
                          static_cast<float>(normals[3 * s + 1]),
                          static_cast<float>(normals[3 * s + 2])};
            if (f.negNormal) {
                v[i].n[0] = n[0], v[i].n[1] = n[1], v[i].n[2] = -n[2];
            } else {
                // This matches the face normal of the kept order: (0,0,1) would mirror to (0,0,-1)
                // and is reversed back to (0,0,1).
                v[i].n[0] = -n[0], v[i].n[1] = -n[1], v[i].n[2] = n[2];
            }
        } else {
            v[i].n[0] = v[i].n[1] = v[i].n[2] = 0;
        }
    }
    if (count == 3)
        return scanTriangle(&v[0], &v[1], &v[2], useNormals);
    if (count == 4)
        return scanQuad(v, useNormals);
    return scanStrip(v, count, useNormals);
}
