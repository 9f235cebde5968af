// The render road of function 1004: arguments or the interactive form, the
// statistics timer, the scene step, file output, and the renderer of the
// preferences' type.
#include "drawingdata/prefcodes.h"
#include "output/output.h"
#include "pipeline/pipeline.h"
#include "shell/callcontext.h"
#include "shell/dispatch.h"
#include "shell/handlers.h"
#include "shell/memory.h"
#include "shell/msgprint.h"
#include "shell/scopeguard.h"
#include "tv/tvcore.h"

int renderRoad(tvResbuf* args)
{
    if (isPaperSpace(true))
        return callContext().argsGiven ? TV_NIL : TV_NORMAL;
    callContext().renderFromArgs = callContext().argsGiven;
    ScopeGuard fromArgsOff([] { callContext().renderFromArgs = false; });

    if (callContext().argsGiven) {
        double crop[4] = {0, 0, 0, 0};
        int status = renderParseArgs(args, crop);
        if (status != TV_NORMAL)
            return status;
        renderViewSetup();
    } else {
        int status = renderInteractive();
        if (status != TV_NORMAL)
            return status;
    }

    statListFree(&pipelineData.statList);
    StatEntry* timing = statStart(&pipelineData.statList, msgGet(83, 92), 2);
    pipelineData.currentTiming = timing;
    // The timer stops and the statistics are formatted on every way out.
    ScopeGuard statsClose([timing] {
        statElapsed(timing);
        statSetSeconds();
        statsFormat();
    });

    int rendererType = 0;
    char* sceneName = nullptr;
    prefReadField(prefRendererType, &rendererType);
    prefReadField(prefSceneName, &sceneName);
    int status = renderMain(sceneName);
    rendFreeNull(&sceneName);

    if (outputData.fileOutputPending != 0 && fileOutputSetup() == 0) {
        msgPrint(83, 93);
        return TV_ERROR;
    }
    statStamp();
    renderUpdateStep();
    switch (rendererType) {
    case rendererBasic: renderBasic(); break;
    case rendererScanLine: renderWithKit(0); break;
    case rendererRayTracer: renderWithKit(1); break;
    case rendererHostGraphics: renderHostFrame(); break;
    case rendererQuick: break;
    default:
        msgPrint(83, 11);
        status = TV_ERROR;
        break;
    }
    statsClose.run();
    fromArgsOff.run();
    return status;
}
