// A module that claims to be a renderer: it registers the service of the
// other renderer, so that the render module refuses to start beside it.
#include "tv/tvrx.h"

extern "C" TV_EXPORT int tvrxEntryPoint(int message, void* packet)
{
    if (message == TVRX_INITIALISE) {
        tvrxRegisterAppMDIAware(packet);
        tvrxRegisterService("LMVR_SERVICES");
        tvrxUnlockApplication(packet);
    }
    return TVRX_RET_OK;
}

extern "C" TV_EXPORT int tvrxGetApiVersion() { return TVRX_API_VERSION; }
