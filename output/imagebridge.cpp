// The image-engine bridge. The engine is loaded once per module life; the
// images it hands out are counted references that the bridge drops as
// soon as it is done with them.
#include "output/imagebridge.h"

#include <cstring>

#include "pipeline/mapsearch.h"

namespace {

// Set after one pass over the names, whatever each load answered, so a plug-in that is missing is
// not tried again.
bool pluginsLoaded = false;

// Readers, the LZW decoder and the writers, in the order the engine
// expects them.
const char* const pluginNames[] = {
    "iebmprd70.dll",
    "iepngrd70.dll",
    "iejfifrd70.dll",
    "ietgard70.dll",
    "ielzwdec70.dll",
    "ietiffrd70.dll",
    "iegifrd70.dll",
    "iepcxrd70.dll",
    "iebmpwr70.dll",
    "ietgawr70.dll",
    "ietiffwr70.dll",
};

// The image of a name the map search finds, or null.
IeImgRep* openMapImage(const char* name)
{
    // An empty or null name is answered before the map search runs. The caller owns the reference
    // returned at the end.
    if (name == nullptr || name[0] == '\0')
        return nullptr;
    const char* path = mapFindFile(name);
    if (path == nullptr || !fileExists(path))
        return nullptr;
    return ieOpenImageFile(path);
}

}  // namespace

int returnTrue() { return 1; }

void ieLoadPlugins()
{
    if (pluginsLoaded)
        return;
    // The callback is installed before the first plug-in is loaded.
    csRep.setCallback(returnTrue);
    for (const char* name : pluginNames)
        ieRep.loadPlugIn(name, 1);
    pluginsLoaded = true;
}

// Loads no plug-ins itself, so ieLoadPlugins must have run before. The reference returned belongs
// to the caller, who drops it with release or ieImageRelease.
IeImgRep* ieOpenImageFile(const char* path)
{
    IeFileDesc* desc = ieFileDescConstructor2(path, nullptr, 0);
    if (desc == nullptr)
        return nullptr;
    IeImgRep* image = ieImgRepConstructor7(*desc, 0, ieSizeAny, 0);
    // The descriptor is needed only to construct the image, so its reference goes before the
    // result is judged and no return path can leak it.
    desc->release();
    // A file that no reader knows can still yield an image object; isValid tells the two apart,
    // and the useless one is dropped here so that callers need test only for null.
    if (image != nullptr && !image->isValid()) {
        image->release();
        image = nullptr;
    }
    return image;
}

// Answers by really opening the file, so it costs an open each time; the image is dropped at once.
int canReadImageFile(const char* name)
{
    ieLoadPlugins();
    IeImgRep* image = openMapImage(name);
    if (image == nullptr)
        return 0;
    image->release();
    return 1;
}

int getImageFileSize(const char* name, int* width, int* height)
{
    ieLoadPlugins();
    IeImgRep* image = openMapImage(name);
    if (image == nullptr)
        return 0;
    *width = image->size().width;
    *height = image->size().height;
    image->release();
    return 1;
}

// Column x is checked here, while an unusable y shows only as a null row. Byte pixels without a
// colour space, or with one that is neither palette nor grey, also leave out untouched.
void iePixelToRgba(IeImgRep* image, int x, int y, IeRowAccess* rows, unsigned char out[4])
{
    if (image == nullptr || rows == nullptr || x < 0 || x >= image->size().width)
        return;
    const uint8_t* row = rows->row(y);
    if (row == nullptr)
        return;
    switch (image->pixTyp()) {
    case iePixTypBit: {
        uint32_t word;
        // Bit pixels are packed 32 to a word: x = 37 reads the word at byte 4 and tests
        // ieBitPos[5]. The copy avoids any demand on the row's alignment.
        std::memcpy(&word, row + 4 * (x / 32), 4);
        unsigned char v = (word & ieBitPos[x % 32]) != 0 ? 255 : 0;
        out[0] = out[1] = out[2] = v;
        out[3] = 255;
        break;
    }
    case iePixTypByte: {
        CsSpaceRep* space = image->colorSpace();
        unsigned char v = row[x];
        if (space == nullptr)
            break;
        if (space->kind() == csKindPalette || space->kind() == csKindPaletteAlpha) {
            space->entry(v, out);
        } else if (space->kind() == csKindGrey) {
            out[0] = out[1] = out[2] = v;
            out[3] = 255;
        }
        break;
    }
    // The fourth byte of this type is not alpha, so only three are copied and the pixel is made
    // opaque.
    case iePixTypRgbx:
        std::memcpy(out, row + 4 * x, 3);
        out[3] = 255;
        break;
    case iePixTypRgba: std::memcpy(out, row + 4 * x, 4); break;
    default: break;
    }
}

void iePixelToRgb(IeImgRep* image, int x, int y, IeRowAccess* rows, unsigned char out[3])
{
    // Seeded with the caller's colour, so a pixel that iePixelToRgba does not deliver comes back
    // unchanged.
    unsigned char rgba[4] = {out[0], out[1], out[2], 0};
    iePixelToRgba(image, x, y, rows, rgba);
    std::memcpy(out, rgba, 3);
}

void ieRowToRgba(IeImgRep* image, int y, IeRowAccess* rows, int width, unsigned char* out)
{
    // Cleared before any test, so a null image, a missing row and the columns past the image all
    // read as zero. The caller's buffer must hold four bytes for each of width pixels.
    std::memset(out, 0, static_cast<std::size_t>(width) * 4);
    if (image == nullptr || rows == nullptr)
        return;
    int have = width < image->size().width ? width : image->size().width;
    const uint8_t* row = rows->row(y);
    if (row == nullptr || have <= 0)
        return;
    // The two true-colour types are the backgrounds' every row: copy them
    // whole rather than a pixel at a time.
    if (image->pixTyp() == iePixTypRgba) {
        std::memcpy(out, row, static_cast<std::size_t>(have) * 4);
    } else if (image->pixTyp() == iePixTypRgbx) {
        std::memcpy(out, row, static_cast<std::size_t>(have) * 4);
        for (int x = 0; x < have; ++x)
            out[4 * x + 3] = 255;
    } else {
        for (int x = 0; x < have; ++x)
            iePixelToRgba(image, x, y, rows, out + 4 * x);
    }
}

// Emptying the handle makes a second call on it do nothing, so cleanup code need not track what
// was already dropped.
void ieImageRelease(IeImgRep** handle)
{
    if (handle == nullptr || *handle == nullptr)
        return;
    (*handle)->release();
    *handle = nullptr;
}

unsigned char ieBytePixel(IeRowAccess* rows, int x, int y)
{
    if (rows == nullptr || x < 0)
        return 0;
    const uint8_t* row = rows->row(y);
    return row != nullptr ? row[x] : 0;
}

void pasteImage(IeImgRep** destination, IeImgRep** source, int x, int y, double fx, double fy)
{
    if (destination == nullptr || source == nullptr || *destination == nullptr || *source == nullptr)
        return;
    // A factor of exactly 0 mirrors as well as a negative one; the size of the factors is not
    // used, so nothing is scaled.
    int mirror = (fx <= 0 ? ieMirrorLeftRight : 0) | (fy <= 0 ? ieMirrorTopBottom : 0);
    IeSize region = ieSizeFull;
    IeOffset offset = ieOffsetOrigin;
    IeOffset position = {x, y};
    // Unless a coordinate is negative the whole source is written. With x = -10 and a source 100
    // wide, the region is 90 wide, starts at source column 10 and lands at column 0.
    if (x < 0 || y < 0) {
        region = (*source)->size();
        if (x < 0) {
            region.width += x;
            // Mirrored, the columns cut off at the left are the source's rightmost ones, so the
            // region keeps its start at 0 and loses its far end. The same holds for rows below.
            offset.x = (mirror & ieMirrorLeftRight) != 0 ? 0 : -x;
            position.x = 0;
        }
        if (y < 0) {
            region.height += y;
            offset.y = (mirror & ieMirrorTopBottom) != 0 ? 0 : -y;
            position.y = 0;
        }
        // A source wholly left of or above the destination shows nothing;
        // an empty region would stand for the whole image.
        if (region.width <= 0 || region.height <= 0)
            return;
    }
    (*destination)->write((*source)->reader(region, offset, mirror, -1, 0), position, -1, 0, 0, iePixelNull, 0);
}
