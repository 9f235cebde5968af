// The pipeline's per-document globals and the entries whose Parts are not
// in the module yet.
#include "pipeline/pipeline.h"

#include "shell/unavailable.h"

PipelineGlobals pipelineData = pipelineDefaults();

PipelineGlobals pipelineDefaults() { return PipelineGlobals{}; }

// The kit passes come with their own issue: until then a kit render says
// it is not available.
int renderWithKit(int) { return functionNotAvailable(1004); }

void resetRenderOutputState()
{
    clearRenderBusy();
    freeArgumentFileName();
}
