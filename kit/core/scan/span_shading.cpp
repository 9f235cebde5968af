// Block span shading: intervals cut into blocks of the shading context's 32
// samples, opaque pieces batched under one procedure and light list,
// transparent stacks composited front to back, entries handed to the row
// runs in row order.
#include "kit/core/scan/span_shading.h"

#include <cstring>

#include "kit/core/prims/instance.h"
#include "kit/core/prims/primitives.h"
#include "kit/core/prims/scene.h"
#include "kit/core/render/clip_interp.h"
#include "kit/core/render/renderer.h"
#include "kit/core/render/renderers.h"
#include "kit/core/scan/scan_loop.h"
#include "kit/core/scan/shade_run.h"
#include "kit/core/scan/skeleton.h"
#include "kit/core/scan/span.h"
#include "kit/core/system/status.h"
#include "kit/procs/light_list.h"
#include "kit/procs/params.h"
#include "kit/procs/proc.h"
#include "kit/procs/proc_list.h"
#include "kit/procs/shading_context.h"

namespace {

constexpr VlBlockEntry kResetEntry = {{0, 0, 0, 0}, {1, 1, 1, 1}, 0};

inline VlShdrContext* contextOf(const VlSkeleton* sk) { return sk->renderer->rc.shading; }
inline int32_t sampleLevel(const VlSkeleton* sk) { return sk->renderer->view->rtLevel; }
inline bool rayTracing(const VlSkeleton* sk) { return (sk->flags & kScanRayTrace) != 0; }

inline uint32_t surfaceMask(const VlSpan* s) { return s->surface ? s->surface->mask : 0; }

// The light list a span's primitive is shaded with: its owner's.
inline LightList* lightsOf(const VlSpan* s)
{
    const VlInstMarker* owner = s->owner;
    return owner != nullptr ? owner->rtLights : nullptr;
}

// Prepares a procedure for shading unless it is prepared or has failed.
inline int32_t prepareProc(ProcInstance* p, VlShdrContext* sc, uint32_t mask)
{
    if (p == nullptr || (p->state & (kProcPrepared | kProcFailed)))
        return 0;
    return initShadTree(p, sc, mask);
}

// The surface procedure and the renderer's fog procedure, ready to shade.
int32_t prepareSpanProcs(VlSkeleton* sk, const VlSpan* s, uint32_t fogMaskFromSpan)
{
    VlShdrContext* sc = contextOf(sk);
    int32_t status = prepareProc(s->surface, sc, s->mask);
    if (status != 0)
        return status;
    ProcInstance* fog = sk->renderer->fogProc;
    if (fog != nullptr)
        status = prepareProc(fog, sc, fogMaskFromSpan ? s->mask : fog->mask);
    return status;
}

// Procedures see the matrices of the skeleton's clip information while a
// block is shaded.
inline void pointAtClipMatrices(VlSkeleton* sk)
{
    sk->renderer->rc.inverseView = &sk->clip->inverseView;
    sk->renderer->rc.environment = &sk->clip->viewT;
}

inline void useLights(VlShdrContext* sc, const LightList* list)
{
    sc->lights = list != nullptr ? list->entries : nullptr;
    sc->lightCount = static_cast<int16_t>(list != nullptr ? list->count : 0);
}

// Pieces share their lights when their lists hold the same lights in the
// same order.
inline bool sameLights(const VlShadeBatch* b, const LightList* list)
{
    const int32_t count = list != nullptr ? list->count : 0;
    if (b->lightCount != count)
        return false;
    if (count == 0 || b->lights == list->entries)
        return true;
    for (int32_t i = 0; i < count; ++i)
        if (b->lights[i].proc != list->entries[i].proc)
            return false;
    return true;
}

// The shading context's arrays for a span's mask and values; spans of one
// surface ask for the same ones, and a context never shrinks.
inline int32_t ensureArrays(VlSkeleton* sk, const VlSpan* s)
{
    VlShadeBatch* b = sk->batch;
    if (s->mask == b->arraysMask && s->n == b->arraysValues)
        return 0;
    const int32_t status = prepareSampleArrays(sk->renderer, s->mask, s->n);
    if (status == 0) {
        b->arraysMask = s->mask;
        b->arraysValues = s->n;
        makeSampleTargets(contextOf(sk), s->mask, s->n, &b->targets);
        b->directPieces = takesDirectPieces(contextOf(sk), s, &b->targets);
    } else {
        b->arraysValues = -1;
        b->targets.n = -1;
        b->directPieces = false;
    }
    return status;
}

inline int32_t entriesWidth(const VlBlockEntry* entries, int32_t count)
{
    int32_t width = 0;
    for (int32_t i = 0; i < count; ++i)
        width += entries[i].width;
    return width;
}

inline int32_t entryCountOf(const VlPixelInterval* P)
{
    return (P->interiorCount > 0 ? P->interiorCount : 0) + (P->hasFirst ? 1 : 0) + (P->hasLast ? 1 : 0);
}

// Samples a piece takes when ray-traced variables are sub-sampled.
inline int32_t subSamplesOf(const VlPixelInterval* P, int32_t level)
{
    const int32_t N = P->interiorCount > 0 ? P->interiorCount : 0;
    const int32_t perPartial = level == 2 ? 2 : 3;
    const int32_t interior = N > 0 ? (level == 2 ? 2 * N + 1 : 4 * N + 1) : 0;
    return interior + perPartial * ((P->hasFirst ? 1 : 0) + (P->hasLast ? 1 : 0));
}

void resetBatch(VlShadeBatch* b, VlShdrContext* sc)
{
    b->pending = 0;
    b->lightCount = 0;
    b->lights = nullptr;
    b->mask = 0;
    b->proc = nullptr;
    b->runCount = 0;
    sc->link.sampleCount = 0;
    sc->reserved = 0;
}

// What a shadow-volume face's marker procedure says: the shadow colour, the
// light it shadows and whether the face is seen from behind.
struct ShadowFace {
    float colour[4] = {1, 1, 1, 1};
    int32_t light = 0;
    int32_t backface = 0;
};

ShadowFace shadowFaceOf(const VlSpan* s)
{
    ShadowFace f;
    const ProcInstance* p = s->surface;
    if (p == nullptr || p->params == nullptr)
        return f;
    for (const ParamEntry* e = p->params; e->name != nullptr; ++e) {
        if (e->holder == nullptr)
            continue;
        if (std::strcmp(e->name, "light") == 0)
            std::memcpy(&f.light, e->holder->value, sizeof f.light);
        if (std::strcmp(e->name, "backface") == 0)
            std::memcpy(&f.backface, e->holder->value, sizeof f.backface);
        if (std::strcmp(e->name, "color") == 0)
            std::memcpy(f.colour, e->holder->value, sizeof f.colour);
    }
    return f;
}

// Counts a face's shadow colour on its light of the list: +1 for a face seen
// from the front, -1 from behind, and the other way round when undoing.
int32_t countShadowFace(VlSkeleton* sk, LightList* list, const ShadowFace& f, int32_t sign)
{
    // A face naming a light the list does not have shadows nothing.
    if (list == nullptr || f.light < 0 || f.light >= list->count)
        return 0;
    const int32_t status = lightFilterAdd(&list->entries[f.light], f.colour, (f.backface ? -1 : 1) * sign);
    if (status == 0 || vlIsStop(status))
        return status;
    return reportError(status | kVlModShadowVolumes, sk->renderer->rc.kit, 0);
}

// A shadow-volume face lies on a surface span when both cover the same part
// of the row at the same depths: the surface is then not inside the volume.
inline bool liesOn(const VlSpan* face, const VlSpan* s)
{
    return face->edgeX == s->edgeX && face->xEnd == s->xEnd && face->endDepth == s->endDepth &&
           face->startDepth == s->startDepth;
}

// Shades a surface span with the shadow-volume counts of its lights: faces
// that coincide with it are cancelled while it is shaded.
int32_t shadeUnderVolumes(VlSkeleton* sk, VlOutputDesc* od, VlSpan* s, VlPixelInterval* P, int16_t* count)
{
    VlSpan* stop = nullptr;
    int32_t status = beginVolumeShading(sk, s, &stop);
    if (status == 0)
        status = shadeSpan(sk, od, s, P, sk->blocks->span, count);
    return endVolumeShading(sk, s, stop, status);
}

// The stack of spans over one block, front to back, into the result buffer.
int32_t walkStack(VlSkeleton* sk, VlOutputDesc* od, VlSpan* front, VlPixelInterval* P, bool volumes)
{
    VlShadeBlocks* b = sk->blocks;
    const bool rt = rayTracing(sk);
    for (VlSpan* s = front; s != nullptr; s = s->next) {
        int16_t count = 0;
        int32_t status;
        if (s->flags2 & kSpanShadow) {
            // A volume face is no surface: it counts its shadow on its light.
            if (volumes) {
                status = countShadowFace(sk, lightsOf(s), shadowFaceOf(s), 1);
                if (status != 0)
                    return status;
            }
            continue;
        }
        status = volumes ? shadeUnderVolumes(sk, od, s, P, &count) : shadeSpan(sk, od, s, P, b->span, &count);
        if (status != 0)
            return status;
        b->spanCount = count;
        const uint32_t m = surfaceMask(s);
        if (s == front) {
            VlBlockEntry* t = b->result;
            b->result = b->span;
            b->span = t;
            b->resultCount = b->spanCount;
            if ((m & kMaskRefraction) && rt)
                break;
            if ((m & kMaskTransparent) && premultiplyBlock(b))
                break;
        } else {
            if (combineBlocks(b, od))
                break;
            if ((surfaceMask(front) & kMaskRefraction) && rt)
                break;
        }
    }
    return 0;
}

}  // namespace

int32_t premultiplyEntries(VlBlockEntry* entries, int32_t count)
{
    int32_t opaque = 1;
    for (int32_t i = 0; i < count; ++i) {
        float* c = entries[i].colour;
        if (c[3] >= 1.0f)
            continue;
        opaque = 0;
        float w = c[3];
        // A negative alpha is a colour weight that adds no opacity.
        if (w < 0.0f) {
            w = -w;
            c[3] = 0.0f;
        }
        c[0] *= w;
        c[1] *= w;
        c[2] *= w;
    }
    return opaque;
}

void resetVolumeFilters(VlSpan* front)
{
    for (VlSpan* t = front; t != nullptr; t = t->next)
        if (LightList* list = lightsOf(t))
            lightFiltersReset(list);
}

int32_t countVolumeFace(VlSkeleton* sk, const VlSpan* face)
{
    return countShadowFace(sk, lightsOf(face), shadowFaceOf(face), 1);
}

int32_t beginVolumeShading(VlSkeleton* sk, const VlSpan* s, VlSpan** stop)
{
    LightList* list = lightsOf(s);
    int32_t status = 0;
    VlSpan* f = s->prev;
    for (; status == 0 && f != nullptr && (f->flags2 & kSpanShadow) && liesOn(f, s); f = f->prev)
        status = countShadowFace(sk, list, shadowFaceOf(f), -1);
    *stop = f;
    if (status == 0 && list != nullptr && lightFiltersAny(list))
        status = lightFiltersApply(list);
    return status;
}

int32_t endVolumeShading(VlSkeleton* sk, const VlSpan* s, VlSpan* stop, int32_t status)
{
    LightList* list = lightsOf(s);
    for (VlSpan* f = s->prev; f != stop; f = f->prev) {
        const int32_t undo = countShadowFace(sk, list, shadowFaceOf(f), 1);
        if (status == 0)
            status = undo;
    }
    if (list != nullptr)
        lightFiltersBegin(list);
    return status;
}

int32_t prepareSampleShading(VlSkeleton* sk, const VlSpan* s)
{
    pointAtClipMatrices(sk);
    useLights(contextOf(sk), lightsOf(s));
    return prepareSpanProcs(sk, s, 1);
}

int32_t premultiplyBlock(VlShadeBlocks* b) { return premultiplyEntries(b->result, b->resultCount); }

int32_t combineBlocks(VlShadeBlocks* b, VlOutputDesc* od)
{
    VlCombineFn combine = od->combine;
    VlBlockEntry* front = b->result;
    const VlBlockEntry* back = b->span;
    VlBlockEntry* out = b->scratch;
    int32_t written = 0, ri = 0;
    int32_t send = 0, rend = 0;
    int32_t opaque = 1;
    // Both buffers cover the block as runs of widths; every stretch where a
    // front and a back entry overlap becomes one entry.
    for (int32_t j = 0; j < b->spanCount && written < kBlockEntries; ++j) {
        send += back[j].width;
        while (rend < send && ri < b->resultCount && written < kBlockEntries) {
            VlBlockEntry& o = out[written++];
            o = front[ri];
            if (combine != nullptr)
                combine(front[ri].colour, back[j].colour, o.colour);
            const int32_t left = send - rend;
            if (front[ri].width > left) {
                o.width = left;
                front[ri].width -= left;
                rend = send;
            } else {
                o.width = front[ri].width;
                rend += front[ri].width;
                ++ri;
            }
            if (o.colour[3] < 1.0f)
                opaque = 0;
        }
    }
    b->scratchCount = static_cast<int16_t>(written);
    b->scratch = b->result;
    b->result = out;
    b->resultCount = b->scratchCount;
    return opaque;
}

int32_t beginSpanShading(VlSkeleton* sk)
{
    auto* blocks = static_cast<VlShadeBlocks*>(getBytes(sizeof(VlShadeBlocks)));
    if (blocks == nullptr)
        return kVlNoMemory;
    auto* batch = static_cast<VlShadeBatch*>(getBytes(sizeof(VlShadeBatch)));
    if (batch == nullptr) {
        freeBytes(blocks);
        return kVlNoMemory;
    }
    std::memset(static_cast<void*>(blocks), 0, sizeof *blocks);
    blocks->result = blocks->storage[0];
    blocks->scratch = blocks->storage[1];
    blocks->span = blocks->storage[2];
    std::memset(static_cast<void*>(batch), 0, sizeof *batch);
    batch->arraysValues = -1;
    sk->blocks = blocks;
    sk->batch = batch;
    beginShadeRun(sk);
    return beginRowRuns(sk);
}

int32_t endSpanShading(VlSkeleton* sk)
{
    freeBytes(sk->blocks);
    sk->blocks = nullptr;
    endShadeRun(sk);
    freeBytes(sk->batch);
    sk->batch = nullptr;
    return endRowRuns(sk);
}

int32_t flushShadeBatch(VlSkeleton* sk, VlOutputDesc* od)
{
    VlShadeBatch* b = sk->batch;
    if (b == nullptr || b->pending == 0)
        return 0;
    VlShdrContext* sc = contextOf(sk);
    const int32_t status = shadeSamples(sk, b->proc, b->owners, b->mask, b->entries, sc->link.sampleCount, 0);
    if (status != 0)
        return status;
    if (subSamples(sampleLevel(sk), b->mask))
        filterSubSamples(b->entries, sc, sampleLevel(sk));
    const uint32_t pm = b->proc != nullptr ? b->proc->mask : 0;
    if ((pm & kMaskTransparent) && !((pm & kMaskRefraction) && rayTracing(sk)))
        premultiplyEntries(b->entries, b->pending);
    // Pieces of abutting spans follow one another in the row: runs that
    // start where the one before ended go to the row as one.
    for (int32_t i = 0; i < b->runCount;) {
        const VlBatchRun& run = b->runs[i];
        int32_t count = run.count;
        int32_t end = run.end;
        int32_t j = i + 1;
        for (; j < b->runCount && b->runs[j].x == end && b->runs[j].first == run.first + count; ++j) {
            end = b->runs[j].end;
            count += b->runs[j].count;
        }
        emitRowRuns(sk, od, count, run.x, b->entries + run.first);
        i = j;
    }
    resetBatch(b, sc);
    return 0;
}

int32_t bShadeSpan(VlSkeleton* sk, VlOutputDesc* od, VlSpan* S, VlPixelInterval* P, int32_t x)
{
    VlShadeBatch* b = sk->batch;
    VlShdrContext* sc = contextOf(sk);
    const int32_t level = sampleLevel(sk);
    const bool sub = subSamples(level, S->mask);
    const int32_t e = entryCountOf(P);
    ProcInstance* proc = S->surface;
    int32_t status = 0;
    if (b->runCount >= kBlockEntries || b->pending + e > kBlockEntries ||
        (sub && sc->link.sampleCount + subSamplesOf(P, level) > kBlockEntries) || (b->pending > 0 && proc != b->proc)) {
        status = flushShadeBatch(sk, od);
        if (status != 0)
            return status;
    }
    status = prepareSpanProcs(sk, S, 0);
    if (status != 0)
        return status;
    const LightList* lights = lightsOf(S);
    if (b->pending > 0 && !sameLights(b, lights)) {
        status = flushShadeBatch(sk, od);
        if (status != 0)
            return status;
    }
    b->lightCount = lights != nullptr ? lights->count : 0;
    b->lights = lights != nullptr ? lights->entries : nullptr;
    useLights(sc, lights);
    b->proc = proc;
    b->mask = S->mask;

    status = ensureArrays(sk, S);
    if (status != 0)
        return status;
    const int32_t firstSample = sc->link.sampleCount;
    int32_t count = 0;
    interpSpan(sc, S, P, b->entries + b->pending, &count, &b->targets);
    pointAtClipMatrices(sk);
    b->runs[b->runCount++] = VlBatchRun{b->pending, x, count, x + entriesWidth(b->entries + b->pending, count)};
    for (int32_t i = firstSample; i < sc->link.sampleCount && i < kBlockEntries; ++i)
        b->owners[i] = S->prim;
    b->pending += count;
    return 0;
}

int32_t shadeSpan(VlSkeleton* sk, VlOutputDesc* od, VlSpan* S, VlPixelInterval* P, VlBlockEntry* entries,
                  int16_t* count)
{
    *count = 0;
    int32_t status = flushShadeBatch(sk, od);
    if (status != 0)
        return status;
    VlShdrContext* sc = contextOf(sk);
    pointAtClipMatrices(sk);
    useLights(sc, lightsOf(S));
    status = prepareSpanProcs(sk, S, 1);
    if (status != 0)
        return status;
    status = ensureArrays(sk, S);
    if (status != 0)
        return status;
    int32_t n = 0;
    interpSpan(sc, S, P, entries, &n, &sk->batch->targets);
    *count = static_cast<int16_t>(n);
    VlPrim* owner = S->prim;
    const int32_t samples = sc->link.sampleCount;
    status = shadeSamples(sk, S->surface, &owner, S->mask, entries, samples, 1);
    const int32_t level = sampleLevel(sk);
    if (status == 0 && level != 1 && samples > 2 && (S->mask & kSubSampledMask))
        filterSubSamples(entries, sc, level);
    sc->link.sampleCount = 0;
    sc->reserved = 0;
    return status;
}

namespace {

bool gFlatPieceShortcut = true;
int64_t gFlatPieceShortcuts = 0;

// An opaque flat piece of one block (its single entry and sample cover it)
// joins the batch as bShadeSpan adds it, without laying the interval out:
// when its procedures are ready and the context already has the arrays and
// targets of its mask. Answers false, having changed nothing, otherwise.
bool batchFlatPiece(VlSkeleton* sk, VlOutputDesc* od, VlSpan* S, int32_t x0, int32_t x1, int32_t* status)
{
    VlShadeBatch* b = sk->batch;
    const ProcInstance* proc = S->surface;
    const ProcInstance* fog = sk->renderer->fogProc;
    VlShdrContext* sc = contextOf(sk);
    if ((proc != nullptr && !(proc->state & (kProcPrepared | kProcFailed))) ||
        (fog != nullptr && !(fog->state & (kProcPrepared | kProcFailed))) || S->mask != b->arraysMask ||
        S->n != b->arraysValues || !b->directPieces)
        return false;
    *status = 0;
    const LightList* lights = lightsOf(S);
    if (b->pending > 0 &&
        (b->runCount >= kBlockEntries || b->pending >= kBlockEntries || proc != b->proc || !sameLights(b, lights))) {
        *status = flushShadeBatch(sk, od);
        if (*status != 0)
            return true;
    }
    b->lightCount = lights != nullptr ? lights->count : 0;
    b->lights = lights != nullptr ? lights->entries : nullptr;
    useLights(sc, lights);
    b->proc = S->surface;
    b->mask = S->mask;
    const int32_t at = sc->link.sampleCount;
    putFlatPieceSample(sc, S, firstSampleXOf(x0, x1), &b->targets);
    pointAtClipMatrices(sk);
    b->entries[b->pending].width = x1 - x0;
    b->runs[b->runCount++] = VlBatchRun{b->pending, x0, 1, x1};
    if (at < kBlockEntries)
        b->owners[at] = S->prim;
    b->pending += 1;
    ++gFlatPieceShortcuts;
    return true;
}

// One block of an interval: the abort poll, then the batch or the stack walk.
inline int32_t shadeBlock(VlRenderer* renderer, VlSkeleton* sk, VlOutputDesc* od, VlSpan* front, VlPixelInterval* P,
                          int32_t x, bool batchable, bool shadowVolumes, bool sub)
{
    if (const int32_t stop = pollAbort(renderer); stop != 0)
        return stop;
    if (sub && (x > renderer->subRegion[3] || (x < renderer->subRegion[2] && x + P->width < renderer->subRegion[2])))
        return 0;
    // The batch keeps its own entries: the result buffer is the stack walk's.
    if (batchable)
        return bShadeSpan(sk, od, front, P, x);
    VlShadeBlocks* blocks = sk->blocks;
    blocks->result[0] = kResetEntry;
    blocks->result[0].width = P->width;
    blocks->resultCount = 1;
    if (shadowVolumes)
        resetVolumeFilters(front);
    const int32_t status = walkStack(sk, od, front, P, shadowVolumes);
    if (status == 0 && od->rowHolder != nullptr)
        emitRowRuns(sk, od, blocks->resultCount, x, blocks->result);
    return status;
}

}  // namespace

void setFlatPieceShortcut(bool on)
{
    gFlatPieceShortcut = on;
    gFlatPieceShortcuts = 0;
}
int64_t flatPieceShortcuts() { return gFlatPieceShortcuts; }

namespace {

// A flat piece the shortcut could not batch, laid out as one block.
[[gnu::noinline]] int32_t batchLaidOutPiece(VlSkeleton* sk, VlOutputDesc* od, VlSpan* front, int32_t x0, int32_t x1)
{
    VlPixelInterval P;
    layoutPixelInterval(x0, x1, &P);
    return bShadeSpan(sk, od, front, &P, x0);
}

// Every interval but an opaque flat piece of one block: laid out, cut into
// blocks, batched or walked.
[[gnu::noinline]] int32_t drawLaidOut(VlRenderer* renderer, VlOutputDesc* od, VlSpan* front, int32_t x0, int32_t x1)
{
    VlSkeleton* sk = renderer->skeleton;
    const int32_t level = renderer->view->rtLevel;
    // A block never needs more than the context's 32 samples.
    const int32_t B = level == 2 ? 15 : level == 3 ? 7 : kBlockEntries;
    const bool sub = (renderer->view->flags & kViewSubRegion) != 0;
    const bool shadowVolumes = (renderer->flags & kScanShadowVolumes) != 0;
    const bool batchable = !shadowVolumes && (!(surfaceMask(front) & kMaskTransparent) || front->next == nullptr);
    VlPixelInterval P;
    layoutPixelInterval(x0, x1, &P);
    // Most intervals are one block, as laid out.
    if (P.entryCount <= B)
        return shadeBlock(renderer, sk, od, front, &P, x0, batchable, shadowVolumes, sub);

    const int32_t N0 = P.interiorCount;
    const int32_t firstCoverage = P.firstCoverage, lastCoverage = P.lastCoverage;
    const bool hadLast = P.hasLast != 0;
    int32_t done = 0;
    int32_t x = x0;
    bool last = false;
    while (!last) {
        if (done == 0) {
            P.interiorCount = static_cast<int16_t>(B - 1);
            P.hasLast = 0;
            P.width = (B - 1) * kFixOne + firstCoverage;
        } else if (N0 + 1 <= B + done) {
            last = true;
            P.interiorCount = static_cast<int16_t>(N0 - done);
            P.hasLast = hadLast ? 1 : 0;
            P.width = (N0 - done) * kFixOne + lastCoverage;
        } else {
            P.interiorCount = static_cast<int16_t>(B);
            P.width = B * kFixOne;
        }
        if (P.interiorCount <= 0)
            P.interiorSampleX = 0;
        P.entryCount = static_cast<int16_t>(entryCountOf(&P));
        const int32_t status = shadeBlock(renderer, sk, od, front, &P, x, batchable, shadowVolumes, sub);
        if (status != 0)
            return status;
        const int32_t N = P.interiorCount > 0 ? P.interiorCount : 0;
        done += N;
        x += P.width;
        P.hasFirst = 0;
        P.interiorSampleX += N * kFixOne;
    }
    return 0;
}

}  // namespace

int32_t drawSpans(VlRenderer* renderer, VlOutputDesc* od, VlSpan* front, int32_t x0, int32_t x1)
{
    if (x1 <= x0)
        return 0;
    // An opaque (or lone) flat piece of one block at sample level 1, outside
    // a sub-region and without shadow volumes: most intervals of a mesh.
    const VlRenderView* view = renderer->view;
    if (gFlatPieceShortcut && view->rtLevel == 1 && !(view->flags & kViewSubRegion) &&
        !(renderer->flags & kScanShadowVolumes) && !(front->mask & kMaskVaries) &&
        pixelEntriesOf(x0, x1) <= kBlockEntries &&
        (!(surfaceMask(front) & kMaskTransparent) || front->next == nullptr)) {
        if (const int32_t stop = pollAbort(renderer); stop != 0)
            return stop;
        VlSkeleton* sk = renderer->skeleton;
        int32_t status = 0;
        if (batchFlatPiece(sk, od, front, x0, x1, &status))
            return status;
        return batchLaidOutPiece(sk, od, front, x0, x1);
    }
    return drawLaidOut(renderer, od, front, x0, x1);
}
