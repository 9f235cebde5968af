// The skeleton of a scan-line or depth renderer: made once at renderer
// creation with its pools, band lists, Y-sort list, viewport and clip
// information, and freed at destruction in the reverse order, so that the
// edges and spans still waiting drop their references before their pools go.
#include <cstring>
#include <initializer_list>

#include "kit/core/render/clip_interp.h"
#include "kit/core/scan/adaptive.h"
#include "kit/core/scan/edges.h"
#include "kit/core/scan/skeleton.h"
#include "kit/core/scan/span.h"
#include "kit/core/scan/visibility.h"
#include "kit/core/system/stats.h"
#include "kit/core/system/status.h"

namespace {

inline void releaseHeld(void* object)
{
    if (object != nullptr)
        vlRelease(static_cast<VlObject*>(object));
}

// The record with its band lists, viewport and Y-sort list; null when any
// of them cannot be made (nothing is left allocated).
VlSkeleton* newSkeleton(VlContext*, VlCamera*, VlOutputDesc* od, VlRenderView*, uint16_t flags)
{
    auto* sk = static_cast<VlSkeleton*>(newObject(sizeof(VlSkeleton)));
    if (sk == nullptr)
        return nullptr;
    std::memset(static_cast<void*>(sk), 0, sizeof *sk);
    sk->refCount = 1;
    sk->destroy = freeSkeleton;
    sk->flags = flags;
    sk->active = newBandList();
    sk->entered = newBandList();
    sk->viewport = newViewPort(od->sampleWidth, od->sampleHeight);
    sk->ysort = newYSortList(od->sampleHeight);
    if (sk->active == nullptr || sk->entered == nullptr || sk->viewport == nullptr || sk->ysort == nullptr) {
        freeBandList(sk, sk->active);
        freeBandList(sk, sk->entered);
        freeViewPort(sk->viewport);
        freeYSortList(sk->ysort);
        freeBytes(sk);
        return nullptr;
    }
    resetYSortList(sk->ysort, sk->viewport->rowStep);
    sk->row = od->sampleHeight - 1;
    initVisState(&sk->vis);
    return sk;
}

VlBlockMgr* newPool(int32_t itemSize, int32_t first, int32_t growth, const char* label)
{
    VlBlockMgr* pool = newGrowingBlockMgr(itemSize, first, growth, kScanPoolGrowLimit);
    printStats(label);
    return pool;
}
// Band entries and spans are read on every row they live: each on lines of
// its own.
VlBlockMgr* newRowPool(int32_t itemSize, int32_t first, int32_t growth, const char* label)
{
    VlBlockMgr* pool = newLineBlockMgr(itemSize, first, growth, kScanPoolGrowLimit);
    printStats(label);
    return pool;
}

void destroyPool(VlBlockMgr*& pool, const char* label)
{
    destroyBlockMgr(pool);
    pool = nullptr;
    printStats(label);
}

}  // namespace

int32_t initRender(VlSkeleton** out, VlOutputDesc* od, VlContext* ctx, uint16_t flags, VlViewBox* box, VlCamera* camera,
                   VlRenderView* view)
{
    *out = nullptr;
    VlSkeleton* sk = newSkeleton(ctx, camera, od, view, flags);
    if (sk == nullptr)
        return kVlNoMemory;
    printStats("newSkeleton");
    vlRef(od);
    sk->od = od;
    sk->clip = newClipInfo(box, camera);
    if (sk->clip == nullptr) {
        freeSkeleton(sk);
        return kVlNoMemory;
    }
    vlRef(sk->clip);

    sk->etPool = newRowPool(sizeof(EdgeTableEntry), kEtPoolFirst, kEtPoolGrowth, "ET");
    sk->ysePool = sk->etPool ? newPool(sizeof(YSortEntry), kYsePoolFirst, kYsePoolGrowth, "YSE") : nullptr;
    // The passive-edge pools are made by value count on first use.
    if (sk->ysePool != nullptr)
        printStats("PE");
    sk->lePool = sk->ysePool ? newPool(sizeof(LineEdge), kLePoolFirst, kLePoolGrowth, "LE") : nullptr;
    sk->spanPool = sk->lePool ? newRowPool(sizeof(VlSpan), kSpanPoolFirst, kSpanPoolGrowth, "Span") : nullptr;
    if (sk->spanPool == nullptr) {
        freeSkeleton(sk);
        return kVlNoMemory;
    }
    *out = sk;
    return 0;
}

int32_t freeSkeleton(void* object)
{
    auto* sk = static_cast<VlSkeleton*>(object);
    if (sk->od != nullptr) {
        freeOutputBuffers(sk->od);
        printStats("cleanOutput");
        releaseHeld(sk->od);
        sk->od = nullptr;
        printStats("OD");
    }
    freeBandList(sk, sk->active);
    freeBandList(sk, sk->entered);
    sk->active = sk->entered = nullptr;
    freeBytes(sk->sortArray);
    sk->sortArray = nullptr;
    freeBytes(sk->rowEdgeBlock);
    sk->rowEdgeBlock = sk->rowEdges = sk->rowEdgeSpare = nullptr;
    freeViewPort(sk->viewport);
    sk->viewport = nullptr;
    if (sk->ysort != nullptr) {
        flushYSortList(sk, sk->ysort);
        freeYSortList(sk->ysort);
        sk->ysort = nullptr;
    }
    flushRayOnlyList(sk);
    freePairGroups(sk);
    releaseHeld(sk->fogProcs);
    releaseHeld(sk->clip);
    freeBytes(sk->mapName);
    releaseHeld(sk->errorShader);
    sk->fogProcs = nullptr;
    sk->clip = nullptr;
    sk->mapName = nullptr;
    sk->errorShader = nullptr;
    freeAdaptiveState(sk->adaptive);
    sk->adaptive = nullptr;
    // Spans still listed after a failed row, and the spent ones, go back to
    // their pool before it goes.
    if (sk->spanPool != nullptr) {
        for (VlSpan* lists : {sk->vis.front, sk->vis.spent}) {
            for (VlSpan* s = lists; s != nullptr;) {
                VlSpan* next = s->next;
                returnBlockItem(sk->spanPool, s);
                s = next;
            }
        }
    }
    sk->vis.front = sk->vis.spent = nullptr;
    for (VlBlockMgr*& pool : sk->pePools) {
        destroyBlockMgr(pool);
        pool = nullptr;
    }
    sk->peCurrent = nullptr;
    printStats("PE");
    destroyPool(sk->lePool, "LE");
    destroyPool(sk->etPool, "ET");
    destroyPool(sk->ysePool, "YSE");
    destroyPool(sk->spanPool, "Span");
    freeBytes(sk);
    printStats("GP");
    return 0;
}
