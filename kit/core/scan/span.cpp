// Span interpolation: per-pixel deltas, evaluation at an x, the layout of a
// pixel interval and the samples of a span piece. Interior pixels are stepped
// by one addition per value and pixel; a flat span (whose result does not
// vary from sample to sample) is evaluated once per piece.
#include "kit/core/scan/span.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "kit/core/render/renderer.h"
#include "kit/core/scan/span_shading.h"
#include "kit/core/system/numeric.h"
#include "kit/procs/proc.h"
#include "kit/procs/shading_context.h"

namespace {

// Where each variable of a mask sits among a span's values; -1 when absent.
struct SampleLayout {
    int32_t normal, reflection, facing, texture, solid, bump, colour, extra;
};

SampleLayout makeSampleLayout(uint32_t mask)
{
    SampleLayout l{-1, -1, -1, -1, -1, -1, -1, 3};
    int32_t at = 3;
    if (mask & kMaskNormals)
        l.normal = at, at += 3;
    if (mask & kMaskReflections)
        l.reflection = at, at += 3;
    if (mask & kMaskFacing)
        l.facing = at, at += 1;
    if (mask & kMaskTexture)
        l.texture = at, at += 2;
    if (mask & kMaskSolid)
        l.solid = at, at += 3;
    if (mask & kMaskBumpBasis)
        l.bump = at, at += 6;
    if (mask & kMaskVertexColors)
        l.colour = at, at += 4;
    l.extra = at;
    return l;
}

// Spans of one surface follow each other: the layout of the last mask asked
// for is kept.
struct LayoutCache {
    uint32_t mask = 0;
    SampleLayout layout = makeSampleLayout(0);
};
LayoutCache gLayout;

inline const SampleLayout& sampleLayout(uint32_t mask)
{
    if (mask != gLayout.mask) {
        gLayout.layout = makeSampleLayout(mask);
        gLayout.mask = mask;
    }
    return gLayout.layout;
}

// The context's arrays that the values of a layout fill, one group per
// variable: its array, its width in floats and its first value; at most n
// values, and no more extra values than the context keeps.
int32_t layoutGroups(const SampleLayout& l, VlShdrContext* sc, int32_t n, VlSampleTargets::Group* g)
{
    int32_t k = 0;
    auto group = [&](int32_t at, float* array, int32_t width) {
        if (at >= 0)
            g[k++] = {array, width, at};
    };
    group(0, sc->positions, 3);
    group(l.normal, sc->normals, 3);
    group(l.reflection, sc->reflections, 3);
    group(l.facing, sc->facing, 1);
    group(l.texture, sc->uv, 2);
    group(l.solid, sc->solid, 3);
    if (l.bump >= 0) {
        group(l.bump, sc->bumpU, 3);
        group(l.bump + 3, sc->bumpV, 3);
    }
    group(l.colour, sc->vertexColors, 4);
    int32_t extras = n - l.extra;
    if (extras > sc->extraCount)
        extras = sc->extraCount;
    for (int32_t j = 0; j < extras; ++j)
        group(l.extra + j, sc->extra + sc->capacity * j, 1);
    return k;
}

// Where value i of a span goes in the context: sample p of a run at base[p x
// stride]; a run writes each value's samples in one pass, adding its change
// pixel by pixel exactly as a pass over the pixels would.
struct ValueTarget {
    float* base;
    int32_t stride;
    int32_t value;
};

int32_t valueTargets(const VlSpan* s, const SampleLayout& l, VlShdrContext* sc, int32_t first, ValueTarget* t)
{
    VlSampleTargets::Group groups[kSpanValues];
    const int32_t count = layoutGroups(l, sc, s->n, groups);
    int32_t k = 0;
    for (int32_t i = 0; i < count; ++i) {
        const VlSampleTargets::Group& g = groups[i];
        for (int32_t j = 0; j < g.width; ++j)
            t[k++] = {g.base + static_cast<ptrdiff_t>(g.width) * first + j, g.width, g.value + j};
    }
    return k;
}

// The ray-trace sample level of the view the context shades for.
inline int32_t sampleLevel(const VlShdrContext* sc)
{
    const RenderContext* rc = sc->renderContext;
    if (rc == nullptr || rc->renderer == nullptr || rc->renderer->view == nullptr)
        return 1;
    return rc->renderer->view->rtLevel;
}

// Sub-samples per pixel of a span: 2 or 4 when ray-traced variables are
// sampled more than once per pixel, else 1.
inline int32_t subSamples(const VlShdrContext* sc, uint32_t mask)
{
    if (!(mask & (kMaskRays | kMaskHits)))
        return 1;
    int32_t level = sampleLevel(sc);
    return level == 2 ? 2 : level == 3 ? 4 : 1;
}

inline void copy3(float* to, const float* from)
{
    to[0] = from[0];
    to[1] = from[1];
    to[2] = from[2];
}

// The footprint terms of one sample.
struct Footprint {
    float rightDepth;
    float up[2];
    float upDepth;
};

// Writes sample i of the context from the values v (in the span's layout).
inline void writeSample(const VlSpan* span, const SampleLayout& l, const float* v, const Footprint& fp,
                        VlShdrContext* sc, int32_t i)
{
    const uint32_t mask = span->mask;
    copy3(sc->positions + 3 * i, v);
    if (l.normal >= 0)
        copy3(sc->normals + 3 * i, v + l.normal);
    if (l.reflection >= 0)
        copy3(sc->reflections + 3 * i, v + l.reflection);
    if (l.facing >= 0)
        sc->facing[i] = v[l.facing];
    if (l.texture >= 0) {
        const int32_t k = l.texture;
        sc->uv[2 * i] = v[k];
        sc->uv[2 * i + 1] = v[k + 1];
        if (mask & kMaskMipMapped) {
            sc->uv2[2 * i] = v[k] + span->D[k];
            sc->uv2[2 * i + 1] = v[k + 1] + span->D[k + 1];
            sc->uvAux1[i] = fp.rightDepth;
            sc->uv3[2 * i] = fp.up[0];
            sc->uv3[2 * i + 1] = fp.up[1];
            sc->uvAux2[i] = fp.upDepth;
        }
    }
    if (l.solid >= 0)
        copy3(sc->solid + 3 * i, v + l.solid);
    if (l.bump >= 0) {
        copy3(sc->bumpU + 3 * i, v + l.bump);
        copy3(sc->bumpV + 3 * i, v + l.bump + 3);
    }
    if (l.colour >= 0)
        std::memcpy(sc->vertexColors + 4 * i, v + l.colour, 4 * sizeof(float));
    if (mask & kMaskFlagBytes)
        sc->flags[i] = (span->flags & kSpanBackFacing) ? 1 : 0;
    int32_t extras = span->n - l.extra;
    if (extras > sc->extraCount)
        extras = sc->extraCount;
    for (int32_t j = 0; j < extras; ++j)
        sc->extra[sc->capacity * j + i] = v[l.extra + j];
}

inline Footprint currentFootprint(const VlSpan* s) { return {s->rightDepth, {s->upCur[0], s->upCur[1]}, s->upDepth}; }

inline void pushMarker(VlShdrContext* sc, int32_t kind, int32_t sample)
{
    sc->scratch[sc->reserved].kind = kind;
    sc->scratch[sc->reserved].sample = sample;
    ++sc->reserved;
}

// Evaluates the span at x pixels (truncated to 16.16) and writes the next
// sample.
inline void sampleAt(VlSpan* span, VlShdrContext* sc, double xPixels)
{
    adjustVars(span, floatToFix1616(xPixels));
    setSpanSample(span, sc, sc->link.sampleCount++);
}
inline void copySample(VlSpan* span, VlShdrContext* sc) { setSpanSample(span, sc, sc->link.sampleCount++); }

}  // namespace

void setDeltas(VlSpan* s)
{
    const int64_t w = static_cast<int64_t>(s->xEnd) - s->xStart;
    const int32_t n = s->n;
    bool lanes = false;
#if defined(__SSE2__)
    // Eight lanes at once: the same single products, and the lanes past n
    // (zeros, for a span the scan made) are read by nobody.
    if (n <= kSpanLanes) {
        const bool wide = w >= 16385;
        const __m128 f =
            wide ? _mm_set1_ps(static_cast<float>(1.0 / (fixToDouble(static_cast<double>(w))))) : _mm_setzero_ps();
        _mm_storeu_ps(s->D, wide ? _mm_mul_ps(_mm_loadu_ps(s->D), f) : f);
        _mm_storeu_ps(s->D + 4, wide ? _mm_mul_ps(_mm_loadu_ps(s->D + 4), f) : f);
        lanes = true;
    }
#endif
    if (!lanes && w < 16385) {
        for (int32_t i = 0; i < n; ++i)
            s->D[i] = 0.0f;
    } else if (!lanes) {
        const float f = static_cast<float>(1.0 / (fixToDouble(static_cast<double>(w))));
        for (int32_t i = 0; i < n; ++i)
            s->D[i] *= f;
    }
    if (s->mask & kMaskMipMapped) {
        const int32_t k = s->texIndex;
        s->depthDelta = s->D[2];
        s->rightDepth = s->S[2] + s->D[2];
        const double wUp =
            fixToDouble((static_cast<double>(s->xEnd) - s->rightStep) - (static_cast<double>(s->xStart) - s->leftStep));
        if (wUp >= -0.001 && wUp <= 0.001) {
            s->upStart[0] = s->S[k];
            s->upStart[1] = s->S[k + 1];
            s->upDelta[0] = s->D[k];
            s->upDelta[1] = s->D[k + 1];
            s->upDepthStart = s->S[2];
            s->upDepthDelta = s->D[2];
        } else {
            const float step = static_cast<float>(fixToDouble(s->leftStep));
            for (int32_t j = 0; j < 2; ++j) {
                s->upDelta[j] = static_cast<float>(s->upDelta[j] / wUp);
                s->upStart[j] += step * s->upDelta[j];
            }
            s->upDepthDelta = static_cast<float>(s->upDepthDelta / wUp);
            s->upDepthStart += step * s->upDepthDelta;
        }
    }
    s->flags &= static_cast<uint8_t>(~(kSpanDeltasPending | kSpanSlopeUnset));
}

void adjustVars(VlSpan* s, int32_t x)
{
    if (s->flags & kSpanDeltasPending)
        setDeltas(s);
    float d = static_cast<float>(fixToDouble(static_cast<double>(static_cast<int64_t>(x) - s->xStart)));
    if (d <= 0.0f)
        d = 0.0f;
    const int32_t n = s->n;
    for (int32_t i = 0; i < n; ++i)
        s->cur[i] = s->D[i] * d + s->S[i];
    if (s->mask & kMaskMipMapped) {
        s->rightDepth = s->cur[2] + s->D[2];
        s->upCur[0] = s->upStart[0] + d * s->upDelta[0];
        s->upCur[1] = s->upStart[1] + d * s->upDelta[1];
        s->upDepth = s->upDepthStart + d * s->upDepthDelta;
    }
}

void setSpanSample(const VlSpan* span, VlShdrContext* sc, int32_t i)
{
    writeSample(span, sampleLayout(span->mask), span->cur, currentFootprint(span), sc, i);
}

void interpRun(VlSpan* s, VlShdrContext* sc, int32_t first, int32_t n)
{
    const SampleLayout l = sampleLayout(s->mask);
    const int32_t values = s->n;
    const int32_t m = subSamples(sc, s->mask);
    const bool footprint = (s->mask & kMaskMipMapped) != 0;
    float v[kSpanValues];
    std::memcpy(v, s->cur, sizeof(float) * static_cast<size_t>(values));
    Footprint fp = currentFootprint(s);
    int32_t at = first;
    if (m == 1 && !footprint) {
        ValueTarget targets[2 * kSpanValues];
        const int32_t k = valueTargets(s, l, sc, first, targets);
        for (int32_t j = 0; j < k; ++j) {
            const ValueTarget t = targets[j];
            const float d = s->D[t.value];
            float acc = v[t.value];
            float* out = t.base;
            for (int32_t p = 0; p < n; ++p, out += t.stride) {
                *out = acc;
                acc += d;
            }
        }
        if (s->mask & kMaskFlagBytes)
            std::memset(sc->flags + first, (s->flags & kSpanBackFacing) ? 1 : 0, static_cast<size_t>(n));
        at += n;
    } else if (m == 1) {
        for (int32_t p = 0; p < n; ++p) {
            writeSample(s, l, v, fp, sc, at++);
            for (int32_t i = 0; i < values; ++i)
                v[i] += s->D[i];
            if (footprint) {
                fp.rightDepth = v[2] + s->D[2];
                fp.up[0] += s->upDelta[0];
                fp.up[1] += s->upDelta[1];
                fp.upDepth += s->upDepthDelta;
            }
        }
    } else {
        static constexpr float kOffsets2[2] = {0.0f, 0.5f};
        static constexpr float kOffsets4[4] = {-0.25f, 0.0f, 0.25f, 0.5f};
        const float* offsets = m == 2 ? kOffsets2 : kOffsets4;
        const int32_t centre = m == 2 ? 0 : 1;
        float w[kSpanValues];
        for (int32_t p = 0; p < n; ++p) {
            pushMarker(sc, kSubSampleInterior, at + centre);
            for (int32_t j = 0; j < m; ++j) {
                const float o = offsets[j];
                for (int32_t i = 0; i < values; ++i)
                    w[i] = v[i] + o * s->D[i];
                Footprint f = fp;
                if (footprint) {
                    f.rightDepth = v[2] + (o + 1.0f) * s->D[2];
                    f.up[0] = fp.up[0] + o * s->upDelta[0];
                    f.up[1] = fp.up[1] + o * s->upDelta[1];
                    f.upDepth = fp.upDepth + o * s->upDepthDelta;
                }
                writeSample(s, l, j == centre ? v : w, f, sc, at++);
            }
            for (int32_t i = 0; i < values; ++i)
                v[i] += s->D[i];
            if (footprint) {
                fp.up[0] += s->upDelta[0];
                fp.up[1] += s->upDelta[1];
                fp.upDepth += s->upDepthDelta;
            }
        }
    }
    sc->link.sampleCount = at;
}

void leftSubSamples(VlSpan* s, const VlPixelInterval* p, VlShdrContext* sc)
{
    pushMarker(sc, kSubSampleFirst, sc->link.sampleCount);
    const double x = fixToDouble(p->firstSampleX);
    const double b = static_cast<double>(static_cast<int32_t>(x) + 1);
    const double g = b - x;
    if (sampleLevel(sc) == 2) {
        if (g < 0.5) {
            sampleAt(s, sc, b);
            copySample(s, sc);
        } else {
            sampleAt(s, sc, b - 0.5);
            sampleAt(s, sc, b);
        }
        return;
    }
    const double from = g < 0.25 ? b : g < 0.5 ? b - 0.25 : b - 0.5;
    for (int32_t j = 0; j < 3; ++j)
        sampleAt(s, sc, from + 0.25 * j);
}

void rightSubSamples(VlSpan* s, const VlPixelInterval* p, VlShdrContext* sc)
{
    pushMarker(sc, kSubSampleLast, sc->link.sampleCount);
    const double x = fixToDouble(p->lastSampleX);
    const double b = static_cast<double>(static_cast<int32_t>(x));
    const double g = x - b;
    if (sampleLevel(sc) == 2) {
        sampleAt(s, sc, b);
        if (g < 0.5)
            copySample(s, sc);
        else
            sampleAt(s, sc, b + 0.5);
        return;
    }
    const double from = g < 0.25 ? b - 0.5 : g < 0.5 ? b - 0.25 : b;
    for (int32_t j = 0; j < 3; ++j)
        sampleAt(s, sc, from + 0.25 * j);
}

void makeSampleTargets(VlShdrContext* sc, uint32_t mask, int32_t n, VlSampleTargets* out)
{
    out->count = layoutGroups(sampleLayout(mask), sc, n, out->g);
    out->mask = mask;
    out->n = n;
}

namespace {

// The values at x, as adjustVars computes them (deltas already set).
// Lanes hold the same single products and sums as the loop: the results
// are the loop's to the bit.
inline void valuesAt(const VlSpan* s, int32_t x, float* __restrict v, bool lanes)
{
    float d = static_cast<float>(fixToDouble(static_cast<double>(static_cast<int64_t>(x) - s->xStart)));
    if (d <= 0.0f)
        d = 0.0f;
    const float* __restrict S = s->S;
    const float* __restrict D = s->D;
#if defined(__SSE2__)
    if (lanes) {
        const __m128 dd = _mm_set1_ps(d);
        _mm_storeu_ps(v, _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(D), dd), _mm_loadu_ps(S)));
        _mm_storeu_ps(v + 4, _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(D + 4), dd), _mm_loadu_ps(S + 4)));
        return;
    }
#endif
    (void)lanes;
    const int32_t n = s->n;
    for (int32_t i = 0; i < n; ++i)
        v[i] = D[i] * d + S[i];
}

inline void stepValues(const VlSpan* s, float* __restrict v, bool lanes)
{
    const float* __restrict D = s->D;
#if defined(__SSE2__)
    if (lanes) {
        _mm_storeu_ps(v, _mm_add_ps(_mm_loadu_ps(v), _mm_loadu_ps(D)));
        _mm_storeu_ps(v + 4, _mm_add_ps(_mm_loadu_ps(v + 4), _mm_loadu_ps(D + 4)));
        return;
    }
#endif
    (void)lanes;
    const int32_t n = s->n;
    for (int32_t i = 0; i < n; ++i)
        v[i] += D[i];
}

inline void putSample(const VlSampleTargets* T, const float* v, int32_t i)
{
    const int32_t k = T->count;
    for (int32_t j = 0; j < k; ++j) {
        const VlSampleTargets::Group& g = T->g[j];
        float* to = g.base + static_cast<ptrdiff_t>(g.width) * i;
        const float* from = v + g.value;
        switch (g.width) {
        case 4: std::memcpy(to, from, 4 * sizeof(float)); break;
        case 3: std::memcpy(to, from, 3 * sizeof(float)); break;
        case 2: std::memcpy(to, from, 2 * sizeof(float)); break;
        default: *to = *from; break;
        }
    }
}

// The one sample of a flat piece at x (its deltas set).
inline void putFlatSample(VlShdrContext* sc, const VlSpan* s, int32_t x, const VlSampleTargets* T)
{
    float v[kSpanValues];
    const int32_t at = sc->link.sampleCount;
    valuesAt(s, x, v, s->n <= kSpanLanes);
    putSample(T, v, at);
    if (s->mask & kMaskFlagBytes)
        sc->flags[at] = (s->flags & kSpanBackFacing) ? 1 : 0;
    sc->link.sampleCount = at + 1;
}

// A piece of one sample per pixel without footprint terms: every sample
// straight to its places in the context. A span takes this path on every
// piece or on none, so its current values (the general path's) are not kept.
void interpSpanDirect(VlShdrContext* sc, VlSpan* s, const VlPixelInterval* p, VlBlockEntry* entries, int32_t* count,
                      const VlSampleTargets* T)
{
    if (s->flags & kSpanDeltasPending)
        setDeltas(s);
    const bool flags = (s->mask & kMaskFlagBytes) != 0;
    const uint8_t back = (s->flags & kSpanBackFacing) ? 1 : 0;
    // Lanes past n compute values nobody reads (zeros, for a span the scan
    // made).
    const bool lanes = s->n <= kSpanLanes;
    int32_t at = sc->link.sampleCount;
    const int32_t n = p->interiorCount;
    float v[kSpanValues];
    if (!(s->mask & kMaskVaries)) {
        // A flat piece: one sample, the first the piece would have, covers it.
        putFlatSample(sc, s, p->hasFirst ? p->firstSampleX : n > 0 ? p->interiorSampleX : p->lastSampleX, T);
        entries[0].width = p->width;
        *count = 1;
        return;
    }
    int32_t e = 0;
    if (p->hasFirst) {
        valuesAt(s, p->firstSampleX, v, lanes);
        putSample(T, v, at);
        if (flags)
            sc->flags[at] = back;
        ++at;
        entries[e++].width = p->firstCoverage;
    }
    if (n > 0) {
        valuesAt(s, p->interiorSampleX, v, lanes);
        for (int32_t q = 0; q < n; ++q) {
            putSample(T, v, at);
            if (flags)
                sc->flags[at] = back;
            ++at;
            entries[e++].width = kFixOne;
            if (q + 1 < n)
                stepValues(s, v, lanes);
        }
    }
    if (p->hasLast) {
        valuesAt(s, p->lastSampleX, v, lanes);
        putSample(T, v, at);
        if (flags)
            sc->flags[at] = back;
        ++at;
        entries[e++].width = p->lastCoverage;
    }
    sc->link.sampleCount = at;
    *count = e;
}

}  // namespace

namespace {
bool gDirectPieces = true;
}  // namespace

void setDirectSpanPieces(bool on) { gDirectPieces = on; }

bool takesDirectPieces(const VlShdrContext* sc, const VlSpan* s, const VlSampleTargets* targets)
{
    return targets != nullptr && gDirectPieces && !(s->mask & kMaskMipMapped) && targets->mask == s->mask &&
           targets->n == s->n && subSamples(sc, s->mask) <= 1;
}

void putFlatPieceSample(VlShdrContext* sc, VlSpan* s, int32_t x, const VlSampleTargets* targets)
{
    if (s->flags & kSpanDeltasPending)
        setDeltas(s);
    putFlatSample(sc, s, x, targets);
}

void interpSpan(VlShdrContext* sc, VlSpan* s, const VlPixelInterval* p, VlBlockEntry* entries, int32_t* count,
                const VlSampleTargets* targets)
{
    const int32_t s0 = sc->link.sampleCount;
    const bool sub = subSamples(sc, s->mask) > 1;
    if (takesDirectPieces(sc, s, targets)) {
        interpSpanDirect(sc, s, p, entries, count, targets);
        return;
    }
    const int32_t n = p->interiorCount;

    if (!(s->mask & kMaskVaries) && !sub) {
        // A flat piece: one sample, the first the piece would have, covers it.
        const int32_t x = p->hasFirst ? p->firstSampleX : n > 0 ? p->interiorSampleX : p->lastSampleX;
        adjustVars(s, x);
        setSpanSample(s, sc, s0);
        sc->link.sampleCount = s0 + 1;
        entries[0].width = p->width;
        *count = 1;
        return;
    }

    const int32_t markers = sc->reserved;
    int32_t e = 0;
    if (p->hasFirst) {
        if (sub)
            leftSubSamples(s, p, sc);
        else
            sampleAt(s, sc, fixToDouble(p->firstSampleX));
        entries[e++].width = p->firstCoverage;
    }
    if (n > 0) {
        if (sub)
            sampleAt(s, sc, static_cast<double>(p->interiorSampleX >> 16));
        adjustVars(s, p->interiorSampleX);
        interpRun(s, sc, sc->link.sampleCount, n);
        for (int32_t i = 0; i < n; ++i)
            entries[e++].width = kFixOne;
    }
    if (p->hasLast) {
        if (sub)
            rightSubSamples(s, p, sc);
        else
            sampleAt(s, sc, fixToDouble(p->lastSampleX));
        entries[e++].width = p->lastCoverage;
    }
    if (s->mask & kMaskVaries) {
        *count = e;
        return;
    }
    // A flat piece keeps its first sample only, and none of its markers, so
    // that the sub-sample filter stays in step with the entries.
    entries[0].width = p->width;
    *count = 1;
    sc->link.sampleCount = s0 + 1;
    sc->reserved = markers;
}

int32_t prepareSampleArrays(VlRenderer* renderer, uint32_t mask, int32_t n)
{
    return growShdrContext(renderer->rc.shading, mask, n);
}
