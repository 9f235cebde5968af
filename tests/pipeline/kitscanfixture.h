// The kit's scan-line renderer started on a new context, as a pass starts
// it before it feeds: the fixtures that watch what the feeder adds.
#pragma once

#include <cstdint>

#include "kit/kit.h"
#include "pipeline/kitpass.h"

// w x h samples, one a pixel, the view's pixels as wide as they are tall
// over the picture, rows into *row. Answers the kit's status.
inline int32_t startScanRenderer(int w, int h, uint8_t** row, VlContext** context, VlRenderView* view,
                                 VlRenderer** renderer)
{
    if (int32_t status = createKitContext(context); status != 0)
        return status;
    view->width = w;
    view->height = h;
    view->pixelWidth = static_cast<float>(w) / static_cast<float>(h);
    view->pixelHeight = 1.0f;
    view->aaMode = 1;
    view->rtLevel = 1;
    view->rowBuffer = row;
    return renderStart(*context, kRenderScanLine, renderer, nullptr, view, nullptr, nullptr, nullptr);
}
