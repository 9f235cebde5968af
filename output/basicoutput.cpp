// Display output of the basic renderer. The background of row n + 1 is
// laid into the row buffer while row n goes out, so that the renderer
// copies its covered pixels over a ready row; gradient and image rows come
// from the image engine strictly from the top down.
#include "output/basicoutput.h"

#include <cmath>
#include <cstring>

#include "drawingdata/colormodels.h"
#include "drawingdata/renderdata.h"
#include "drawingdata/renderhelpers.h"
#include "output/backgrounds.h"
#include "output/basicframe.h"
#include "output/displaypalette.h"
#include "output/outputdriver.h"
#include "output/outputrequest.h"
#include "output/outputstage.h"
#include "output/quantiser.h"
#include "output/screenshot.h"
#include "pipeline/basicprepare.h"
#include "pipeline/kitoutput.h"
#include "pipeline/outputpalette.h"
#include "pipeline/rendercommand.h"
#include "pipeline/renderconfig.h"
#include "pipeline/statistics.h"
#include "shell/memory.h"
#include "shell/msgprint.h"
#include "shell/report.h"
#include "tv/tvut.h"

namespace {

constexpr int paletteSize = 256;
constexpr int quantStrength = 127;
constexpr int progressRows = 16;
constexpr char spinnerChars[] = "|/-\\";

// What the three callbacks share during a frame. dispBeginFrame sets the format and the buffers,
// dispWriteScanline uses them and dispEndFrame lets go of the region; hostColour is set separately
// and outlasts a frame.
struct DisplayOutput {
    int bytes;  // per pixel: 1, 3 or 4
    bool palette;
    // The palette the image is quantised to, followed by the one read from the device. For a
    // merged or cropped image the two are equal.
    std::uint8_t red[paletteSize], green[paletteSize], blue[paletteSize];
    std::uint8_t deviceRed[paletteSize], deviceGreen[paletteSize], deviceBlue[paletteSize];
    std::uint8_t* indexRow;
    // Once set, the rest of the frame takes the host colour instead of asking the image engine
    // again for each row. dispBeginFrame clears it.
    bool backgroundFailed;
    OutputRegion* region;                        // over the held screen shot of a merge
    std::uint8_t screenColours[3][paletteSize];  // an 8-bit shot's colours
    std::uint8_t hostColour[4];
};

DisplayOutput disp;

bool toViewport() { return outputData.outputToDevice == 0; }

// Each destination has its own growing buffer; the viewport takes precedence over a file.
// dispEndFrame does not free the buffer.
std::uint8_t* destinationRowBuffer(std::size_t bytes)
{
    int dest = toViewport()                   ? destinationViewportRows
               : outputData.outputToFile != 0 ? destinationFileRows
                                              : destinationWindowRows;
    return growRowBuffer(dest, bytes);
}

// The device's component scale, 255 / its maximum intensity. (The colour
// levels, 256 on most devices, would load 255 as 256, which a byte keeps
// as 0.)
float colourLevelsScale()
{
    const OutputDeviceDesc* d = outputDrivers().currentDeviceDesc;
    // Without a device the maximum is taken as 255 and the scale is 1. A maximum of 63 gives 255 /
    // 63, about 4.05; one that is zero or negative as a signed 16-bit number falls back to 1.
    int m = d != nullptr ? static_cast<std::int16_t>(d->maxIntensity) : 255;
    return m > 0 ? 255.0f / static_cast<float>(m) : 1.0f;
}

// A factor outside 1 to 8 counts as no sub-sampling.
int subSampling()
{
    int s = drawingData.prefs.subSampling;
    return s >= 1 && s <= 8 ? s : 1;
}

bool fogOnBackground() { return drawingData.fog.enable != 0 && drawingData.fog.fogBackground != 0; }

// The row has a single colour, so fog is applied once and the result copied to each pixel.
void fillWith(std::uint8_t* row, int width, const std::uint8_t pixel[4])
{
    std::uint8_t p[4];
    if (fogOnBackground())
        applyFogToPixel(p, pixel, drawingData.fog, 1);
    else
        std::memcpy(p, pixel, 4);
    for (int x = 0; x < width; ++x)
        std::memcpy(row + 4 * static_cast<std::size_t>(x), p, 4);
}

bool cropOn(const BasicImageDesc* image) { return image->cropFlag == 1; }

void progress(const BasicImageDesc* image, int row, int height, double percent, bool last)
{
    int done = cropOn(image) ? row - image->crop[1] : row;
    int total = cropOn(image) ? image->crop[3] - image->crop[1] : height;
    if (last) {
        msgPrint(21, 1, 100.0, total, total, ' ');
        return;
    }
    msgPrint(21, 1, percent, done + 1, total, spinnerChars[basicFrame.spinner & 3]);
}

}  // namespace

void setBasicBackgroundColour(const std::uint8_t rgb[3])
{
    std::memcpy(disp.hostColour, rgb, 3);
    disp.hostColour[3] = 0;
}

int noopCallback() { return 0; }

int installDisplayOutput()
{
    setBasicOutputCallbacks(dispBeginFrame, dispWriteScanline, dispEndFrame);
    setBasicEndCallback(noopCallback);
    return 0;
}

// The default palette is loaded into the device first. For an own image or a destination other
// than the viewport it is then read back, so that the tables hold the device's colours and not the
// ones asked for.
void buildDisplayPalette(std::uint8_t* red, std::uint8_t* green, std::uint8_t* blue)
{
    buildDefaultPalette(red, green, blue);
    float scale = colourLevelsScale();
    loadPalette(red, green, blue, paletteSize, scale);
    if (outputToOwnImage() || !toViewport())
        readDevicePalette(red, green, blue, scale);
}

// Besides a negative row, a null row pointer and a failed allocation give 0, which the callbacks
// turn into -1. A gradient or image that cannot be made is no failure: the row gets the host
// colour and the result is 1.
int dispFillBackgroundLine(std::uint8_t* row, int width, int height, int useBackground, int rowFromBottom)
{
    if (rowFromBottom < 0 || row == nullptr)
        return 0;
    const BackgroundRecord& bg = drawingData.background;
    if (useBackground != 0 && bg.kind == backgroundSolid && bg.useHostColour == 0) {
        std::uint8_t pixel[4];
        for (int k = 0; k < 3; ++k) {
            // Truncates and clamps: 0.5 gives 127, a negative component 0 and one above the range
            // 255.
            double c = 255.0 * bg.solidColour[k];
            pixel[k] = static_cast<std::uint8_t>(c > 0 && c < 256 ? c : c >= 256 ? 255 : 0);
        }
        pixel[3] = 0;
        fillWith(row, width, pixel);
        return 1;
    }
    if (useBackground != 0 && (bg.kind == backgroundGradient || bg.kind == backgroundImage) && !disp.backgroundFailed) {
        // The setting is changed for this one allocation and put back at once, so that a lack of
        // memory is handled here.
        bool wasMayFail = mayFail();
        setMayFail(true);
        auto* made = static_cast<std::uint8_t*>(rendMalloc(static_cast<std::size_t>(width) * 4));
        setMayFail(wasMayFail);
        if (made == nullptr) {
            disp.backgroundFailed = true;
            return 0;
        }
        // The image engine counts rows from the top: at height 100, row 99 from the bottom is its
        // row 0.
        int y = height - rowFromBottom - 1;
        int ok = bg.kind == backgroundGradient ? makeGradientImage(made, 1, y, width, height, &bg)
                                               : loadBackgroundImage(made, 1, y, width, height, &bg, 1.0);
        if (ok != 0) {
            bool fog = fogOnBackground();
            for (int x = 0; x < width; ++x) {
                std::uint8_t* p = row + 4 * static_cast<std::size_t>(x);
                std::memcpy(p, made + 4 * static_cast<std::size_t>(x), 3);
                p[3] = 0;
                if (fog)
                    applyFogToPixel(p, p, drawingData.fog, 1);
            }
            rendFree(made);
            return 1;
        }
        rendFree(made);
        // A background that cannot be made takes the host colour for the
        // rest of the frame.
        disp.backgroundFailed = true;
    }
    (void)height;
    // Reached when no background is wanted, when a solid one asks for the host colour, for kinds
    // not handled above and after a failure.
    fillWith(row, width, disp.hostColour);
    return 1;
}

// Opens the output, settles the pixel format and palette, and lays the background of the first
// row, which must be ready before the renderer writes its pixels. A result of -1 reports failure.
int dispBeginFrame(BasicImageDesc* image)
{
    OutputDriverState& s = outputDrivers();
    const OutputDeviceDesc* d = s.currentDeviceDesc;
    // Without a device description the output uses four bytes per pixel.
    unsigned format = d != nullptr ? static_cast<unsigned>(d->flags & devicePixelFormat) : unsigned{pixelBytes4};
    disp.palette = format == pixelBytes1;
    disp.bytes = format == pixelBytes1 ? 1 : format == pixelBytes3 ? 3 : 4;
    int s_ = subSampling();
    disp.indexRow = destinationRowBuffer(static_cast<std::size_t>(image->width) * static_cast<std::size_t>(s_));
    outputStart();
    bool merge = drawingData.background.kind == backgroundMerge;
    if (merge) {
        disp.region = screenRegionBegin(
            viewportOutputState().viewportNumber, image->width, *image->rowBuffer, disp.screenColours);
        // The output was already started, so it is finished before giving up.
        if (disp.region == nullptr) {
            outputFinish(1);
            return -1;
        }
    } else if (!cropOn(image)) {
        outputStartDisplay();
    }
    if (disp.palette) {
        float scale = colourLevelsScale();
        readDevicePalette(disp.deviceRed, disp.deviceGreen, disp.deviceBlue, scale);
        // Merged and cropped images are drawn into a picture that is already there. They keep the
        // device's palette, since loading another one would recolour the pixels around them as
        // well.
        if (!merge && !cropOn(image)) {
            buildDisplayPalette(disp.red, disp.green, disp.blue);
        } else {
            std::memcpy(disp.red, disp.deviceRed, paletteSize);
            std::memcpy(disp.green, disp.deviceGreen, paletteSize);
            std::memcpy(disp.blue, disp.deviceBlue, paletteSize);
        }
        if (showImageWithPalette(paletteSize, disp.red, disp.green, disp.blue, image->width, quantStrength, 1, 1) < 1)
            return -1;
    }
    // Must come before the first background row is made below, or a failure in the previous frame
    // would still count.
    disp.backgroundFailed = false;
    std::uint8_t* row = *image->rowBuffer;
    int height = image->height;
    // A cropped image still requests the top row first, so that the image engine starts at its row
    // 0. The crop's first row then overwrites it: with height 100 and crop[1] = 20, first is 79,
    // which is row 20 from the top.
    if (cropOn(image) && dispFillBackgroundLine(row, image->width, height, 1, height - 1) == 0)
        return -1;
    int first = cropOn(image) ? height - image->crop[1] - 1 : height - 1;
    if (dispFillBackgroundLine(row, image->width, height, 1, first) == 0)
        return -1;
    return 0;
}

// Converts the finished row in place, writes it out and only then refills the same buffer with the
// background of the next row. That order matters, since the pixels are lost once the buffer is
// refilled.
int dispWriteScanline(BasicImageDesc* image, int row, int height)
{
    std::uint8_t* pixels = *image->rowBuffer;
    int width = image->width;
    // Exchanges the first and third colour bytes. This has to precede the conversions below, which
    // expect four bytes per pixel.
    for (int x = 0; x < width; ++x) {
        std::uint8_t* p = pixels + 4 * static_cast<std::size_t>(x);
        std::uint8_t t = p[0];
        p[0] = p[2];
        p[2] = t;
    }
    const std::uint8_t* source = pixels;
    if (disp.palette) {
        quantMapRow(pixels, disp.indexRow, width);
        source = disp.indexRow;
    } else if (disp.bytes == 3) {
        convertPixelDepth(pixels, static_cast<std::size_t>(width), 4, 3);
    }
    int s = subSampling();
    std::uint8_t* repeated = nullptr;
    std::size_t bpp = static_cast<std::size_t>(disp.bytes);
    // Repeats each pixel s times across, in a temporary row that leaves room for four bytes per
    // pixel. The loop further down repeats the row itself s times.
    if (s > 1) {
        repeated = static_cast<std::uint8_t*>(rendMalloc(static_cast<std::size_t>(width) * s * 4));
        for (int x = 0; x < width; ++x)
            for (int k = 0; k < s; ++k)
                std::memcpy(repeated + (static_cast<std::size_t>(x) * s + k) * bpp, source + x * bpp, bpp);
        source = repeated;
    }
    bool crop = cropOn(image);
    int x0 = crop ? image->crop[0] * s : 0;
    // The right crop column is included, hence the + 1.
    int columns = crop ? (image->crop[2] - image->crop[0] + 1) * s : width * s;
    for (int k = s - 1; k >= 0; --k)
        outputWriteLine(x0,
                        (height - row) * s + k,
                        1,
                        static_cast<std::size_t>(columns) * bpp,
                        source + static_cast<std::size_t>(x0) * bpp,
                        disp.palette ? 0 : 1);
    rendFreeNull(&repeated);
    bool quietViewport = renderConfigTextScreen() && toViewport();
    if (!quietViewport && row < height && row % progressRows == 0) {
        if (!toViewport()) {
            int done = crop ? row - image->crop[1] : row;
            int total = crop ? image->crop[3] - image->crop[1] : height;
            // For 200 rows with 50 done, 150 remain and the result is 100 - 75 = 25 percent. A
            // total of zero is reported as 100 to avoid the division.
            double remaining = total - done;
            progress(image, row, height, total > 0 ? 100.0 - remaining * 100.0 / total : 100.0, false);
        }
        basicFrame.spinner = (basicFrame.spinner + 1) & 3;
    }
    // After the last row there is no next one to prepare.
    if (row >= height)
        return 0;
    // Checked once for each row but the last, so a user break stops the render at the next row.
    if (renderBusy() != 0)
        return -1;
    // row is 1-based, so as a 0-based index it already names the next row: after row 1 of 100 this
    // asks for 98 from the bottom, which is row 1 from the top.
    return dispFillBackgroundLine(pixels, width, height, 1, height - row - 1) != 0 ? 0 : -1;
}

int dispEndFrame(BasicImageDesc* image)
{
    statElapsed(statisticsPhase(phaseRendering));
    statElapsed(statisticsPhase(phaseOverall));
    outputFinish(1);
    if (!toViewport()) {
        progress(image, 0, image->height, 100.0, true);
        tvutPrintf("\n");
    } else {
        tvutPrintf("\r ");
    }
    // disp outlives the frame, so the pointer is cleared; otherwise a later frame without a merge
    // would free the region again. The screen shot beneath it is released after the region.
    if (disp.region != nullptr) {
        freeBlock(disp.region);
        disp.region = nullptr;
        screenShotRelease();
    }
    if (disp.palette)
        quantRelease();
    return 0;
}

// Frees the buffers whatever the status, before anything is reported.
void basicRenderFinish(int status)
{
    basicFreeBuffers();
    basicFreeScratch();
    ieReleaseCachedImages();
    basicRowBufferFree();
    // A user break replaces the status: it gets its own message, and setting 0 keeps the failure
    // message from following.
    if (renderBusy() != 0) {
        msgPrint(21, 2);
        status = 0;
    }
    // Cleared only after the test above, so that the break is reported once and does not stop the
    // next render.
    clearRenderBusy();
    if (status == 0 || status == TV_ERROR)
        return;
    msgPrint(21, status == basicOutOfMemory ? 13 : 7);
}
