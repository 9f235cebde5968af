// The output descriptor: the sample grid of the view's anti-aliasing mode,
// the sub-region in sample units, the vertical row buffers and the methods
// the scan loop calls; and the frame methods shared by the scan-line and
// depth renderers.
#include <cstring>

#include "kit/core/render/renderer.h"
#include "kit/core/render/renderers.h"
#include "kit/core/scan/adaptive.h"
#include "kit/core/scan/edges.h"
#include "kit/core/scan/run_builders.h"
#include "kit/core/scan/scan_loop.h"
#include "kit/core/scan/skeleton.h"
#include "kit/core/scan/span_edges.h"
#include "kit/core/scan/span_shading.h"
#include "kit/core/scan/visibility.h"
#include "kit/core/system/status.h"

namespace {

// The largest sample extent: every x and row y of the grid must hold in
// 16.16 fixed point, and the sample counts in 16 bits.
constexpr int32_t kMaxSampleExtent = 32767;

int32_t destroyOutputDesc(void* object)
{
    auto* od = static_cast<VlOutputDesc*>(object);
    freeOutputBuffers(od);
    return freeBytes(od);
}

int32_t beginFrame(VlRenderer* renderer, VlOutputDesc* od)
{
    // The adaptive window of a frame starts empty, whatever the last frame
    // (stopped early, or a sub-region) left in it.
    resetAdaptiveState(renderer->skeleton->adaptive);
    return od->visBegin(renderer->skeleton);
}

int32_t endFrame(VlRenderer* renderer, VlOutputDesc* od) { return od->visEnd(renderer->skeleton); }

// The run builder of a grid that emits no runs (the adaptive modes, which
// make their pixels in their own blocks, and the depth renderer).
int32_t noRunInit(VlRunState*) { return 0; }
void noRunDriver(VlOutputDesc*, VlSkeleton*, const float*, int32_t, int32_t, int32_t) {}
void noRunEnd(VlOutputDesc*, VlSkeleton*) {}
int32_t noOutputStep(VlSkeleton*) { return 0; }

// The stages the depth renderer's flags switch off answer 0 and do nothing.
int32_t noFrame(VlRenderer*, VlOutputDesc*) { return 0; }
int32_t noVisStep(VlSkeleton*) { return 0; }
int32_t noVisAddSpan(VlRenderer*, VlOutputDesc*, VlSpan*, VlPrim*) { return 0; }
int32_t noVisFlushRow(VlRenderer*, VlOutputDesc*) { return 0; }
int32_t noSpanDraw(VlRenderer*, VlOutputDesc*, VlSpan*, int32_t, int32_t) { return 0; }

// Sample rows per output row (k) and the rows the grid adds, by mode.
struct ModeGrid {
    int32_t kx, addX;  // sample width = kx x w + addX
    int32_t ky, addY;  // sample height = ky x h + addY
};
constexpr ModeGrid kGrids[9] = {
    {0, 0, 0, 0},
    {1, 0, 1, 0},
    {1, 0, 1, 0},
    {1, 0, 2, 1},
    {1, 0, 3, 1},
    {1, 0, 4, 3},
    {2, 1, 2, 1},
    {3, 1, 3, 1},
    {4, 1, 4, 1},
};

}  // namespace

VlModeRows modeRows(int32_t aaMode)
{
    switch (aaMode) {
    case 3:
    case 6: return {2, 1};
    case 4:
    case 7: return {3, 1};
    case 5: return {4, 3};
    case 8: return {4, 1};
    default: return {1, 0};
    }
}

VlOutputDesc* allocOutputDesc()
{
    auto* od = static_cast<VlOutputDesc*>(newObject(sizeof(VlOutputDesc)));
    if (od == nullptr)
        return nullptr;
    std::memset(static_cast<void*>(od), 0, sizeof *od);
    od->destroy = destroyOutputDesc;
    return od;
}

void freeOutputBuffers(VlOutputDesc* od) { freeRowBuffers(&od->rows); }

int32_t newOutputDesc(VlOutputDesc* od, VlRenderView* view, VlRenderer* renderer, uint16_t)
{
    od->zero = 0;
    od->sampleWidth = view->width;
    od->sampleHeight = view->height;
    od->pixelWidth = view->pixelWidth;
    od->pixelHeight = view->pixelHeight;
    od->aaMode = view->aaMode;
    od->bounds[0] = od->bounds[1] = 0;
    od->bounds[2] = view->width - 1;
    od->bounds[3] = view->height - 1;
    od->beginFrame = beginFrame;
    od->drawRow = recons;
    od->endFrame = endFrame;
    od->visBegin = visBegin;
    od->visAddSpan = visAddSpan;
    od->visFlushRow = visFlushRow;
    od->visEnd = visEnd;
    od->spanDraw = drawSpans;
    od->openOutput = beginSpanShading;
    od->closeOutput = endSpanShading;

    const bool sub = (view->flags & kViewSubRegion) != 0;
    if (sub) {
        const int32_t x = view->subX, y = view->subY, w = view->subW, h = view->subH;
        if (w < 1 || w > view->width || h < 1 || h > view->height || x < 0 || y < 0 || x >= view->width ||
            y >= view->height || x + w > view->width || y + h > view->height)
            return kVlBadSubRegion;
    }

    const int32_t mode = view->aaMode;
    if (mode < 1 || mode > 8) {
        freeOutputBuffers(od);
        return kVlBadAAMode;
    }
    const ModeGrid& g = kGrids[mode];
    const int64_t sw = int64_t{g.kx} * view->width + g.addX;
    const int64_t sh = int64_t{g.ky} * view->height + g.addY;
    // A grid whose x or row y would leave 16.16 cannot be scanned.
    if (sw > kMaxSampleExtent || sh > kMaxSampleExtent) {
        freeOutputBuffers(od);
        return kVlViewTooLarge;
    }
    if (const VlRunBuilder* builder = runBuilderOf(mode)) {
        od->runInit = builder->init;
        od->runDriver = builder->driver;
        od->runEnd = builder->end;
    } else {
        od->runInit = noRunInit;
        od->runDriver = noRunDriver;
        od->runEnd = noRunEnd;
        od->spanDraw = drawAdaptiveSpans;
        od->openOutput = beginRowRuns;
        od->closeOutput = noOutputStep;
    }
    od->sampleWidth = static_cast<uint16_t>(sw);
    od->sampleHeight = static_cast<uint16_t>(sh);
    od->bounds[2] = od->sampleWidth - 1;
    od->bounds[3] = od->sampleHeight - 1;

    if (sub) {
        const int32_t yS = g.ky * view->subY;
        const int32_t hS = g.ky * view->subH + g.addY;
        const int32_t xS = g.kx * view->subX;
        const int32_t wS = g.kx * view->subW + g.addX;
        renderer->subRegion[0] = yS;
        renderer->subRegion[1] = hS;
        renderer->subRegion[2] = xS * kFixOne;
        renderer->subRegion[3] = (xS + wS) * kFixOne;
        view->firstRow = static_cast<int16_t>(od->sampleHeight - hS - yS);
        view->endRow = static_cast<int16_t>(od->sampleHeight - yS);
        view->firstCol = xS;
        view->endCol = xS + wS;
    }

    freeOutputBuffers(od);
    od->rowHolder = view->rowBuffer;
    return allocRowBuffers(&od->rows, mode, od->sampleWidth);
}

int32_t newDepthOutputDesc(VlOutputDesc* od, const VlRenderView* view, uint16_t flags, VlSpanDraw spanDraw)
{
    od->zero = 0;
    od->sampleWidth = view->width;
    od->sampleHeight = view->height;
    od->pixelWidth = view->pixelWidth;
    od->pixelHeight = view->pixelHeight;
    od->bounds[0] = od->bounds[1] = 0;
    od->bounds[2] = view->width - 1;
    od->bounds[3] = view->height - 1;
    od->aaMode = view->aaMode;
    const bool frames = !(flags & kDepthNoFrame), visibility = !(flags & kDepthNoVisibility);
    od->beginFrame = frames ? beginFrame : noFrame;
    od->drawRow = frames ? recons : noFrame;
    od->endFrame = frames ? endFrame : noFrame;
    od->visBegin = visibility ? visBegin : noVisStep;
    od->visAddSpan = visibility ? visAddSpan : noVisAddSpan;
    od->visFlushRow = visibility ? visFlushRow : noVisFlushRow;
    od->visEnd = visibility ? visEnd : noVisStep;
    od->runInit = noRunInit;
    od->runDriver = noRunDriver;
    od->runEnd = noRunEnd;
    od->spanDraw = (flags & kDepthNoWrite) ? noSpanDraw : spanDraw;
    od->openOutput = noOutputStep;
    od->closeOutput = noOutputStep;
    od->rowHolder = nullptr;
    return 0;
}
