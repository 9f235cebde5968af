// Slots whose shading maths this build does not carry yet. Each answers
// "not available" (6): a procedure that reaches one is marked failed and the
// renderer draws its surface with the error shader. A procedure's own file
// names which of its slots stand here.
#pragma once

#include <cstdint>

#include "kit/procs/proc.h"

int32_t pendingPrepare(ProcInstance* p, uint32_t renderFlags);
int32_t pendingExecute(ProcInstance* p, VlShdrContext* sc, void* out, int32_t count);
int32_t pendingLightDirection(ProcInstance* p, VlShdrContext* sc, float* directions, int32_t count);
int32_t pendingTransform(ProcInstance* p, const float* pointMatrix, const float* directionMatrix);
int32_t pendingStep(ProcInstance* p);
int32_t pendingNextShadowView(ProcInstance* p, char* name, VlRenderView* view, VlCamera* camera,
                              const VlCamera* rendererCamera, const VlRenderView* rendererView);
