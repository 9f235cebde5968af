// The dialog image previews. The engine scales before it diffuses, so the
// error diffusion works on the tile's pixels only; nothing is kept
// between previews.
#include "output/imagepreviews.h"

#include <cstring>

#include "output/backgrounds.h"
#include "output/imagebridge.h"
#include "output/output.h"
#include "output/outputdriver.h"
#include "output/outputstage.h"
#include "pipeline/mapsearch.h"
#include "shell/msgprint.h"
#include "shell/programnames.h"

namespace {

// Colour numbers are single bytes, so the palette has one entry for each value.
constexpr int tileColours = 256;
// The pixel format bits of a device's flags and the 8-bit palette format.
constexpr unsigned formatMask = 0x700;
constexpr unsigned formatPalette8 = 0x200;

// One palette shared by all previews, black until it is filled. Each reduction reads it afresh
// through newTileSpace, so it has to be set before a preview is drawn, and a later change does not
// touch pictures already drawn.
unsigned char tileRed[tileColours], tileGreen[tileColours], tileBlue[tileColours];

// Packs the three arrays into four-byte entries, all opaque. The caller owns the colour space and
// releases it.
CsSpaceRep* newTileSpace()
{
    unsigned char entries[4 * tileColours];
    for (int i = 0; i < tileColours; ++i) {
        entries[4 * i] = tileRed[i];
        entries[4 * i + 1] = tileGreen[i];
        entries[4 * i + 2] = tileBlue[i];
        entries[4 * i + 3] = 255;
    }
    return csSpaceRepConstructor1(csRgb, tileColours, 0, entries, 0);
}

// The filter's pixels reduced to the tile palette, as an image of colour
// numbers; null when there was no filter.
IeImgRep* reducedToTile(IeFilter* pixels)
{
    if (pixels == nullptr)
        return nullptr;
    CsSpaceRep* space = newTileSpace();
    IeImgRep* image = ieImgRepConstructor3(newIefAdaptiveDiffuse(pixels, tileColours, space), ieSizeAny, 0);
    // The reference from newTileSpace is dropped only after the diffusing filter and its image
    // have been built with it.
    space->release();
    // ieImageRelease also nulls the variable, so an invalid image is returned as null.
    if (!image->isValid())
        ieImageRelease(&image);
    return image;
}

// The colour numbers into the block, row by row from the top; columns and
// rows the image lacks are colour 0.
void copyColourNumbers(IeImgRep* image, unsigned char* block, int width, int height)
{
    // Clearing first supplies colour 0 for everything the loop below does not reach, and makes a
    // null image give a full block of zeros.
    std::memset(block, 0, static_cast<std::size_t>(width) * height);
    if (image == nullptr)
        return;
    IeRowAccess* rows = image->rowAccess(ieSizeFull, 0);
    int have = width < image->size().width ? width : image->size().width;
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = rows->row(y);
        if (row != nullptr && have > 0)
            std::memcpy(block + static_cast<std::size_t>(y) * width, row, static_cast<std::size_t>(have));
    }
    // The row access is deleted here, before the caller releases the image it was taken from.
    delete rows;
}

// The plug-ins are loaded only once the name is found. The caller owns the image returned.
IeImgRep* openPreviewImage(const char* name)
{
    const char* path = mapFindFile(name);
    if (path == nullptr)
        return nullptr;
    ieLoadPlugins();
    return ieOpenImageFile(path);
}

}  // namespace

int setDialogPaletteFromDisplay()
{
    ieLoadPlugins();
    const OutputDeviceDesc* display = outputDrivers().displayDeviceDesc;
    // Without a display, or with a maximum that is not positive, 255 stands in and the scale
    // becomes 1. A device maximum of 63 gives about 4.05, which takes 63 to 255.
    int maxIntensity = display != nullptr && display->maxIntensity > 0 ? display->maxIntensity : 255;
    double scale = 255.0 / maxIntensity;
    if (display != nullptr && (display->flags & formatMask) == formatPalette8)
        readDisplayPalette(tileRed, tileGreen, tileBlue, static_cast<float>(scale));
    else
        paletteFromTci(tileRed, tileGreen, tileBlue, scale);
    return 1;
}

void setTilePaletteEntry(int i, unsigned char red, unsigned char green, unsigned char blue)
{
    if (i < 0 || i >= tileColours)
        return;
    tileRed[i] = red;
    tileGreen[i] = green;
    tileBlue[i] = blue;
}

void tilePaletteEntry(int i, unsigned char rgb[3])
{
    if (i < 0 || i >= tileColours)
        return;
    rgb[0] = tileRed[i];
    rgb[1] = tileGreen[i];
    rgb[2] = tileBlue[i];
}

// The tile palette must be filled beforehand. Every failure simply leaves the tile as it was,
// without a message.
void loadTilePreview(kex_hdlg dialog, const char* key, const char* fileName)
{
    ieLoadPlugins();
    IeImgRep* source = openPreviewImage(fileName);
    if (source == nullptr)
        return;
    short tw = 0, th = 0;
    kex_dimensions_tile(dialog, key, &tw, &th);
    IeSize is = source->size();
    IeImgRep* tile = nullptr;
    // A tile without an area leaves tile null, and the function ends below without drawing.
    if (tw > 0 && th > 0) {
        // Width and height are scaled separately, so the picture fills the tile and may lose its
        // proportions: a 600 x 300 image in a 150 x 150 tile is scaled by 0.25 and 0.5.
        IeFilter* scaled = newIefScale(source->reader(ieSizeFull, ieOffsetOrigin, 0, -1, 0),
                                       double(tw) / is.width,
                                       double(th) / is.height,
                                       ieScaleBilinear);
        tile = reducedToTile(scaled);
    }
    ieImageRelease(&source);
    if (tile == nullptr)
        return;
    IeRowAccess* rows = tile->rowAccess(ieSizeFull, 0);
    int have = tw < tile->size().width ? tw : tile->size().width;
    for (int y = 0; y < th; ++y) {
        kex_start_image(dialog, key);
        const uint8_t* row = rows->row(y);
        // Each row is drawn as runs of one colour instead of pixel by pixel. The run starts as
        // colour 0 at column 0, which is also the colour of columns past the image.
        int runStart = 0, runColour = 0;
        for (int x = 0; x < tw; ++x) {
            int c = row != nullptr && x < have ? row[x] : 0;
            if (c != runColour) {
                // The line ends on x, the first pixel of the next run, which is drawn afterwards
                // and covers it. Colours 5 5 7 give 0 to 2 in 5, then 2 to 3 in 7, after an
                // opening line at 0 that the 5 covers.
                kex_vector_image(runStart, y, x, y, runColour);
                runStart = x;
                runColour = c;
            }
        }
        // The last run meets no colour change to close it, so it is drawn up to the tile's edge
        // here.
        if (runStart != tw)
            kex_vector_image(runStart, y, tw, y, runColour);
        kex_end_image();
    }
    delete rows;
    ieImageRelease(&tile);
}

// The block must hold width * height bytes. If the reduction gives no image the block is all
// colour 0, and the answer is still 1.
int drawGradientPreview(unsigned char* block, int width, int height, const BackgroundRecord* record)
{
    ieLoadPlugins();
    IeImgRep* image = reducedToTile(newBackgroundGradient(width, height, record, false));
    copyColourNumbers(image, block, width, height);
    ieImageRelease(&image);
    return 1;
}

int drawImagePreview(unsigned char* block, int width, int height, const BackgroundRecord* record, double zoom)
{
    IeImgRep* source = openPreviewImage(record->imageName);
    if (source == nullptr) {
        msgPrint(17, 1, record->imageName, productName());
        return 0;
    }
    IeFilter* pixels = nullptr;
    // Both branches end in a filter of width x height for the same reduction. If no canvas can be
    // made, pixels stays null and the block comes out as colour 0 with the answer 1; only an image
    // that cannot be opened answers 0.
    if (record->fitToScreen != 0) {
        pixels = newFittedImageReader(source, width, height, record);
    } else {
        IeImgRep* canvas = newPlacedImage(source, width, height, record, zoom, true);
        if (canvas != nullptr)
            pixels = canvas->reader(ieSizeFull, ieOffsetOrigin, 0, -1, 0);
        ieImageRelease(&canvas);
    }
    ieImageRelease(&source);
    IeImgRep* image = reducedToTile(pixels);
    copyColourNumbers(image, block, width, height);
    ieImageRelease(&image);
    return 1;
}
