// Shadow volumes: for every instance whose lights cast them, the closed
// volume of camera space that its polygons shadow from each such light, as
// polygons that the scan draws without shading. Their surface is the
// "shadow" marker procedure, whose descriptor names the shadow colour, the
// light and whether the face is seen from behind; span shading counts a
// front face's colour on its light's filter and takes a back face's away
// again, so that a surface inside a volume gets the filtered light. The
// volume of one instance and light is made of caps (its polygons turned to
// face the light), sides (swept from the caps' silhouette edges away from
// the light to a cube around the camera) and near-plane polygons (where a
// volume reaches in front of the camera's near plane).
#pragma once

#include <cstdint>

#include "kit/core/system/kit_allocator.h"
#include "kit/core/system/memory.h"

struct LightEntry;
struct LightList;
struct ProcList;
struct VlInstMarker;
struct VlPolyList;
struct VlPrim;
struct VlRenderer;
struct VlShdrContext;

// Light flags bit 1: the light casts shadow volumes.
constexpr uint16_t kLightCastsVolumes = 1;
// Polygon class-data flag 2: the polygon casts no shadow volume.
constexpr uint32_t kPolyNoVolume = 2;
// Primitive flag 0x800: the primitive takes no part in shadow volumes.
constexpr uint32_t kPrimNoVolumes = 0x800;
// The smallest squared half-size of the cube that bounds every volume.
constexpr double kShadowCubeFloor2 = 4.096e9;

// ---- The shadow polygon list (a growing polygon list of point-and-normal
// vertices) ------------------------------------------------------------------

constexpr int32_t kShdPolysFirst = 256, kShdVertsFirst = 1024, kShdGrowth = 256;

struct ShdPolyList : VlObject {
    uint32_t polysUsed;
    uint32_t vertsUsed;
    VlPolyList* list;  // held
};

ShdPolyList* shdPolyListNew();
// Adds a polygon of n points (three floats each) with one normal; 4 when the
// arrays cannot grow (the polygons added before stay).
int32_t shdPolyListAdd(ShdPolyList* b, int32_t n, int32_t attribute, const float* points, const float normal[3],
                       uint16_t flags);
// The list cut to what was added (the builder keeps its reference), or null
// when nothing was added.
int32_t shdPolyListDone(ShdPolyList* b, VlPolyList** out);
// A finished list wrapped as a kit-made old-interface object (one more
// reference to the list); 4 or the creation's code.
int32_t shdListPrim(VlRenderer* renderer, VlPolyList* list, VlPrim** out);

// ---- Shadow descriptors ---------------------------------------------------------

// "shadow color=R,G,B,A light=J backface=F" as a new kit string; null
// without memory.
char* shdMakeDesc(const float colour[4], int32_t backface, int32_t light);
// The number of the "light=" or "backface=" word; 0 without one.
int32_t shdDescLight(const char* descriptor);
int32_t shdDescBackface(const char* descriptor);

// The first light's block of the shadow procedure list: a pair of
// descriptors (front, back face) per attribute of the collection whose
// shadow is not opaque, and one shared opaque pair of grey (0.5, 0.5, 0.5,
// 1). pair[] gets, per attribute entry, the pair its polygons use.
int32_t VfShdwProcs(const KitVector<VlPrim*>& collection, ProcList* attrs, int32_t light, ProcList** out,
                    KitVector<uint16_t>* pair);
// The list with a further block of B entries for light j.
int32_t shdAppendLight(ProcList* list, int32_t B, int32_t light, ProcList** out);

// The unit direction from the point toward the light, through the light's
// direction slot; *set is false (d untouched) for a light without one.
int32_t VfGetLiteDir(LightEntry* entry, VlShdrContext* sc, const float point[3], float d[3], bool* set);

// The caps of an instance for all its shadow-volume lights, with the
// shadow procedure list; both null when no cap was made.
int32_t VfShdCapPL(VlRenderer* renderer, VlShdrContext* sc, const KitVector<VlPrim*>& collection, LightList* lights,
                   ProcList* attrs, ProcList** shadowProcs, VlPrim** caps);

// ---- Sides and near-plane polygons ---------------------------------------------------

// The side quads swept from the silhouette edges of the caps.
int32_t VfShdVolPL(VlRenderer* renderer, VlShdrContext* sc, VlPrim* caps, LightList* lights, ProcList* shadowProcs,
                   double L, VlPrim** sides);
// The caps cut at the near plane z = h and projected onto it along the
// shadow direction.
int32_t VfShdClpPL(VlRenderer* renderer, VlShdrContext* sc, VlPrim* caps, LightList* lights, ProcList* shadowProcs,
                   double h, double L, VlPrim** nearPolys);

// The light of a shadow polygon's attribute index, through its descriptor.
int32_t shdLightOf(ProcList* shadowProcs, LightList* lights, int32_t attribute, LightEntry** entry);

// ---- Instantiation ----------------------------------------------------------------------

// The half-size of the cube that bounds every volume: the diagonal of the
// box around the camera's view volume, at least 64000.
double shadowCubeHalfSize(const VlRenderer* renderer);
// The same from the eight corners: the box's diagonal, at least 64000.
double shadowCubeOfCorners(const float corners[8][3]);
// The per-instance step, children first: gathers the instance's polygons
// (prepared, in camera space) and puts its volumes under the root as new
// instances, near-plane polygons first, then sides, then caps.
int32_t instShadows(VlRenderer* renderer, VlInstMarker* instance, void* value);
// The positions-only list of a list primitive, back faces (seen from the
// camera) moved to their back-face descriptor, with the procedure list cut
// to the descriptors its polygons use.
int32_t VfShdDirPL(VlPrim* listPrim, ProcList* shadowProcs, VlPolyList** out, ProcList** outProcs, int32_t perspective);
