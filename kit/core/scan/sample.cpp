// Sample shading of the adaptive modes: one sample of a visible stack of
// spans, the front surface shaded and the ones behind composited until the
// result is opaque; and the pixel windows' sample cache, which lets a sample
// of the surface a window last shaded take that colour where the
// neighbouring samples differ little.
#include <cstring>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "kit/core/render/renderer.h"
#include "kit/core/render/renderers.h"
#include "kit/core/scan/adaptive.h"
#include "kit/core/scan/output_desc.h"
#include "kit/core/scan/shade_run.h"
#include "kit/core/scan/skeleton.h"
#include "kit/core/scan/span.h"
#include "kit/core/scan/span_shading.h"
#include "kit/core/system/numeric.h"
#include "kit/procs/proc.h"
#include "kit/procs/shading_context.h"

namespace {

inline uint32_t surfaceMask(const VlSpan* s) { return s->surface ? s->surface->mask : 0; }

// The pixel window of a sample column, and the column within it.
inline int32_t windowOf(const VlAdaptiveState* st, int32_t x)
{
    const int32_t from = x - st->overlap > 0 ? x - st->overlap : 0;
    return from / st->step;
}
inline int32_t columnInWindow(const VlAdaptiveState* st, int32_t x)
{
    const int32_t from = x - st->overlap > 0 ? x - st->overlap : 0;
    return from % st->step;
}

// The neighbours already sampled (the row above at x - 1, x, x + 1 and this
// row at x - 1) differ by no more than the tolerance in any of red, green
// and blue.
bool lowContrast(const VlAdaptiveState* st, int32_t x)
{
    if (st->ringSlot < 1 || x < 1 || x >= st->sampleWidth - 1)
        return false;
    const float* above = st->colourRows[st->ringSlot - 1];
    const float* aboveCover = st->coverageRows[st->ringSlot - 1];
    const float* here = st->colourRows[st->ringSlot];
    const float* hereCover = st->coverageRows[st->ringSlot];
    if (aboveCover[x - 1] == 0.0f || aboveCover[x] == 0.0f || aboveCover[x + 1] == 0.0f || hereCover[x - 1] == 0.0f)
        return false;
    // This row's columns are not yet divided by their coverage; one whose
    // coverage passed 1 is.
    const float cv = hereCover[x - 1];
#if defined(__SSE2__)
    // The four channels side by side, with the scalar way's operations in
    // its order (and its answers for NaN).
    __m128 left = _mm_loadu_ps(here + 4 * (x - 1));
    if (cv > 1.0f)
        left = _mm_div_ps(left, _mm_set1_ps(cv));
    const __m128 first = _mm_loadu_ps(above + 4 * (x - 1));
    __m128 lo = first, hi = first;
    for (const __m128 c : {first, _mm_loadu_ps(above + 4 * x), _mm_loadu_ps(above + 4 * (x + 1)), left}) {
        lo = _mm_min_ps(c, lo);
        hi = _mm_max_ps(c, hi);
    }
    const __m128 sum = _mm_add_ps(hi, lo);
    const __m128 contrast = _mm_andnot_ps(_mm_cmplt_ps(sum, _mm_set1_ps(1e-5f)), _mm_div_ps(_mm_sub_ps(hi, lo), sum));
    return (_mm_movemask_ps(_mm_cmpgt_ps(contrast, _mm_set1_ps(st->contrastTolerance))) & 7) == 0;
#else
    float left[4];
    std::memcpy(left, here + 4 * (x - 1), sizeof left);
    if (cv > 1.0f)
        for (float& c : left)
            c /= cv;
    const float* colours[4] = {above + 4 * (x - 1), above + 4 * x, above + 4 * (x + 1), left};
    for (int k = 0; k < 3; ++k) {
        float lo = colours[0][k], hi = colours[0][k];
        for (const float* c : colours) {
            lo = c[k] < lo ? c[k] : lo;
            hi = c[k] > hi ? c[k] : hi;
        }
        const float sum = hi + lo;
        const float contrast = sum < 1e-5f ? 0.0f : (hi - lo) / sum;
        if (contrast > st->contrastTolerance)
            return false;
    }
    return true;
#endif
}

// The window's colour of the span's surface, where the contrast allows
// it (the cheaper test first).
bool lookupSampleCache(const VlAdaptiveState* st, const VlSpan* s, float* colour)
{
    const int32_t x = st->column;
    const VlSampleCacheEntry& e = st->caches[0][windowOf(st, x)];
    if (e.proc != s->surface || e.surfaceId != s->surfaceId)
        return false;
    const bool rayRecords = (s->mask & (kMaskRays | kMaskHits)) != 0;
    if (!((st->flags & kAdaptiveSkipContrast) && !rayRecords) && !lowContrast(st, x))
        return false;
    std::memcpy(colour, e.colour, sizeof e.colour);
    return true;
}

// The shading context holds the arrays of the span's mask and values (a
// context only grows, so the last ones asked for stay).
inline int32_t ensureSampleArrays(VlRenderer* renderer, VlAdaptiveState* st, const VlSpan* s)
{
    if (s->mask == st->arraysMask && s->n == st->arraysValues)
        return 0;
    const int32_t status = prepareSampleArrays(renderer, s->mask, s->n);
    st->arraysMask = s->mask;
    st->arraysValues = status == 0 ? s->n : -1;
    return status;
}

inline void putSample(const VlAdaptiveState* st, VlSampleCacheEntry* e, const VlSpan* s, const float* colour)
{
    e->proc = s->surface;
    e->surfaceId = s->surfaceId;
    std::memcpy(e->colour, colour, sizeof e->colour);
    e->zero = 0;
    e->outputRow = st->outputRows;
    ++e->storeCount;
}

// A sample on a window's shared column or row serves the neighbouring
// window too.
void storeSampleCache(VlAdaptiveState* st, const VlSpan* s, const float* colour)
{
    const int32_t x = st->column;
    const int32_t p = windowOf(st, x);
    const bool sharedColumn = columnInWindow(st, x) >= st->step - st->overlap;
    const bool sharedRow = st->ringSlot >= st->step;
    for (int32_t which = 0; which < (sharedRow ? 2 : 1); ++which) {
        VlSampleCacheEntry* cache = st->caches[which];
        putSample(st, &cache[p], s, colour);
        if (sharedColumn)
            putSample(st, &cache[p + 1], s, colour);
    }
}

}  // namespace

int32_t sample(VlRenderer* renderer, VlAdaptiveState* st, VlSpan* front, float x, float* colour)
{
    VlSkeleton* sk = renderer->skeleton;
    VlShdrContext* sc = renderer->rc.shading;
    const bool rayTrace = (renderer->flags & kScanRayTrace) != 0;
    const bool reuse = (st->flags & kAdaptiveReuse) != 0;
    const bool volumes = (renderer->flags & kScanShadowVolumes) != 0;
    if (volumes)
        resetVolumeFilters(front);
    VlBlockEntry acc{};
    bool first = true;
    for (VlSpan* s = front; s != nullptr; s = s->next) {
        // A shadow-volume face is no surface: it counts its shadow on the
        // light it belongs to, for the surfaces behind it.
        if (s->flags2 & kSpanShadow) {
            if (volumes) {
                const int32_t status = countVolumeFace(sk, s);
                if (status != 0)
                    return status;
            }
            continue;
        }
        // A cached colour was shaded with the surface prepared: only a
        // sample to shade needs the preparation.
        VlBlockEntry e{};
        if (reuse && lookupSampleCache(st, s, e.colour)) {
            ++st->reused;
        } else {
            int32_t status = prepareSampleShading(sk, s);
            if (status == 0)
                status = ensureSampleArrays(renderer, st, s);
            if (status != 0)
                return status;
            adjustVars(s, saturateToInt32(static_cast<double>(x) * 65536.0));
            setSpanSample(s, sc, 0);
            sc->link.sampleCount = 1;
            VlPrim* owner = s->prim;
            VlSpan* stop = nullptr;
            if (volumes)
                status = beginVolumeShading(sk, s, &stop);
            if (status == 0)
                status = shadeSamples(sk, s->surface, &owner, s->mask, &e, 1, 1);
            if (volumes)
                status = endVolumeShading(sk, s, stop, status);
            sc->link.sampleCount = 0;
            sc->reserved = 0;
            if (status != 0)
                return status;
            ++st->shaded;
            if (reuse)
                storeSampleCache(st, s, e.colour);
        }
        const uint32_t m = surfaceMask(s);
        const bool traced = (m & kMaskRefraction) && rayTrace;
        if (first) {
            first = false;
            const bool ends = !(m & kMaskTransparent) || traced || e.colour[3] >= 1.0f;
            if (!ends)
                premultiplyEntries(&e, 1);
            acc = e;
            if (ends)
                break;
            continue;
        }
        // What lies in front goes over this surface.
        if (VlCombineFn combine = sk->od->combine)
            combine(acc.colour, e.colour, e.colour);
        else
            e = acc;
        acc = e;
        if (acc.colour[3] >= 1.0f || traced)
            break;
    }
    std::memcpy(colour, acc.colour, 8 * sizeof(float));
    return 0;
}
