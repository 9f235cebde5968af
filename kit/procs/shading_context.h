// The shading context: what a procedure sees of the samples it shades. The
// block form carries arrays for up to 32 samples, allocated by the variable
// mask of the procedures that run on it; the single-sample form comes from
// the renderer's pools and points its arrays into its own item. Both share
// one layout, so every slot serves both.
#pragma once

#include <cstdint>

#include "kit/procs/proc.h"

struct LightEntry;
struct RenderContext;
struct VlBlockMgr;
struct VlRay;
struct VlHit;
struct VlRenderer;

// Bytes of one per-sample ray record and hit record.
constexpr int32_t kShdrRayBytes = 64;
constexpr int32_t kShdrHitBytes = 64;

// The mask bits that give a block context arrays.
constexpr uint32_t kShdrArrayMask = kMaskPositions | kMaskNormals | kMaskReflections | kMaskFacing | kMaskTexture |
                                    kMaskSolid | kMaskVertexColors | kMaskBumpBasis | kMaskRamp | kMaskSampleColors |
                                    kMaskRays | kMaskHits | kMaskFlagBytes | kMaskLightShadowSlot | kMaskLightFlag2;

// Kinds of sub-sample marker: the samples of a piece's first pixel, of its
// last pixel, and of an interior pixel, centred on the marked sample.
enum : int32_t {
    kSubSampleFirst = 1,
    kSubSampleLast = 2,
    kSubSampleInterior = 3,
};

// Sub-sample marker of the scratch array: a kind and a sample.
struct SubSampleMarker {
    int32_t kind;
    int32_t sample;
};

struct VlShdrContext {
    union {
        void* next;           // single form: the pool's free-list link
        int32_t sampleCount;  // block form: samples of the current shading run
    } link;
    SubSampleMarker* scratch;  // block form: one marker per pixel
    int32_t reserved;          // block form: markers in use
    uint32_t mask;             // block form: arrays allocated so far
    int32_t capacity;          // samples
    float* positions;          // 3 per sample
    float* normals;            // 3
    float* reflections;        // 3
    float* facing;             // 1
    float* uv;                 // 2
    float* solid;              // 3
    float* bumpU;              // 3
    float* bumpV;              // 3
    float* vertexColors;       // 4
    float* extra;              // extraCount per sample, component-major in blocks of 32
    int32_t extraCount;
    LightEntry* lights;
    int16_t lightCount;
    float* colors;  // 8 per sample: colour and filter
    RenderContext* renderContext;
    uint8_t* flags;  // 1 per sample
    VlRay* rays;
    VlHit* hits;
    float* uv2;        // 2
    float* uvAux1;     // 1
    float* uv3;        // 2
    float* uvAux2;     // 1
    float* footprint;  // 2
};

// Extra value k of sample i: the values are stored component-major, one
// block of capacity samples per component.
inline float extraAt(const VlShdrContext* sc, int32_t k, int32_t i)
{
    return sc->extra[static_cast<size_t>(k) * static_cast<size_t>(sc->capacity) + static_cast<size_t>(i)];
}

// Extra values a vertex of that many floats carries beyond the mask's own.
int32_t shdrContextExtra(uint32_t mask, int32_t floatsPerVertex);

VlShdrContext* newShdrContext(int32_t samples);
// Makes sure the arrays of the mask and room for the extra values exist; 4
// when memory runs out, with the context as it was.
int32_t growShdrContext(VlShdrContext* sc, uint32_t mask, int32_t floatsPerVertex);
void freeShdrContext(VlShdrContext* sc);

// The renderer's pools of single-sample contexts; pool n has room for n
// extra values.
void initSContextPools(VlRenderer* renderer, int32_t first, int32_t growth);
int32_t selectSContextPool(VlRenderer* renderer, int32_t n);
VlShdrContext* newSContext(VlRenderer* renderer);
void freeSContext(VlRenderer* renderer, VlShdrContext* sc);
void freeSContextPools(VlRenderer* renderer);
