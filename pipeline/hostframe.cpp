// The host frame renderer and the render-update step. The graphics library
// is loaded by name once it can be, and kept for the module's life. When
// the host cannot draw the frame, the render says so and the viewport keeps
// its picture, rather than showing an empty buffer as if it had rendered.
#include "pipeline/hostframe.h"

#include "drawingdata/renderdata.h"
#include "output/outputdriver.h"
#include "output/outputrequest.h"
#include "output/outputstage.h"
#include "pipeline/statistics.h"
#include "shell/msgprint.h"
#include "shell/renderupdate.h"
#include "shell/report.h"
#include "shell/sysvars.h"
#include "tv/tvcore.h"
#include "tv/tvgs.h"
#include "w32/windows.h"

namespace {

// Draws the current viewport with a function looked up at run time in tvgs.dll and shows the
// result. renderHostFrame allocates the viewport image, has hostFrameRender fill it, then shows it
// or prints a message, and frees it again. Separately, renderUpdateStep turns the update mode into
// the flag that renderRefreshFlag returns, so the step must run before the flag is read.
bool libraryLoaded = false;
TvGsRenderFrameFn renderFrame = nullptr;
int refresh = 0;

StatisticsEntry* startPhase(int phase, int labelNumber)
{
    StatisticsEntry* e = statStart(statisticsList(), msgGet(21, labelNumber), statKeyPhase);
    statisticsPhase(phase) = e;
    return e;
}

}  // namespace

int hostFrameAvailable()
{
    // A failed load is tried again on the next call. Once the library is loaded the lookup is not
    // repeated, so a missing function keeps the answer at 0.
    if (!libraryLoaded) {
        HMODULE library = LoadLibraryExA("tvgs.dll", nullptr, 0);
        if (library != nullptr) {
            libraryLoaded = true;
            renderFrame = reinterpret_cast<TvGsRenderFrameFn>(GetProcAddress(library, "GsRenderFrame"));
        }
    }
    return renderFrame != nullptr ? 1 : 0;
}

bool hostFrameRender(unsigned char* pixels, int width, int height)
{
    if (hostFrameAvailable() == 0)
        return false;
    int viewport = sysvarShort("CVPORT", 2);
    if (sysvarShort("TILEMODE", 1) == 0 && viewport == 1)
        return false;
    TvGsView* view = tvgsGetGsView(viewport, 1);
    return view != nullptr && renderFrame(view, pixels, width, height) != 0;
}

int renderHostFrame()
{
    const OutputDeviceDesc* d = outputDrivers().currentDeviceDesc;
    if (d == nullptr || (d->flags & devicePixelFormat) == 0) {
        printAlert(msgGet(21, 4));
        return TV_ERROR;
    }
    bool viewport = outputData.outputToDevice == 0;
    const ViewportOutputState& v = viewportOutputState();
    StatisticsEntry* preparation = startPhase(phasePreparation, 9);
    // Stays 1 unless the allocation succeeds, so output to a device skips drawing and goes on to
    // the clean-up.
    int failed = 1;
    bool drawn = false;
    // Negative sizes become 0 before the cast; -1 would turn into a huge unsigned count.
    if (viewport)
        failed = allocViewportImage(static_cast<std::size_t>(v.width > 0 ? v.width : 0) *
                                    static_cast<std::size_t>(v.height > 0 ? v.height : 0));
    statElapsed(preparation);
    if (failed == 0) {
        statElapsed(startPhase(phaseBuilding, 10));
        StatisticsEntry* rendering = startPhase(phaseRendering, 11);
        drawn = hostFrameRender(viewportImage(), v.width, v.height);
        statElapsed(rendering);
        statElapsed(statisticsPhase(phaseOverall));
        if (drawn)
            displayViewportImage();
        else
            msgPrint(21, 7);
        statRestart(statisticsList(), statisticsPhase(phaseOverall), nullptr, statKeyOverall);
    }
    statElapsed(startPhase(phaseCleanUp, 12));
    freeViewportImage();
    return drawn ? TV_NORMAL : TV_ERROR;
}

void renderUpdateStep()
{
    switch (renderUpdateMode()) {
    // Acts once: this call sets the flag to 1, and the mode left behind makes the next call set it
    // to 0.
    case renderUpdateNextOnly:
        refresh = 1;
        setRenderUpdateMode(renderUpdateNever);
        break;
    case renderUpdateAlways: refresh = 1; break;
    case renderUpdateNever: refresh = 0; break;
    case renderUpdateForcedOnce:
        refresh = 1;
        setRenderUpdateMode(renderUpdateKeptMode());
        break;
    // An unknown mode leaves the flag as the previous step set it.
    default: break;
    }
}

int renderRefreshFlag() { return refresh; }
