// The preview's sample shapes and the objects preview's view. The sphere
// takes its sines and cosines from tables of the multiples of 12 degrees
// so that its poles and its seam close exactly.
#include "pipeline/previewscene.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>

#include "drawingdata/material.h"
#include "kit/kit.h"
#include "pipeline/mapchannels.h"

namespace {

// Half the side of a cube 15 units wide, centred on the origin.
constexpr float half = 7.5f;
// Texture corner values: just inside the map, so that a sampler's
// wrap never meets an edge texel of the next tile.
constexpr float lo = 0.0001f, hi = 0.9999f;

// The three numbers belong together: 30 x 12 is the full 360 degrees and 15 x 12 the 180 from pole
// to pole. Changing one means changing the others.
constexpr int segments = 30;  // around y, 12 degrees each
constexpr int bands = 15;     // pole to pole
constexpr double stepDegrees = 12.0;
constexpr double radius = 10.0;
constexpr int quadCorners = 4;
constexpr double shortestVector = 1e-6;

int floatsFor(std::uint16_t format) { return inputVertexFloats(format); }

// The flags must match what cubePolygon and sphereVertex write, in this order: position, normal,
// map coordinates, solid position. A mismatch would make the kit read one value as another.
std::uint16_t formatOf(const PreviewSurface& s, bool normals)
{
    std::uint16_t f = normals ? kVtxNormal : 0;
    if (s.mapped)
        f |= kVtxTexture;
    if (s.solid)
        f |= kVtxSolid;
    return f;
}

// A corner of the cube: the signs of x, y, z and the map corner (s, t).
struct CubeCorner {
    signed char x, y, z;
    float s, t;
};
using CubeFace = std::array<CubeCorner, quadCorners>;

// On these four faces s follows x and t follows y. The faces x = -7.5 and y = -7.5 therefore have
// no change of map along z, and the map's edge is drawn out across them.
constexpr CubeFace cubeFaces[] = {
    {{{-1, -1, -1, lo, lo}, {-1, 1, -1, lo, hi}, {1, 1, -1, hi, hi}, {1, -1, -1, hi, lo}}},  // z = -7.5
    {{{1, -1, 1, hi, lo}, {1, 1, 1, hi, hi}, {-1, 1, 1, lo, hi}, {-1, -1, 1, lo, lo}}},      // z = +7.5
    {{{-1, -1, 1, lo, lo}, {-1, 1, 1, lo, hi}, {-1, 1, -1, lo, hi}, {-1, -1, -1, lo, lo}}},  // x = -7.5
    {{{-1, -1, -1, lo, lo}, {1, -1, -1, hi, lo}, {1, -1, 1, hi, lo}, {-1, -1, 1, lo, lo}}},  // y = -7.5
};
// The faces x = +7.5 and y = +7.5: planar along z, or (flagged) mapped
// from the axis each faces.
constexpr CubeFace cubeLastFaces[2][2] = {
    {{{{1, -1, -1, hi, lo}, {1, 1, -1, hi, hi}, {1, 1, 1, hi, hi}, {1, -1, 1, hi, lo}}},
     {{{-1, 1, -1, lo, hi}, {-1, 1, 1, lo, hi}, {1, 1, 1, hi, hi}, {1, 1, -1, hi, hi}}}},
    {{{{1, -1, -1, hi, lo}, {1, 1, -1, hi, hi}, {1, 1, 1, lo, hi}, {1, -1, 1, lo, lo}}},
     {{{-1, 1, -1, lo, lo}, {-1, 1, 1, lo, hi}, {1, 1, 1, hi, hi}, {1, 1, -1, hi, lo}}}},
};

// The cube's vertices carry no normals, unlike the sphere's.
PreviewPolygon cubePolygon(const CubeFace& face, const PreviewSurface& s)
{
    PreviewPolygon p{formatOf(s, false), 0, {}};
    p.floatsPerVertex = static_cast<std::int16_t>(floatsFor(p.format));
    for (const CubeCorner& c : face) {
        float x = c.x * half, y = c.y * half, z = c.z * half;
        p.vertices.insert(p.vertices.end(), {x, y, z});
        // A map size of 2 and an offset of 0.5 turn the corner value 0.9999 into 1.4998.
        if (s.mapped)
            p.vertices.insert(p.vertices.end(), {s.uSize * c.s - s.uOffset, s.vSize * c.t - s.vOffset});
        if (s.solid)
            p.vertices.insert(p.vertices.end(), {x, y, z});
    }
    return p;
}

// One entry more than there are segments or bands, because a cell also reads the entry after its
// own.
struct AngleTables {
    std::array<double, segments + 1> sinPhi, cosPhi;
    std::array<double, bands + 1> sinTheta, cosTheta;
};

AngleTables angleTables()
{
    AngleTables t{};
    for (int k = 0; k <= segments; ++k) {
        // The far edge of the last segment is azimuth 0 again.
        double a = (k % segments) * stepDegrees * std::numbers::pi / 180.0;
        // The last entry equals the first exactly, so the vertices on both sides of the seam
        // coincide.
        t.sinPhi[static_cast<std::size_t>(k)] = k % segments == 0 ? 0.0 : std::sin(a);
        t.cosPhi[static_cast<std::size_t>(k)] = k % segments == 0 ? 1.0 : std::cos(a);
    }
    for (int k = 0; k <= bands; ++k) {
        double a = k * stepDegrees * std::numbers::pi / 180.0;
        // The sine of pi in double precision is about 1.2e-16, not zero. The exact value brings
        // all vertices of a pole together in one point.
        t.sinTheta[static_cast<std::size_t>(k)] = k == 0 || k == bands ? 0.0 : std::sin(a);
        t.cosTheta[static_cast<std::size_t>(k)] = k == 0 ? 1.0 : k == bands ? -1.0 : std::cos(a);
    }
    return t;
}

// j counts bands down from the pole at y = +10, and i counts segments around y.
void sphereVertex(const AngleTables& t, int j, int i, const PreviewSurface& s, std::vector<float>& out)
{
    std::size_t ji = static_cast<std::size_t>(j), ii = static_cast<std::size_t>(i);
    double st = t.sinTheta[ji], ct = t.cosTheta[ji], sp = t.sinPhi[ii], cp = t.cosPhi[ii];
    float x = static_cast<float>(-radius * st * cp), y = static_cast<float>(radius * ct),
          z = static_cast<float>(-radius * st * sp);
    // The normal is the position itself: the kit normalises it.
    out.insert(out.end(), {x, y, z, x, y, z});
    if (s.mapped) {
        // The map angles come from i and j, not from the tables, where the seam's azimuth is 0
        // again. With a map size of 1 and no offset the last segment runs from u = 1.933 to 2;
        // with 0 at its far edge it would squeeze the map backwards into one cell. v falls from 1
        // at the upper pole to 0 at the lower.
        double phi = i * stepDegrees * std::numbers::pi / 180.0, theta = j * stepDegrees * std::numbers::pi / 180.0;
        out.push_back(static_cast<float>(phi / std::numbers::pi * s.uSize - s.uOffset));
        out.push_back(static_cast<float>((1.0 - theta / std::numbers::pi) * s.vSize - s.vOffset));
    }
    if (s.solid)
        out.insert(out.end(), {x, y, z});
}

// Writes the unit vector from one point towards the other.
void unitOrAsIs(const double from[3], const double to[3], double out[3])
{
    double d[3] = {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
    double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // A vector too short to have a direction is taken as it is.
    if (length < shortestVector)
        length = 1.0;
    for (int i = 0; i < 3; ++i)
        out[i] = d[i] / length;
}

}  // namespace

PreviewSurface previewSurface(const MaterialRecord* material, int activeMap, int channel)
{
    // Without a material the shape is plain: no map, no solid position, size 1 and offset 0.
    PreviewSurface s{false, false, false, 1.0f, 1.0f, 0.0f, 0.0f};
    if (material == nullptr)
        return s;
    s.mapped = materialHasBitmapMap(material, channelDiffuse) != 0 ||
               materialHasBitmapMap(material, channelOpacity) != 0 || materialHasBitmapMap(material, channelBump) != 0;
    s.solid = materialProcKind(material) != 0;
    // A copy is passed because the call takes it by address, while the placement below needs the
    // channel as it was given.
    int flaggedChannel = channel;
    s.axisFlagged = materialMapFlagged(material, &flaggedChannel) != 0;
    // Without an active map the placement keeps the defaults set above.
    if (activeMap != 0)
        materialMapPlacement(material, channel, &s.uOffset, &s.vOffset, &s.uSize, &s.vSize);
    return s;
}

std::vector<PreviewPolygon> previewCube(const PreviewSurface& surface)
{
    std::vector<PreviewPolygon> faces;
    for (const CubeFace& f : cubeFaces)
        faces.push_back(cubePolygon(f, surface));
    // In the flagged pair s runs along z on the face x = +7.5 and t runs along z on y = +7.5, so
    // the map spreads over both.
    for (const CubeFace& f : cubeLastFaces[surface.axisFlagged ? 1 : 0])
        faces.push_back(cubePolygon(f, surface));
    return faces;
}

std::vector<PreviewPolygon> previewSphere(const PreviewSurface& surface)
{
    AngleTables t = angleTables();
    std::uint16_t format = formatOf(surface, true);
    std::vector<PreviewPolygon> cells;
    cells.reserve(segments * bands);
    for (int i = 0; i < segments; ++i)
        for (int j = 0; j < bands; ++j) {
            // The corners go around the cell. In band 0 the first two are the same pole point, and
            // in band 14 the last two are.
            PreviewPolygon p{format, static_cast<std::int16_t>(floatsFor(format)), {}};
            sphereVertex(t, j, i, surface, p.vertices);
            sphereVertex(t, j, i + 1, surface, p.vertices);
            sphereVertex(t, j + 1, i + 1, surface, p.vertices);
            sphereVertex(t, j + 1, i, surface, p.vertices);
            cells.push_back(std::move(p));
        }
    return cells;
}

// Copies each polygon into kit data, wraps that in a primitive and adds it with its bounding box.
// A status other than a refused polygon ends the loop, and polygons added before it stay in the
// renderer.
int addPreviewPolygons(VlContext* context, VlRenderer* renderer, const std::vector<PreviewPolygon>& polygons,
                       int materialIndex)
{
    for (const PreviewPolygon& polygon : polygons) {
        const std::uint16_t shape[2] = {quadCorners, static_cast<std::uint16_t>(polygon.floatsPerVertex)};
        void* data = nullptr;
        if (int32_t s = primNewData(context, kClassPolygon, const_cast<std::uint16_t*>(shape), &data); s != 0)
            return s;
        auto* pd = static_cast<VlPolyData*>(data);
        pd->format = static_cast<int16_t>(polygon.format);
        pd->attribute = static_cast<int16_t>(materialIndex);
        // The data was sized for four corners of floatsPerVertex values, so the vector must hold
        // exactly that many.
        std::memcpy(pd->vertices, polygon.vertices.data(), polygon.vertices.size() * sizeof(float));
        float box[6];
        for (int a = 0; a < 3; ++a) {
            // The box holds the three minima and then the three maxima, both starting from the
            // first corner. Positions lead each vertex: with 5 floats a vertex, y of corner 2 is
            // at 2 * 5 + 1 = 11.
            box[a] = box[3 + a] = polygon.vertices[static_cast<std::size_t>(a)];
            for (int k = 1; k < quadCorners; ++k) {
                float v = polygon.vertices[static_cast<std::size_t>(k * polygon.floatsPerVertex + a)];
                box[a] = std::min(box[a], v);
                box[3 + a] = std::max(box[3 + a], v);
            }
        }
        VlPrim* prim = nullptr;
        if (int32_t s = primCreate(context, &prim, data, kClassPolygon); s != 0) {
            // Without a primitive to hold it, the data is still this function's to free.
            classFreeData(context, kClassPolygon, data);
            // A pole cell has two equal corners; one the kit refuses is
            // left out.
            if (s == kVlBadPolygon)
                continue;
            return s;
        }
        prim->flags |= kPrimKitMade;
        if (int32_t s = renderer->addPrim(renderer, prim, box); s != 0)
            return s;
    }
    return 0;
}

// Derives the camera and light from the selection's box and the viewing points. The work is done
// in drawing units; the flip of z and the scale are applied as the results are stored.
ObjectsPreviewView objectsPreviewView(const double corner1[3], const double corner2[3], int axisMode,
                                      int projectionKind, const double p[3], const double q[3], const double r[3],
                                      bool eyeAhead)
{
    double target[3], view[3], up[3], extent[3];
    for (int i = 0; i < 3; ++i) {
        target[i] = (corner1[i] + corner2[i]) / 2.0;
        extent[i] = std::fabs(corner2[i] - corner1[i]);
    }
    unitOrAsIs(p, r, view);
    unitOrAsIs(p, q, up);
    // The box's diagonal serves as the distance from the eye to the target.
    double d = std::sqrt(extent[0] * extent[0] + extent[1] * extent[1] + extent[2] * extent[2]);
    // A selection of one point would put the eye on the target.
    if (d < shortestVector)
        d = 1.0;
    // Kind 6 takes the largest extent; otherwise the axis named by the mode is left out. Extents
    // of 4, 2 and 1 give 2 for mode 0 and 4 for mode 1.
    double size = projectionKind == 6 ? std::max({extent[0], extent[1], extent[2]})
                  : axisMode == 0     ? std::max(extent[1], extent[2])
                  : axisMode == 1     ? std::max(extent[0], extent[2])
                                      : std::max(extent[0], extent[1]);
    // A selection without size (a point, a line seen end on) would divide
    // by zero: it counts as one unit.
    if (size < shortestVector)
        size = 1.0;
    // Whatever its size, the selection's chosen extent becomes the base divided by 1.3, about 77
    // percent of it, which leaves a margin around it.
    double scale = objectsPreviewScaleBase / (1.3 * size);
    ObjectsPreviewView v{};
    // By default the eye stands back from the target, against the viewing direction; ahead puts it
    // the same distance beyond.
    double sign = eyeAhead ? 1.0 : -1.0;
    for (int i = 0; i < 3; ++i) {
        // z is negated in the eye, target and up vector alike, so the three stay consistent with
        // each other.
        double flip = i == 2 ? -1.0 : 1.0;
        v.eye[i] = static_cast<float>((target[i] + sign * d * view[i]) * flip * scale);
        v.target[i] = static_cast<float>(target[i] * flip * scale);
        v.up[i] = static_cast<float>(up[i] * flip);
    }
    // With a unit viewing direction no corner of the box is more than 1.5 diagonals from the eye,
    // so 3 leaves twice the room needed.
    v.farDist = static_cast<float>(3.0 * d * scale);
    v.scale = static_cast<float>(scale);
    double cross[3] = {
        view[1] * up[2] - view[2] * up[1], view[2] * up[0] - view[0] * up[2], view[0] * up[1] - view[1] * up[0]};
    // The light runs along the negated cross product, at right angles to both view and up. z is
    // negated once more for the flip, which leaves its sign as it was. View (0, 0, -1) with up (0,
    // 1, 0) gives a cross product of (1, 0, 0) and a light direction of (-1, 0, 0).
    v.lightDirection[0] = static_cast<float>(-cross[0]);
    v.lightDirection[1] = static_cast<float>(-cross[1]);
    v.lightDirection[2] = static_cast<float>(cross[2]);
    return v;
}
