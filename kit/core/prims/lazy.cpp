// The lazy object: geometry that an application function makes only when
// the renderer expands the object, with the transform kept at preparation.
#include <cstdio>
#include <cstring>

#include "kit/core/prims/composites.h"
#include "kit/core/system/status.h"

namespace {

inline VlLazyData* dataOf(VlPrim* prim) { return static_cast<VlLazyData*>(prim->data); }

}  // namespace

int32_t lazyNewData(VlContext*, void*, void** data)
{
    auto* d = static_cast<VlLazyData*>(getBytes(sizeof(VlLazyData)));
    *data = d;
    if (d == nullptr)
        return kVlNoMemory;
    // Zeroing leaves expand null, which lazyExpand takes as nothing to add, and makes the box all
    // zeros. The identity transform has to be set after it, as zeroed matrices would collapse
    // every point.
    std::memset(static_cast<void*>(d), 0, sizeof(VlLazyData));
    d->transform.flags = kXformIdentity;
    identityMatrix(&d->transform.point);
    identityMatrix(&d->transform.normal);
    return 0;
}

int32_t lazyFreeData(VlContext*, void* data)
{
    freeBytes(data);
    return 0;
}

int32_t lazyPrepare(VlRenderer*, VlPrim* object, const VlXformPair* transform)
{
    // The pair is copied by value, so lazyExpand does not depend on the caller's pair still
    // existing when the expansion comes.
    dataOf(object)->transform = *transform;
    return 0;
}

int32_t lazyExpand(VlRenderer* renderer, VlPrim* object)
{
    VlLazyData* d = dataOf(object);
    if (d->expand == nullptr)
        return 0;
    return d->expand(renderer, d->value, &d->transform);
}

int32_t lazyGeometry(VlPrim* object, int32_t selector, VlBound* bound)
{
    if (selector == kBoundSphere)
        return kBoundNotAvailable;
    if (selector != kBoundBox && selector != kBoundBestKind)
        return kVlBadSelector;
    // The box is handed out as stored: the transform kept by lazyPrepare is not applied to it.
    bound->kind = kBoundBox;
    std::memcpy(bound->v, dataOf(object)->box, sizeof bound->v);
    return 0;
}

int32_t lazyPrint(VlPrim*)
{
    std::fputs("Lazy Object\n", stderr);
    return 0;
}
