// Test support, not the kit's application interface: what the kit's
// benchmarks and hash checks read of a renderer's or a scene's insides to
// measure it (the sample grid of a render and the samples an adaptive mode
// shaded; the SS object, its grid and the
// attribute states of the ray benchmarks). An application includes kit/kit.h
// alone.
#pragma once

#include <cstdint>

#include "kit/core/prims/instance.h"
#include "kit/core/prims/scene.h"
#include "kit/core/ray/grid.h"
#include "kit/core/ray/ss_object.h"
#include "kit/core/scan/adaptive.h"
#include "kit/core/scan/output_desc.h"
#include "kit/core/scan/skeleton.h"
#include "kit/kit.h"

// The sample grid of a started scan-line or depth renderer (its width times
// its height in samples); 0 for a renderer of another kind.
inline int64_t rendererSampleCount(const VlRenderer* renderer)
{
    if (renderer->skeleton == nullptr || renderer->skeleton->od == nullptr)
        return 0;
    const VlOutputDesc* od = renderer->skeleton->od;
    return int64_t{od->sampleWidth} * od->sampleHeight;
}

// Samples the last frame of an adaptive mode shaded and took from a pixel's
// cache; both 0 in the other modes.
inline void rendererAdaptiveSamples(const VlRenderer* renderer, int64_t* shaded, int64_t* reused)
{
    const VlAdaptiveState* st = adaptiveStateOf(renderer);
    *shaded = st != nullptr ? st->shaded : 0;
    *reused = st != nullptr ? st->reused : 0;
}
