// The image engine's objects: counted references, colour spaces, file
// descriptions, buffers, images and their rows, and the engine's
// constructors. Files are read whole, by the first loaded reader that
// recognises them (codecs.cpp), into images of the engine's bounds at
// most; a file no reader takes, or one that is damaged, gives an image
// that is not valid. Saved files are written whole or not at all.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/filewrite.h"
#include "core/hostcore.h"
#include "ie70/engine.h"

namespace {

// The largest file the engine reads.
constexpr long long largestFile = 256LL << 20;
// Objects that live as long as the engine: never released to zero.
constexpr int32_t pinned = 1 << 30;

// A null text stays null, so a description made without a format keeps a null format. The copy
// comes from malloc, which is why IeFileDesc's destructor hands it to free.
char* copyText(const char* text)
{
    if (!text)
        return nullptr;
    size_t n = std::strlen(text);
    char* copy = static_cast<char*>(std::malloc(n + 1));
    if (copy)
        std::memcpy(copy, text, n + 1);
    return copy;
}

CsSpaceRep rgbSpace(csKindRgb, 0, nullptr);
IeImgRep nullImage;

// Statics in one file are built in the order they are defined, so pin has to stand below rgbSpace
// and nullImage: their constructors would otherwise run after it and could set the counts again.
struct Pin {
    Pin()
    {
        rgbSpace.refCount = pinned;
        nullImage.refCount = pinned;
    }
} pin;

}  // namespace

IeRepository ieRep;
CsRepository csRep;
IeImgRep* const ieImgNull = &nullImage;
CsSpaceRep* const csRgb = &rgbSpace;
const IePixel iePixelNull = {{0, 0, 0, 0}};
const IeSize ieSizeAny = {-1, -1};
const IeSize ieSizeFull = {0, 0};
const IeOffset ieOffsetOrigin = {0, 0};
// Entry i is 31 - i, so position 0 gives the highest bit of a 32-bit word and position 31 the
// lowest.
const uint32_t ieBitPos[32] = {31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16,
                               15, 14, 13, 12, 11, 10, 9,  8,  7,  6,  5,  4,  3,  2,  1,  0};

IeRefCounted::~IeRefCounted() = default;
IeReadContext::~IeReadContext() = default;

// ---- colour spaces ----

CsSpaceRep::CsSpaceRep(int kind, int count, const uint8_t* entries) : kind_(kind), count_(count > 0 ? count : 0)
{
    entries_ = count_ ? static_cast<uint8_t*>(std::calloc(static_cast<size_t>(count_), 4)) : nullptr;
    // No entries asked for and no memory to hold them end alike, with a count of 0, so the range
    // checks against the count keep callers off the null pointer. A null source leaves the entries
    // zeroed by calloc.
    if (!entries_)
        count_ = 0;
    else if (entries)
        std::memcpy(entries_, entries, static_cast<size_t>(count_) * 4);
}

CsSpaceRep::~CsSpaceRep() { std::free(entries_); }

// On false, out is left untouched; pixelToRgba relies on the answer to fall back to a grey level.
bool CsSpaceRep::entry(int i, uint8_t out[4]) const
{
    if (i < 0 || i >= count_)
        return false;
    std::memcpy(out, entries_ + 4 * i, 4);
    return true;
}

// Copy on write: a space with more than one reference is replaced by a private copy before the
// change, so its other holders keep their colours. The caller's pointer may therefore change and
// must be read again through space. The shared RGB space has no entries, so any index is refused
// before its pinned count matters.
bool csSpaceSetEntry(CsSpaceRep** space, int i, const uint8_t pixel[4])
{
    if (!space || !*space || i < 0 || i >= (*space)->entryCount())
        return false;
    if ((*space)->refCount > 1) {
        CsSpaceRep* copy = new CsSpaceRep((*space)->kind(), (*space)->entryCount(), (*space)->entries());
        (*space)->release();
        *space = copy;
    }
    std::memcpy(const_cast<uint8_t*>((*space)->entries()) + 4 * i, pixel, 4);
    return true;
}

// Builds palettes of 1 to 65536 entries and answers null for other counts; the unnamed arguments
// have no effect.
CsSpaceRep* csSpaceRepConstructor1(CsSpaceRep*, int count, int, const uint8_t* entries, int)
{
    if (count < 1 || count > 65536)
        return nullptr;
    return new CsSpaceRep(csKindPalette, count, entries);
}

// ---- file descriptions, buffers ----

IeFileDesc::IeFileDesc(const char* path, const char* format, int flag)
    : path_(copyText(path ? path : "")), format_(copyText(format)), flag_(flag)
{}

IeFileDesc::~IeFileDesc()
{
    std::free(path_);
    std::free(format_);
}

const char* IeFileDesc::path() const { return path_ ? path_ : ""; }
const char* IeFileDesc::format() const { return format_; }

IeFileDesc* ieFileDescConstructor2(const char* path, const char* format, int flag)
{
    return new IeFileDesc(path, format, flag);
}

// An empty buffer still gets one byte, so a null data_ means that memory ran out, not that zero
// bytes were asked for.
IeBuffer::IeBuffer(size_t bytes) : data_(static_cast<uint8_t*>(std::calloc(bytes ? bytes : 1, 1))), size_(bytes)
{
    if (!data_)
        size_ = 0;
}

IeBuffer::~IeBuffer() { std::free(data_); }

IeBuffer* newIeBuffer(size_t bytes, void*) { return new IeBuffer(bytes); }

// ---- images ----

namespace tvie {

// One-bit rows are padded to whole 32-bit words: a width of 32 takes 4 bytes, 33 takes 4 * ((33 +
// 31) / 32) = 8. The 0 for an unknown type is what the allocating IeImgRep constructor takes as a
// refusal.
int32_t rowBytes(IePixTyp type, int32_t width)
{
    switch (type) {
    case iePixTypBit: return 4 * ((width + 31) / 32);
    case iePixTypByte: return width;
    case iePixTypRgbx:
    case iePixTypRgba: return 4 * width;
    default: return 0;
    }
}

// The sides are tested before the area, so the product is formed from two numbers already within
// bounds.
bool sizeAllowed(int64_t width, int64_t height)
{
    return width >= 1 && height >= 1 && width <= ieLongestSide && height <= ieLongestSide &&
           width * height <= ieMostPixels;
}

void pixelToRgba(IePixTyp type, const CsSpaceRep* space, const uint8_t* row, int32_t x, uint8_t out[4])
{
    switch (type) {
    case iePixTypBit: {
        uint8_t v = bitAt(row, x) ? 255 : 0;
        out[0] = out[1] = out[2] = v;
        out[3] = 255;
        return;
    }
    case iePixTypByte: {
        uint8_t v = row[x];
        // The lookup fails for a level past the palette's end, and the level then serves as grey:
        // with 16 entries, 200 becomes 200, 200, 200, 255. A grey space skips the lookup and gives
        // the same kind of result.
        if (space && (space->kind() == csKindPalette || space->kind() == csKindPaletteAlpha) && space->entry(v, out))
            return;
        out[0] = out[1] = out[2] = v;
        out[3] = 255;
        return;
    }
    case iePixTypRgbx:
        std::memcpy(out, row + 4 * x, 3);
        out[3] = 255;
        return;
    case iePixTypRgba: std::memcpy(out, row + 4 * x, 4); return;
    default: std::memset(out, 0, 4); return;
    }
}

// Uses up the decoded picture: its pixels are either copied and freed or handed to the image, so
// the caller must not use them afterwards.
IeImgRep* imageOf(IeDecoded* d)
{
    IeSize size = {d->width, d->height};
    CsSpaceRep* space = nullptr;
    IePixTyp type = static_cast<IePixTyp>(d->pixTyp);
    // Only byte images get a space of their own; for the others space stays null and the IeImgRep
    // constructor puts csRgb in its place.
    if (type == iePixTypByte) {
        if (d->spaceKind == csKindGrey)
            for (int i = 0; i < 256; ++i) {
                uint8_t grey[4] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i), 255};
                std::memcpy(d->palette + 4 * i, grey, 4);
            }
        space = new CsSpaceRep(d->spaceKind == csKindGrey || d->spaceKind == csKindPaletteAlpha ? d->spaceKind
                                                                                                : csKindPalette,
                               256,
                               d->palette);
    }
    IeImgRep* image;
    if (type == iePixTypBit) {
        // The reader's bytes (0 or 1) packed into the rows' words.
        image = new IeImgRep(size, type, nullptr);
        if (image->isValid())
            for (int32_t y = 0; y < d->height; ++y) {
                const uint8_t* from = d->pixels + static_cast<size_t>(y) * d->bytesPerRow;
                uint8_t* to = image->row(y);
                for (int32_t x = 0; x < d->width; ++x)
                    setBit(to, x, from[x] != 0);
            }
        ieDecodedFree(d);
    } else {
        // The image takes over the pixel block and works out its row stride again with rowBytes,
        // so the decoder's bytesPerRow must agree with that. Clearing d->pixels leaves the block
        // with one owner.
        image = new IeImgRep(size, type, space, d->pixels);
        d->pixels = nullptr;
    }
    // The image added its own reference, so the one from new is dropped here and the space lives
    // as long as its image needs it.
    if (space)
        space->release();
    return image;
}

}  // namespace tvie

IeImgRep::IeImgRep() = default;

IeImgRep::IeImgRep(IeSize size, IePixTyp type, CsSpaceRep* space) : size_(size), pixTyp_(type)
{
    bytesPerRow_ = tvie::rowBytes(type, size.width);
    // This return comes before a space is taken, which is why the destructor tests space_ before
    // releasing it.
    if (!tvie::sizeAllowed(size.width, size.height) || bytesPerRow_ == 0) {
        size_ = {0, 0};
        return;
    }
    space_ = space ? space : csRgb;
    space_->addRef();
    // Zeroed memory matters to ieImgRepConstructor3, where rows that a filter does not deliver
    // stay zero.
    pixels_ = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(size.height), static_cast<size_t>(bytesPerRow_)));
    if (!pixels_)
        size_ = {0, 0};
}

IeImgRep::IeImgRep(IeSize size, IePixTyp type, CsSpaceRep* space, uint8_t* pixels)
    : size_(size), pixTyp_(type), pixels_(pixels)
{
    bytesPerRow_ = tvie::rowBytes(type, size.width);
    space_ = space ? space : csRgb;
    space_->addRef();
    if (!pixels_)
        size_ = {0, 0};
}

IeImgRep::~IeImgRep()
{
    std::free(pixels_);
    if (space_)
        space_->release();
}

uint8_t* IeImgRep::row(int32_t y)
{
    if (!pixels_ || y < 0 || y >= size_.height)
        return nullptr;
    return pixels_ + static_cast<size_t>(y) * static_cast<size_t>(bytesPerRow_);
}

// A width or height of 0 or less reaches to the image's edge, and a larger region is cut there: in
// an image 100 wide, offset 90 with width 20 clears columns 90 to 99. The answer is 1 even if
// nothing lay inside, and 0 for an image without pixels.
int IeImgRep::clear(int, IeSize region, IeOffset offset, int)
{
    if (!pixels_)
        return 0;
    int32_t x0 = std::max(0, offset.x), y0 = std::max(0, offset.y);
    int32_t w = region.width > 0 ? region.width : size_.width - x0;
    int32_t h = region.height > 0 ? region.height : size_.height - y0;
    int32_t x1 = std::min(size_.width, x0 + w), y1 = std::min(size_.height, y0 + h);
    for (int32_t y = y0; y < y1; ++y) {
        uint8_t* r = row(y);
        if (pixTyp_ == iePixTypBit) {
            for (int32_t x = x0; x < x1; ++x)
                tvie::setBit(r, x, false);
        } else {
            int32_t unit = pixTyp_ == iePixTypByte ? 1 : 4;
            // With an offset past the right edge x1 is below x0, and the negative difference would
            // turn into a huge size_t.
            if (x1 > x0)
                std::memset(r + unit * x0, 0, static_cast<size_t>(unit) * (x1 - x0));
        }
    }
    return 1;
}

IeRowAccess* IeImgRep::rowAccess(IeSize, int) { return new IeRowAccess(this); }

// The picture is encoded in memory first, so a missing writer or a failed encoding leaves the
// target file untouched. Of the failures, the write alone is reported in the transcript here.
int IeImgRep::save(IeFileDesc* desc, int)
{
    if (!desc || !pixels_)
        return 0;
    tvie::Encoder encode = tvie::loadedWriter(desc->format());
    std::string bytes;
    if (!encode || !encode(this, &bytes))
        return 0;
    std::string why;
    if (!tvplat::writeFileWhole(tvplat::normalisePath(desc->path()), bytes, &why)) {
        tvplat::transcriptf("; the image engine: %s\n", why.c_str());
        return 0;
    }
    return 1;
}

// The reference keeps the image, and with it the row pointers handed out, alive while the accessor
// exists.
IeRowAccess::IeRowAccess(IeImgRep* image) : image_(image)
{
    if (image_)
        image_->addRef();
}

IeRowAccess::~IeRowAccess()
{
    if (image_)
        image_->release();
}

uint8_t* IeRowAccess::row(int32_t y) { return image_ ? image_->row(y) : nullptr; }

IeImgRep* ieImgRepConstructor2(IeSize size, IePixTyp type, CsSpaceRep* space, IeSize)
{
    return new IeImgRep(size, type, space);
}

// Takes ownership of the filter and deletes it whether or not it was valid. The result is an image
// object in each case, so callers test isValid rather than null.
IeImgRep* ieImgRepConstructor3(IeFilter* filter, IeSize, int)
{
    if (!filter)
        return new IeImgRep();
    IeImgRep* image =
        filter->isValid() ? new IeImgRep(filter->size(), filter->pixTyp(), filter->colorSpace()) : new IeImgRep();
    if (image->isValid()) {
        // The two row lengths may differ, so the shorter one bounds the copy on both sides.
        size_t bytes = static_cast<size_t>(std::min(image->bytesPerRow(), filter->bytesPerRow()));
        for (int32_t y = 0; y < image->size().height; ++y) {
            const uint8_t* from = filter->getNextRow();
            if (!from)
                break;
            std::memcpy(image->row(y), from, bytes);
        }
    }
    // Deleted after the last copy, since a filter's row can lie in its own buffer, as with the
    // gradient and scale filters.
    delete filter;
    return image;
}

namespace tvie {

// Answers null with the reason in *why, so why must point to a string. With anyReader false, as
// ieImgRepConstructor7 passes it, the choice of reader is left to decodeByLoadedReader's stricter
// setting.
IeImgRep* readImageFile(const std::string& name, bool anyReader, std::string* why)
{
    std::string path = tvplat::normalisePath(name);
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        *why = "can't open " + path;
        return nullptr;
    }
    struct stat st;
    std::string bytes;
    // The size is checked on the open descriptor, before memory is taken for it, so it belongs to
    // the very file being read. A file that yields fewer bytes than that counts as unreadable.
    bool read = ::fstat(::fileno(f), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 && st.st_size <= largestFile;
    if (read) {
        bytes.resize(static_cast<size_t>(st.st_size));
        read = std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
    }
    std::fclose(f);
    if (!read) {
        *why = "can't read " + path + " (empty, not a file, or larger than the engine reads)";
        return nullptr;
    }
    IeDecoded d;
    // Readers count on this zeroing: the PNG reader, for one, sets just the alpha of palette
    // entries past the file's own.
    std::memset(&d, 0, sizeof d);
    if (!decodeByLoadedReader(bytes, &d, anyReader)) {
        // The message in d.why is used after this call, so ieDecodedFree has to leave it in place.
        ieDecodedFree(&d);
        *why = path + ": " + d.why;
        return nullptr;
    }
    return imageOf(&d);
}

}  // namespace tvie

// The reason for a failure is dropped, and the caller gets an empty image instead of null.
IeImgRep* ieImgRepConstructor7(IeFileDesc& desc, int, IeSize, int)
{
    std::string why;
    IeImgRep* image = tvie::readImageFile(desc.path(), false, &why);
    return image ? image : new IeImgRep();
}
