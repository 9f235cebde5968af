// The dispatcher's wrappers: the checks the shell makes before it hands a
// function to its subsystem's entry (paper space, a locked layer, pending
// file output, the argument form's flag).
#include "shell/handlers.h"

#include "drawingdata/renderdata.h"
#include "drawingdata/renderhelpers.h"
#include "kltio/kltio.h"
#include "output/output.h"
#include "pipeline/pipeline.h"
#include "shell/apicodes.h"
#include "shell/callcontext.h"
#include "shell/dispatch.h"
#include "shell/msgprint.h"
#include "shell/scopeguard.h"
#include "ui/scene/scene.h"

int replayFunction(tvResbuf* args)
{
    if (outputData.outputToFile != 0 && fileOutputSetup() == 0) {
        msgPrint(83, 93);
        // The replay did not happen: a failure, not a normal end.
        return TV_ERROR;
    }
    return replayEntry(args);
}

int prepareDrawing(tvResbuf*)
{
    initStateSave();
    return renderInitDrawing();
}

int lightFunction(tvResbuf* args)
{
    if (isPaperSpace(true)) {
        if (callContext().inApiCall)
            callContext().apiError = apiErrPaperSpace;
        return callContext().argsGiven ? TV_NIL : TV_NORMAL;
    }
    return cmdLights(args);
}

int rprefFunction(tvResbuf* args)
{
    if (args != nullptr && args->code == TVT_STR) {
        callContext().renderWithArguments = true;
        ScopeGuard clear([] { callContext().renderWithArguments = false; });
        int status = rprefCommandLine(args);
        clear.run();
        return status;
    }
    return rprefCommand();
}

int rendscrFunction(tvResbuf*)
{
    cmdRendscr();
    return TV_NORMAL;
}

int kltinFunction(tvResbuf* args)
{
    if (isPaperSpace(true))
        return args != nullptr ? TV_NIL : TV_NORMAL;
    if (isCurrentLayerLocked()) {
        msgPrint(92, 7);
        return args != nullptr ? TV_NIL : TV_NORMAL;
    }
    if (args != nullptr)
        return kltinListCommand(args);
    int status = kltinCommand();
    if (status != TV_NORMAL)
        reportKltError(2);
    return status;
}

int kltoutFunction(tvResbuf* args)
{
    if (isPaperSpace(true))
        return args != nullptr ? TV_NIL : TV_NORMAL;
    if (args != nullptr)
        return kltoutListCommand(args);
    int status = kltoutCommand();
    if (status != TV_NORMAL)
        reportKltError(1);
    return status;
}
