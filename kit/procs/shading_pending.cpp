/*
 * Gives procedure slots functions that ignore their arguments and return kVlNotAvailable at once;
 * outputs such as the directions or the shadow view stay unwritten, so callers must check the
 * status before reading them.
 */
#include "kit/procs/shading_pending.h"

#include "kit/core/system/status.h"

int32_t pendingPrepare(ProcInstance*, uint32_t) { return kVlNotAvailable; }

int32_t pendingExecute(ProcInstance*, VlShdrContext*, void*, int32_t) { return kVlNotAvailable; }

int32_t pendingLightDirection(ProcInstance*, VlShdrContext*, float*, int32_t) { return kVlNotAvailable; }

int32_t pendingTransform(ProcInstance*, const float*, const float*) { return kVlNotAvailable; }

int32_t pendingStep(ProcInstance*) { return kVlNotAvailable; }

int32_t pendingNextShadowView(ProcInstance*, char*, VlRenderView*, VlCamera*, const VlCamera*, const VlRenderView*)
{
    return kVlNotAvailable;
}
