// The shading run over a block of up to 32 samples: the interpolated
// screen-space values become what the surface procedure expects (camera-space
// positions, perspective-corrected texture and solid coordinates, unit
// normals, eye rays and hit records, texture footprints, light samples), the
// procedure and the fog run once over all samples, and the colours land in
// block entries; sub-samples of ray-traced variables are folded back into
// one entry per pixel.
#pragma once

#include <cstdint>

#include "kit/procs/proc.h"

struct ProcInstance;
struct VlBlockEntry;
struct VlPrim;
struct VlShdrContext;
struct VlSkeleton;

// Shades the n samples of the renderer's shading context with the procedure
// and copies colour and filter into the first n entries (widths are left
// alone). owners holds one primitive per sample, or, with single set, the one
// primitive of every sample.
int32_t shadeSamples(VlSkeleton* sk, ProcInstance* proc, VlPrim* const* owners, uint32_t mask, VlBlockEntry* entries,
                     int32_t n, int32_t single);
// Folds the sub-samples of each marked pixel into its entry, at ray-trace
// sample levels 2 and 3; level 1 leaves the entries alone.
void filterSubSamples(VlBlockEntry* entries, VlShdrContext* sc, int32_t level);

// Steps of the run.
int32_t uvDerivatives(VlSkeleton* sk, VlShdrContext* sc, int32_t n);
int32_t fillEyeRays(VlShdrContext* sc, int32_t cameraKind, int32_t n);
int32_t fillHitRecords(VlShdrContext* sc, VlPrim* const* owners, int32_t n, int32_t single, int32_t footprints);
int32_t reflectEyeRays(const float* normals, const VlShdrContext* sc, float* reflections, int32_t n);

// Sample and marker counts to 0.
int32_t beginShadeRun(VlSkeleton* sk);
int32_t endShadeRun(VlSkeleton* sk);

// Whether the sub-samples of ray-traced variables apply to a span of that
// mask at that ray-trace sample level, and how many samples a pixel takes.
constexpr uint32_t kSubSampledMask = kMaskRays | kMaskHits;
inline bool subSamples(int32_t level, uint32_t mask)
{
    return (level == 2 || level == 3) && (mask & kSubSampledMask) != 0;
}
