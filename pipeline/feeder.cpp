// The polygon feeder: facets to kit polygons.
#include "pipeline/feeder.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "drawingdata/colormodels.h"
#include "drawingdata/renderdata.h"
#include "kit/kit.h"
#include "pipeline/lighttable.h"
#include "pipeline/mapchannels.h"
#include "pipeline/materialtranslate.h"
#include "pipeline/rendertimings.h"
#include "pipeline/statistics.h"
#include "pipeline/viewrecords.h"
#include "shell/extents.h"
#include "tv/tvut.h"
#include "ui/materials/mapcoords.h"
#include "ui/materials/projector.h"

namespace {

constexpr char spinnerCharacters[] = "|/-\\";
constexpr long spinnerEvery = 100;
constexpr int fewestVertices = 3;
constexpr int shadowFlag = 1;
constexpr int whiteIndex = 7;
// Every scratch buffer holds at least this many vertices, so that
// ordinary facets never make it grow.
constexpr std::size_t scratchVertices = 20;
constexpr int diffuseCode = 4, opacityCode = 12, bumpCode = 24;
// The mapping's own data is looked at for every entity, nested or not.
constexpr int lookupEntityToo = 1;

// The map that a facet's (u, v) pairs are laid by, fixed per material
// run: mapping by the dominant axis, and the map's offsets and tile sizes.
struct RunMap {
    const MaterialRecord* material;
    int byAxis;
    float offsets[2];
    float tileSizes[2];
};

struct FeederState {
    FeederTarget target{};
    long facets = 0;
    long triangles = 0;
    int spinner = 0;
    int materialIndex = 0;
    int kitStatus = 0;        // the first kit status a facet met
    VlPrim* group = nullptr;  // a ray-traced pass's polygons until handed over
    long groupMembers = 0;
    float groupBox[6] = {};
    RunMap runMap{};
};
FeederState feeder;
TexturingState texturing{};

// Projected points, (u, v) pairs and solid coordinates of one facet.
std::vector<double> scratchPoints;
std::vector<float> scratchUv;
std::vector<float> scratchSolid;

void reserveScratch(std::size_t n)
{
    n = std::max(n, scratchVertices);
    if (scratchPoints.size() < 3 * n) {
        scratchPoints.resize(3 * n);
        scratchUv.resize(2 * n);
        scratchSolid.resize(3 * n);
    }
}

void resetTexturing()
{
    texturing = TexturingState{};
    texturing.kind = projectionPlanar;  // any kind other than the two round ones
    texturing.params = Placement{1.0f, 0.0f, 0, 1.0f, 0.0f, 0, 0.0f, 0};
}

// The entity's extents in the world: a member of a block is measured in
// the block and carried out by the innermost insert's transform.
void worldExtents(const tvdsName* key, double min[3], double max[3])
{
    double box[6] = {0, 0, 0, 0, 0, 0};
    getEntityExtents(key, box);
    const CalloutViewRecord* insert = viewRecordByIndex(0);
    // The decoder stands an entity in for its own container while its
    // mapping is looked for; that record carries no transform.
    if (insert != nullptr && insert->key.w[0] == key->w[0] && insert->key.w[1] == key->w[1])
        insert = viewRecordByIndex(1);
    for (int a = 0; a < 3; ++a) {
        min[a] = box[a];
        max[a] = box[3 + a];
    }
    if (insert == nullptr)
        return;
    double corners[2][3];
    for (int k = 0; k < 2; ++k) {
        const double* p = k == 0 ? box : box + 3;
        for (int r = 0; r < 3; ++r) {
            const double* row = insert->transform[r];
            corners[k][r] = row[0] * p[0] + row[1] * p[1] + row[2] * p[2] + row[3];
        }
    }
    // A turning insert may swap the corners' order along an axis.
    for (int a = 0; a < 3; ++a) {
        min[a] = std::min(corners[0][a], corners[1][a]);
        max[a] = std::max(corners[0][a], corners[1][a]);
    }
}

float kitNormal(double v)
{
    float f = static_cast<float>(v);
    return f == 0.0f ? smallestNormalComponent : f;
}

}  // namespace

void feederStart(const FeederTarget& target)
{
    // A group that a failed pass never handed over had no holder.
    if (feeder.group != nullptr) {
        vlRef(feeder.group);
        vlRelease(feeder.group);
    }
    feeder = FeederState{};
    feeder.target = target;
    resetTexturing();
    computeFacetUVsNewRender();
}

const TexturingState& texturingState() { return texturing; }

void setRunTexturing(int channel, int activeMap, const Placement& params)
{
    resetTexturing();
    texturing.channel = channel;
    texturing.activeMap = activeMap;
    texturing.params = params;
}

long feederFacetCount() { return feeder.facets; }
int feederKitStatus() { return feeder.kitStatus; }
long feederTriangleCount() { return feeder.triangles; }

void feederRestoreCounts(long facets, long triangles)
{
    feeder.facets = facets;
    feeder.triangles = triangles;
}

int dominantAxis(float x, float y, float z)
{
    float ax = x < 0 ? -x : x, ay = y < 0 ? -y : y, az = z < 0 ? -z : z;
    if (ax >= ay && ax >= az)
        return 0;
    return ay >= az ? 1 : 2;
}

void lightColourFromIndex(int index, double* red, double* green, double* blue)
{
    if (index == whiteIndex) {
        *red = *green = *blue = 1.0;
        return;
    }
    double triple[3] = {static_cast<double>(index), 0.0, 0.0};
    tciIndexToRgb(triple);
    *red = triple[0];
    *green = triple[1];
    *blue = triple[2];
}

int prepareFacetTexturing(MaterialRecord* material, const tvdsName*, int, const tvdsName* key)
{
    CaptureState& c = capture();
    // Each run's material decides alone: an untextured run after a
    // textured one of the same entity carries no coordinates.
    c.texFlags = 0;
    resetTexturing();
    feeder.runMap = RunMap{};
    if (material == nullptr)
        return 0;
    int code = materialHasBitmapMap(material, channelDiffuse) != 0   ? diffuseCode
               : materialHasBitmapMap(material, channelBump) != 0    ? bumpCode
               : materialHasBitmapMap(material, channelOpacity) != 0 ? opacityCode
                                                                     : 0;
    bool solid = isSolidMaterial(material) != 0;
    if (code == 0 && !solid)
        return 0;
    // The vertices arrive in the world, so the extents are taken there for
    // every channel.
    double min[3], max[3];
    worldExtents(key, min, max);
    if (code != 0) {
        c.texFlags |= texFlagUv;
        texturing.activeMap = materialActiveMap(material, 0, &texturing.channel);
        computeFacetUVs(key,
                        min,
                        max,
                        texturing.projector,
                        &texturing.params,
                        &texturing.activeMap,
                        &texturing.kind,
                        code,
                        lookupEntityToo);
    }
    if (solid) {
        c.texFlags |= texFlagSolid;
        texturing.activeMap = 0;
        int fixed = 0, kind = 0;
        computeFacetUVs(key, min, max, texturing.solidProjector, nullptr, &fixed, &kind, diffuseCode, lookupEntityToo);
    }
    return 0;
}

namespace {

int feedOne(const FacetRecord* facet, const NormalsRecord* normals);

void runMapOf(const MaterialRecord* material)
{
    RunMap& m = feeder.runMap;
    m.material = material;
    int channel = texturing.channel;
    m.byAxis = materialMapFlagged(material, &channel);
    if (texturing.activeMap != 0)
        materialMapPlacement(material, channel, &m.offsets[0], &m.offsets[1], &m.tileSizes[0], &m.tileSizes[1]);
    else
        m.offsets[0] = m.offsets[1] = 0.0f, m.tileSizes[0] = m.tileSizes[1] = 1.0f;
}

// The (u, v) pairs and solid coordinates of the facet's vertices, written
// after each vertex's position and normal, in the vertices' kit order.
void writeMapCoordinates(const FacetRecord* facet, const NormalsRecord* normals, bool withNormals, bool reverse,
                         float* out, int floats, bool withUv, bool withSolid)
{
    const int n = facet->vertexCount;
    reserveScratch(static_cast<std::size_t>(n));
    const double* v = facetVertices(facet);
    double* points = scratchPoints.data();
    int slot = 3 + (withNormals ? 3 : 0);
    if (withUv) {
        const float* m = texturing.projector;
        int axis = 2;
        if (feeder.runMap.byAxis != 0 && withNormals) {
            // The first normal turned as a direction: the projector less
            // its translation.
            double d[3];
            transformPoint34(m, recordNormals(normals), d);
            axis = dominantAxis(
                static_cast<float>(d[0] - m[3]), static_cast<float>(d[1] - m[7]), static_cast<float>(d[2] - m[11]));
        }
        for (int k = 0; k < n; ++k)
            transformPoint34(m, v + 3 * k, points + 3 * k);
        float* uv = scratchUv.data();
        projectFacetUVs(texturing.kind,
                        points,
                        uv,
                        axis,
                        feeder.runMap.byAxis,
                        texturing.activeMap,
                        n,
                        feeder.runMap.offsets,
                        feeder.runMap.tileSizes,
                        &texturing.params);
        for (int k = 0; k < n; ++k) {
            int from = reverse ? n - 1 - k : k;
            float* o = out + static_cast<std::size_t>(k) * static_cast<std::size_t>(floats) + slot;
            o[0] = uv[2 * from];
            o[1] = uv[2 * from + 1];
        }
        slot += 2;
    }
    if (withSolid) {
        for (int k = 0; k < n; ++k)
            transformPoint34(texturing.solidProjector, v + 3 * k, points + 3 * k);
        float* solid = scratchSolid.data();
        solidCoordinates(nullptr, points, solid, n);
        for (int k = 0; k < n; ++k) {
            int from = reverse ? n - 1 - k : k;
            float* o = out + static_cast<std::size_t>(k) * static_cast<std::size_t>(floats) + slot;
            o[0] = solid[3 * from];
            o[1] = solid[3 * from + 1];
            o[2] = solid[3 * from + 2];
        }
    }
}

}  // namespace

int feedPolygon(const FacetRecord* facet, const NormalsRecord* normals)
{
    auto start = std::chrono::steady_clock::now();
    int r = feedOne(facet, normals);
    if (r != 0 && feeder.kitStatus == 0)
        feeder.kitStatus = r;
    addElapsed(renderTimings().feeding, start);
    return r;
}

namespace {

int feedOne(const FacetRecord* facet, const NormalsRecord* normals)
{
    // A facet that the repeated-index rules cut below three corners makes
    // no polygon.
    int n = facet->vertexCount;
    if (n < fewestVertices)
        return 0;
    CaptureState& c = capture();
    if ((feeder.facets + 1) % spinnerEvery == 0 && !feeder.target.quiet) {
        tvutPrintf("\r%c", spinnerCharacters[feeder.spinner]);
        feeder.spinner = (feeder.spinner + 1) % 4;
    }
    feeder.triangles += n - 2;
    countPolygons(n - 2);
    if ((c.runFlags & runFirst) != 0) {
        double r, g, b;
        lightColourFromIndex(facet->colour, &r, &g, &b);
        feeder.materialIndex = materialTranslate(
            facet->colour, facet->material, static_cast<float>(r), static_cast<float>(g), static_cast<float>(b));
    }
    bool withNormals = normals != nullptr && normals->count >= n;
    const bool withUv = (c.texFlags & texFlagUv) != 0;
    const bool withSolid = (c.texFlags & texFlagSolid) != 0;
    if (withUv && feeder.runMap.material != facet->material)
        runMapOf(facet->material);
    int floats = 3 + (withNormals ? 3 : 0) + (withUv ? 2 : 0) + (withSolid ? 3 : 0);
    const std::uint16_t shape[2] = {static_cast<std::uint16_t>(n), static_cast<std::uint16_t>(floats)};
    void* data = nullptr;
    VlContext* ctx = feeder.target.context;
    if (int32_t status = primNewData(ctx, kClassPolygon, const_cast<std::uint16_t*>(shape), &data); status != 0)
        return status;
    auto* pd = static_cast<VlPolyData*>(data);
    pd->format =
        static_cast<int16_t>((withNormals ? kVtxNormal : 0) | (withUv ? kVtxTexture : 0) | (withSolid ? kVtxSolid : 0));
    // A failed translation takes the global material's index.
    pd->attribute = static_cast<int16_t>(feeder.materialIndex >= 0 ? feeder.materialIndex : globalMaterialIndex());
    bool reverse = drawingData.options.negNormal != 0;
    const double* v = facetVertices(facet);
    const double* nv = withNormals ? recordNormals(normals) : nullptr;
    float box[6] = {0, 0, 0, 0, 0, 0};
    for (int k = 0; k < n; ++k) {
        int from = reverse ? n - 1 - k : k;
        float* out = pd->vertices + static_cast<std::size_t>(k) * static_cast<std::size_t>(floats);
        out[0] = static_cast<float>(v[3 * from]);
        out[1] = static_cast<float>(v[3 * from + 1]);
        out[2] = static_cast<float>(-v[3 * from + 2]);
        if (nv != nullptr) {
            const double* m = nv + 3 * from;
            if (reverse) {
                out[3] = kitNormal(m[0]);
                out[4] = kitNormal(m[1]);
                out[5] = kitNormal(-m[2]);
            } else {
                out[3] = kitNormal(-m[0]);
                out[4] = kitNormal(-m[1]);
                out[5] = kitNormal(m[2]);
            }
        }
        for (int a = 0; a < 3; ++a) {
            box[a] = k == 0 ? out[a] : std::min(box[a], out[a]);
            box[3 + a] = k == 0 ? out[a] : std::max(box[3 + a], out[a]);
        }
    }
    if (withUv || withSolid)
        writeMapCoordinates(facet, normals, withNormals, reverse, pd->vertices, floats, withUv, withSolid);
    VlPrim* p = nullptr;
    if (int32_t status = primCreate(ctx, &p, data, kClassPolygon); status != 0) {
        classFreeData(ctx, kClassPolygon, data);
        // A polygon the kit refuses (all its corners in a line) is left out.
        return status == kVlBadPolygon ? 0 : status;
    }
    p->flags |= kPrimKitMade;
    p->tag = static_cast<intptr_t>(facet->key0);
    return addFacetPrimitive(p, box, (c.runFlags & runFirst) != 0);
}

}  // namespace

int addFacetPrimitive(VlPrim* prim, const float box[6], bool)
{
    ++feeder.facets;
    countFacet();
    if (!feeder.target.rayTrace)
        return feeder.target.renderer->addPrim(feeder.target.renderer, prim, box);
    // A ray-traced pass gathers its polygons in one group, which the
    // renderer gets when the gathering ends. The polygon is new and held by
    // nobody: the group's reference is its only one.
    if (feeder.group == nullptr) {
        void* data = nullptr;
        if (int32_t status = primNewData(feeder.target.context, kClassSSObject, nullptr, &data); status != 0)
            return status;
        if (int32_t status = primCreate(feeder.target.context, &feeder.group, data, kClassSSObject); status != 0) {
            classFreeData(feeder.target.context, kClassSSObject, data);
            return status;
        }
        feeder.group->flags |= kPrimKitMade;
        feeder.groupMembers = 0;
    }
    for (int a = 0; a < 3; ++a) {
        feeder.groupBox[a] = feeder.groupMembers == 0 ? box[a] : std::min(feeder.groupBox[a], box[a]);
        feeder.groupBox[3 + a] = feeder.groupMembers == 0 ? box[3 + a] : std::max(feeder.groupBox[3 + a], box[3 + a]);
    }
    ++feeder.groupMembers;
    return feeder.group->cls->addChild(feeder.group, prim, nullptr);
}

int feederHandOverGroup()
{
    VlPrim* group = feeder.group;
    if (group == nullptr)
        return 0;
    feeder.group = nullptr;
    int32_t status = feeder.target.renderer->addPrim(feeder.target.renderer, group, feeder.groupBox);
    if (status != 0 && group->refCount < 1) {
        vlRef(group);
        vlRelease(group);
    }
    return status;
}

long feederGroupMembers() { return feeder.groupMembers; }

void feederScratchFree()
{
    std::vector<double>().swap(scratchPoints);
    std::vector<float>().swap(scratchUv);
    std::vector<float>().swap(scratchSolid);
}

int countShadowMapLights()
{
    int n = 0;
    for (int i = 0; i < lightTableCount(); ++i) {
        const LightTableEntry* e = lightTableEntry(i);
        if (e != nullptr && (e->flags & shadowFlag) != 0 && e->shadowMapSize > 0)
            ++n;
    }
    return n;
}

int countRayShadowLights()
{
    int n = 0;
    for (int i = 0; i < lightTableCount(); ++i) {
        const LightTableEntry* e = lightTableEntry(i);
        if (e != nullptr && (e->flags & shadowFlag) != 0 && e->shadowMapSize <= 0)
            ++n;
    }
    return n;
}
