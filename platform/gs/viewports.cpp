// Viewports and their pictures. Each document has the paper-space viewport
// (1) and one model-space viewport (2) of one size; an image the module
// shows is kept as it was given and laid over the base picture whenever
// the picture is asked for, so the base always follows the drawing and the
// view. The host's graphics view of a viewport is a small record the
// graphics library hands back to GsRenderFrame.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include "app/hostapp.h"
#include "core/filewrite.h"
#include "core/hostcore.h"
#include "core/pngwrite.h"
#include "core/sysvars.h"
#include "db/database.h"
#include "gs/graphics.h"
#include "ie70/engine.h"
#include "tv/tved.h"
#include "tv/tvgs.h"
#include "tv/tvhost.h"
#include "tv/tvut.h"

// Keeps one record for each document number and builds pictures from it on demand. The calls below
// reach the record through ofCurrent, so they act on whichever document is current at that moment.
// tvgsDisplayImage and loadViewportPicture add to it, and viewportPicture stacks the base, the
// loaded picture and then the images in the order they were shown. A view from tvgsGetGsView leads
// tvgsRenderBasePicture to the base alone. The default size, pixel aspect and dump settings are
// shared by all documents, and graphicsReset puts them back and drops the records.
struct TvGsView {
    int document;
    int viewport;
};

namespace tvplat {
namespace {

constexpr int modelViewport = 2;
constexpr int paperViewport = 1;
// Limits a viewport's sides as well as an image's. At 8192 x 8192 with 4 bytes a pixel a picture
// takes 268,435,456 bytes, which still fits a 32-bit int.
constexpr int largestSide = 8192;

struct Image {
    // left and top are kept as given, even outside the viewport, because setViewportSize can
    // change the size later; the cutting happens anew in each viewportPicture.
    int left, top, width, height, keep;
    std::vector<uint8_t> pixels;
};

// A picture read from a file, laid over the base at the top left.
struct LoadedPicture {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;  // blue, green, red, 255
};

// The arrays are indexed by the viewport number itself, so slot 0 stays empty and a number must
// pass validViewport before it is used as an index.
struct DocumentGraphics {
    int width, height;
    std::vector<Image> images[3];
    std::unique_ptr<TvGsView> views[3];
    LoadedPicture loaded[3];
};

int defaultWidth = 640, defaultHeight = 480;
int aspectWidth = 1, aspectHeight = 1;
// The key is 0 while no document is current. Adding to a map leaves references to its other
// elements valid, so what ofCurrent returns holds until graphicsReset clears the map.
std::map<int, DocumentGraphics> graphics;
std::string dumpFolder;
int dumpCount = 0;

bool validViewport(int viewport) { return viewport == paperViewport || viewport == modelViewport; }

// The default size is copied in when the record is made, so a later setDefaultViewportSize reaches
// only documents that have no record yet. Even a query such as tvgsGetDisplayInfo makes the record
// and so settles its size.
DocumentGraphics& ofCurrent()
{
    Document* d = currentDoc();
    int number = d != nullptr ? d->number() : 0;
    auto found = graphics.find(number);
    if (found == graphics.end())
        found = graphics.emplace(number, DocumentGraphics{defaultWidth, defaultHeight, {}, {}, {}}).first;
    return found->second;
}

// Writes the pixels and the arguments as a pair under one number: the first after setDisplayDump
// is display-0001.png with display-0001.txt. An empty folder name turns this off. A failed write
// is only reported through transcriptf, and the image is still shown.
void dumpImage(int viewport, int left, int top, int width, int height, const uint8_t* pixels, int keep)
{
    if (dumpFolder.empty())
        return;
    ++dumpCount;
    char base[32];
    std::snprintf(base, sizeof base, "display-%04d", dumpCount);
    std::string stem = dumpFolder + "/" + base;
    Picture p;
    p.width = width;
    p.height = height;
    p.pixels.assign(pixels, pixels + static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    std::string why;
    if (!savePicturePng(p, stem + ".png", &why))
        transcriptf("; error: %s\n", why.c_str());
    char line[160];
    std::snprintf(line,
                  sizeof line,
                  "viewport %d left %d top %d width %d height %d keep %d\n",
                  viewport,
                  left,
                  top,
                  width,
                  height,
                  keep);
    if (!writeFileWhole(stem + ".txt", line, &why))
        transcriptf("; error: %s\n", why.c_str());
}

}  // namespace

// With TILEMODE 0, a CVPORT of 5 gives 2 just as 2 does, so the result always passes
// validViewport.
int currentViewport()
{
    if (varShort("TILEMODE") == 0)
        return varShort("CVPORT") == paperViewport ? paperViewport : modelViewport;
    return modelViewport;
}

// The caller gets a picture of its own. Without a database the base stays all zero bytes, and the
// loaded picture and the images are still laid over it.
Picture viewportPicture(int viewport)
{
    DocumentGraphics& g = ofCurrent();
    Picture p;
    p.width = g.width;
    p.height = g.height;
    p.pixels.assign(static_cast<size_t>(g.width) * static_cast<size_t>(g.height) * 4, 0);
    if (Database* db = currentDatabase())
        drawBasePicture(*db, viewport, g.width, g.height, p.pixels.data());
    // Tested after the base is drawn: any other number gets the base alone and never reaches the
    // three-slot arrays.
    if (!validViewport(viewport))
        return p;
    const LoadedPicture& loaded = g.loaded[viewport];
    // A larger picture loses its right and bottom parts, and a smaller one leaves the base showing
    // around it. The two pictures may differ in row length, hence one copy a row. With nothing
    // loaded the height is 0 and the loop does not run.
    for (int y = 0; y < std::min(loaded.height, g.height); ++y) {
        int n = std::min(loaded.width, g.width);
        std::memcpy(p.pixels.data() + 4 * static_cast<size_t>(y) * static_cast<size_t>(g.width),
                    loaded.pixels.data() + 4 * static_cast<size_t>(y) * static_cast<size_t>(loaded.width),
                    4 * static_cast<size_t>(n));
    }
    for (const Image& image : g.images[viewport]) {
        // The image's top row lands on viewport row "top", counted from the
        // bottom; rows and columns outside the viewport are cut.
        int firstRow = g.height - 1 - image.top;
        // In a viewport 480 high, top 99 gives firstRow 380. An image of 200 rows then fills rows
        // 380 to 479, and its last 100 rows are skipped.
        for (int r = 0; r < image.height; ++r) {
            int y = firstRow + r;
            if (y < 0 || y >= g.height)
                continue;
            // With left -10 and width 100 in a viewport 640 wide, x0 is 0 and x1 is 90, and the
            // copy starts at the image's column 10.
            int x0 = std::max(image.left, 0), x1 = std::min(image.left + image.width, g.width);
            if (x0 >= x1)
                continue;
            const uint8_t* from = image.pixels.data() + 4 * (static_cast<size_t>(r) * static_cast<size_t>(image.width) +
                                                             static_cast<size_t>(x0 - image.left));
            uint8_t* to =
                p.pixels.data() + 4 * (static_cast<size_t>(y) * static_cast<size_t>(g.width) + static_cast<size_t>(x0));
            if (image.keep == 0) {
                std::memcpy(to, from, 4 * static_cast<size_t>(x1 - x0));
                continue;
            }
            // An image shown over the current picture (a merge render, a
            // merged REPLAY) leaves that picture where its fourth byte is 0:
            // the renderers' background pixels.
            for (int x = x0; x < x1; ++x, from += 4, to += 4)
                if (from[3] != 0)
                    std::memcpy(to, from, 4);
        }
    }
    return p;
}

// Red and blue change places in each row as writeRgbPng asks for it. The fourth byte is dropped,
// so a pixel where it is 0 is written in its colour like any other.
bool savePicturePng(const Picture& picture, const std::string& path, std::string* error)
{
    return writeRgbPng(
        path,
        picture.width,
        picture.height,
        [&picture](int y, unsigned char* row) {
            const uint8_t* from =
                picture.pixels.data() + 4 * static_cast<size_t>(y) * static_cast<size_t>(picture.width);
            for (int x = 0; x < picture.width; ++x) {
                row[3 * static_cast<size_t>(x)] = from[4 * x + 2];
                row[3 * static_cast<size_t>(x) + 1] = from[4 * x + 1];
                row[3 * static_cast<size_t>(x) + 2] = from[4 * x];
            }
        },
        error);
}

// The views go with their records, so a pointer from tvgsGetGsView must not be used after this.
// SCREENSIZE is not set back here.
void graphicsReset()
{
    graphics.clear();
    screenShotReset();
    defaultWidth = 640;
    defaultHeight = 480;
    aspectWidth = aspectHeight = 1;
    dumpFolder.clear();
    dumpCount = 0;
}

}  // namespace tvplat

using namespace tvplat;

// Gives the number, lower left and upper right of the current viewport first, then of the other
// one in paper space. Both report the whole 0 to 1 square. *list is null whenever building the
// first part fails.
int tvedVports(tvResbuf** list)
{
    if (list == nullptr)
        return TV_ERROR;
    *list = nullptr;
    int current = currentViewport();
    const double lowerLeft[3] = {0, 0, 0}, upperRight[3] = {1, 1, 0};
    tvResbuf* head = tvutBuildList(TVT_SHORT, current, TVT_POINT2D, lowerLeft, TVT_POINT2D, upperRight, 0);
    if (head == nullptr)
        return TV_ERROR;
    // In paper space the model-space viewport is there too.
    if (varShort("TILEMODE") == 0) {
        int other = current == paperViewport ? modelViewport : paperViewport;
        tvResbuf* tail = head;
        while (tail->next != nullptr)
            tail = tail->next;
        tail->next = tvutBuildList(TVT_SHORT, other, TVT_POINT2D, lowerLeft, TVT_POINT2D, upperRight, 0);
    }
    *list = head;
    return TV_NORMAL;
}

int tvgsGetDisplayInfo(int32_t info[4])
{
    if (info == nullptr)
        return TV_ERROR;
    DocumentGraphics& g = ofCurrent();
    info[0] = g.width;
    info[1] = g.height;
    info[2] = aspectWidth;
    info[3] = aspectHeight;
    return TV_NORMAL;
}

// The last two values are the highest pixel positions, not the size: 640 x 480 gives 0, 0, 639,
// 479. A wrong number clears info and is still an error.
int tvgsGetViewportInfo(int viewport, int32_t info[4])
{
    if (info == nullptr)
        return TV_ERROR;
    if (!validViewport(viewport)) {
        info[0] = info[1] = info[2] = info[3] = 0;
        return TV_ERROR;
    }
    DocumentGraphics& g = ofCurrent();
    info[0] = 0;
    info[1] = 0;
    info[2] = g.width - 1;
    info[3] = g.height - 1;
    return TV_NORMAL;
}

// The checks must come first, because dumpImage and the copy each read width * height * 4 bytes
// from pixels. Since the image is copied, the caller may reuse its buffer afterwards. Images pile
// up, later ones over earlier ones, until tvgsRemoveAnonymousGraphics or graphicsReset drops them.
int tvgsDisplayImage(int viewport, int left, int top, int width, int height, const void* pixels, int keep)
{
    if (!validViewport(viewport) || pixels == nullptr || width <= 0 || height <= 0 || width > largestSide ||
        height > largestSide)
        return TV_ERROR;
    const auto* bytes = static_cast<const uint8_t*>(pixels);
    dumpImage(viewport, left, top, width, height, bytes, keep);
    Image image{left, top, width, height, keep, {}};
    image.pixels.assign(bytes, bytes + static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    ofCurrent().images[viewport].push_back(std::move(image));
    return TV_NORMAL;
}

// A picture from loadViewportPicture stays. An unknown viewport changes nothing and still gives
// TV_NORMAL.
int tvgsRemoveAnonymousGraphics(int viewport)
{
    if (validViewport(viewport))
        ofCurrent().images[viewport].clear();
    return TV_NORMAL;
}

// The width follows from the pixel sizes: a VIEWSIZE of 9 at 640 x 480 gives 12 by 9. Either
// pointer may be null.
int tvgsReComputeVS(double* xExtent, double* yExtent)
{
    DocumentGraphics& g = ofCurrent();
    double size = varReal("VIEWSIZE");
    if (xExtent != nullptr)
        *xExtent = g.height > 0 ? size * g.width / g.height : size;
    if (yExtent != nullptr)
        *yExtent = size;
    return TV_NORMAL;
}

// The record owns the view, so the caller must not delete it; later calls for the same document
// and viewport return the same pointer. With create 0 the answer is null until a view has been
// made.
TvGsView* tvgsGetGsView(int viewport, int create)
{
    if (!validViewport(viewport))
        return nullptr;
    DocumentGraphics& g = ofCurrent();
    std::unique_ptr<TvGsView>& view = g.views[viewport];
    if (!view && create != 0) {
        Document* d = currentDoc();
        view = std::make_unique<TvGsView>(TvGsView{d != nullptr ? d->number() : 0, viewport});
    }
    return view.get();
}

// Answers 1 or 0, not a TV_ code. The database is taken from the current document, so a view made
// for another one is refused. The size is the caller's and need not be the viewport's; pixels must
// have room for width * height * 4 bytes.
int tvgsRenderBasePicture(TvGsView* view, void* pixels, int width, int height)
{
    Document* d = currentDoc();
    if (view == nullptr || pixels == nullptr || width <= 0 || height <= 0 || d == nullptr ||
        view->document != d->number())
        return 0;
    drawBasePicture(d->db(), view->viewport, width, height, static_cast<uint8_t*>(pixels));
    return 1;
}

bool tvhost::setViewportSize(int width, int height)
{
    if (width < 1 || height < 1 || width > largestSide || height > largestSide)
        return false;
    DocumentGraphics& g = ofCurrent();
    g.width = width;
    g.height = height;
    double screen[3] = {static_cast<double>(width), static_cast<double>(height), 0.0};
    setVarPoint("SCREENSIZE", screen);
    return true;
}

bool tvhost::setDefaultViewportSize(int width, int height)
{
    if (width < 1 || height < 1 || width > largestSide || height > largestSide)
        return false;
    defaultWidth = width;
    defaultHeight = height;
    double screen[3] = {static_cast<double>(width), static_cast<double>(height), 0.0};
    setVarPoint("SCREENSIZE", screen);
    return true;
}

// Values below 1 become 1, so tvgsGetDisplayInfo never answers an aspect of 0.
void tvhost::setPixelAspect(int width, int height)
{
    aspectWidth = width > 0 ? width : 1;
    aspectHeight = height > 0 ? height : 1;
}

// Viewport 0 stands for the current one. error must not be null, as the message is written without
// a test.
bool tvhost::saveViewport(const std::string& path, int viewport, std::string* error)
{
    int number = viewport == 0 ? currentViewport() : viewport;
    if (!validViewport(number)) {
        *error = "there is no viewport " + std::to_string(viewport);
        return false;
    }
    return savePicturePng(viewportPicture(number), path, error);
}

// An empty path takes the loaded picture away. A failure leaves the earlier picture in place,
// since loaded is assigned only when the new one is complete.
bool tvhost::loadViewportPicture(const std::string& path, int viewport, std::string* error)
{
    int number = viewport == 0 ? currentViewport() : viewport;
    if (!validViewport(number)) {
        *error = "there is no viewport " + std::to_string(viewport);
        return false;
    }
    LoadedPicture& loaded = ofCurrent().loaded[number];
    if (path.empty()) {
        loaded = LoadedPicture{};
        return true;
    }
    IeImgRep* image = tvie::readImageFile(path, true, error);
    if (image == nullptr)
        return false;
    IeSize size{};
    std::vector<uint8_t> rgba;
    bool whole = image->isValid() && tvie::pullRgba(image->reader(ieSizeFull, ieOffsetOrigin, 0, -1, 0), &size, &rgba);
    // The pixels are already in rgba by now, so the image is released once, ahead of both the
    // failing and the normal way out.
    image->release();
    if (!whole) {
        if (error->empty())
            *error = path + " cannot be read as a picture";
        return false;
    }
    LoadedPicture picture;
    picture.width = size.width;
    picture.height = size.height;
    picture.pixels.resize(rgba.size());
    // Red and blue change places and the file's own alpha is replaced by 255, so the loaded
    // picture covers the base fully.
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
        picture.pixels[i] = rgba[i + 2];
        picture.pixels[i + 1] = rgba[i + 1];
        picture.pixels[i + 2] = rgba[i];
        picture.pixels[i + 3] = 255;
    }
    loaded = std::move(picture);
    return true;
}

void tvhost::setDisplayDump(const std::string& folder)
{
    dumpFolder = folder;
    dumpCount = 0;
}
