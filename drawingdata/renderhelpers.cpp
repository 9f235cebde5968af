// The device inquiry, the display palette requests, RENDSCR and the
// display palette's reset.
#include "drawingdata/renderhelpers.h"

#include <cstring>

#include "output/displaypalette.h"
#include "output/output.h"
#include "output/outputdriver.h"
#include "output/outputrequest.h"
#include "output/outputstage.h"
#include "output/screenshot.h"
#include "pipeline/renderconfig.h"
#include "pipeline/view.h"
#include "shell/memory.h"
#include "shell/msgprint.h"
#include "tv/tvcore.h"

namespace {
// Set when driverPaletteRealize sends the display palette for the module's own image, and cleared
// by displayPaletteReset; setPaletteRemapActive can do either from outside.
bool remapActive = false;
constexpr unsigned renderTimeDescribeBit = 0x02;
}  // namespace

// The one request block carries the question out and the answer back, so the fields are copied
// into the descriptor before anything else can be sent. Without a block or a current descriptor
// nothing is asked and the old values stay.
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
    // From here on the flags are the driver's answer, not the ones sent; the name test below
    // relies on that.
    d->flags = reqU16(r, reqFlags);
    d->width = reqI16(r, reqWidth);
    d->height = reqI16(r, reqHeight);
    d->aspectNumerator = reqU16(r, reqAspectNumerator);
    d->aspectDenominator = reqU16(r, reqAspectDenominator);
    d->colours = reqU16(r, reqColours);
    d->maxIntensity = reqU16(r, reqMaxIntensity);
    d->levels = reqU16(r, reqLevels);
    // Has to follow the four assignments it takes its arguments from.
    d->displayAspect = deviceDisplayAspect(d->aspectNumerator, d->aspectDenominator, d->width, d->height);
    std::size_t n = 0;
    if ((d->flags & deviceHasName) != 0) {
        n = reqTextLength(r, reqDeviceName, reqDeviceNameSize);
        // A longer name is cut to deviceNameChars, and the closing zero goes right after it, so
        // the name array needs one char more than that. A device without a name gets an empty
        // text.
        if (n > deviceNameChars)
            n = deviceNameChars;
        std::memcpy(d->name, reqText(r, reqDeviceName), n);
    }
    d->name[n] = '\0';
    // Last, because the view is checked against the descriptor just filled.
    viewCheck(currentViewRecord());
}

void displayPaletteReset()
{
    remapActive = false;
    displayPaletteForget();
    paletteRequestsForget();
}

void driverPaletteClear()
{
    if (!outputToOwnImage())
        sendRequest(outputDrivers().currentOutputDriver, requestPaletteStart);
}

void driverPaletteSetEntry(int index, int red, int green, int blue)
{
    OutputRequest* r = outputRequest();
    if (r == nullptr)
        return;
    // The masks keep the low 16 bits that a request field holds: -1 goes out as 65535.
    reqPutU16(r, reqIndex, static_cast<unsigned>(index) & 0xFFFF);
    reqPutU16(r, reqRed, static_cast<unsigned>(red) & 0xFFFF);
    reqPutU16(r, reqGreen, static_cast<unsigned>(green) & 0xFFFF);
    reqPutU16(r, reqBlue, static_cast<unsigned>(blue) & 0xFFFF);
    reqPutU16(r, reqPaletteKind, 1);  // the entry count
    if (outputToOwnImage())
        paletteSetEntry(static_cast<std::int16_t>(index), red, green, blue);
    else
        sendRequest(outputDrivers().currentOutputDriver, requestPaletteEntry);
}

int driverPaletteRealize()
{
    OutputRequest* r = outputRequest();
    if (r == nullptr)
        return 0;
    // The module's own image has no driver to ask, so the answer is 0 and the marker is set. On
    // the driver path the marker is left alone and the driver's code is returned.
    if (outputToOwnImage()) {
        sendDisplayPalette(r);
        remapActive = true;
        return 0;
    }
    sendRequest(outputDrivers().currentOutputDriver, requestPaletteRealise);
    return reqI16(r, reqCode);
}

int cmdRendscr()
{
    const unsigned char* c = renderConfig().bytes + configOne;
    // Two bytes joined with the low one first: 2 and 1 give 2 + 256 = 258. The test is true as
    // soon as either byte is not zero.
    bool screenWord = (c[0] | c[1] << 8) != 0;
    if (!screenWord || outputData.outputToDevice != 0)
        return TV_NORMAL;
    // The redisplay flag is up only while outputStart runs and is down again before outputFinish.
    setOutputRedisplay(true);
    outputStart();
    setOutputRedisplay(false);
    outputFinish(1);
    return TV_NORMAL;
}

bool paletteRemapActive() { return remapActive; }

void setPaletteRemapActive(bool active) { remapActive = active; }

namespace {

// The depth of the picture the frame reads, set when its record is made.
int imageDepth = 0;

}  // namespace

// The shot must already be held, since its depth is read here. That depth is kept once for the
// module, not in the record, so a newer record also changes how rows are read through an older
// one. The record only points at the buffers; freeing it leaves them to the caller.
OutputRegion* newOutputRegion(int count, unsigned char* destination, unsigned char* red, unsigned char* green,
                              unsigned char* blue)
{
    OutputRegion* region = static_cast<OutputRegion*>(rendMalloc(sizeof(OutputRegion)));
    region->count = count;
    region->destination = destination;
    region->red = red;
    region->green = green;
    region->blue = blue;
    imageDepth = screenShotGetSize();
    return region;
}

OutputRegion* screenRegionBegin(int viewport, int count, unsigned char* destination, unsigned char colours[3][256])
{
    if (screenShotTake(viewport) == 0)
        return nullptr;
    OutputRegion* region = newOutputRegion(count, destination, colours[0], colours[1], colours[2]);
    if (screenShotGetSize() == 8) {
        // The shot's table holds blue, green, red a colour.
        unsigned char table[4 * 256];
        screenShotGetPalette(table);
        // Each entry takes four bytes, of which three are used: colour 5 has its blue at 20, green
        // at 21 and red at 22. For other depths the caller's tables stay unfilled.
        for (int i = 0; i < 256; ++i) {
            colours[2][i] = table[4 * i];
            colours[1][i] = table[4 * i + 1];
            colours[0][i] = table[4 * i + 2];
        }
    }
    return region;
}

void freeBlock(void* block) { rendFree(block); }

int imageRowToRgba(int y, const OutputRegion* region, void*, int quiet)
{
    if (outputData.outputToDevice != 0) {
        if (quiet == 0)
            msgPrint(72, outputData.outputToFile != 0 ? 18 : 17);
        return 0;
    }
    const unsigned char* row = screenShotGetRow(0, y);
    int width = 0, height = 0;
    if (row == nullptr || region == nullptr || screenShotDimensions(&width, &height) == 0)
        return 0;
    // A record wider than the shot gets the shot's pixels only.
    int n = region->count < width ? region->count : width;
    // The destination must hold four bytes for each pixel copied. With a count of 800 and a shot
    // 640 wide, 2560 bytes are written and the rest of the row keeps its old content.
    unsigned char* out = region->destination;
    // Red and blue change places: the bytes 10, 20, 30, 40 become 30, 20, 10, 40.
    if (imageDepth == 32) {
        for (int x = 0; x < n; ++x, out += 4, row += 4) {
            out[0] = row[2];
            out[1] = row[1];
            out[2] = row[0];
            out[3] = row[3];
        }
        return 1;
    }
    // Each byte is an index into the three tables, which must therefore be filled before the first
    // row is read. The fourth byte is 0 here, not taken from the shot.
    if (imageDepth == 8) {
        for (int x = 0; x < n; ++x, out += 4) {
            out[0] = region->red[row[x]];
            out[1] = region->green[row[x]];
            out[2] = region->blue[row[x]];
            out[3] = 0;
        }
        return 1;
    }
    // A shot of another depth answers 0 with the destination untouched.
    return 0;
}
