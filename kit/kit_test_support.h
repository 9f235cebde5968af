// Test support, not the kit's application interface: what the kit's
// benchmarks and hash checks read of a renderer's or a scene's insides to
// measure it (the sample grid of a render; the SS object, its grid and the
// attribute states of the ray benchmarks). An application includes kit/kit.h
// alone.
#pragma once

#include <cstdint>

#include "kit/core/prims/instance.h"
#include "kit/core/prims/scene.h"
#include "kit/core/ray/grid.h"
#include "kit/core/ray/ss_object.h"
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
