// The polygon feeder: the capture's two callbacks for the kit's passes.
// Each facet becomes one kit polygon with its positions (z negated into
// the kit's left-handed frame), its normals when it has them, and the kit
// material index of its material's translation.
#pragma once

#include <cstdint>

#include "pipeline/capture.h"
#include "pipeline/mapprojection.h"

struct MaterialRecord;
struct VlContext;
struct VlPrim;
struct VlRenderer;

// Where the feeder puts its polygons: the pass's context and renderer.
struct FeederTarget {
    VlContext* context;
    VlRenderer* renderer;
    bool rayTrace;
    bool quiet;  // no spinner (a dialog's preview)
};
void feederStart(const FeederTarget& target);

long feederFacetCount();
// The kit status that stopped the feeding, 0 when none did.
int feederKitStatus();
long feederTriangleCount();
// Puts back the two counts that a feederStart zeroed.
void feederRestoreCounts(long facets, long triangles);

// The texture flags of a material run.
enum FacetTexFlag {
    texFlagUv = 4,     // (u, v) coordinates through the bitmap projector
    texFlagSolid = 8,  // three-dimensional coordinates for a solid material
};

// The texturing of the current material run, set at its start: the
// mapped channel, whether its map takes the world's scale (the active
// map), the world-to-map projectors and the map's placement words.
struct TexturingState {
    int channel;
    int activeMap;
    int kind;
    float projector[12];
    float solidProjector[12];
    Placement params;
};
const TexturingState& texturingState();
// The texturing of a run that its maker lays out itself (the preview's
// sample, a plant's quad): the channel and active-map flag its material's
// translation reads, and the placement words; planar projection.
void setRunTexturing(int channel, int activeMap, const Placement& params);

int feedPolygon(const FacetRecord* facet, const NormalsRecord* normals);
int prepareFacetTexturing(MaterialRecord* material, const tvdsName* runKey, int nested, const tvdsName* key);
// Hands the polygon to the renderer, or for a ray-traced pass to the
// pass's group of polygons.
int addFacetPrimitive(VlPrim* prim, const float box[6], bool startsRun);
// The group of a ray-traced pass to the renderer (0 when there is none);
// the members it took.
int feederHandOverGroup();
long feederGroupMembers();
void feederScratchFree();

int dominantAxis(float x, float y, float z);
void lightColourFromIndex(int index, double* red, double* green, double* blue);

// The lights of the light table with mapped shadows (size > 0), and with
// shadows that take no map.
int countShadowMapLights();
int countRayShadowLights();

// The smallest normalised float: the kit takes no exact zero in a normal.
inline constexpr float smallestNormalComponent = 1.17549435e-38f;
