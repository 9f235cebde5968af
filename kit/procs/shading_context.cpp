// Block shading contexts, grown by mask, and the renderer's pools of
// single-sample contexts.
#include "kit/procs/shading_context.h"

#include <cstring>

#include "kit/core/render/renderer.h"
#include "kit/core/system/memory.h"
#include "kit/core/system/status.h"
#include "kit/procs/proc.h"

int32_t shdrContextExtra(uint32_t mask, int32_t floatsPerVertex)
{
    int32_t n = floatsPerVertex - ((mask & kMaskNormals) ? 6 : 3);
    if (mask & kMaskReflections)
        n -= 3;
    if (mask & kMaskFacing)
        n -= 1;
    if (mask & kMaskTexture)
        n -= 2;
    if (mask & kMaskSolid)
        n -= 3;
    if (mask & kMaskVertexColors)
        n -= 4;
    if (mask & kMaskBumpBasis)
        n -= 6;
    return n;
}

VlShdrContext* newShdrContext(int32_t samples)
{
    if (samples < 1)
        return nullptr;
    auto* sc = static_cast<VlShdrContext*>(getBytes(sizeof(VlShdrContext)));
    if (!sc)
        return nullptr;
    std::memset(sc, 0, sizeof *sc);
    sc->capacity = samples;
    sc->scratch = static_cast<SubSampleMarker*>(getBytesArray(static_cast<size_t>(samples), sizeof(SubSampleMarker)));
    if (!sc->scratch) {
        freeBytes(sc);
        return nullptr;
    }
    return sc;
}

namespace {

// One array of a block context: the mask bit that asks for it, the field,
// and the bytes one sample takes.
struct ArraySpec {
    uint32_t bit;
    size_t field;
    size_t bytes;
};

constexpr ArraySpec kArrays[] = {
    {kMaskPositions, offsetof(VlShdrContext, positions), 3 * sizeof(float)},
    {kMaskNormals, offsetof(VlShdrContext, normals), 3 * sizeof(float)},
    {kMaskReflections, offsetof(VlShdrContext, reflections), 3 * sizeof(float)},
    {kMaskFacing, offsetof(VlShdrContext, facing), sizeof(float)},
    {kMaskTexture, offsetof(VlShdrContext, uv), 2 * sizeof(float)},
    {kMaskTexture, offsetof(VlShdrContext, uv2), 2 * sizeof(float)},
    {kMaskTexture, offsetof(VlShdrContext, uvAux1), sizeof(float)},
    {kMaskTexture, offsetof(VlShdrContext, uv3), 2 * sizeof(float)},
    {kMaskTexture, offsetof(VlShdrContext, uvAux2), sizeof(float)},
    {kMaskTexture, offsetof(VlShdrContext, footprint), 2 * sizeof(float)},
    {kMaskSolid, offsetof(VlShdrContext, solid), 3 * sizeof(float)},
    {kMaskBumpBasis, offsetof(VlShdrContext, bumpU), 3 * sizeof(float)},
    {kMaskBumpBasis, offsetof(VlShdrContext, bumpV), 3 * sizeof(float)},
    {kMaskVertexColors, offsetof(VlShdrContext, vertexColors), 4 * sizeof(float)},
    {kMaskSampleColors, offsetof(VlShdrContext, colors), 8 * sizeof(float)},
    {kMaskFlagBytes, offsetof(VlShdrContext, flags), 1},
    {kMaskRays, offsetof(VlShdrContext, rays), kShdrRayBytes},
    {kMaskHits, offsetof(VlShdrContext, hits), kShdrHitBytes},
};

void*& arrayField(VlShdrContext* sc, const ArraySpec& a)
{
    return *reinterpret_cast<void**>(reinterpret_cast<char*>(sc) + a.field);
}

}  // namespace

// A failure keeps what the context had: arrays made before it in this call
// stay (they are recorded in the mask), the extra array and its count are
// those of before.
int32_t growShdrContext(VlShdrContext* sc, uint32_t mask, int32_t floatsPerVertex)
{
    const int32_t extra = shdrContextExtra(mask, floatsPerVertex);
    mask &= kShdrArrayMask;
    const size_t samples = static_cast<size_t>(sc->capacity);
    if ((mask & ~sc->mask) == 0 && (extra <= sc->extraCount))
        return 0;
    for (const ArraySpec& a : kArrays) {
        if (!(mask & a.bit))
            continue;
        void*& field = arrayField(sc, a);
        if (field)
            continue;
        void* block = getBytesArray(samples, a.bytes);
        if (!block)
            return kVlNoMemory;
        std::memset(block, 0, samples * a.bytes);
        field = block;
    }
    // Bits without arrays of their own (the ramp and light bits) are recorded
    // too, so that the quick test above passes for them next time.
    sc->mask |= mask;
    if (extra > 0 && extra > sc->extraCount) {
        size_t bytes = 0;
        if (!vlSizeMul(samples * sizeof(float), static_cast<size_t>(extra), &bytes))
            return kVlNoMemory;
        void* grown = sc->extra ? reGetBytes(sc->extra, bytes) : getBytes(bytes);
        if (!grown)
            return kVlNoMemory;
        sc->extra = static_cast<float*>(grown);
        sc->extraCount = extra;
    }
    return 0;
}

void freeShdrContext(VlShdrContext* sc)
{
    if (!sc)
        return;
    for (const ArraySpec& a : kArrays) {
        void*& field = arrayField(sc, a);
        freeBytes(field);
        field = nullptr;
    }
    freeBytes(sc->extra);
    freeBytes(sc->scratch);
    freeBytes(sc);
}

// ---- Single-sample contexts ------------------------------------------------

namespace {

// The floats of one sample of every array a single-sample context holds in
// its item (the ray and hit records are the traced ones, not copies).
constexpr int32_t kSingleFloats = 3 + 3 + 3 + 1 + 2 + 3 + 3 + 3 + 4 + 8 + 2 + 1 + 2 + 1 + 2;
constexpr size_t kSingleHeader = (sizeof(VlShdrContext) + 15) & ~size_t(15);

size_t singleItemBytes(int32_t extra)
{
    // One more float holds the flag byte.
    return kSingleHeader + sizeof(float) * static_cast<size_t>(kSingleFloats + 1 + extra);
}

}  // namespace

void initSContextPools(VlRenderer* renderer, int32_t first, int32_t growth)
{
    for (VlBlockMgr*& pool : renderer->sPools)
        pool = nullptr;
    renderer->sPoolFirst = first;
    renderer->sPoolGrowth = growth;
    renderer->sPoolCurrent = nullptr;
}

int32_t selectSContextPool(VlRenderer* renderer, int32_t n)
{
    if (n < 0 || n >= kSContextPools)
        return kVlPoolIndex;
    if (!renderer->sPools[n]) {
        renderer->sPools[n] =
            newBlockMgr(static_cast<int32_t>(singleItemBytes(n)), renderer->sPoolFirst, renderer->sPoolGrowth);
        if (!renderer->sPools[n])
            return kVlNoMemory;
    }
    renderer->sPoolCurrent = renderer->sPools[n];
    return 0;
}

VlShdrContext* newSContext(VlRenderer* renderer)
{
    VlBlockMgr* pool = renderer->sPoolCurrent;
    if (!pool)
        return nullptr;
    void* item = allocBlockItem(pool);
    if (!item)
        return nullptr;
    int32_t extra = static_cast<int32_t>((static_cast<size_t>(pool->itemSize) - singleItemBytes(0)) / sizeof(float));
    auto* sc = static_cast<VlShdrContext*>(item);
    std::memset(sc, 0, singleItemBytes(extra));
    float* f = reinterpret_cast<float*>(static_cast<char*>(item) + kSingleHeader);
    auto take = [&f](int n) {
        float* p = f;
        f += n;
        return p;
    };
    sc->capacity = 1;
    sc->positions = take(3);
    sc->normals = take(3);
    sc->reflections = take(3);
    sc->facing = take(1);
    sc->uv = take(2);
    sc->solid = take(3);
    sc->bumpU = take(3);
    sc->bumpV = take(3);
    sc->vertexColors = take(4);
    sc->colors = take(8);
    sc->uv2 = take(2);
    sc->uvAux1 = take(1);
    sc->uv3 = take(2);
    sc->uvAux2 = take(1);
    sc->footprint = take(2);
    sc->flags = reinterpret_cast<uint8_t*>(take(1));
    sc->extra = extra ? take(extra) : nullptr;
    sc->extraCount = extra;
    sc->mask = kShdrArrayMask & ~(kMaskRays | kMaskHits);
    sc->renderContext = &renderer->rc;
    return sc;
}

void freeSContext(VlRenderer* renderer, VlShdrContext* sc)
{
    // A context's extra count is its pool's number.
    int32_t n = sc->extraCount;
    if (n >= 0 && n < kSContextPools && renderer->sPools[n])
        returnBlockItem(renderer->sPools[n], sc);
}

void freeSContextPools(VlRenderer* renderer)
{
    for (VlBlockMgr*& pool : renderer->sPools) {
        destroyBlockMgr(pool);
        pool = nullptr;
    }
    renderer->sPoolCurrent = nullptr;
}
