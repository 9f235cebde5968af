// The module's exported host entry. Every call runs inside the recovery
// point: an abort ends it with 3 and no exception reaches the host.
#include "drawingdata/renderdata.h"
#include "renderwindow/renderwindow.h"
#include "shell/dispatch.h"
#include "shell/lifecycle.h"
#include "shell/recovery.h"
#include "tv/tvrx.h"
#include "w32/windows.h"

namespace {

bool attached = false;

// What the library entry does when the host loads the module: threads never
// reach it.
void libraryEntry()
{
    if (attached)
        return;
    attached = true;
    DisableThreadLibraryCalls(findModuleInstance());
}

void runMessage(int message, void* packet)
{
    switch (message) {
    case TVRX_INITIALISE:
        libraryEntry();
        moduleInitialise(packet);
        break;
    case TVRX_UNLOAD: moduleUnload(); break;
    case TVRX_DRAWING_LOADED: onLoadDrawing(); break;
    case TVRX_DRAWING_UNLOADED: onUnloadDrawing(); break;
    case TVRX_INVOKE: invokeFunction(); break;
    default: break;
    }
}

}  // namespace

extern "C" TV_EXPORT int tvrxEntryPoint(int message, void* packet)
{
    setReactorFlag(0);
    bool finished = runAtRecoveryPoint([message, packet] { runMessage(message, packet); });
    setReactorFlag(1);
    return finished ? TVRX_RET_OK : TVRX_RET_ERROR;
}

extern "C" TV_EXPORT int tvrxGetApiVersion() { return TVRX_API_VERSION; }
