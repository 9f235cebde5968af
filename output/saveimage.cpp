// SAVEIMG's command, argument form and 32-bit writer. Every file is
// written to a temporary beside it and renamed over the name only when
// every write succeeded, so a failed save keeps an earlier file whole and
// never removes one it did not make; a failure is said and answered as
// one (nil), never with the saved message.
#include "output/saveimage.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "output/imagebridge.h"
#include "output/outputstage.h"
#include "output/screenshot.h"
#include "shell/callcontext.h"
#include "shell/filewrite.h"
#include "shell/memory.h"
#include "shell/msgprint.h"
#include "shell/report.h"
#include "shell/scopeguard.h"
#include "shell/unavailable.h"

namespace {

SaveImageRequest request = {};

constexpr int saveImageDialogFunction = 113;

const char* typeExtension(int type)
{
    switch (type) {
    case saveImageTga: return ".tga";
    case saveImageTiff: return ".tif";
    case saveImageBmp: return ".bmp";
    default: return nullptr;
    }
}

const char* engineFormat(int type)
{
    switch (type) {
    case saveImageTga: return "TGA";
    case saveImageTiff: return "TIFF";
    case saveImageBmp: return "BMP";
    default: return nullptr;
    }
}

// The type of the first three letters of a text, lowered; 0 for none.
int typeOfText(const char* text)
{
    char three[4] = {};
    for (int i = 0; i < 3 && text[i] != '\0'; ++i)
        three[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
    if (std::strcmp(three, "tga") == 0)
        return saveImageTga;
    if (std::strcmp(three, "tif") == 0)
        return saveImageTiff;
    if (std::strcmp(three, "bmp") == 0)
        return saveImageBmp;
    return 0;
}

// The name without its extension, cut to the longest a request keeps,
// made from a copy so that the caller's text stays as it was.
void keepName(const char* text)
{
    std::string name(text);
    std::size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.resize(dot);
    if (name.size() > static_cast<std::size_t>(saveImageNameLength))
        name.resize(saveImageNameLength);
    std::memcpy(request.fileName, name.c_str(), name.size() + 1);
    request.haveName = true;
}

bool isInteger(const tvResbuf* item) { return item->code == TVT_SHORT || item->code == TVT_LONG; }
long integerOf(const tvResbuf* item) { return item->code == TVT_SHORT ? item->value.i16 : long(item->value.i64); }

// The compression keyword of the argument form: 0 when taken, else the
// message number.
int checkCompression(const char* text, int type, char* lowered)
{
    std::size_t n = std::strlen(text);
    if (n != 3 && n != 4)
        return 47;
    for (std::size_t i = 0; i <= n; ++i)
        lowered[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
    if (std::strcmp(lowered, "rle") == 0)
        return type == saveImageTga ? 0 : 47;
    if (std::strcmp(lowered, "lzw") == 0 || std::strcmp(lowered, "pack") == 0)
        return type == saveImageTiff ? 0 : 48;
    return std::strcmp(lowered, "none") == 0 ? 0 : 49;
}

void alert(int set, int number, const char* value)
{
    std::string text = msgFormat(set, number, value);
    printAlert(text.c_str());
}

// The image-engine filter that hands the copied part of a 32-bit shot to
// the engine's writer a row at a time, with the shot's blue, green, red
// order turned into red, green, blue.
class SaveImageFilter final : public IeFilter {
public:
    SaveImageFilter(IeSize size, const unsigned char* pixels) : IeFilter(0), source_(pixels)
    {
        init(size, iePixTypRgba, csRgb);
        rowBuffer_ = newIeBuffer(static_cast<std::size_t>(bytesPerRow()), nullptr);
    }
    ~SaveImageFilter() override
    {
        if (rowBuffer_ != nullptr)
            rowBuffer_->release();
    }
    const uint8_t* produceRow() override
    {
        int width = size().width;
        uint8_t* row = rowBuffer_->data();
        for (int x = 0; x < width; ++x) {
            row[4 * x] = source_[4 * x + 2];
            row[4 * x + 1] = source_[4 * x + 1];
            row[4 * x + 2] = source_[4 * x];
            row[4 * x + 3] = source_[4 * x + 3];
        }
        source_ += 4 * static_cast<std::size_t>(width);
        return row;
    }

private:
    IeBuffer* rowBuffer_ = nullptr;
    const unsigned char* source_;
};

// The open file of the writer at work: kept when every write went well,
// else its temporary removed.
void closeOpenFile()
{
    if (request.openFile == nullptr)
        return;
    FileWriteStream* stream = request.openFile;
    request.openFile = nullptr;
    if (request.failure != 0) {
        fileWriteAbandon(stream);
        return;
    }
    std::string why;
    if (!fileWriteCommit(stream, &why)) {
        request.failure = 1;
        alert(81, 80, why.c_str());
    }
}

}  // namespace

SaveImageRequest& saveImageRequest() { return request; }

int setSaveImageArgs(const char* name, const char* type, short x, short y, short width, short height,
                     const char* compression)
{
    keepName(name != nullptr ? name : "");
    char lowered[5];
    // Only a keyword the argument form would take is kept: at most four
    // characters fit the request's field.
    if (compression != nullptr && checkCompression(compression, typeOfText(type != nullptr ? type : ""), lowered) == 0)
        std::memcpy(request.compression, lowered, sizeof lowered);
    request.x = x;
    request.y = y;
    request.width = width;
    request.height = height;
    int t = type != nullptr ? typeOfText(type) : 0;
    if (t != 0)
        request.type = static_cast<std::int16_t>(t);
    return 1;
}

int parseSaveImageArgs(const tvResbuf* args)
{
    const tvResbuf* items[8] = {};
    int count = 0;
    for (const tvResbuf* r = args; r != nullptr && count < 8; r = r->next)
        items[count++] = r;
    // 1. The name.
    if (items[0]->code != TVT_STR || items[0]->value.text == nullptr) {
        msgPrint(81, 25);
        return 0;
    }
    const char* text = items[0]->value.text;
    if (text[0] == '.') {
        msgPrint(81, 68);
        return 0;
    }
    if (text[0] == '\0') {
        msgPrint(81, 69);
        return 0;
    }
    keepName(text);
    // 2. The type.
    if (items[1]->code != TVT_STR || items[1]->value.text == nullptr) {
        msgPrint(81, 27);
        return 0;
    }
    int type = typeOfText(items[1]->value.text);
    if (type == 0) {
        msgPrint(81, 26);
        return 0;
    }
    request.type = static_cast<std::int16_t>(type);
    // 3. The whole viewport unless the rectangle says otherwise.
    const ViewportOutputState& vp = viewportOutputState();
    int vw = vp.width, vh = vp.height;
    request.x = 0;
    request.y = 0;
    request.width = static_cast<std::int16_t>(vw);
    request.height = static_cast<std::int16_t>(vh);
    if (count <= 3)
        return 1;
    // 5, 6. The part's lower left corner.
    struct Corner {
        std::int16_t* value;
        int limit, outside, outsideSizes, wrongKind;
    } corners[] = {{&request.x, vw, 39, 40, 29}, {&request.y, vh, 41, 42, 30}};
    for (int i = 0; i < 2; ++i) {
        const tvResbuf* item = items[3 + i];
        const Corner& c = corners[i];
        if (item->code == TVT_NIL)
            continue;
        if (!isInteger(item)) {
            msgPrint(81, c.wrongKind);
            return 0;
        }
        long v = integerOf(item);
        if (v < 0 || v > c.limit) {
            msgPrint(81, c.outside);
            msgPrint(81, c.outsideSizes, vw, vh);
            return 0;
        }
        *c.value = static_cast<std::int16_t>(v);
    }
    // 7, 8. Its width and height, cut to the room the viewport has.
    struct Side {
        std::int16_t* value;
        int room, from, notPositive, tooLarge, wrongKind;
    } sides[] = {{&request.width, vw - request.x, request.x, 43, 44, 31},
                 {&request.height, vh - request.y, request.y, 45, 46, 32}};
    for (int i = 0; i < 2; ++i) {
        const tvResbuf* item = items[5 + i];
        const Side& s = sides[i];
        long v = s.room;
        if (item->code != TVT_NIL) {
            if (!isInteger(item)) {
                msgPrint(81, s.wrongKind);
                return 0;
            }
            v = integerOf(item);
            if (v > 0 && v > s.room) {
                msgPrint(81, s.tooLarge, s.from, s.room);
                v = s.room;
            }
        }
        // A corner on the far edge leaves no room: there is no part to
        // save, as with a side that is not positive.
        if (v <= 0) {
            msgPrint(81, s.notPositive);
            return 0;
        }
        *s.value = static_cast<std::int16_t>(v);
    }
    if (count == 7)
        return 1;
    // 9. The compression.
    if (items[7]->code != TVT_STR || items[7]->value.text == nullptr) {
        msgPrint(81, 33);
        return 0;
    }
    char lowered[5];
    int refused = checkCompression(items[7]->value.text, type, lowered);
    if (refused != 0) {
        msgPrint(81, refused);
        return 0;
    }
    std::memcpy(request.compression, lowered, sizeof lowered);
    return 1;
}

int saveImageTestFile(const char* name, int type)
{
    const char* extension = typeExtension(type);
    if (extension == nullptr)
        return 0;
    closeOpenFile();
    std::snprintf(request.fullFileName, sizeof request.fullFileName, "%s%s", name, extension);
    std::string why;
    if (!fileCanBeWritten(request.fullFileName, &why)) {
        request.failure = 1;
        alert(81, 61, request.fullFileName);
        return 0;
    }
    return 1;
}

int saveImageViaEngine(const char* name, int x, int y, int width, int height, int type, int viewportWidth,
                       int viewportHeight)
{
    ieLoadPlugins();
    const char* format = engineFormat(type);
    if (format == nullptr) {
        std::printf("Can't save in this file format.\n");
        request.failure = 1;
        return 0;
    }
    int shotWidth = 0, shotHeight = 0;
    screenShotDimensions(&shotWidth, &shotHeight);
    std::size_t rowBytes = 4 * static_cast<std::size_t>(width);
    unsigned char* block = static_cast<unsigned char*>(rendMalloc(rowBytes * static_cast<std::size_t>(height)));
    bool whole = x + width <= shotWidth;
    for (int i = 0, r = viewportHeight - y - height; whole && i < height; ++i, ++r) {
        const unsigned char* row = screenShotGetRow(x, r);
        if (row == nullptr)
            whole = false;
        else
            std::memcpy(block + rowBytes * static_cast<std::size_t>(i), row, rowBytes);
    }
    (void)viewportWidth;
    int saved = 0;
    std::string full = std::string(name) + typeExtension(type);
    if (whole) {
        IeImgRep* image = ieImgRepConstructor3(new SaveImageFilter(IeSize{width, height}, block), ieSizeAny, 0);
        IeFileDesc* desc = ieFileDescConstructor2(full.c_str(), format, 1);
        saved = image->isValid() && desc != nullptr ? image->save(desc, 0) : 0;
        if (desc != nullptr)
            desc->release();
        ieImageRelease(&image);
    }
    rendFree(block);
    if (saved == 0) {
        request.failure = 1;
        alert(81, 80, full.c_str());
    }
    return saved;
}

int saveImageWrite()
{
    if (screenShotTake(viewportOutputState().viewportNumber) == 0) {
        msgPrint(81, 82);
        return 2;
    }
    int depth = screenShotGetSize();
    request.failure = 0;
    // The writers show catalogue texts and allocate while the file is open,
    // and either can end the call: the temporary is removed then and the
    // shot let go, as after a failed write.
    ScopeGuard onAbort([] {
        request.failure = 1;
        closeOpenFile();
        screenShotRelease();
    });
    const SaveImageRequest& r = request;
    if (depth == 8) {
        switch (r.type) {
        case saveImageTga: saveTga8(request.fileName, r.x, r.y, r.width, r.height); break;
        case saveImageTiff: saveTiff8(request.fileName, r.x, r.y, r.width, r.height); break;
        case saveImageBmp: saveBmp8(request.fileName, r.x, r.y, r.width, r.height); break;
        default: request.failure = 1; break;
        }
    } else if (depth == 32) {
        const ViewportOutputState& vp = viewportOutputState();
        if (saveImageTestFile(r.fileName, r.type) == 1)
            saveImageViaEngine(r.fileName, r.x, r.y, r.width, r.height, r.type, vp.width, vp.height);
    } else {
        // Only palette and true-colour shots have a writer; saying nothing
        // would report a file that was never written.
        msgPrint(81, 81, depth);
        request.failure = 1;
    }
    onAbort.dismiss();
    closeOpenFile();
    screenShotRelease();
    return request.failure != 0 ? 2 : 1;
}

int saveImageEntry(tvResbuf* args)
{
    outputViewportInfo();
    int count = 0;
    for (const tvResbuf* r = args; r != nullptr; r = r->next)
        ++count;
    int status = TV_NIL;
    if (args == nullptr) {
        status = functionNotAvailable(saveImageDialogFunction);
    } else if (count == 2 || count == 3 || count == 7 || count == 8) {
        if (parseSaveImageArgs(args) != 0) {
            if (saveImageWrite() == 1) {
                if (!callContext().inApiCall)
                    msgPrint(81, 21);
                status = TV_T;
            }
        }
    } else {
        msgPrint(81, 20);
    }
    request.haveName = false;
    request.fileName[0] = '\0';
    return status;
}
