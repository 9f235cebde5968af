// Shared services of the primitive classes.
#include "kit/core/prims/prim_helpers.h"

#include "kit/core/prims/bound.h"
#include "kit/core/prims/fan_intersect.h"
#include "kit/core/render/renderer.h"
#include "kit/core/render/vertex.h"
#include "kit/core/system/status.h"
#include "kit/core/system/vector.h"
#include "kit/procs/proc.h"
#include "kit/tables/context.h"

namespace {

// Null stands for the identity: both a missing pair and one flagged kXformIdentity give it, so the
// bound tests receive a matrix only where one has to be applied. The pointer leads into the
// caller's pair and is good only as long as that pair is.
inline const Matrix4f* pointMatrix(const VlXformPair* t)
{
    return t != nullptr && !(t->flags & kXformIdentity) ? &t->point : nullptr;
}

}  // namespace

int32_t defaultViewTest(VlRenderer* renderer, VlPrim* prim, const VlViewBox* box, const VlXformPair* transform,
                        float* y, int32_t* viewClass)
{
    if (renderer->kind != kRenderScanLine && renderer->kind != kRenderDepth)
        return 1;  // not available
    // A geometry slot that writes nothing leaves the bound unbounded.
    VlBound bound = {kBoundEverything, {0, 0, 0, 0, 0, 0}};
    int32_t cls = 0;
    float top = box->height;
    if (prim->cls->geometry(prim, kBoundBox, &bound) == 0 &&
        boxViewTest(box, pointMatrix(transform), &bound, &top, &cls) != 0) {
        // A failing test may have left its own values in top and cls, so both go back to the
        // straddling answer. When the geometry slot itself fails they still hold it.
        cls = 0;
        top = box->height;
    }
    *y = top;
    *viewClass = cls;
    return 0;
}

int32_t defaultMaxY(VlPrim* prim, const VlViewBox* box, const VlXformPair* transform, float* y)
{
    VlBound bound = {kBoundEverything, {0, 0, 0, 0, 0, 0}};
    // The kind starts as kBoundEverything, so a slot that answers 0 without writing a bound, as
    // geometryNone does, fails this test and leaves y alone.
    if (prim->cls->geometry(prim, kBoundBox, &bound) == 0 && bound.kind == kBoundBox)
        boxMaxY(box, pointMatrix(transform), &bound, y);
    return 0;
}

int32_t meshTriangleIntersect(VlPrim* prim, intptr_t value, int32_t vertexCount, const float* const* vertices,
                              const VlFacePlane* plane, RenderContext* rc, const VlRay* ray, float scale, float limit,
                              int32_t, VlHit** hit, int32_t* found)
{
    // The fan reads its corners by index through the first callable, so the positions can lie
    // scattered in a mesh's vertex array and need no copying. The second callable sets no further
    // condition.
    return fanIntersect(
        rc,
        prim,
        value,
        ray,
        scale,
        limit,
        plane->normal,
        plane->d,
        plane->axisA,
        plane->axisB,
        vertexCount,
        [vertices](int32_t i) { return vertices[i]; },
        [] { return true; },
        hit,
        found);
}

void xformPairPoint(const VlXformPair* transform, const float* in, float* out)
{
    xformPoint(&transform->point, in, out);
}

int32_t rendererContext(const VlRenderer* renderer, VlContext** ctx)
{
    *ctx = renderer->rc.kit;
    return 0;
}

void primIdAdvance(VlContext* ctx, int32_t n)
{
    // Without the test a negative count would wrap in the cast and move the counter backwards.
    if (n > 0)
        ctx->nextPrimId += static_cast<uint32_t>(n);
}

uint32_t primIdCurrent(const VlContext* ctx) { return ctx->nextPrimId; }

void primIdRetreat(VlContext* ctx, int32_t n)
{
    if (n > 0)
        ctx->nextPrimId -= static_cast<uint32_t>(n);
}

int32_t scaleByReflectDepth(const RenderContext* rc, const VlPrim* hitPrim, const VlRay* ray, float* value,
                            int32_t rayKind)
{
    const float* scales = rc->renderer->rayScales;  // inter reflect, refract, shadow; then the intra ones
    // The ray kind is not looked at here, so a ray without a launcher gets 0 even for a kind that
    // is refused below.
    if (ray->launcher == nullptr) {
        *value *= scales[0];
        return 0;
    }
    int32_t which;
    if (rayKind & kRayReflect)
        which = 0;
    else if (rayKind & kRayRefract)
        which = 1;
    else if (rayKind & kRayShadow)
        which = 2;
    else
        return kVlUnknownRayKind;
    // The second three scales repeat the order of the first three: a refraction ray has which = 1,
    // and takes scales[4] when it hits the object it left. Primitives whose tag was never set
    // share the tag 0 and so count as one object.
    if (ray->launcher->tag == hitPrim->tag)
        which += 3;
    *value *= scales[which];
    return 0;
}

void bumpBasisFromUV(const float* prev, float* vertex, const float* next, uint32_t mask)
{
    const int32_t uv = getVarOffset(mask, kMaskTexture);
    float n[3] = {0.0f, 0.0f, 0.0f};
    if (mask & kMaskNormals) {
        const float* vn = vertex + getVarOffset(mask, kMaskNormals);
        n[0] = vn[0], n[1] = vn[1], n[2] = vn[2];
    }
    // Each edge gives dp = du * t + dv * b, two equations for the position's change t along u and
    // b along v. With (du1, dv1) = (1, 0) and (du2, dv2) = (0, 1), det is -1, t comes out as dp1
    // and b as dp2.
    const float du1 = prev[uv] - vertex[uv], dv1 = prev[uv + 1] - vertex[uv + 1];
    const float du2 = next[uv] - vertex[uv], dv2 = next[uv + 1] - vertex[uv + 1];
    float dp1[3], dp2[3];
    subVec3(prev, vertex, dp1);
    subVec3(next, vertex, dp2);
    float t[3], b[3];
    bool haveT = true, haveB = true;
    const float det = dv1 * du2 - dv2 * du1;
    if (det != 0.0f) {
        for (int i = 0; i < 3; ++i) {
            t[i] = (dv1 * dp2[i] - dv2 * dp1[i]) / det;
            b[i] = (du2 * dp1[i] - du1 * dp2[i]) / det;
        }
    } else {
        // The two edges run parallel in texture space or have no extent there, so the equations
        // cannot be solved. Each direction is then taken from the first edge along which its own
        // coordinate changes.
        if (du1 != 0.0f)
            scaleVec3(dp1, 1.0f / du1, t);
        else if (du2 != 0.0f)
            scaleVec3(dp2, 1.0f / du2, t);
        else
            haveT = false;
        if (dv1 != 0.0f)
            scaleVec3(dp1, 1.0f / dv1, b);
        else if (dv2 != 0.0f)
            scaleVec3(dp2, 1.0f / dv2, b);
        else
            haveB = false;
    }
    if (!haveT && haveB) {
        crossVec3(b, n, t);
    } else if (!haveT) {
        // Any direction in the tangent plane: the x axis, or the y axis where
        // the normal leans more towards x.
        if (n[1] >= n[0]) {
            // This is the x axis less its part along the normal, which holds for a normal of unit
            // length. For n = (0, 0, 1) it gives t = (1, 0, 0), and b then becomes (0, 1, 0).
            t[0] = 1.0f - n[0] * n[0], t[1] = -n[1] * n[0], t[2] = -n[2] * n[0];
        } else {
            t[0] = -n[0] * n[1], t[1] = 1.0f - n[1] * n[1], t[2] = -n[2] * n[1];
        }
        haveB = false;
    }
    if (!haveB)
        crossVec3(n, t, b);
    normalizeVec(t, t);
    normalizeVec(b, b);
    // The basis takes six floats of the vertex: the unit vector of n x t, then that of n x b.
    float* basis = vertex + getVarOffset(mask, kMaskBumpBasis);
    crossVec3(n, t, basis);
    normalizeVec(basis, basis);
    crossVec3(n, b, basis + 3);
    normalizeVec(basis + 3, basis + 3);
}

int32_t addKitPrim(VlRenderer* r, int32_t classId, void* data, intptr_t tag, const float* box)
{
    VlPrim* p;
    int32_t status = primCreate(r->rc.kit, &p, data, classId);
    if (status != 0) {
        // No primitive has taken over the data yet, so its class has to free it here.
        classFreeData(r->rc.kit, classId, data);
        return status;
    }
    // The flag must be set before the release below: primRelease goes by it to free the record and
    // its data itself.
    p->flags |= kPrimKitMade;
    p->tag = tag;
    // The creator's reference goes again once the renderer holds its own.
    vlRef(p);
    // The status is kept across the release, which destroys the primitive if the renderer took no
    // reference.
    status = r->addPrim(r, p, box);
    vlRelease(p);
    return status;
}

void primHelpersStart(VlRenderer*) {}
