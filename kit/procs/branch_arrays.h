// The normals, reflection vectors and facing values of a shading context,
// copied before one linked branch of a combining shader runs and put back
// before the other, so that a bump procedure linked below one branch does not
// tilt the normals the other sees.
#pragma once

#include <cstdint>

struct VlShdrContext;

struct BranchArrays {
    float* normals;
    float* reflections;
    float* facing;
};

// Copies each array the context has, over its whole capacity; 4 (nothing
// kept) when memory runs out.
int32_t saveBranchArrays(const VlShdrContext* sc, BranchArrays* saved);
void restoreBranchArrays(VlShdrContext* sc, const BranchArrays* saved);
void freeBranchArrays(BranchArrays* saved);

// out = a x (1 - w) + b x w in all eight values of each sample; a weight at
// least 1 takes b, one at most 0 takes a, unmixed.
void mixSamples(const float* a, const float* b, const float* weights, int32_t weightStride, float* out, int32_t count);

struct ProcInstance;
// Runs the linked shaders at parameter indices first and second, in that
// order; with a bump procedure linked below (mask bit 0x80000) each sees the
// normals, reflections and facing values as they were before either ran.
// The first failure is answered (the copies are dropped unrestored).
int32_t runBothBranches(ProcInstance* p, VlShdrContext* sc, int32_t first, int32_t second, int32_t count);
