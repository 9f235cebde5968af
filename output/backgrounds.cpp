// The render backgrounds. Each is made once at the first row of a render
// (the engine decodes, scales and pastes the whole picture then) and kept
// with its row access, so that every later row costs one pass over its
// pixels; ieReleaseCachedImages drops them when the render ends. Gradient
// and image share one pair of slots, since a render has one background
// kind; the merge background has its own.
#include "output/backgrounds.h"

#include <cmath>
#include <cstring>

#include "drawingdata/renderdata.h"
#include "drawingdata/renderhelpers.h"
#include "output/imagebridge.h"
#include "output/screenshot.h"
#include "pipeline/mapsearch.h"
#include "shell/msgprint.h"
#include "shell/programnames.h"

namespace {

struct KeptImage {
    IeImgRep* image;
    IeRowAccess* rows;
};

KeptImage keptBackground = {nullptr, nullptr};
KeptImage keptScreen = {nullptr, nullptr};

constexpr double degreesToRadians = 0.017453292519943295;

void releaseKept(KeptImage* kept)
{
    delete kept->rows;
    kept->rows = nullptr;
    ieImageRelease(&kept->image);
}

void keep(KeptImage* kept, IeImgRep* image)
{
    kept->image = image;
    kept->rows = image->rowAccess(ieSizeFull, 0);
}

// The colour channel as a byte; values outside 0..1 (a damaged record)
// are held at the ends rather than wrapped.
unsigned char channelByte(double v)
{
    double b = std::trunc(255.0 * v);
    if (!(b > 0))
        return 0;
    return b >= 255 ? 255 : static_cast<unsigned char>(b);
}

void setEntry(unsigned char* entry, const double colour[3])
{
    for (int c = 0; c < 3; ++c)
        entry[c] = channelByte(colour[c]);
    entry[3] = 255;
}

// The rows of a kept image: one (rowMode 1) or all (rowMode 0); flipped
// rows come from the bottom of the kept image up.
void deliver(KeptImage* kept, unsigned char* out, int rowMode, int y, int width, int height, bool flipped)
{
    int first = rowMode != 0 ? y : 0;
    int last = rowMode != 0 ? y : height - 1;
    for (int r = first; r <= last; ++r, out += 4 * static_cast<std::size_t>(width))
        ieRowToRgba(kept->image, flipped ? height - 1 - r : r, kept->rows, width, out);
    if (rowMode == 0) {
        delete kept->rows;
        kept->rows = nullptr;
    }
}

bool needsBuilding(const KeptImage& kept, int rowMode, int y)
{
    return (rowMode != 0 && y == 0) || kept.rows == nullptr;
}

// Truncation toward zero of a product, kept inside the int range for the
// engine's sizes and offsets.
int truncInt(double v)
{
    if (!(v > -2147483647.0))
        return v != v ? 0 : -2147483647;
    if (v > 2147483647.0)
        return 2147483647;
    return static_cast<int>(std::trunc(v));
}

int floorMod(int v, int m)
{
    int r = v % m;
    return r < 0 ? r + m : r;
}

}  // namespace

IeFilter* newBackgroundGradient(int width, int height, const BackgroundRecord* record, bool kitTexture)
{
    double f = record->height;
    double length = f > 0 ? height * f : height;
    if (kitTexture)
        length *= 0.5;
    double d = (record->horizon - 0.5) * width;
    double a = record->rotation * (kitTexture ? degreesToRadians : -degreesToRadians);
    double s = std::sin(a), c = std::cos(a);
    int A = truncInt(s * d), B = truncInt(c * d), C = truncInt(s * length), D = truncInt(c * length);
    int cx = A + width / 2, cy = height / 2 - B;
    IePoint start = {cx + C, cy - D};
    IePoint end = {cx - C, cy + D};
    unsigned char entries[12];
    int count = 0;
    setEntry(entries + 4 * count++, record->gradientColour1);
    if (f > 0)
        setEntry(entries + 4 * count++, record->gradientColour2);
    setEntry(entries + 4 * count++, record->gradientColour3);
    CsSpaceRep* space = csSpaceRepConstructor1(csRgb, count, 0, entries, 0);
    IeFilter* gradient = newIefGradient(IeSize{width, height}, iePixTypRgbx, 0, 0, start, end, space, nullptr, nullptr);
    space->release();
    return gradient;
}

IeFilter* newFittedImageReader(IeImgRep* source, int width, int height, const BackgroundRecord* record)
{
    IeSize is = source->size();
    double fx = double(width) / is.width, fy = double(height) / is.height;
    IeOffset window = ieOffsetOrigin;
    if (record->useImageAspect != 0) {
        if (double(width) / height < double(is.width) / is.height) {
            fx = fy = double(height) / is.height;
            window.x = (truncInt(fx * is.width) - width) / 2;
        } else {
            fx = fy = double(width) / is.width;
            window.y = (truncInt(fy * is.height) - height) / 2;
        }
    }
    IeFilter* scaled = newIefScale(source->reader(ieSizeFull, ieOffsetOrigin, 0, -1, 0), fx, fy, ieScaleBilinear);
    if (scaled == nullptr)
        return nullptr;
    IeImgRep* image = ieImgRepConstructor3(scaled, ieSizeAny, 0);
    IeFilter* reader = image->isValid() ? image->reader(IeSize{width, height}, window, 0, -1, 0) : nullptr;
    // The reader holds what it reads; the image's own reference goes.
    IeImgRep* held = image;
    ieImageRelease(&held);
    return reader;
}

IeImgRep* newPlacedImage(IeImgRep* source, int width, int height, const BackgroundRecord* record, double zoom,
                         bool offsetsZoomed)
{
    IeSize is = source->size();
    double zx = zoom * record->scaleX, zy = zoom * record->scaleY;
    int sw = truncInt(std::fabs(is.width * zx)), sh = truncInt(std::fabs(is.height * zy));
    if (sw <= 0)
        sw = 1;
    if (sh <= 0)
        sh = 1;
    double offsetZoom = offsetsZoomed ? zoom : 1.0;
    int px = truncInt(offsetZoom * record->offsetX) - sw / 2 + width / 2;
    int py = truncInt(offsetZoom * record->offsetY) - sh / 2 + height / 2;
    IeFilter* scaledRows = newIefScale(
        source->reader(ieSizeFull, ieOffsetOrigin, 0, -1, 0), std::fabs(zx), std::fabs(zy), ieScaleBilinear);
    if (scaledRows == nullptr)
        return nullptr;
    IeImgRep* scaled = ieImgRepConstructor3(scaledRows, ieSizeAny, 0);
    if (!scaled->isValid()) {
        ieImageRelease(&scaled);
        return nullptr;
    }
    IeImgRep* canvas = ieImgRepConstructor2(IeSize{width, height}, scaled->pixTyp(), scaled->colorSpace(), ieSizeAny);
    if (!canvas->isValid()) {
        ieImageRelease(&canvas);
        ieImageRelease(&scaled);
        return nullptr;
    }
    canvas->clear(0, ieSizeFull, ieOffsetOrigin, 0);
    if (record->tiling == 0) {
        pasteImage(&canvas, &scaled, px, py, zx, zy);
    } else {
        px = floorMod(px, sw) - sw;
        py = floorMod(py, sh) - sh;
        for (int k = 0; k <= width / sw + 1; ++k) {
            int x = px + k * sw;
            if (x > width)
                break;
            for (int j = 0; j <= height / sh + 1; ++j) {
                int y = py + j * sh;
                if (y > height)
                    break;
                pasteImage(&canvas, &scaled, x, y, zx, zy);
            }
        }
    }
    ieImageRelease(&scaled);
    return canvas;
}

int makeGradientImage(unsigned char* out, int rowMode, int y, int width, int height, const BackgroundRecord* record)
{
    ieLoadPlugins();
    if (needsBuilding(keptBackground, rowMode, y)) {
        releaseKept(&keptBackground);
        IeFilter* gradient = newBackgroundGradient(width, height, record, false);
        keep(&keptBackground, ieImgRepConstructor3(gradient, ieSizeAny, 0));
    }
    deliver(&keptBackground, out, rowMode, y, width, height, false);
    return 1;
}

int loadBackgroundImage(unsigned char* out, int rowMode, int y, int width, int height, const BackgroundRecord* record,
                        double zoom)
{
    ieLoadPlugins();
    if (needsBuilding(keptBackground, rowMode, y)) {
        releaseKept(&keptBackground);
        const char* path = mapFindFile(record->imageName);
        IeImgRep* source = path != nullptr ? ieOpenImageFile(path) : nullptr;
        if (source == nullptr) {
            if (y == 0)
                msgPrint(17, 1, record->imageName, productName());
            return 0;
        }
        IeImgRep* built = nullptr;
        if (record->fitToScreen != 0) {
            IeFilter* window = newFittedImageReader(source, width, height, record);
            if (window != nullptr)
                built = ieImgRepConstructor3(window, ieSizeAny, 0);
        } else {
            built = newPlacedImage(source, width, height, record, zoom, false);
        }
        ieImageRelease(&source);
        if (built == nullptr || !built->isValid()) {
            ieImageRelease(&built);
            return 0;
        }
        keep(&keptBackground, built);
    }
    deliver(&keptBackground, out, rowMode, y, width, height, false);
    return 1;
}

namespace {

// The colour tables of the screen's palette indexes that the merge filter
// reads while scaleScreenShot builds its image.
struct ScreenColours {
    const unsigned char* red;
    const unsigned char* green;
    const unsigned char* blue;
};

// Rows of the held screen shot as red, green, blue, 255, from its last
// row up, so that the image it makes stands the right way for rows
// counted from the bottom.
class ScreenRowFilter final : public IeFilter {
public:
    ScreenRowFilter(const ScreenColours* source, IeSize size)
        : IeFilter(0), source_(source), rowBuffer_(newIeBuffer(4 * static_cast<std::size_t>(size.width), nullptr))
    {
        init(size, iePixTypRgbx, csRgb);
    }
    ~ScreenRowFilter() override
    {
        if (rowBuffer_ != nullptr)
            rowBuffer_->release();
    }
    const uint8_t* produceRow() override
    {
        int k = ++rowCounter_;
        IeSize full = size();
        uint8_t* row = rowBuffer_->data();
        std::memset(row, 0, rowBuffer_->size());
        const unsigned char* pixels = screenShotGetRow(0, full.height - k);
        if (pixels == nullptr)
            return row;
        int shotWidth = 0, shotHeight = 0;
        int depth = screenShotDimensions(&shotWidth, &shotHeight);
        // A shot narrower than the render leaves the rest of the row blank
        // rather than reading past the shot's row.
        int have = full.width < shotWidth ? full.width : shotWidth;
        for (int x = 0; x < have; ++x) {
            if (depth == 32) {
                // A true-colour shot carries its colours: blue, green, red.
                row[4 * x] = pixels[4 * x + 2];
                row[4 * x + 1] = pixels[4 * x + 1];
                row[4 * x + 2] = pixels[4 * x];
            } else {
                unsigned char p = pixels[x];
                row[4 * x] = source_->red[p];
                row[4 * x + 1] = source_->green[p];
                row[4 * x + 2] = source_->blue[p];
            }
            row[4 * x + 3] = 255;
        }
        return row;
    }

private:
    const ScreenColours* source_;
    int32_t rowCounter_ = 0;
    IeBuffer* rowBuffer_;
};

}  // namespace

int scaleScreenShot(unsigned char* out, int rowMode, int y, int width, int height, const BackgroundRecord*, double zoom,
                    const OutputRegion* region)
{
    ieLoadPlugins();
    if (needsBuilding(keptScreen, rowMode, y)) {
        releaseKept(&keptScreen);
        if (region == nullptr)
            return 0;
        int s = drawingData.prefs.subSampling > 0 ? drawingData.prefs.subSampling : 1;
        ScreenColours colours = {region->red, region->green, region->blue};
        IeSize full = {s * width, s * height};
        int shotWidth = 0, shotHeight = 0;
        int depth = screenShotDimensions(&shotWidth, &shotHeight);
        if (depth != 8 && depth != 32)
            return 0;
        IeFilter* scaled = newIefScale(
            new ScreenRowFilter(&colours, full), std::fabs(zoom / s), std::fabs(zoom / s), ieScaleAreaAverage);
        if (scaled == nullptr)
            return 0;
        IeImgRep* image = ieImgRepConstructor3(scaled, ieSizeAny, 0);
        if (!image->isValid()) {
            ieImageRelease(&image);
            return 0;
        }
        keep(&keptScreen, image);
    }
    deliver(&keptScreen, out, rowMode, y, width, height, true);
    return 1;
}

void ieReleaseCachedImages()
{
    ieLoadPlugins();
    releaseKept(&keptBackground);
    releaseKept(&keptScreen);
}
