// The pipeline's per-document globals and what it lets go at unload.
#include "pipeline/pipeline.h"

PipelineGlobals pipelineData = pipelineDefaults();

PipelineGlobals pipelineDefaults() { return PipelineGlobals{}; }

void resetRenderOutputState()
{
    clearRenderBusy();
    freeArgumentFileName();
}
