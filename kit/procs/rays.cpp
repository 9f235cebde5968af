// Reflection, refraction and continuation rays, the background, and the
// shadow test toward a light.
#include "kit/procs/rays.h"

#include <cmath>
#include <cstring>

#include "kit/core/prims/instance.h"
#include "kit/core/prims/polygon.h"
#include "kit/core/prims/prim_helpers.h"
#include "kit/core/prims/primitives.h"
#include "kit/core/prims/ray.h"
#include "kit/core/prims/scene.h"
#include "kit/core/render/renderer.h"
#include "kit/core/render/renderers.h"
#include "kit/core/system/status.h"
#include "kit/core/system/vector.h"
#include "kit/procs/light_list.h"
#include "kit/procs/proc.h"
#include "kit/procs/proc_list.h"
#include "kit/procs/shading_context.h"
#include "kit/tables/context.h"

namespace {

// Eight floats, colour RGBA then filter RGBA. Surfaces and backgrounds whose procedure cannot be
// run get this blue with success, so one failed procedure does not end the render.
constexpr float kOpaqueBlue[8] = {0, 0, 1, 1, 0, 0, 1, 1};
// Handed out with kTracePruned, whose bit counts as a colour, so a caller may combine it like a
// shaded result.
constexpr float kPrunedColour[8] = {0, 0, 0, 1, 0, 0, 0, 1};
// Renderer option flag: procedures may read positions, normals and
// reflection vectors of the eye rays in the background.
constexpr uint16_t kOptionEyeVariables = 0x4000;
// A background has no surface point: traceBackground fills just the reflections array, with the
// ray's direction. A procedure whose mask asks for other arrays is refused unless the renderer
// option widens the choice.
constexpr uint32_t kBackgroundMask = kMaskReflections;
constexpr uint32_t kBackgroundEyeMask = 0x807000;
constexpr int32_t kBackgroundUnsuitable = 130;

// Reflections leave a polygon at least about one degree above its face.
constexpr float kGrazingCosine = 0.0174524f;
// The tangent of one degree, where the constant above is its sine. Adding this much of the face
// normal to a unit vector lying in the face gives a direction one degree above it.
constexpr float kLift = 0.017455f;

// A negative depth becomes a huge unsigned number, so the comparison in traceRay takes it as too
// deep.
inline uint32_t depthOf(int32_t depth) { return static_cast<uint32_t>(depth); }

// The deepest ray tree the renderer allows, never beyond kTraceMaxDepth.
inline uint32_t treeDepth(const RenderContext* rc)
{
    // An option of 6 gives 6, while 100 and -1 both give 64. An option of 0 stays 0: rays of depth
    // 0 still pass, and the rays they spawn are stopped.
    uint32_t d = static_cast<uint32_t>(rc->rayTreeDepth);
    return rc->rayTreeDepth < 0 || d > kTraceMaxDepth ? kTraceMaxDepth : d;
}

// Runs a procedure for one sample with the procedures linked before and after it.
int32_t runOne(ProcInstance* p, VlShdrContext* sc, float* out)
{
    int32_t status = 0;
    // The first nonzero status skips the steps that remain and is returned, so out is a finished
    // colour only when the result is 0.
    if ((p->linkFlags & kLinkHasBefore) && p->params != nullptr)
        status = runProcLinks(p->params, sc, 4, 1);
    if (status == 0)
        status = p->slots.execute(p, sc, out, 1);
    if (status == 0 && (p->linkFlags & kLinkHasAfter) && p->params != nullptr)
        status = runProcLinks(p->params, sc, 6, 1);
    return status;
}

inline bool runnable(const ProcInstance* p)
{
    // Asked after preparation has been tried, so a procedure marked failed by then is replaced by
    // a fixed colour, or stops the light, instead of being run.
    return p != nullptr && !(p->state & kProcFailed) && p->slots.execute != nullptr;
}

// A one-sample shading context from pool 0, or null.
VlShdrContext* takeContext(VlRenderer* r)
{
    // The pool must be selected first, because newSContext is not told which one to use. The
    // caller owns the context and has to give it back with freeSContext; callers turn null into
    // kVlNoMemory.
    if (selectSContextPool(r, 0) != 0)
        return nullptr;
    return newSContext(r);
}

void giveLights(VlShdrContext* sc, const VlPrim* prim)
{
    // The context merely points at the owner's entries. Without an owner or a list the count is 0,
    // so loops over the lights do nothing.
    const LightList* list = prim->owner != nullptr ? prim->owner->rtLights : nullptr;
    sc->lights = list != nullptr ? list->entries : nullptr;
    sc->lightCount = static_cast<int16_t>(list != nullptr ? list->count : 0);
}

// Makes sure a primitive is prepared, with its owner's matrices.
int32_t ensurePrepared(VlRenderer* r, VlPrim* p)
{
    // Intersection is called only after this has succeeded. The flag makes repeated calls cheap,
    // so it can be asked for each ray.
    if (p->flags & kPrimPrepared)
        return 0;
    VlXformPair x;
    instXformPair(p, &x);
    return primPrepare(r, p, &x);
}

// The colour of the surface a hit meets, shaded for the one sample; the
// continuation through it when it lets light through.
int32_t shadeHit(RenderContext* rc, VlPrim* scene, VlRay* ray, VlHit* hit, float colour[8], int32_t kind)
{
    VlRenderer* r = rc->renderer;
    VlShdrContext* sc = takeContext(r);
    if (sc == nullptr)
        return kVlNoMemory;
    VlPrim* prim = hit->prim;
    // The one-sample context's ray and hit are the ones being shaded.
    sc->rays = ray;
    sc->hits = hit;
    int32_t status = 0;
    if (prim->cls->surface != nullptr)
        status = prim->cls->surface(prim, hit, ray, sc);
    // Surface slots may answer 2 for values they leave to the procedure.
    if (status == 2)
        status = 0;
    giveLights(sc, prim);
    ProcInstance* p = prim->surface;
    // Preparation is left until a hit needs it and is skipped once either flag is set. A failure
    // here keeps the lights from being sampled and the procedure from being run.
    if (status == 0 && p != nullptr && !(p->state & (kProcPrepared | kProcFailed)))
        status = initShadTree(p, sc, prim->mask);
    if (status == 0)
        status = sampleLights(sc, 0, 1);
    float* c = sc->colors;
    if (status == 0 && runnable(p)) {
        status = runOne(p, sc, c);
        // Procedures that carry kMaskRefraction get no continuation here; their colour is handed
        // back as they left it, even when its alpha is below 1.
        if (status == 0 && c[3] < 1.0f && !(p->mask & kMaskRefraction)) {
            // The continuation starts where this surface was met.
            VlRay next = *ray;
            float t = hit->t + (hit->prim == nullptr ? 1.0f : 0.0f);
            for (int k = 0; k < 3; ++k)
                next.origin[k] = ray->origin[k] + t * ray->dir[k];
            // shadeHit and traceRay call each other through a row of transparent surfaces. The
            // depth grows by one at each step, which is what lets traceRay end the recursion.
            next.depth = ray->depth + 1;
            next.weight = rc->rayPruneThreshold == 0.0f ? 1.0f : ray->weight;
            // A maxLength of 0 means no limit, so it must not come about by subtraction. A limit
            // of 10 met at 4 leaves 6; a limit of 4 met at 4 leaves 0, which would read as
            // endless, hence the separate test for a spent ray.
            next.maxLength = ray->maxLength != 0.0f ? ray->maxLength - hit->t : 0.0f;
            // A ray that ends at this surface has nothing behind it to see.
            const bool spent = ray->maxLength != 0.0f && !(next.maxLength > 0.0f);
            next.launcher = prim;
            if (r->flags & kScanConeFootprints)
                next.travelled = ray->travelled + hit->t;
            // The colour is weighted by its opacity before the part behind is combined with it. A
            // negative alpha weights by its magnitude but counts as fully transparent: (0.8, 0.4,
            // 0.2) with alpha -0.5 becomes (0.4, 0.2, 0.1) with alpha 0.
            float a = c[3];
            if (a < 0.0f) {
                a = -a;
                c[3] = 0.0f;
            }
            for (int k = 0; k < 3; ++k)
                c[k] *= a;
            float behind[8];
            // behind stays unset unless traceRay reports a colour. The test of the low three bits
            // below keeps it from being read after a spent, too deep or empty ray.
            int32_t sub = kTraceNothing;
            if (!spent)
                status = traceRay(rc, scene, &next, behind, kind, &sub);
            if (status == 0 && (sub & 7) && r->combineBack != nullptr)
                r->combineBack(c, behind, c);
        }
    } else if (status == 0) {
        std::memcpy(c, kOpaqueBlue, sizeof kOpaqueBlue);
    }
    if (status == 0)
        std::memcpy(colour, c, 8 * sizeof(float));
    // Every path after takeContext succeeded comes through here, failures included. An early
    // return added above would have to free the context itself.
    freeSContext(r, sc);
    return status;
}

// The start of a secondary ray from sample i of a shading context.
VlRay secondaryRay(const VlShdrContext* sc, int32_t i, float factor)
{
    const RenderContext* rc = sc->renderContext;
    const VlRay& in = sc->rays[i];
    const VlHit& hit = sc->hits[i];
    VlRay ray{};
    std::memcpy(ray.origin, hit.point, sizeof ray.origin);
    std::memcpy(ray.dir, in.dir, sizeof ray.dir);
    ray.depth = in.depth + 1;
    // With a threshold of 0 pruning is off and the weight is held at 1. Otherwise it shrinks with
    // each bounce: 0.5 with a factor of 0.3 gives 0.15, which traceRay prunes at a threshold of
    // 0.2.
    ray.weight = rc->rayPruneThreshold != 0.0f ? in.weight * factor : 1.0f;
    ray.maxLength = 0.0f;
    ray.launcher = hit.prim;
    if (rc->renderer != nullptr && (rc->renderer->flags & kScanConeFootprints))
        ray.travelled = in.travelled + hit.t;
    return ray;
}

}  // namespace

// n must have unit length. For n = (0, 0, 1) and d = (0.6, 0, -0.8) the dot product is -0.8 and r
// is (0.6, 0, 0.8). A direction already leaving the side n points to passes unchanged. The product
// is taken before r is written, so r may be the same array as d.
void reflectDir(const float n[3], const float d[3], float r[3])
{
    float nd = dotVec3(n, d);
    if (nd < 0.0f) {
        for (int k = 0; k < 3; ++k)
            r[k] = d[k] - 2.0f * nd * n[k];
    } else {
        for (int k = 0; k < 3; ++k)
            r[k] = d[k];
    }
}

// The checks run from cheap to costly: no scene, depth, weight, and only then the intersection. A
// return of 0 does not promise a colour; callers must look at status, since colour is left
// untouched for kTraceNothing and kTraceTooDeep.
int32_t traceRay(RenderContext* rc, VlPrim* scene, VlRay* ray, float colour[8], int32_t kind, int32_t* status)
{
    *status = kTraceNothing;
    if (scene == nullptr)
        return traceBackground(rc, status, colour, ray);
    VlContext* ctx = rc->kit;
    // Each ray gets a fresh serial, and it is counted here even if the depth or weight test then
    // drops it.
    ray->serial = ctx->raySerial++;
    ++rc->raysCast[kind == kTraceRefract ? kRaysRefracted : kRaysReflected];
    if (depthOf(ray->depth) > treeDepth(rc)) {
        *status = kTraceTooDeep;
        return 0;
    }
    if (ray->weight < rc->rayPruneThreshold) {
        *status = kTracePruned;
        std::memcpy(colour, kPrunedColour, sizeof kPrunedColour);
        return 0;
    }
    int32_t s = ensurePrepared(rc->renderer, scene);
    if (s != 0)
        return s;
    VlHit* hit = nullptr;
    int32_t found = 0;
    s = scene->cls->intersect(rc, scene, 0, ray, 1.0f, 0.0f, kind, &hit, &found);
    if (s != 0) {
        // A hit can come back along with a failure, so it is released on this path too. Each hit
        // handed out by intersect belongs to this function until freeContextItem40.
        if (hit != nullptr)
            freeContextItem40(ctx, hit);
        return s;
    }
    // An answer above 1 is neither a surface nor a miss: the ray ends with success, kTraceNothing
    // and no background.
    if (found > 1) {
        if (hit != nullptr)
            freeContextItem40(ctx, hit);
        return 0;
    }
    if (found <= 0 || hit == nullptr)
        return traceBackground(rc, status, colour, ray);
    *status = kTraceSurface;
    s = shadeHit(rc, scene, ray, hit, colour, kind);
    freeContextItem40(ctx, hit);
    return s;
}

// Having no background list is not an error: the result is 0 with kTraceNothing, and the caller's
// colour is not written.
int32_t traceBackground(RenderContext* rc, int32_t* status, float colour[8], const VlRay* ray)
{
    *status = kTraceNothing;
    ProcList* list = rc->backgroundProcs;
    if (list == nullptr)
        return 0;
    VlRenderer* r = rc->renderer;
    // The background procedure is made from the list's first entry; an
    // unsuitable one is reported once, marked failed and left out after.
    ProcInstance* p = nullptr;
    uint32_t mask = 0;
    int32_t s = getProcByIdx(list, rc, 0, 0, &mask, &p);
    if (s != 0) {
        // Three outcomes: a stop request goes up unchanged, a procedure already marked failed
        // counts as no background without a further message, and anything else is reported under
        // this module's code.
        if (s & kVlStop)
            return s;
        if (s == kVlProcFailed)
            return 0;
        return reportError(s | kVlModProcs, rc->kit, 0);
    }
    uint32_t allowed = (r->flags & kOptionEyeVariables) ? kBackgroundEyeMask : kBackgroundMask;
    // Setting the failed mark before reporting is what keeps the message from coming back for each
    // ray that misses the scene.
    if (p->outputType != kOutSurface || (p->mask & kShdrArrayMask & ~allowed)) {
        p->state |= kProcFailed;
        return reportError(kVlModProcs | kBackgroundUnsuitable, rc->kit, 0);
    }
    VlShdrContext* sc = takeContext(r);
    if (sc == nullptr)
        return kVlNoMemory;
    std::memcpy(sc->reflections, ray->dir, 3 * sizeof(float));
    sc->lights = nullptr;
    sc->lightCount = 0;
    if (!(p->state & (kProcPrepared | kProcFailed)))
        s = initShadTree(p, sc, kBackgroundMask);
    float* c = sc->colors;
    if (s == 0) {
        if (runnable(p))
            s = runOne(p, sc, c);
        else
            std::memcpy(c, kOpaqueBlue, sizeof kOpaqueBlue);
    }
    // The status is set only once the colour is complete, so a failing procedure leaves
    // kTraceNothing behind.
    if (s == 0) {
        *status = kTraceBackground;
        std::memcpy(colour, c, 8 * sizeof(float));
    }
    freeSContext(r, sc);
    return s;
}

int32_t traceRefract(VlShdrContext* sc, float ior, int32_t* status, float colour[8], int32_t i, float factor)
{
    RenderContext* rc = sc->renderContext;
    VlRay ray = secondaryRay(sc, i, factor);
    if (ior != 1.0f) {
        const float* n = sc->normals + 3 * i;
        const float* d = sc->rays[i].dir;
        float eta = ior;
        // The ratio is inverted for samples whose flag is set; without a flags array ior is used
        // as given. The lower bound keeps a zero or tiny ior from being divided by.
        if (sc->flags != nullptr && sc->flags[i] && ior > 1e-5f)
            eta = 1.0f / ior;
        float nd = dotVec3(n, d);
        float ci = -nd;
        // Snell's law in vector form, for unit n and d; k is the squared cosine of the refracted
        // angle. With eta 1.5 and ci 0.8, k is 1 - 0.36 * 2.25 = 0.19 and the ray bends. With ci
        // 0.5 it is 1 - 0.75 * 2.25 = -0.6875, no refracted ray exists, and the other branch is
        // taken.
        float k = 1.0f - (1.0f - ci * ci) * eta * eta;
        if (k >= 0.0f) {
            float b = eta * ci - std::sqrt(k);
            for (int a = 0; a < 3; ++a)
                ray.dir[a] = eta * d[a] + b * n[a];
        } else {
            // Total internal reflection: the ray turns back as a mirror's.
            for (int a = 0; a < 3; ++a)
                ray.dir[a] = d[a] - 2.0f * nd * n[a];
        }
    }
    return traceRay(rc, rc->hierarchy, &ray, colour, kTraceRefract, status);
}

int32_t traceReflect(VlShdrContext* sc, int32_t* status, float colour[8], int32_t i, float factor)
{
    RenderContext* rc = sc->renderContext;
    VlRay ray = secondaryRay(sc, i, factor);
    const float* d = sc->rays[i].dir;
    reflectDir(sc->normals + 3 * i, d, ray.dir);
    VlPrim* from = sc->hits[i].prim;
    if (from != nullptr && from->cls->id == kClassPolygon && from->renderData != nullptr) {
        // An interpolated normal may send the ray into the face it leaves:
        // lift it to leave the face at about one degree.
        float f[3];
        std::memcpy(f, static_cast<const VlPolyRender*>(from->renderData)->normal, sizeof f);
        // The face normal is turned against the incoming ray, so that a positive product with the
        // reflected direction means leaving on the side the ray came from.
        if (dotVec3(f, d) > 0.0f)
            f[0] = -f[0], f[1] = -f[1], f[2] = -f[2];
        float fr = dotVec3(f, ray.dir);
        // With fr = -0.2 the ray points into the face. Taking away fr times f leaves a vector in
        // the face, which is normalised so that kLift means one degree whatever its length was.
        // The result is longer than 1 by less than two parts in ten thousand.
        if (fr < kGrazingCosine) {
            for (int a = 0; a < 3; ++a)
                ray.dir[a] -= fr * f[a];
            normalizeVec(ray.dir, ray.dir);
            for (int a = 0; a < 3; ++a)
                ray.dir[a] += kLift * f[a];
        }
    }
    return traceRay(rc, rc->hierarchy, &ray, colour, kTraceReflect, status);
}

int32_t shadowRayTransmit(RenderContext* rc, VlPrim* object, VlRay* ray, VlPrim** hitPrim, float light[4],
                          int32_t* hitFlag)
{
    *hitPrim = nullptr;
    *hitFlag = 0;
    if (object == nullptr)
        return 0;
    VlRenderer* r = rc->renderer;
    VlContext* ctx = rc->kit;
    // Inside the hierarchy the object's own shadow scale applies.
    float scale = 1.0f;
    if (object != rc->hierarchy) {
        int32_t s = scaleByReflectDepth(rc, object, ray, &scale, kTraceShadow);
        if (s != 0)
            return s;
    }
    int32_t s = ensurePrepared(r, object);
    if (s != 0)
        return s;
    // From here on the caller's ray is altered: its depth gains the shadow bit, and each surface
    // passed moves its origin, shortens its length and changes its launcher.
    ++rc->raysCast[kRaysShadow];
    ray->depth |= kRayShadowFeeler;
    // A ray of its own: the grids test each primitive once per serial.
    ray->serial = ctx->raySerial++;
    VlHit* hit = nullptr;
    int32_t found = 0;
    s = object->cls->intersect(rc, object, 0, ray, scale, 0.0f, kTraceShadow, &hit, &found);
    // Nothing in the way: light is untouched and *hitFlag stays 0.
    if (s != 0 || found != 1 || hit == nullptr) {
        if (hit != nullptr)
            freeContextItem40(ctx, hit);
        return s;
    }
    *hitFlag = 1;
    float transmission = 1.0f;
    int32_t crossed = 0;
    // Bounds the walk where depth does not grow: a tree depth of 6 allows 60 surfaces, and passing
    // the next one ends it with the light as dimmed so far.
    const int64_t maxCrossed = 10 * static_cast<int64_t>(treeDepth(rc));
    for (;;) {
        VlPrim* prim = hit->prim;
        ProcInstance* p = prim != nullptr ? prim->surface : nullptr;
        float c[8] = {1, 1, 1, 1, 0, 0, 0, 0};
        // Without a procedure, without either transparency bit, or once failed, the occluder stops
        // the light and no shading is spent on it.
        bool blocked = p == nullptr || !(p->mask & (kMaskTransparent | kMaskRefraction)) || (p->state & kProcFailed);
        if (!blocked) {
            // A query that writes nothing leaves the occluder opaque.
            int32_t q = p->slots.colorQuery != nullptr ? p->slots.colorQuery(p, c, 3) : 2;
            if (q != 0 && q != kVlNoColour) {
                freeContextItem40(ctx, hit);
                return q;
            }
            // One colour for the whole surface will do unless the procedure varies or could not
            // name one; then the occluder is shaded at this very hit.
            if ((p->mask & kMaskVaries) || q == kVlNoColour) {
                VlShdrContext* sc = takeContext(r);
                if (sc == nullptr) {
                    freeContextItem40(ctx, hit);
                    return kVlNoMemory;
                }
                sc->rays = ray;
                sc->hits = hit;
                if (prim->cls->surface != nullptr && (s = prim->cls->surface(prim, hit, ray, sc)) == 2)
                    s = 0;
                giveLights(sc, prim);
                if (s == 0 && !(p->state & (kProcPrepared | kProcFailed)))
                    s = initShadTree(p, sc, prim->mask);
                // Lights and the occluder cast no rays of their own meanwhile.
                for (int16_t k = 0; k < sc->lightCount; ++k) {
                    LightEntry& e = sc->lights[k];
                    e.proc->linkFlags |= kLinkInShadowRay;
                    if (e.proc->slots.saveLightState != nullptr)
                        e.proc->slots.saveLightState(e.proc, sc, e.colors[0]);
                }
                if (s == 0)
                    s = sampleLights(sc, 0, 1);
                p->linkFlags |= kLinkInShadowRay;
                if (s == 0 && runnable(p))
                    s = runOne(p, sc, sc->colors);
                p->linkFlags &= ~kLinkInShadowRay;
                if (s == 0) {
                    // Asked again after the run, since c may take the shaded colour only from a
                    // procedure that is still usable.
                    if (runnable(p))
                        std::memcpy(c, sc->colors, sizeof c);
                    else
                        blocked = true;  // an occluder that cannot be shaded stops the light
                }
                for (int16_t k = 0; k < sc->lightCount; ++k) {
                    LightEntry& e = sc->lights[k];
                    e.proc->linkFlags &= ~kLinkInShadowRay;
                    if (e.proc->slots.restoreLightState != nullptr)
                        e.proc->slots.restoreLightState(e.proc, sc, e.colors[0]);
                }
                freeSContext(r, sc);
                if (s != 0) {
                    freeContextItem40(ctx, hit);
                    return s;
                }
            }
        }
        const float a = c[3];
        // Only this exit names an occluder in *hitPrim. The others leave it null, even when light
        // has been dimmed.
        if (blocked || a >= 1.0f) {
            light[0] = light[1] = light[2] = 0.0f;
            light[3] = 1.0f;
            *hitPrim = prim;
            freeContextItem40(ctx, hit);
            return 0;
        }
        // transmission follows alpha alone and serves the cut-off below, while the light is also
        // tinted by the filter colour. Three surfaces of alpha 0.7 leave 0.3, 0.09 and 0.027; at a
        // threshold of 5 the third ends the walk, as 2.7 is less than 5.
        transmission *= 1.0f - a;
        for (int k = 0; k < 3; ++k)
            light[k] *= (1.0f - a) * c[4 + k];
        light[3] *= a;
        ++crossed;
        if (crossed > maxCrossed || transmission * 100.0f < rc->rayPruneThreshold) {
            freeContextItem40(ctx, hit);
            return 0;
        }
        // On from the surface just passed.
        float t = hit->t + (prim == nullptr ? 1.0f : 0.0f);
        for (int k = 0; k < 3; ++k)
            ray->origin[k] += t * ray->dir[k];
        if (ray->maxLength != 0.0f) {
            ray->maxLength -= hit->t;
            if (!(ray->maxLength > 0.0f)) {  // the light is reached
                freeContextItem40(ctx, hit);
                return 0;
            }
        }
        ray->launcher = prim;
        ray->serial = ctx->raySerial++;
        // The hit is released only after its distance and primitive have been used, and cleared so
        // that a miss cannot be mistaken for the old hit.
        freeContextItem40(ctx, hit);
        hit = nullptr;
        found = 0;
        s = object->cls->intersect(rc, object, 0, ray, scale, 0.0f, kTraceShadow, &hit, &found);
        if (s != 0 || found != 1 || hit == nullptr) {
            if (hit != nullptr)
                freeContextItem40(ctx, hit);
            return s;
        }
    }
}
