/*
 * Keeps the surface arrays of a shading context steady while two linked shaders run in turn, and
 * blends two sets of eight-float samples by weight. runBothBranches drives the first job: save,
 * first link, restore, second link, restore, free. The copies hang off a BranchArrays on its
 * stack, where a null pointer means not copied, so restore and free also accept a set that was
 * never filled. mixSamples shares no state with the rest.
 */
#include "kit/procs/branch_arrays.h"

#include <cstring>
#include <initializer_list>

#include "kit/core/system/status.h"
#include "kit/procs/proc.h"
#include "kit/procs/proc_list.h"
#include "kit/procs/shading_context.h"

namespace {

float* copyOf(const float* from, size_t floats)
{
    auto* to = static_cast<float*>(procAlloc(floats * sizeof(float)));
    if (to != nullptr)
        std::memcpy(to, from, floats * sizeof(float));
    return to;
}

}  // namespace

int32_t saveBranchArrays(const VlShdrContext* sc, BranchArrays* saved)
{
    *saved = BranchArrays{nullptr, nullptr, nullptr};
    const size_t n = sc->capacity > 0 ? static_cast<size_t>(sc->capacity) : 0;
    const struct {
        const float* from;
        float** to;
        size_t perSample;
    } arrays[] = {
        {sc->normals, &saved->normals, 3}, {sc->reflections, &saved->reflections, 3}, {sc->facing, &saved->facing, 1}};
    for (const auto& a : arrays) {
        if (a.from == nullptr)
            continue;
        *a.to = copyOf(a.from, n * a.perSample);
        if (*a.to == nullptr) {
            // Releases the arrays copied before the failing one, so a caller that gets an error
            // has nothing to free.
            freeBranchArrays(saved);
            return kVlNoMemory;
        }
    }
    return 0;
}

void restoreBranchArrays(VlShdrContext* sc, const BranchArrays* saved)
{
    const size_t n = sc->capacity > 0 ? static_cast<size_t>(sc->capacity) : 0;
    if (saved->normals != nullptr && sc->normals != nullptr)
        std::memcpy(sc->normals, saved->normals, 3 * n * sizeof(float));
    if (saved->reflections != nullptr && sc->reflections != nullptr)
        std::memcpy(sc->reflections, saved->reflections, 3 * n * sizeof(float));
    if (saved->facing != nullptr && sc->facing != nullptr)
        std::memcpy(sc->facing, saved->facing, n * sizeof(float));
}

void freeBranchArrays(BranchArrays* saved)
{
    for (float** a : {&saved->normals, &saved->reflections, &saved->facing})
        if (*a != nullptr) {
            procFree(*a);
            *a = nullptr;
        }
}

void mixSamples(const float* a, const float* b, const float* weights, int32_t stride, float* out, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        // The stride counts floats: with stride 8, sample 2 reads weights[16].
        const float w = weights[stride * i];
        const float* x = a + 8 * i;
        const float* y = b + 8 * i;
        float* o = out + 8 * i;
        // Plain copies at both ends keep an infinity or NaN in the unused input out of the result.
        // In between, w = 0.25 gives 0.75 x + 0.25 y.
        if (w >= 1.0f)
            std::memcpy(o, y, 8 * sizeof(float));
        else if (w <= 0.0f)
            std::memcpy(o, x, 8 * sizeof(float));
        else
            for (int c = 0; c < 8; ++c)
                o[c] = x[c] * (1.0f - w) + y[c] * w;
    }
}

int32_t runBothBranches(ProcInstance* p, VlShdrContext* sc, int32_t first, int32_t second, int32_t count)
{
    BranchArrays saved{nullptr, nullptr, nullptr};
    // Without the bit the pointers stay null, which turns the restores and the free below into
    // no-ops.
    const bool keep = (p->mask & kMaskBumpBasis) != 0;
    if (keep) {
        int32_t status = saveBranchArrays(sc, &saved);
        if (status)
            return status;
    }
    int32_t status = execLink(p, sc, first, count);
    if (status == 0) {
        restoreBranchArrays(sc, &saved);
        status = execLink(p, sc, second, count);
    }
    // The second branch may have changed the arrays too; the caller gets them back as they were.
    if (status == 0)
        restoreBranchArrays(sc, &saved);
    freeBranchArrays(&saved);
    return status;
}
