// apiEntryPoint. It runs under a recovery point of its own, so an abort
// inside it ends only the API call, with the flags put back and a local
// result list released.
#include "shell/apientry.h"

#include "drawingdata/renderdata.h"
#include "output/output.h"
#include "shell/callcontext.h"
#include "shell/dialogpalette.h"
#include "shell/dispatch.h"
#include "shell/recovery.h"
#include "shell/scopeguard.h"
#include "tv/tvut.h"
#include "ui/scene/scene.h"

namespace {

int paletteHandle = -1;
bool paletteCapable = false;
int paletteWant = 0;
int paletteCount = 0;

int functionOfCode(int code)
{
    static const int codes[] = {136, 121, 135, 139, 1004, 101, 144, 124, 123, 150, 151,
                                152, 149, 147, 125, 104,  113, -1,  -1,  153, 143, -1};
    return code >= 0 && code <= 21 ? codes[code] : -1;
}

int runCode(int code, tvResbuf* args)
{
    if (int function = functionOfCode(code); function > 0)
        return dispatchFunction(function, args);
    switch (code) {
    case 17: return lsApiMessage(args);
    case 18: ensureDrawingReady(); return TV_NORMAL;
    case 21:
        if (args == nullptr) {
            if (paletteHandle != -1) {
                callContext.apiError = 27;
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
            callContext.apiError = 27;
        }
        return TV_NORMAL;
    default:
        tvutPrintf("Unknown API call code: %d\n", code);
        // Nothing ran: the caller must not take this for success.
        return TV_ERROR;
    }
}

}  // namespace

extern "C" int apiEntryPoint(int code, tvResbuf* arguments, tvResbuf** resultSlot)
{
    tvResbuf* local = nullptr;
    int status = TV_ERROR;
    setReactorFlag(0);
    callContext.inApiCall = true;
    callContext.apiError = 0;
    callContext.apiResult = resultSlot != nullptr ? resultSlot : &local;
    runAtRecoveryPoint([&] {
        ensureDrawingReady();
        status = runCode(code, arguments);
    });
    callContext.inApiCall = false;
    callContext.apiResult = nullptr;
    setReactorFlag(1);
    if (local != nullptr)
        tvutRelRb(local);
    if (callContext.apiError != 0)
        return callContext.apiError;
    return (status == TV_NIL || status == TV_ERROR) ? 16 : 0;
}
