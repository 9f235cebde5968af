// The image-engine table format. The kit asks the newest format first, so
// this one declines the names its own TGA, BMP and table-file formats
// read. An image-file table is decoded by the engine at every get; the
// kit reads a file table once into memory, so that is once a table. The
// gradient is computed once, when its table is made, from the background
// record as it stands then.
#include "output/kitimageformat.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "drawingdata/renderdata.h"
#include "kit/kit.h"
#include "output/backgrounds.h"
#include "output/imagebridge.h"

namespace {

// The length without the terminator. This works only while kitGradientName is an array; sizeof a
// pointer would give the pointer's size.
constexpr std::size_t gradientNameLength = sizeof kitGradientName - 1;
// Four bytes a texel for a square block, multiplied as size_t from the first factor on.
constexpr std::size_t gradientTexelBytes = std::size_t(4) * kitGradientSide * kitGradientSide;

int32_t formatIndex = -1;

// What a table keeps between the kit's calls, held in formatState from create to close. A gradient
// table uses gradientTexels and leaves width and height at 0; a file table uses the two sizes and
// leaves the texels null. The state owns both strings and the texels.
struct IeTableState {
    char* name;
    char* searchPath;
    int32_t gradient;
    unsigned char* gradientTexels;
    int32_t width;
    int32_t height;
};

// Compares only the end of the name, so a folder in front of it does not matter. The length test
// keeps the pointer from falling before the start of a shorter name.
bool isGradientName(const char* name)
{
    std::size_t n = std::strlen(name);
    return n >= gradientNameLength && std::strcmp(name + n - gradientNameLength, kitGradientName) == 0;
}

// The three extensions the kit's own formats read, in any case.
bool isKitOwnExtension(const char* name)
{
    // "wood.TGA" has 8 characters: the dot is at 4, and the three letters from 5 on become "tga".
    // An extension of any other length fails the test for the dot.
    std::size_t n = std::strlen(name);
    if (n < 4 || name[n - 4] != '.')
        return false;
    char ext[4];
    // The cast matters for letters above 127, because tolower is undefined for a negative char.
    for (int i = 0; i < 3; ++i)
        ext[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[n - 3 + i])));
    ext[3] = '\0';
    return std::strcmp(ext, "tga") == 0 || std::strcmp(ext, "bmp") == 0 || std::strcmp(ext, "map") == 0;
}

// Allocated with malloc because freeState gives it back with free.
char* copyText(const char* text)
{
    std::size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(n));
    if (copy != nullptr)
        std::memcpy(copy, text, n);
    return copy;
}

// Also takes a half-built state: calloc left the members not yet filled as null, and free ignores
// null.
void freeState(IeTableState* state)
{
    if (state == nullptr)
        return;
    std::free(state->name);
    std::free(state->searchPath);
    std::free(state->gradientTexels);
    std::free(state);
}

// Fills the operation slots for which this format has nothing to do; 0 reports success.
int32_t noop(Table*) { return 0; }
// Reports no rows handled, so that the count is defined for the caller.
int32_t noopRows(Table*, int32_t*, int32_t, int32_t* done, void*)
{
    if (done != nullptr)
        *done = 0;
    return 0;
}

// Builds the state completely before the table sees it. Each failure frees what exists and answers
// kTblNotFound, so formatState is set only on success.
int32_t ieTableCreate(Table* table, const char* searchPath, const char* name, int32_t, const char*)
{
    if (name == nullptr)
        return kTblNotFound;
    IeTableState* state = static_cast<IeTableState*>(std::calloc(1, sizeof(IeTableState)));
    if (state == nullptr)
        return kTblNotFound;
    state->name = copyText(name);
    // The second copy is made inside the condition, and only when there is a search path; a null
    // path is valid and stays null.
    if (state->name == nullptr || (searchPath != nullptr && (state->searchPath = copyText(searchPath)) == nullptr)) {
        freeState(state);
        return kTblNotFound;
    }
    if (isGradientName(name)) {
        state->gradient = 1;
        state->gradientTexels = static_cast<unsigned char*>(std::malloc(gradientTexelBytes));
        // The background is drawn into the texels now, so a later change to the record shows only
        // in a table created after it.
        if (state->gradientTexels == nullptr ||
            !kitGradientImage(state->gradientTexels, kitGradientSide, kitGradientSide, &drawingData.background)) {
            freeState(state);
            return kTblNotFound;
        }
    } else {
        ieLoadPlugins();
        IeImgRep* image = ieOpenImageFile(name);
        if (image == nullptr) {
            freeState(state);
            return kTblNotFound;
        }
        // The file is opened here just for its size, which ieTableOpen needs; imageGet opens it
        // again for the pixels.
        state->width = image->size().width;
        state->height = image->size().height;
        ieImageRelease(&image);
    }
    table->formatState = state;
    return 0;
}

// Passes on the sizes that ieTableCreate stored, so create must have succeeded first; without a
// state the answer is kTblMissingArg.
int32_t ieTableOpen(Table* table)
{
    const IeTableState* state = static_cast<const IeTableState*>(table->formatState);
    if (state == nullptr)
        return kTblMissingArg;
    int32_t sizes[2] = {kitGradientSide, kitGradientSide};
    if (state->gradient == 0) {
        sizes[0] = state->width;
        sizes[1] = state->height;
    }
    const int32_t aspect[2] = {1, 1};
    setTableSize(table, sizes);
    setTableAspect(table, aspect);
    return 0;
}

// Clearing formatState makes a second close harmless and lets ieTableOpen and imageGet recognise a
// closed table.
int32_t ieTableClose(Table* table)
{
    if (table == nullptr || table->formatState == nullptr)
        return 0;
    freeState(static_cast<IeTableState*>(table->formatState));
    table->formatState = nullptr;
    return 0;
}

// The gradient's texels from (x0, y0) on, only those inside the block: a
// request past its end gets what remains.
int32_t gradientGet(const IeTableState* state, const int32_t xy[2], int32_t count, int32_t* done, void* buffer)
{
    // The texels lie in one block, so a request that passes the end of a row runs on into the
    // next. The position is computed in 64 bits, where a large y cannot overflow before the range
    // test.
    long long first = static_cast<long long>(xy[1]) * kitGradientSide + xy[0];
    long long total = static_cast<long long>(kitGradientSide) * kitGradientSide;
    long long n = 0;
    // A start outside the block delivers nothing. Otherwise the count is cut to the texels left:
    // with 3 left, a request for 10 gives 3.
    if (count > 0 && xy[0] >= 0 && xy[1] >= 0 && xy[0] < kitGradientSide && first < total)
        n = count < total - first ? count : total - first;
    if (n > 0)
        std::memcpy(buffer, state->gradientTexels + 4 * first, static_cast<std::size_t>(4 * n));
    *done = static_cast<int32_t>(n);
    return 0;
}

// The shared getter for both table types, where bytes is 4 or 3 and also the step through the
// buffer. It returns 0 in every case, so *done is what tells the caller how many texels arrived.
int32_t imageGet(Table* table, int32_t xy[2], int32_t count, int32_t* done, void* buffer, int bytes)
{
    const IeTableState* state = static_cast<const IeTableState*>(table->formatState);
    *done = 0;
    if (state == nullptr)
        return 0;
    if (state->gradient != 0) {
        // The gradient is kept only as four-byte texels; a three-byte request for it delivers
        // none.
        if (bytes == 4)
            return gradientGet(state, xy, count, done, buffer);
        return 0;
    }
    IeImgRep* image = ieOpenImageFile(state->name);
    if (image == nullptr)
        return 0;
    IeRowAccess* rows = image->rowAccess(ieSizeFull, 0);
    IeSize size = image->size();
    unsigned char* out = static_cast<unsigned char*>(buffer);
    int32_t delivered = 0;
    int32_t x = xy[0] < 0 ? 0 : xy[0];
    // Texels run on across rows: in an image 10 wide, a start at (8, 0) with count 5 gives columns
    // 8 and 9 of row 0, then 0 to 2 of row 1. x goes back to 0 after the first row, and negative
    // starts begin at 0.
    for (int32_t y = xy[1] < 0 ? 0 : xy[1]; y < size.height && delivered < count; ++y, x = 0) {
        for (; x < size.width && delivered < count; ++x, ++delivered, out += bytes) {
            if (bytes == 4)
                iePixelToRgba(image, x, y, rows, out);
            else
                iePixelToRgb(image, x, y, rows, out);
        }
    }
    // The row access goes before the image it reads from.
    delete rows;
    ieImageRelease(&image);
    *done = delivered;
    return 0;
}

int32_t ieTableGetRgba(Table* table, int32_t xy[2], int32_t count, int32_t* done, void* buffer)
{
    return imageGet(table, xy, count, done, buffer, 4);
}

int32_t ieTableGetRgb(Table* table, int32_t xy[2], int32_t count, int32_t* done, void* buffer)
{
    return imageGet(table, xy, count, done, buffer, 3);
}

}  // namespace

int registerIeImageReader(VlContext* ctx)
{
    ieLoadPlugins();
    // addFormat reports success as 0, which is turned into this module's 1.
    return addFormat(ctx, ieFormatProbe, ieFormatRegister, 2, &formatIndex) == 0 ? 1 : 0;
}

void restoreKitImageFormats(VlContext* ctx) { resetFormats(ctx); }

// The cheap name tests come first, because the last one opens the file. The kit's own extensions
// are declined even when the engine could read them.
int32_t ieFormatProbe(const char*, const char* name)
{
    if (name == nullptr)
        return 0;
    if (isKitOwnExtension(name))
        return 0;
    if (isGradientName(name))
        return 1;
    return canReadImageFile(name);
}

// Both table types share every operation except the getter, which sets the bytes per texel. Any
// other type is refused, since imageGet writes only these two layouts.
int32_t ieFormatRegister(Table* table)
{
    if (table->type == kTblTypeRGBA8)
        return setFormatOps(table, ieTableGetRgba, noopRows, noop, ieTableCreate, ieTableOpen, noop, ieTableClose);
    if (table->type == kTblTypeRGB8)
        return setFormatOps(table, ieTableGetRgb, noopRows, noop, ieTableCreate, ieTableOpen, noop, ieTableClose);
    return kTblUnsupported;
}

// The caller provides 4 * width * height bytes, filled row by row without gaps, which is the
// layout gradientGet counts on.
int kitGradientImage(unsigned char* texels, int width, int height, const BackgroundRecord* record)
{
    ieLoadPlugins();
    IeImgRep* image = ieImgRepConstructor3(newBackgroundGradient(width, height, record, true), ieSizeAny, 0);
    IeRowAccess* rows = image->rowAccess(ieSizeFull, 0);
    for (int y = 0; y < height; ++y)
        ieRowToRgba(image, y, rows, width, texels + std::size_t(4) * width * y);
    delete rows;
    ieImageRelease(&image);
    return 1;
}
