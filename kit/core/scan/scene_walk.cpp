// The instance tree of a render and its bounds, shared by the scan-line and
// depth renderers.
#include "kit/core/scan/scene_walk.h"

#include <cstring>

#include "kit/core/prims/bound.h"
#include "kit/core/prims/instance.h"
#include "kit/core/prims/primitives.h"
#include "kit/core/prims/scene.h"
#include "kit/core/render/renderer.h"
#include "kit/core/scan/output_desc.h"
#include "kit/core/scan/skeleton.h"
#include "kit/core/system/matrix.h"
#include "kit/core/system/status.h"

namespace {

// ---- Bound passes --------------------------------------------------------------

inline bool hasBound(const VlInstMarker* s) { return (s->flags & kInstBoundValid) != 0; }

// A child's bound in its parent's space: through the child's matrix and the
// inverse of the parent's (both carry object to camera space).
int32_t boundInParent(const VlInstMarker* child, VlBound* out)
{
    *out = child->bound;
    const VlInstMarker* parent = child->parent;
    if (parent == nullptr || std::memcmp(&child->point, &parent->point, sizeof(Matrix4f)) == 0)
        return 0;
    Matrix4f inverse, relative;
    if (invertMatrix(&parent->point, &inverse) != 0) {
        out->kind = kBoundEverything;
        return 0;
    }
    multMatrix(&child->point, &inverse, &relative);
    int32_t status = transformBound(&relative, out);
    // A bound that cannot be carried over stands for everything.
    if (status != 0)
        out->kind = kBoundEverything;
    return 0;
}

// The parent's bound in the child's space.
void boundOfParent(const VlInstMarker* child, VlBound* out)
{
    const VlInstMarker* parent = child->parent;
    *out = parent->bound;
    if (out->kind == kBoundEverything || std::memcmp(&child->point, &parent->point, sizeof(Matrix4f)) == 0)
        return;
    Matrix4f inverse, relative;
    if (invertMatrix(&child->point, &inverse) != 0) {
        out->kind = kBoundEverything;
        return;
    }
    multMatrix(&parent->point, &inverse, &relative);
    if (transformBound(&relative, out) != 0)
        out->kind = kBoundEverything;
}

void uniteInto(VlInstMarker* s, const VlBound* b)
{
    VlBound u;
    if (boundUnion(&s->bound, b, &u, kBoundBox) == 0)
        s->bound = u;
    else
        s->bound.kind = kBoundEverything;
}

int32_t mergeChildren(VlRenderer*, VlInstMarker* s, void*)
{
    // An instance that holds nothing neither has a bound nor keeps its
    // parent from taking its other children's.
    bool empty = s->prims == nullptr && !hasBound(s);
    for (VlInstMarker* c = s->firstChild; empty && c != nullptr; c = c->nextSibling)
        empty = (c->flags & kInstHoldsNothing) != 0;
    if (empty) {
        s->flags |= kInstHoldsNothing;
        return 0;
    }
    if (s->firstChild == nullptr)
        return 0;
    if (s->prims != nullptr && !hasBound(s))
        return 0;
    if (s->prims == nullptr && !hasBound(s)) {
        const VlInstMarker* first = nullptr;
        for (VlInstMarker* c = s->firstChild; c != nullptr; c = c->nextSibling) {
            if (c->flags & kInstHoldsNothing)
                continue;
            if (!hasBound(c))
                return 0;
            first = first != nullptr ? first : c;
        }
        boundInParent(first, &s->bound);
        s->flags |= kInstBoundValid;
    }
    for (VlInstMarker* c = s->firstChild; c != nullptr; c = c->nextSibling) {
        if (!hasBound(c))
            continue;
        VlBound b;
        boundInParent(c, &b);
        uniteInto(s, &b);
        c->flags |= kInstMerged;
    }
    return 0;
}

struct CheckState {
    bool secondMerge;
};

int32_t checkInsideParent(VlRenderer*, VlInstMarker* s, void* value)
{
    auto* check = static_cast<CheckState*>(value);
    if (hasBound(s)) {
        if (!(s->flags & kInstMerged) && s->parent != nullptr) {
            VlBound b;
            boundInParent(s, &b);
            int32_t inside = 0;
            if (boundContains(&s->parent->bound, &b, &inside) != 0 || !inside)
                check->secondMerge = true;
        }
        return 0;
    }
    // An instance that holds nothing takes its parent's bound, carried into
    // its own space: there is nothing it could cull wrongly.
    if ((s->flags & kInstHoldsNothing) && s->parent != nullptr) {
        boundOfParent(s, &s->bound);
        s->flags |= kInstBoundValid;
        s->flags |= kInstShared | kInstMerged;
        return 0;
    }
    // Any other instance without a bound of its own holds primitives given
    // without one (or such a descendant): the parent's bound, merged from
    // the bounded children only, need not hold them, so for the view it is
    // unbounded; for rays it stands under its parent's.
    s->bound.kind = kBoundEverything;
    for (float& v : s->bound.v)
        v = 0.0f;
    s->flags |= kInstBoundValid;
    if (s->parent != nullptr)
        s->flags |= kInstShared;
    return 0;
}

int32_t mergeRemaining(VlRenderer*, VlInstMarker* s, void*)
{
    for (VlInstMarker* c = s->firstChild; c != nullptr; c = c->nextSibling) {
        if (c->flags & kInstMerged)
            continue;
        VlBound b;
        boundInParent(c, &b);
        uniteInto(s, &b);
        c->flags |= kInstMerged;
    }
    s->flags &= ~(kInstMerged | kInstShared);
    return 0;
}

}  // namespace

int32_t buildInstanceTree(VlRenderer* r)
{
    VlNode root = nullptr;
    int32_t answer = r->sceneRoot(r->userValue, &root);
    if (answer == -1)
        return -1;
    if (answer == 0) {
        float b[6];
        VlBound bound;
        const VlBound* rootBound = nullptr;
        int32_t ba = r->sceneBound(r->userValue, root, b);
        if (ba == -1)
            return kVlStop;
        if (ba != 1) {
            bound.kind = kBoundBox;
            std::memcpy(bound.v, b, sizeof b);
            rootBound = &bound;
        }
        int32_t status = appTraverse(r, root, rootBound, nullptr, 1, nullptr);
        if (status != 0)
            return status;
    }
    return 0;
}

void instanceBoundPasses(VlRenderer* r)
{
    VlInstMarker* top = r->rootState;
    ourTraversePost(r, top, mergeChildren, nullptr);
    CheckState check{false};
    ourTraverse(r, top, checkInsideParent, &check);
    if (check.secondMerge)
        ourTraversePost(r, top, mergeRemaining, nullptr);
}

namespace {

// A failed test goes to the application; its zero answer gives a
// conservative visibility.
int32_t forgiveVisibility(VlRenderer* r, int32_t status, bool inside, Visibility* v)
{
    int32_t answer = reportError(status | kVlModRenderer, r->rc.kit, 0);
    if (answer != 0)
        return answer;
    v->top = static_cast<float>(r->skeleton->od->sampleHeight);
    v->bottom = -1.0f;
    v->cls = inside ? 1 : 0;
    return 0;
}

}  // namespace

int32_t boundVisibility(VlRenderer* r, const VlInstMarker* s, const VlBound* b, bool inside, Visibility* v)
{
    const VlViewBox* box = r->rc.viewBox;
    int32_t status;
    if (inside) {
        v->cls = 1;
        status = boxYRange(box, &s->point, b, &v->top, &v->bottom);
    } else {
        status = boxViewTestRange(box, &s->point, b, &v->top, &v->bottom, &v->cls);
    }
    return status == 0 ? 0 : forgiveVisibility(r, status, inside, v);
}

int32_t boundVisibilityWith(VlRenderer* r, const VlBoxViewer* viewer, const VlBound* b, bool inside, Visibility* v)
{
    int32_t status;
    if (inside) {
        v->cls = 1;
        status = viewerYRange(viewer, b, &v->top, &v->bottom);
    } else {
        status = viewerTestRange(viewer, b, &v->top, &v->bottom, &v->cls);
    }
    return status == 0 ? 0 : forgiveVisibility(r, status, inside, v);
}

int32_t dropInstancePrims(VlRenderer*, VlInstMarker* s, void*)
{
    while (s->prims != nullptr) {
        VlPrimNode* node = s->prims;
        s->prims = node->next;
        if (node->prim != nullptr)
            vlRelease(static_cast<VlObject*>(node->prim));
        freePrimListNode(s, node);
    }
    return 0;
}
