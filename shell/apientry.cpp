// apiEntryPoint. It runs under a recovery point of its own, so an abort
// inside it ends only the API call, with the flags put back and a local
// result list released. The API code's row of the function table says
// what runs: a function through the dispatcher, or a handler of its own.
#include "shell/apientry.h"

#include "drawingdata/renderdata.h"
#include "output/output.h"
#include "shell/apicodes.h"
#include "shell/callcontext.h"
#include "shell/dialogpalette.h"
#include "shell/dispatch.h"
#include "shell/functiontable.h"
#include "shell/handlers.h"
#include "shell/recovery.h"
#include "tv/tvut.h"

namespace {

int paletteHandle = -1;
bool paletteCapable = false;
int paletteWant = 0;
int paletteCount = 0;

int runCode(int code, tvResbuf* args)
{
    const FunctionTableEntry* row = functionByApiCode(code);
    if (row == nullptr) {
        tvutPrintf("Unknown API call code: %d\n", code);
        // Nothing ran: the caller must not take this for success.
        return TV_ERROR;
    }
    if (row->functionCode != fnNone)
        return dispatchFunction(row->functionCode, args);
    return row->handler(args);
}

}  // namespace

int apiPrepareOnlyHandler(tvResbuf*)
{
    ensureDrawingReady();
    return TV_NORMAL;
}

int apiPaletteHandler(tvResbuf* args)
{
    if (args == nullptr) {
        if (paletteHandle != -1) {
            callContext().apiError = apiErrPaletteState;
        } else {
            paletteCapable = queryDialogColorCaps(&paletteWant, &paletteCount);
            if (paletteCapable) {
                reservePaletteEntries(&paletteHandle);
                unsigned char r[256], g[256], b[256];
                double factor = 255.0 / displayMaxIntensity();
                paletteFromTci(r, g, b, factor);
                apiSetPaletteRamp(r, g, b, factor);
            } else {
                paletteToRgb();
            }
        }
    } else if (paletteHandle != -1) {
        if (paletteCapable)
            releasePaletteEntries(&paletteHandle);
        paletteHandle = -1;
    } else if (paletteCapable) {
        callContext().apiError = apiErrPaletteState;
    }
    return TV_NORMAL;
}

extern "C" int apiEntryPoint(int code, tvResbuf* arguments, tvResbuf** resultSlot)
{
    tvResbuf* local = nullptr;
    int status = TV_ERROR;
    // A call made from inside another module call (an API call or a host
    // call running a function) leaves that call's state as it found it.
    const CallContext outer = callContext();
    const int outerReactorFlag = reactorFlag();
    setReactorFlag(0);
    callContext().inApiCall = true;
    callContext().apiError = apiErrNone;
    callContext().apiResult = resultSlot != nullptr ? resultSlot : &local;
    runAtRecoveryPoint([&] {
        ensureDrawingReady();
        status = runCode(code, arguments);
    });
    const int apiError = callContext().apiError;
    callContext() = outer;
    setReactorFlag(hostCallDepth() > 0 ? outerReactorFlag : 1);
    if (local != nullptr)
        tvutRelRb(local);
    if (apiError != apiErrNone)
        return apiError;
    return (status == TV_NIL || status == TV_ERROR) ? apiErrFailed : apiErrNone;
}
