// The device inquiry and the display palette's reset. The palette remap
// tables and the quantiser come with the display palette; until then the
// reset has only the marker to clear.
#include "drawingdata/renderhelpers.h"

#include <cstring>

#include "output/outputdriver.h"
#include "output/outputrequest.h"
#include "pipeline/renderconfig.h"
#include "pipeline/view.h"

namespace {
bool remapActive = false;
constexpr unsigned renderTimeDescribeBit = 0x02;
}  // namespace

void queryDeviceInfo()
{
    OutputDriverState& s = outputDrivers();
    OutputRequest* r = outputRequest();
    if (r == nullptr || s.currentDeviceDesc == nullptr)
        return;
    unsigned flags = deviceRenderTime;
    if (renderConfigRenderTimeDescribe())
        flags |= renderTimeDescribeBit;
    reqPutU16(r, reqFlags, flags);
    sendRequest(s.currentOutputDriver, requestDescribeRender);
    OutputDeviceDesc* d = s.currentDeviceDesc;
    d->flags = reqU16(r, reqFlags);
    d->width = reqI16(r, reqWidth);
    d->height = reqI16(r, reqHeight);
    d->aspectNumerator = reqU16(r, reqAspectNumerator);
    d->aspectDenominator = reqU16(r, reqAspectDenominator);
    d->colours = reqU16(r, reqColours);
    d->maxIntensity = reqU16(r, reqMaxIntensity);
    d->levels = reqU16(r, reqLevels);
    d->displayAspect = deviceDisplayAspect(d->aspectNumerator, d->aspectDenominator, d->width, d->height);
    std::size_t n = 0;
    if ((d->flags & deviceHasName) != 0) {
        n = reqTextLength(r, reqDeviceName, reqDeviceNameSize);
        if (n > deviceNameChars)
            n = deviceNameChars;
        std::memcpy(d->name, reqText(r, reqDeviceName), n);
    }
    d->name[n] = '\0';
    viewCheck(currentViewRecord());
}

void displayPaletteReset() { remapActive = false; }

bool paletteRemapActive() { return remapActive; }

void setPaletteRemapActive(bool active) { remapActive = active; }
