// The render road of function 1004: the paper-space test, the argument form
// or the interactive form, the statistics bracket, the scene step, the file
// output, and the renderer of the preferences' type. RENDER answers a
// failure when nothing was rendered (the scene step or the file output
// could not be set up, the renderer failed or is unknown).
#include "drawingdata/prefcodes.h"
#include "output/filedriver.h"
#include "output/output.h"
#include "pipeline/pipeline.h"
#include "shell/callcontext.h"
#include "shell/dispatch.h"
#include "shell/handlers.h"
#include "shell/memory.h"
#include "shell/msgprint.h"
#include "shell/scopeguard.h"
#include "tv/tvcore.h"

namespace {

int failed() { return callContext().argsGiven ? TV_NIL : TV_ERROR; }

// Runs the renderer of the type: true when it rendered (type 40 renders
// nothing and is no failure).
bool runRenderer(int rendererType)
{
    switch (rendererType) {
    case rendererBasic: return renderBasic() == TV_NORMAL;
    case rendererQuick: return true;
    case rendererScanLine: return renderWithKit(0) == TV_NORMAL;
    case rendererRayTracer: return renderWithKit(1) == TV_NORMAL;
    case rendererHostGraphics: return renderHostFrame() == TV_NORMAL;
    default: msgPrint(83, 11); return false;
    }
}

}  // namespace

int renderRoad(tvResbuf* args)
{
    CallContext& call = callContext();
    // Refused in paper space: nothing is rendered, so a programmatic caller
    // is told of a failure with or without arguments.
    if (isPaperSpace(true))
        return failed();
    call.renderWithArguments = call.argsGiven;

    if (call.argsGiven) {
        int status = renderParseArgs(args);
        if (status != TV_NORMAL)
            return status;
        renderViewSetup();
    } else {
        int status = renderInteractive();
        if (status != TV_NORMAL)
            return status;
    }

    statListFree(statisticsList());
    statisticsPhase(phaseOverall) = statStart(statisticsList(), msgGet(83, 92), statKeyOverall);
    // Whichever way the road ends from here, an abort of the scene step
    // included, the overall timer stops and the next function is no render
    // with arguments.
    ScopeGuard stopTimer([&call] {
        statElapsed(statisticsPhase(phaseOverall));
        statSetSeconds();
        call.renderWithArguments = false;
    });

    int rendererType = 0;
    char* sceneName = nullptr;
    prefReadField(prefRendererType, &rendererType);
    prefReadField(prefSceneName, &sceneName);
    int status = renderMain(sceneName);
    rendFreeNull(&sceneName);
    // No scene, view or lights were set up: there is nothing to render.
    if (status != TV_NORMAL)
        return failed();

    if (outputData.outputToFile != 0 && fileOutputSetup() == 0) {
        msgPrint(83, 93);
        return failed();
    }
    statStamp();
    renderUpdateStep();
    // Whatever renderer failed or ended the call, no picture stays pending
    // for a later close to write over the earlier file.
    ScopeGuard giveUpFile([] {
        if (outputData.outputToFile != 0)
            closeExportFile(1);
    });
    bool rendered = runRenderer(rendererType);
    if (rendered)
        giveUpFile.dismiss();
    else
        giveUpFile.run();

    stopTimer.run();
    statsFormat();
    if (!rendered)
        return failed();
    return status;
}
