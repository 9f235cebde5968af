// The shading run over a block of samples, and the sub-sample filter.
#include "kit/core/scan/shade_run.h"

#include <cmath>
#include <cstring>

#include "kit/core/prims/primitives.h"
#include "kit/core/prims/ray.h"
#include "kit/core/render/clip_interp.h"
#include "kit/core/render/renderer.h"
#include "kit/core/render/renderers.h"
#include "kit/core/scan/skeleton.h"
#include "kit/core/scan/span_shading.h"
#include "kit/core/system/vector.h"
#include "kit/procs/light_list.h"
#include "kit/procs/proc.h"
#include "kit/procs/proc_list.h"
#include "kit/procs/shading_context.h"

namespace {

constexpr uint32_t kReflectFromEyeRays = 0x4000;  // renderer option flag

// Works in place on packed triples. The result of normalizeVec is not looked at, so a vector that
// cannot be normalized does not stop the run.
void normalizeVecs(float* v, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        normalizeVec(v + 3 * i, v + 3 * i);
}

// Runs one procedure with the procedures linked around it.
int32_t runWithLinks(ProcInstance* p, VlShdrContext* sc, float* outputs, int32_t n)
{
    int32_t status = 0;
    // Both link calls share the status with the procedure itself: a failure in the links before it
    // skips execute, and a failure in execute skips the links after it.
    if ((p->linkFlags & kLinkHasBefore) && p->params)
        status = runProcLinks(p->params, sc, 4, n);
    if (status == 0)
        status = p->slots.execute(p, sc, outputs, n);
    if (status == 0 && (p->linkFlags & kLinkHasAfter) && p->params)
        status = runProcLinks(p->params, sc, 6, n);
    return status;
}

inline bool usable(const ProcInstance* p)
{
    // The failed flag is tested on every run, so a procedure that fails during a render is passed
    // over from then on.
    return p != nullptr && !(p->state & kProcFailed) && p->slots.execute != nullptr;
}

}  // namespace

int32_t beginShadeRun(VlSkeleton* sk)
{
    VlShdrContext* sc = sk->renderer->rc.shading;
    // Clears the marker count that filterSubSamples takes from reserved; left standing, it would
    // make the filter work through the markers of an earlier run.
    sc->link.sampleCount = 0;
    sc->reserved = 0;
    return 0;
}

int32_t endShadeRun(VlSkeleton*) { return 0; }

// Positions must already be in camera space, with the eye at the origin, because a perspective ray
// direction is simply the normalized position.
int32_t fillEyeRays(VlShdrContext* sc, int32_t cameraKind, int32_t n)
{
    for (int32_t i = 0; i < n; ++i) {
        VlRay& r = sc->rays[i];
        r.origin[0] = r.origin[1] = r.origin[2] = 0.0f;
        r.depth = 0;
        r.maxLength = 0.0f;
        r.launcher = nullptr;
        r.travelled = 0.0f;
        r.weight = 1.0f;
        if (cameraKind == kCameraPerspective) {
            float d[3];
            for (int c = 0; c < 3; ++c) {
                const float v = sc->positions[3 * i + c];
                // Components below 1e-15 in size become exact zeros before the normalization, so
                // -1e-16 counts as 0.
                d[c] = std::fabs(v) < 1e-15f ? 0.0f : v;
            }
            // A sample at the eye keeps the zero direction.
            if (normalizeVec(d, r.dir) != 0)
                r.dir[0] = r.dir[1] = r.dir[2] = 0.0f;
        } else {
            // Without perspective the rays are parallel along +z and the positions are not read.
            r.dir[0] = r.dir[1] = 0.0f;
            r.dir[2] = 1.0f;
        }
    }
    return 0;
}

int32_t fillHitRecords(VlShdrContext* sc, VlPrim* const* owners, int32_t n, int32_t single, int32_t footprints)
{
    for (int32_t i = 0; i < n; ++i) {
        VlHit& h = sc->hits[i];
        const float* p = sc->positions + 3 * i;
        h.point[0] = p[0];
        h.point[1] = p[1];
        h.point[2] = p[2];
        // With single set, one primitive owns the whole run and owners needs just one element;
        // otherwise it needs n.
        h.prim = single ? owners[0] : owners[i];
        // The distance from the eye costs a square root, so it is worked out just for footprints:
        // a point (3, 0, 4) gets 5. Otherwise t is 0.
        h.t = footprints ? std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]) : 0.0f;
    }
    return 0;
}

int32_t reflectEyeRays(const float* normals, const VlShdrContext* sc, float* reflections, int32_t n)
{
    for (int32_t i = 0; i < n; ++i) {
        const float* N = normals + 3 * i;
        const float* D = sc->rays[i].dir;
        float* R = reflections + 3 * i;
        const float d = N[0] * D[0] + N[1] * D[1] + N[2] * D[2];
        // Mirrors the ray only where the normal faces it; elsewhere the ray goes on unchanged. The
        // formula needs unit normals. With N = (0, 0, -1) and D = (0.6, 0, 0.8), d is -0.8 and R
        // becomes (0.6, 0, -0.8).
        for (int c = 0; c < 3; ++c)
            R[c] = d < 0.0f ? D[c] - 2.0f * d * N[c] : D[c];
    }
    return 0;
}

// Turns the two neighbouring texture points of each sample into a footprint. uv must have its
// perspective undone beforehand, while uv2 and uv3 are scaled here in place, so a second call on
// the same samples would scale them twice.
int32_t uvDerivatives(VlSkeleton* sk, VlShdrContext* sc, int32_t n)
{
    const VlClipInfo* ci = sk->clip;
    if (ci->perspective) {
        // The perspective factor of a screen depth: its camera depth x factorScale.
        const float sz = ci->undoScale[2], oz = ci->undoOffset[2], fs = ci->factorScale;
        for (int32_t i = 0; i < n; ++i) {
            const float fr = sz / (sc->uvAux1[i] - oz) * fs;
            const float fu = sz / (sc->uvAux2[i] - oz) * fs;
            sc->uv2[2 * i] *= fr;
            sc->uv2[2 * i + 1] *= fr;
            sc->uv3[2 * i] *= fu;
            sc->uv3[2 * i + 1] *= fu;
        }
    }
    for (int32_t i = 0; i < n; ++i) {
        const float u = sc->uv[2 * i], v = sc->uv[2 * i + 1];
        // Sums the distances to both neighbours along one axis: u = 0.5 with neighbours 0.52 and
        // 0.47 gives 0.02 + 0.03 = 0.05.
        sc->footprint[2 * i] = std::fabs(sc->uv2[2 * i] - u) + std::fabs(u - sc->uv3[2 * i]);
        sc->footprint[2 * i + 1] = std::fabs(sc->uv2[2 * i + 1] - v) + std::fabs(v - sc->uv3[2 * i + 1]);
    }
    return 0;
}

// Prepares the context arrays that mask asks for, runs the surface and then the fog over the whole
// block, and copies the colours to the entries. The order matters, since later steps read what
// earlier ones converted in place. A failing step returns before any entry is written.
int32_t shadeSamples(VlSkeleton* sk, ProcInstance* P, VlPrim* const* owners, uint32_t mask, VlBlockEntry* entries,
                     int32_t n, int32_t single)
{
    VlRenderer* r = sk->renderer;
    VlShdrContext* sc = r->rc.shading;
    VlClipInfo* V = sk->clip;
    const bool rayTrace = (r->flags & kScanRayTrace) != 0;

    // Rays and hit records are built from the converted positions, so this conversion comes before
    // both.
    const bool toEye = (mask & kMaskPositions) || rayTrace;
    if (toEye)
        unDoPoints(V, sc->positions, n);
    int32_t status = 0;
    if (mask & kMaskRays) {
        status = fillEyeRays(sc, r->rc.viewBox->cameraKind, n);
        if (status != 0)
            return status;
    }
    if (mask & kMaskHits) {
        status = fillHitRecords(sc, owners, n, single, (r->flags & kScanConeFootprints) != 0);
        if (status != 0)
            return status;
    }
    r->rc.perspective = static_cast<int32_t>(V->perspective);
    if (V->perspective && (mask & (kMaskTexture | kMaskSolid))) {
        // Runs only where unDoPoints did not, so the positions are not undone twice.
        if (!toEye)
            unDoZRun(V, sc->positions, n);
        if (mask & kMaskTexture)
            unDoScaleUV(V, sc->uv, n);
        if (mask & kMaskSolid)
            unDoScaleVec3(V, sc->solid, n);
    }
    // Has to follow unDoScaleUV, because the neighbours are compared with the final uv.
    if ((mask & kMaskTexture) && (mask & kMaskMipMapped))
        uvDerivatives(sk, sc, n);
    if (mask & kMaskUsesLights) {
        status = sampleLights(sc, 0, n);
        if (status != 0)
            return status;
    }
    // Must precede the reflections, which reflectEyeRays computes from unit normals.
    if (mask & kMaskNormals)
        normalizeVecs(sc->normals, n);
    if (mask & kMaskReflections) {
        if (r->flags & kReflectFromEyeRays)
            reflectEyeRays(sc->normals, sc, sc->reflections, n);
        else
            normalizeVecs(sc->reflections, n);
    }
    if (mask & kMaskBumpBasis) {
        normalizeVecs(sc->bumpU, n);
        normalizeVecs(sc->bumpV, n);
    }

    float* outputs = sc->colors;
    if (usable(P)) {
        status = runWithLinks(P, sc, outputs, n);
        if (status != 0)
            return status;
        ProcInstance* F = r->fogProc;
        // Fog works on the colours the surface has just left in the same array. A surface marked
        // as fallback gets none, and an unusable fog procedure is skipped without an error.
        if (usable(F) && !(P->state & kProcFallback)) {
            status = runWithLinks(F, sc, outputs, n);
            if (status != 0)
                return status;
        }
    } else {
        // A failed surface still renders, in the error shader's way.
        ProcInstance* E = r->errorShader;
        if (E == nullptr)
            return kVlProcFailed;
        // Prepared on first need; later runs find the flag set and go straight to execute.
        if (!(E->state & kProcPrepared)) {
            status = initShadTree(E, sc, 0);
            if (status != 0)
                return status;
        }
        status = E->slots.execute(E, sc, outputs, n);
        if (status != 0)
            return status;
    }
    for (int32_t i = 0; i < n; ++i)
        std::memcpy(entries[i].colour, outputs + 8 * i, 8 * sizeof(float));
    return 0;
}

// Blends shaded samples into pixel colours, one marker per entry, so it has to run after
// shadeSamples. It reads the context's colours and not the entries, which lets it overwrite
// entries while later pixels still need their samples.
void filterSubSamples(VlBlockEntry* entries, VlShdrContext* sc, int32_t level)
{
    if (level != 2 && level != 3)
        return;
    // Weights in sample order for the first partial, interior and last
    // partial pixel; the edge weights of level 2 sum to 0.99999.
    static const float kFirst2[2] = {0.66666f, 0.33333f};
    static const float kLast2[2] = {0.33333f, 0.66666f};
    static const float kInterior2[3] = {0.25f, 0.5f, 0.25f};
    static const float kFirst3[3] = {0.57142857f, 0.28571429f, 0.14285714f};
    static const float kLast3[3] = {0.14285714f, 0.28571429f, 0.57142857f};
    static const float kInterior3[5] = {0.1f, 0.2f, 0.4f, 0.2f, 0.1f};
    const float* outputs = sc->colors;
    const int32_t markers = sc->reserved;
    for (int32_t k = 0; k < markers; ++k) {
        const SubSampleMarker& m = sc->scratch[k];
        const float* w;
        int32_t count, first;
        switch (m.kind) {
        case kSubSampleFirst:
            w = level == 2 ? kFirst2 : kFirst3;
            count = level == 2 ? 2 : 3;
            first = m.sample;
            break;
        case kSubSampleLast:
            w = level == 2 ? kLast2 : kLast3;
            count = level == 2 ? 2 : 3;
            // The marker names the start of the window, not its heaviest sample: at level 2 with
            // sample 6, sample 6 weighs a third and sample 7 two thirds.
            first = m.sample;
            break;
        case kSubSampleInterior:
            w = level == 2 ? kInterior2 : kInterior3;
            count = level == 2 ? 3 : 5;
            // Here the marker names the centre. At level 3, sample 10 gives first = 8, so samples
            // 8 to 12 are used and 10 weighs 0.4. No range is checked, so markers must leave count
            // / 2 samples on either side.
            first = m.sample - count / 2;
            break;
        // Entry k then keeps the colour shadeSamples copied into it.
        default: continue;
        }
        float sum[8] = {0, 0, 0, 0, 0, 0, 0, 0};
        for (int32_t j = 0; j < count; ++j) {
            const float* o = outputs + 8 * (first + j);
            for (int c = 0; c < 8; ++c)
                sum[c] += w[j] * o[c];
        }
        std::memcpy(entries[k].colour, sum, sizeof sum);
    }
}
