// The bounding box: a node of the hierarchy that rays walk. A ray that
// misses its bound skips everything below it; one that enters first
// completes the registrations still pending (primitives the scan has not
// reached), then tries every child and keeps the nearest hit.
#include <cstdio>
#include <cstring>

#include "kit/core/prims/composites.h"
#include "kit/core/prims/instance.h"
#include "kit/core/prims/prim_helpers.h"
#include "kit/core/prims/ray.h"
#include "kit/core/system/numeric.h"
#include "kit/core/system/status.h"
#include "kit/tables/context.h"

namespace {

inline VlBBoxData* dataOf(VlPrim* prim) { return static_cast<VlBBoxData*>(prim->data); }

// Accepts null, so the exits of bboxIntersect can pass a hit that was not found yet.
inline void freeHit(VlContext* ctx, VlHit* hit)
{
    if (hit != nullptr)
        freeContextItem40(ctx, hit);
}

}  // namespace

// The cleared block gives empty child and pending lists. Both bounds start as kBoundEverything, so
// a new box turns no ray away until it is given a bound.
int32_t bboxNewData(VlContext*, void*, void** data)
{
    auto* d = static_cast<VlBBoxData*>(getBytes(sizeof(VlBBoxData)));
    *data = d;
    if (d == nullptr)
        return kVlNoMemory;
    std::memset(static_cast<void*>(d), 0, sizeof(VlBBoxData));
    d->bound.kind = kBoundEverything;
    d->rayBound.kind = kBoundEverything;
    return 0;
}

// Gives back the reference that bboxAddChild took for each child. Registrations still pending are
// dropped without being completed, and their objects and targets are not touched.
int32_t bboxFreeData(VlContext*, void* data)
{
    auto* d = static_cast<VlBBoxData*>(data);
    if (d == nullptr)
        return 0;
    VlBBoxChild* c = d->children;
    while (c != nullptr) {
        VlBBoxChild* next = c->next;
        vlRelease(c->prim);
        freeBytes(c);
        c = next;
    }
    VlBBoxPending* p = d->pending;
    while (p != nullptr) {
        VlBBoxPending* next = p->next;
        freeBytes(p);
        p = next;
    }
    freeBytes(d);
    return 0;
}

// The reference is taken once the node is had, so a failure leaves the child as it was. New
// children go to the front, so rays try the latest one first. The bound argument is not used:
// adding a child does not enlarge the box's own bound.
int32_t bboxAddChild(VlPrim* box, VlPrim* child, const VlBound*)
{
    auto* c = static_cast<VlBBoxChild*>(getBytes(sizeof(VlBBoxChild)));
    if (c == nullptr)
        return kVlNoMemory;
    vlRef(child);
    c->prim = child;
    c->next = dataOf(box)->children;
    dataOf(box)->children = c;
    return 0;
}

int32_t bboxPrepare(VlRenderer*, VlPrim* box, const VlXformPair* transform)
{
    VlBBoxData* d = dataOf(box);
    if (d->flags & kBBoxUnbounded)
        return 0;
    // Starts again from the untransformed bound, so preparing twice does not apply the transform
    // twice.
    d->rayBound = d->bound;
    if (!(transform->flags & kXformIdentity) && transformBound(&transform->point, &d->rayBound) != 0) {
        // A bound the transform cannot carry tests nothing.
        d->rayBound.kind = kBoundEverything;
    }
    return 0;
}

// link holds the address of whichever pointer leads to the node, the list head or the previous
// node's next. The serial differs between registrations, which lets bboxIntersect tell a node from
// a later one at the same address.
int32_t bboxAddPending(VlPrim* box, VlPendingObject* object, float key, void* target, VlBBoxPending** node)
{
    auto* p = static_cast<VlBBoxPending*>(getBytes(sizeof(VlBBoxPending)));
    if (p == nullptr)
        return kVlNoMemory;
    VlBBoxData* d = dataOf(box);
    p->object = object;
    p->key = key;
    p->target = target;
    p->serial = ++d->pendingSerial;
    p->next = d->pending;
    p->link = &d->pending;
    // The old first node is now reached through the new one. If its link still named the list
    // head, withdrawing it would overwrite the head and lose the new node.
    if (p->next != nullptr)
        p->next->link = &p->next;
    d->pending = p;
    if (node != nullptr)
        *node = p;
    return 0;
}

// Registrations are withdrawn as the scan reaches them, in an order of its
// own: each unlinks itself without a search.
void bboxWithdrawPending(VlBBoxPending* p)
{
    *p->link = p->next;
    if (p->next != nullptr)
        p->next->link = p->link;
    freeBytes(p);
}

// Withdraws the latest registration for the target and stops there, since p is freed by then.
// Answers 1 when there is none.
int32_t bboxRemovePending(VlPrim* box, void* target)
{
    for (VlBBoxPending* p = dataOf(box)->pending; p != nullptr; p = p->next) {
        if (p->target == target) {
            bboxWithdrawPending(p);
            return 0;
        }
    }
    return 1;
}

// Walking the links instead of the nodes lets the first child be removed like the others. next
// receives the node after the removed one, so a caller in the middle of a walk can go on; it is
// not written when the child is not found (answer 1).
int32_t bboxRemoveChild(VlPrim* box, VlPrim* child, VlBBoxChild** next)
{
    for (VlBBoxChild** link = &dataOf(box)->children; *link != nullptr; link = &(*link)->next) {
        if ((*link)->prim != child)
            continue;
        VlBBoxChild* c = *link;
        *link = c->next;
        if (next != nullptr)
            *next = c->next;
        vlRelease(c->prim);
        freeBytes(c);
        return 0;
    }
    return 1;
}

int32_t bboxIntersect(RenderContext* rc, VlPrim* box, intptr_t, VlRay* ray, float scale, float limit, int32_t rayKind,
                      VlHit** hit, int32_t* found)
{
    *hit = nullptr;
    *found = 0;
    VlBBoxData* d = dataOf(box);
    VlContext* ctx = rc->kit;
    // A box bound is the one kind tested here; a ray enters a box with another kind of bound
    // untested.
    if (!(d->flags & kBBoxUnbounded) && d->rayBound.kind == kBoundBox) {
        float entry = 0.0f;
        if (boundRayEntry(&d->rayBound, ray->origin, ray->dir, &entry) == 0 && entry == 0.0f)
            return 0;
    }

    // What the scan has not reached yet, the ray needs now.
    while (d->pending != nullptr) {
        VlBBoxPending* p = d->pending;
        // Copied before the call, because the completion may free p.
        const uint32_t serial = p->serial;
        int32_t key = p->key != -1.0f ? floatToFix1616(p->key) : kBBoxNoKey;
        int32_t status = p->object->complete(p->object, box, key, p->target);
        // The completion withdraws its registration; one that did not is
        // withdrawn here, so that the walk always moves on. (The completion
        // may register others, in the freed node's memory too.)
        if (d->pending == p && p->serial == serial)
            bboxWithdrawPending(p);
        if (status != 0)
            return status;
    }

    VlHit* best = nullptr;
    // The limit handed to the children shrinks with each nearer hit. With a limit of 10 and a hit
    // at 4, the next child is asked for hits up to 4.
    float bestT = limit;
    VlBBoxChild* c = d->children;
    while (c != nullptr) {
        VlPrim* p = c->prim;
        VlBBoxChild* next = c->next;
        if ((rayKind & kRayShadow) && (p->flags & kPrimNoShadowRays)) {
            c = next;
            continue;
        }
        if (!(p->flags & kPrimPrepared)) {
            VlXformPair x;
            instXformPair(p, &x);
            int32_t status = primPrepare(rc->renderer, p, &x);
            if (status != 0) {
                // An answer of 0 means the error was dealt with: the child is taken out of the box
                // for good and the walk goes on. Another answer ends the ray, and the hit held so
                // far must be freed.
                int32_t answer = reportError(status | kVlModRenderer, ctx, 0);
                if (answer != 0) {
                    freeHit(ctx, best);
                    return answer;
                }
                // Frees the node c points to and refreshes next, so c must not be read after this.
                bboxRemoveChild(box, p, &next);
                c = next;
                continue;
            }
        }
        if (p->cls->intersect == nullptr || ((rayKind & kRayReflect) && (p->flags & kPrimSkipOwnReflect) &&
                                             ray->launcher != nullptr && ray->launcher->tag == p->tag)) {
            c = next;
            continue;
        }
        // A copy for each child, so that one child's adjusted scale does not carry over to the
        // next.
        float childScale = scale;
        int32_t status = scaleByReflectDepth(rc, p, ray, &childScale, rayKind);
        VlHit* h = nullptr;
        int32_t f = 0;
        if (status == 0)
            status = p->cls->intersect(rc, p, d->value, ray, childScale, bestT, rayKind, &h, &f);
        // A failing child may have left a hit behind, so both hits are freed. *hit is still null
        // for the caller.
        if (status != 0) {
            freeHit(ctx, h);
            freeHit(ctx, best);
            return status;
        }
        if (f > 0 && h != nullptr) {
            // The comparison is strict: of two hits at the same distance the one found first
            // stays. The loser is freed at once, so one hit at most is held between children.
            if (best == nullptr || h->t < best->t) {
                freeHit(ctx, best);
                best = h;
                bestT = h->t;
            } else {
                freeHit(ctx, h);
            }
        }
        c = next;
    }
    *hit = best;
    *found = best != nullptr ? 1 : 0;
    return 0;
}

int32_t bboxPrint(VlPrim* box)
{
    VlBBoxData* d = dataOf(box);
    const float* v = d->bound.v;
    switch (d->bound.kind) {
    case kBoundEverything: std::fputs("bBox: infinite extent kids:\n", stderr); break;
    case kBoundBox:
        std::fprintf(stderr, "bBox: min %.1f %.1f %.1f max %.1f %.1f %.1f kids:\n", v[0], v[1], v[2], v[3], v[4], v[5]);
        break;
    case kBoundSphere: std::fprintf(stderr, "bBox: pos %f %f %f rad %f\n", v[0], v[1], v[2], v[3]); break;
    default: std::fputs("bBox: unknown bound type!!\n", stderr); break;
    }
    if (d->pending != nullptr)
        std::fputs("Some unexpanded eles\n", stderr);
    for (VlBBoxChild* c = d->children; c != nullptr; c = c->next)
        if (c->prim->cls->print != nullptr)
            c->prim->cls->print(c->prim);
    return 0;
}
