// The kit passes' output callbacks.
#include "pipeline/kitoutput.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "drawingdata/renderdata.h"
#include "drawingdata/renderhelpers.h"
#include "kit/kit.h"
#include "output/backgrounds.h"
#include "output/outputdriver.h"
#include "output/outputstage.h"
#include "output/quantiser.h"
#include "output/screenshot.h"
#include "pipeline/kitpass.h"
#include "pipeline/outputpalette.h"
#include "pipeline/rendercommand.h"
#include "pipeline/renderconfig.h"
#include "pipeline/rendertimings.h"
#include "pipeline/statistics.h"
#include "shell/msgprint.h"
#include "shell/report.h"
#include "tv/tvut.h"

namespace {

// Carries a rendered picture row by row from the pass's row buffer to the output device.
// passOutputBegin sets up the device, palette and screen shot and puts the first background into
// the buffer. For each row, passOutputLine converts the pixels, repeats them for subsampling,
// writes them and loads the background of the next row; passOutputEnd closes the output and
// releases what the pass held. These steps share one static state and passState(), so two passes
// cannot overlap. The shadow-pass functions only count maps and report progress.
constexpr char spinnerCharacters[] = "|/-\\";
constexpr int progressEvery = 16;

struct OutputState {
    // Bytes per pixel handed to the device: 1, 3 or 4 once a pass has begun.
    int pixelBytes = 4;
    unsigned char* outputRow = nullptr;
    // The row with its pixels repeated for subsampling, as palette indexes or as 4-byte pixels.
    std::vector<unsigned char> wide;
    std::vector<unsigned char> working;  // a background row
    int spinner = 0;
    int shadowMaps = 0;
    // Set when a background picture cannot be made, so the remaining rows take the host colour
    // instead of failing again one by one. Cleared at the start of a pass.
    bool backgroundFailed = false;
    // A merge pass's row record over the screen shot taken at its begin,
    // with the shot's colour tables (8-bit shots).
    OutputRegion* screenRegion = nullptr;
    unsigned char screenColours[3][256] = {};
    // 8-bit palette devices: the rows are quantised to the output palette.
    bool palette = false;
    unsigned char deviceRed[256], deviceGreen[256], deviceBlue[256];
    // The palette the picture is shown with: newly set up, or a copy of the device's own.
    unsigned char red[256], green[256], blue[256];
    std::vector<unsigned char> indexes;
};
OutputState out;

// Only the viewport's own picture lies under a render: a file or the
// render window has no screen to merge with.
bool mergeWithScreen() { return outputData.outputToDevice == 0; }

// Does nothing without a region, so passOutputBegin can call it to clear what a pass that did not
// reach its end left behind.
void releaseMergeScreen()
{
    if (out.screenRegion == nullptr)
        return;
    freeBlock(out.screenRegion);
    out.screenRegion = nullptr;
    screenShotRelease();
}

bool showProgress() { return !renderConfigTextScreen() || outputData.outputToDevice != 0; }

bool fogOnBackground() { return drawingData.fog.enable != 0 && drawingData.fog.fogBackground != 0; }

// The colour is fogged once on a single pixel and then copied, as the whole row is the same.
void hostColourRow(unsigned char* buffer, int width)
{
    unsigned char pixel[4];
    std::memcpy(pixel, passState().background, 4);
    if (fogOnBackground())
        applyFogToPixel(pixel, pixel, drawingData.fog, 1);
    for (int i = 0; i < width; ++i)
        std::memcpy(buffer + 4 * i, pixel, 4);
}

void nextBackground(int row)
{
    PassState& p = passState();
    fillBackgroundRow(p.rowBuffer, p.width, p.height, 1, row);
}

}  // namespace

void applyFogToPixel(unsigned char* destination, const unsigned char* source, const FogRecord& fog, int)
{
    // Kept before writing because callers pass the same pixel as source and destination.
    unsigned char fourth = source[3];
    for (int c = 0; c < 3; ++c) {
        double v = source[c];
        // With a byte of 100, a fog colour of 1.0 and a percentage of 0.5, the step is 155 * 0.5 =
        // 77.5, cut to 77, and the result is 177.
        double blended = v + std::trunc((fog.colour[c] * 255.0 - v) * fog.farPercentage);
        // A percentage or colour outside 0..1 overshoots the byte: it stops
        // at the nearer end instead of wrapping round to a far colour (and
        // a value that is no number gives black).
        destination[c] = static_cast<unsigned char>(blended > 255.0 ? 255.0 : blended >= 0.0 ? blended : 0.0);
    }
    destination[3] = fourth;
}

// Rows are counted from the bottom. It returns 0, with nothing written, only for a negative row or
// a null buffer; otherwise some background is always made, since the host colour is the last
// resort.
int fillBackgroundRow(unsigned char* buffer, int width, int height, int enable, int row)
{
    if (row < 0 || buffer == nullptr)
        return 0;
    const BackgroundRecord& bg = drawingData.background;
    if (enable != 0 && bg.kind == 0 && bg.useHostColour == 0) {
        unsigned char pixel[4];
        // Fractions are cut, not rounded: 0.5 gives 127.
        for (int c = 0; c < 3; ++c)
            pixel[c] = static_cast<unsigned char>(static_cast<int>(bg.solidColour[c] * 255.0));
        pixel[3] = 0;
        if (fogOnBackground())
            applyFogToPixel(pixel, pixel, drawingData.fog, 1);
        for (int i = 0; i < width; ++i)
            std::memcpy(buffer + 4 * i, pixel, 4);
        return 1;
    }
    if (enable != 0 && (bg.kind == 1 || bg.kind == 2) && !out.backgroundFailed) {
        // The picture's rows come from the top.
        out.working.resize(static_cast<std::size_t>(width) * 4);
        // Turns the bottom-up number into a top-down one: with height 100, row 99 is y 0.
        int y = height - row - 1;
        int made = bg.kind == 1 ? makeGradientImage(out.working.data(), 1, y, width, height, &bg)
                                : loadBackgroundImage(out.working.data(), 1, y, width, height, &bg, 1.0);
        if (made != 0) {
            for (int i = 0; i < width; ++i) {
                unsigned char* p = buffer + 4 * i;
                std::memcpy(p, &out.working[static_cast<std::size_t>(i) * 4], 4);
                p[3] = 0;
                if (fogOnBackground())
                    applyFogToPixel(p, p, drawingData.fog, 1);
            }
            return 1;
        }
        // Control falls through from here to the host colour, for this row and for the later ones
        // of the pass.
        out.backgroundFailed = true;
    }
    if (enable != 0 && bg.kind == backgroundMerge && mergeWithScreen() && !out.backgroundFailed &&
        out.screenRegion != nullptr) {
        // The screen picture's rows come from the top, as the picture's.
        int y = height - row - 1;
        int made = 0;
        // With subsampling the screen shot is scaled to the narrower render row. At one to one its
        // row is decoded straight into the caller's buffer.
        if (passState().subSampling != 1) {
            out.working.resize(static_cast<std::size_t>(width) * 4);
            made = scaleScreenShot(out.working.data(), 1, y, width, height, &bg, 1.0, out.screenRegion);
            if (made != 0)
                std::memcpy(buffer, out.working.data(), static_cast<std::size_t>(width) * 4);
        } else {
            out.screenRegion->destination = buffer;
            out.screenRegion->count = width;
            made = imageRowToRgba(y, out.screenRegion, nullptr, 0);
        }
        if (made != 0)
            return 1;
        out.backgroundFailed = true;
    }
    hostColourRow(buffer, width);
    return 1;
}

// Returns -1 when the screen shot or the palette cannot be had, after closing the output it had
// started.
int32_t passOutputBegin(VlRenderView*)
{
    PassState& p = passState();
    OutputDriverState& d = outputDrivers();
    int destination = outputData.outputToDevice == 0 ? destinationViewportRows
                      : outputData.outputToFile != 0 ? destinationFileRows
                                                     : destinationWindowRows;
    out.pixelBytes = d.currentDeviceDesc != nullptr ? pixelFormatBytes(d.currentDeviceDesc->flags) : 4;
    out.palette = out.pixelBytes == 1;
    // Any other depth is handled as 4 bytes. The palette choice is made above from the depth that
    // the device reported.
    if (out.pixelBytes != 1 && out.pixelBytes != 3 && out.pixelBytes != 4)
        out.pixelBytes = 4;
    // Sized for 4-byte pixels even on a 3-byte device, because the row is copied in whole before
    // it is packed. A width of 320 with subsampling 2 needs 2560 bytes.
    std::size_t wideBytes = static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.subSampling) * 4;
    out.outputRow = growRowBuffer(destination, wideBytes + 16);
    outputStart();
    releaseMergeScreen();
    bool merge = drawingData.background.kind == backgroundMerge;
    if (merge) {
        // The screen picture as it is when the pass begins.
        out.screenRegion =
            screenRegionBegin(viewportOutputState().viewportNumber, p.width, p.rowBuffer, out.screenColours);
        if (out.screenRegion == nullptr) {
            outputFinish(1);
            return -1;
        }
    } else if (!p.cropped) {
        outputStartDisplay();
    }
    if (out.palette) {
        int intensity =
            d.currentDeviceDesc != nullptr ? static_cast<std::int16_t>(d.currentDeviceDesc->maxIntensity) : 0;
        // Brings the device's top intensity to 255: a maximum of 51 gives a scale of 5. Without a
        // positive maximum the values are taken as they are.
        float scale = intensity > 0 ? 255.0f / static_cast<float>(intensity) : 1.0f;
        readDevicePalette(out.deviceRed, out.deviceGreen, out.deviceBlue, scale);
        // A merged or cropped picture shares the screen with pixels already there. It keeps the
        // device's palette, since a new one would change the colours of those pixels.
        if (!merge && !p.cropped) {
            setupOutputPalette(out.red, out.green, out.blue);
        } else {
            std::memcpy(out.red, out.deviceRed, sizeof out.red);
            std::memcpy(out.green, out.deviceGreen, sizeof out.green);
            std::memcpy(out.blue, out.deviceBlue, sizeof out.blue);
        }
        out.indexes.resize(static_cast<std::size_t>(p.width));
        if (showImageWithPalette(256, out.red, out.green, out.blue, p.width, 127, 1, 1) < 1) {
            outputFinish(1);
            return -1;
        }
    }
    // Must be cleared before the first background is made below, or a failure in the last pass
    // would suppress this one's picture.
    out.backgroundFailed = false;
    out.spinner = 0;
    // The buffer must end up holding the background of the first row to be drawn. With height 100
    // and cropY 20, the second call asks for row 79, which is 20 from the top.
    if (p.cropped && p.cropY > 0) {
        nextBackground(p.height - 1);
        nextBackground(p.height - p.cropY - 1);
    } else {
        nextBackground(p.height - 1);
    }
    return 0;
}

namespace {
int32_t outputLine(int32_t row, int32_t rows);
}

// The time is added after the inner call returns, so rows that end in a stop are counted too.
int32_t passOutputLine(VlRenderView*, int32_t row, int32_t rows)
{
    auto start = std::chrono::steady_clock::now();
    int32_t r = outputLine(row, rows);
    addElapsed(renderTimings().output, start);
    return r;
}

namespace {

// Returns -1 to stop the render when renderBusy() reports a break. The current row has been
// written by then.
int32_t outputLine(int32_t row, int32_t rows)
{
    PassState& p = passState();
    unsigned char* kitRow = p.rowBuffer;
    int width = p.width;
    // Swaps the first and third colour bytes in place. The buffer can be altered because the next
    // background overwrites it.
    for (int i = 0; i < width; ++i)
        std::swap(kitRow[4 * i], kitRow[4 * i + 2]);
    const unsigned char* source = kitRow;
    int s = p.subSampling;
    // Colours are mapped before the row is widened, so a pixel is quantised once and not once per
    // copy.
    if (out.palette) {
        quantMapRow(kitRow, out.indexes.data(), width);
        source = out.indexes.data();
        // With s = 2 the indexes 5, 9 become 5, 5, 9, 9.
        if (s > 1) {
            out.wide.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(s));
            for (int i = 0; i < width; ++i)
                for (int k = 0; k < s; ++k)
                    out.wide[static_cast<std::size_t>(i) * s + k] = out.indexes[static_cast<std::size_t>(i)];
            source = out.wide.data();
        }
    } else if (s > 1) {
        out.wide.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(s) * 4);
        for (int i = 0; i < width; ++i)
            for (int k = 0; k < s; ++k)
                std::memcpy(&out.wide[(static_cast<std::size_t>(i) * s + k) * 4], kitRow + 4 * i, 4);
        source = out.wide.data();
    }
    int pixels = width * s;
    // The row is copied first because the packing from 4 to 3 bytes works in place, and it leaves
    // the kit's row and the wide row intact.
    if (out.pixelBytes == 3) {
        std::memcpy(out.outputRow, source, static_cast<std::size_t>(pixels) * 4);
        convertPixelDepth(out.outputRow, static_cast<std::size_t>(pixels), 4, 3);
        source = out.outputRow;
    }
    int pb = out.pixelBytes;
    // The same row is written s times, with y counted from the bottom. For rows = 99 and s = 2,
    // row 0 goes to y 199 and 198, and row 99 to y 1 and 0. So rows is the number of the last row,
    // not the count.
    for (int k = s - 1; k >= 0; --k) {
        int y = k + (rows - row) * s;
        if (!p.cropped) {
            outputWriteLine(0, y, 1, static_cast<std::size_t>(pixels) * pb, source, out.palette ? 0 : 1);
        } else if (p.cropWidth > 0 && p.cropHeight > 0) {
            // The source holds the full width, so the crop is cut out by an offset: cropX 10 with
            // s = 2 and 3-byte pixels starts at pixel 20, byte 60. An empty crop writes nothing.
            int x = p.cropX * s;
            outputWriteLine(x,
                            y,
                            1,
                            static_cast<std::size_t>(p.cropWidth) * pb * s,
                            source + static_cast<std::size_t>(x) * pb,
                            out.palette ? 0 : 1);
        }
    }
    // The last row has no successor, so it skips the break test, the progress message and the next
    // background.
    if (row < rows) {
        if (renderBusy() != 0)
            return -1;
        if (row % progressEvery == 0 && showProgress()) {
            int n = p.cropped ? p.cropHeight : rows;
            int r = p.cropped ? row - p.cropY : row;
            // In a cropped pass progress counts from the crop's first row. With n = 100 and r = 25
            // this gives 100 - 75 = 25 percent; n = 0 gives 100 without dividing.
            double percent = n > 0 ? 100.0 - (n - r) * 100.0 / n : 100.0;
            msgPrint(60, 1, percent, r + 1, n, std::string(1, spinnerCharacters[out.spinner]));
            out.spinner = (out.spinner + 1) % 4;
        }
        // The bottom-up number of the following row: after row 0 of rows = 99 this is 98, which
        // fillBackgroundRow turns into y 1 for a height of 100.
        nextBackground(rows - row - 1);
    }
    return 0;
}

}  // namespace

// The final progress line is left out after a break, but the timings, the closing of the output
// and the releases still take place.
int32_t passOutputEnd(VlRenderView*)
{
    PassState& p = passState();
    if (renderBusy() == 0 && showProgress()) {
        int n = p.cropped ? p.cropHeight : p.height;
        msgPrint(60, 1, 100.0, n, n, std::string(" "));
        tvutPrintf("\n");
    }
    statElapsed(statisticsPhase(phaseRendering));
    statElapsed(statisticsPhase(phaseOverall));
    outputFinish(1);
    releaseMergeScreen();
    if (out.palette)
        quantRelease();
    return 0;
}

// Call before the first shadow map of a render, so that the maps are numbered from 1 in the
// messages.
void shadowPassStart() { out.shadowMaps = 0; }

int32_t shadowPassBegin(VlRenderView*) { return 0; }

// Reports progress only; no row is written to the output. The count rises when a map ends, so the
// map in work is shown as count + 1.
int32_t shadowPassLine(VlRenderView*, int32_t row, int32_t rows)
{
    if (showProgress() && row < rows && row % progressEvery == 0) {
        double percent = rows > 0 ? 100.0 - (rows - row) * 100.0 / rows : 100.0;
        msgPrint(60, 16, out.shadowMaps + 1, percent, row + 1, rows, std::string(1, spinnerCharacters[out.spinner]));
        out.spinner = (out.spinner + 1) % 4;
    }
    return 0;
}

// Counts the map before reporting it, so its number matches the one its progress lines showed.
int32_t shadowPassEnd(VlRenderView* view)
{
    ++out.shadowMaps;
    msgPrint(60, 9, out.shadowMaps, static_cast<int>(view->height), static_cast<int>(view->height));
    return 0;
}
