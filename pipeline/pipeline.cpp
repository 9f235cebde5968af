// The pipeline's per-document globals and the entries whose Parts are not
// in the module yet.
#include "pipeline/pipeline.h"

#include "shell/unavailable.h"

PipelineGlobals pipelineData = pipelineDefaults();

PipelineGlobals pipelineDefaults() { return PipelineGlobals{}; }


void resetRenderOutputState()
{
    clearRenderBusy();
    freeArgumentFileName();
}
