// The list class: a group of primitives, each with an optional box, handed
// to the renderer one by one when the list is expanded.
#include <cstdio>
#include <cstring>

#include "kit/core/prims/composites.h"
#include "kit/core/system/status.h"

namespace {

inline VlListData* dataOf(VlPrim* prim) { return static_cast<VlListData*>(prim->data); }

// A member's bound as a box: its node's box when given, else its own.
// 1 when it has none (or only everything).
int32_t memberBox(const VlListMember* m, float box[6])
{
    if (m->flags & kListBoxGiven) {
        std::memcpy(box, m->box, 6 * sizeof(float));
        return 0;
    }
    if (m->prim->cls->geometry == nullptr)
        return 1;
    VlBound b;
    b.kind = kBoundBestKind;
    int32_t status = m->prim->cls->geometry(m->prim, kBoundBestKind, &b);
    if (status != 0)
        return status;
    return boundToBox(&b, box);
}

}  // namespace

int32_t listNewData(VlContext*, void*, void** data)
{
    auto* d = static_cast<VlListData*>(getBytes(sizeof(VlListData)));
    *data = d;
    if (d == nullptr)
        return kVlNoMemory;
    d->reserved = 0;
    d->members = nullptr;
    return 0;
}

int32_t listFreeData(VlContext*, void* data)
{
    auto* d = static_cast<VlListData*>(data);
    if (d == nullptr)
        return 0;
    VlListMember* m = d->members;
    while (m != nullptr) {
        VlListMember* next = m->next;
        vlRelease(m->prim);
        freeBytes(m);
        m = next;
    }
    freeBytes(d);
    return 0;
}

int32_t listAddChild(VlPrim* list, VlPrim* member, const VlBound* box)
{
    auto* m = static_cast<VlListMember*>(getBytes(sizeof(VlListMember)));
    if (m == nullptr)
        return kVlNoMemory;
    m->flags = 0;
    if (box != nullptr && boundToBox(box, m->box) == 0)
        m->flags = kListBoxGiven;
    vlRef(member);
    m->prim = member;
    m->next = dataOf(list)->members;
    dataOf(list)->members = m;
    return 0;
}

int32_t listExpand(VlRenderer* renderer, VlPrim* list)
{
    for (VlListMember* m = dataOf(list)->members; m != nullptr; m = m->next) {
        int32_t status = renderer->addPrim(renderer, m->prim, (m->flags & kListBoxGiven) ? m->box : nullptr);
        if (status != 0)
            return status;
    }
    return 0;
}

int32_t listGeometry(VlPrim* list, int32_t selector, VlBound* bound)
{
    if (selector == kBoundSphere)
        return kBoundNotAvailable;
    if (selector != kBoundBox && selector != kBoundBestKind)
        return kVlBadSelector;
    const VlListMember* m = dataOf(list)->members;
    if (m == nullptr)
        return 1;  // an empty list has no bound
    bound->kind = kBoundBox;
    for (bool first = true; m != nullptr; m = m->next, first = false) {
        float box[6];
        if (memberBox(m, box) != 0) {
            // A member without a bound of its own leaves the list unbounded.
            bound->kind = kBoundEverything;
            std::memset(bound->v, 0, sizeof bound->v);
            return 0;
        }
        for (int a = 0; a < 3; ++a) {
            if (first || box[a] < bound->v[a])
                bound->v[a] = box[a];
            if (first || box[3 + a] > bound->v[3 + a])
                bound->v[3 + a] = box[3 + a];
        }
    }
    return 0;
}

int32_t listPrint(VlPrim*)
{
    std::fputs("list prim\n", stderr);
    return 0;
}
