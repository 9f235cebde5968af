// The geometry marker: an application scene node whose primitives the
// application adds through the renderer's per-node callback when the marker
// is expanded. Every primitive added meanwhile is marked as made during an
// expansion on its way to the renderer's own add method.
#include <cstdio>

#include "kit/core/prims/composites.h"
#include "kit/core/system/status.h"

namespace {

inline VlMarkerData* dataOf(VlPrim* prim) { return static_cast<VlMarkerData*>(prim->data); }

int32_t addDuringExpansion(VlRenderer* renderer, VlPrim* prim, const float* bound)
{
    VlMarkerData* d = dataOf(renderer->expandingMarker);
    prim->flags |= kPrimFromExpansion;
    renderer->addPrim = d->parked;
    int32_t status = d->parked(renderer, prim, bound);
    renderer->addPrim = addDuringExpansion;
    return status;
}

}  // namespace

int32_t markerNewData(VlContext*, void*, void** data)
{
    auto* d = static_cast<VlMarkerData*>(getBytes(sizeof(VlMarkerData)));
    *data = d;
    if (d == nullptr)
        return kVlNoMemory;
    d->node = nullptr;
    d->bound.kind = kBoundEverything;
    for (float& v : d->bound.v)
        v = 0.0f;
    d->parked = nullptr;
    d->flags = 0;
    return 0;
}

int32_t markerFreeData(VlContext*, void* data)
{
    freeBytes(data);
    return 0;
}

int32_t markerGeometry(VlPrim* marker, int32_t selector, VlBound* bound)
{
    VlMarkerData* d = dataOf(marker);
    if (d->flags & kMarkerNoBound)
        return 1;
    return boundConvert(&d->bound, bound, selector == kBoundBestKind ? kBoundBox : static_cast<uint32_t>(selector));
}

int32_t markerExpand(VlRenderer* renderer, VlPrim* marker)
{
    VlMarkerData* d = dataOf(marker);
    VlPrim* outer = renderer->expandingMarker;
    d->parked = renderer->addPrim;
    renderer->expandingMarker = marker;
    renderer->addPrim = addDuringExpansion;
    int32_t answer = renderer->perNode(renderer, d->node);
    renderer->addPrim = d->parked;
    renderer->expandingMarker = outer;
    return answer != 0 ? kVlStop : 0;
}

int32_t markerPrint(VlPrim*)
{
    std::fputs("geom marker\n", stderr);
    return 0;
}
