// The polygon feeder: facets to kit polygons.
#include "pipeline/feeder.h"

#include <algorithm>
#include <cstring>

#include "drawingdata/colormodels.h"
#include "drawingdata/renderdata.h"
#include "kit/kit.h"
#include "pipeline/lighttable.h"
#include "pipeline/materialtranslate.h"
#include "pipeline/rendertimings.h"
#include "pipeline/statistics.h"
#include "tv/tvut.h"

namespace {

constexpr char spinnerCharacters[] = "|/-\\";
constexpr long spinnerEvery = 100;
constexpr int fewestVertices = 3;
constexpr int shadowFlag = 1;
constexpr int whiteIndex = 7;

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
};
FeederState feeder;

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
}

long feederFacetCount() { return feeder.facets; }
int feederKitStatus() { return feeder.kitStatus; }
long feederTriangleCount() { return feeder.triangles; }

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

int prepareFacetTexturing(MaterialRecord*, const tvdsName*, int, const tvdsName*)
{
    // Texture coordinates come with the entity mappings' projectors; until
    // then every facet goes without them.
    capture().texFlags = 0;
    return 0;
}

namespace {
int feedOne(const FacetRecord* facet, const NormalsRecord* normals);
}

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
    int floats = 3 + (withNormals ? 3 : 0);
    const std::uint16_t shape[2] = {static_cast<std::uint16_t>(n), static_cast<std::uint16_t>(floats)};
    void* data = nullptr;
    VlContext* ctx = feeder.target.context;
    if (int32_t status = primNewData(ctx, kClassPolygon, const_cast<std::uint16_t*>(shape), &data); status != 0)
        return status;
    auto* pd = static_cast<VlPolyData*>(data);
    pd->format = withNormals ? kVtxNormal : 0;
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

void feederScratchFree() {}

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
