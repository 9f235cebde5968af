// The image engine: images of files read by its readers, written by its
// writers, and made by filters that hand on one row at a time. Images,
// file descriptions, colour spaces and buffers are counted references;
// filters belong to whoever they are handed to (an image or a filter that
// takes a filter destroys it).
//
// Pixel types: 1 one bit (rows of 32-bit words, column x in word x / 32
// at bit ieBitPos[x % 32]); 2 one byte through the image's colour space
// (an entry index of a palette space, kinds 2 and 4, or a grey level,
// kind 3); 3 red, green, blue and a fourth byte (255); 4 red, green,
// blue, alpha. Rows run from the top.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "tv/tvcore.h"

struct IeSize {
    int32_t width;
    int32_t height;
};
struct IeOffset {
    int32_t x;
    int32_t y;
};
typedef IeOffset IePoint;
struct IePixel {
    uint8_t bytes[4];
};

enum IePixTyp {
    iePixTypNone = 0,
    iePixTypBit = 1,
    iePixTypByte = 2,
    iePixTypRgbx = 3,
    iePixTypRgba = 4,
};

// Colour-space kinds.
enum {
    csKindRgb = 1,           // pixels carry their colour
    csKindPalette = 2,       // an index into entries (red, green, blue, alpha)
    csKindGrey = 3,          // the byte is the grey level
    csKindPaletteAlpha = 4,  // a palette whose entries' alpha matters
};

// Mirror flags of an image's reader.
enum {
    ieMirrorLeftRight = 1,
    ieMirrorTopBottom = 2,
};

// Scaling qualities.
enum {
    ieScaleBilinear = 2,
    ieScaleAreaAverage = 3,
};

// What every counted object has. A new object holds one reference;
// release drops one and destroys the object at zero.
class TV_EXPORT IeRefCounted {
public:
    IeRefCounted() = default;
    IeRefCounted(const IeRefCounted&) = delete;
    IeRefCounted& operator=(const IeRefCounted&) = delete;
    virtual ~IeRefCounted();
    void addRef() { ++refCount; }
    void release()
    {
        if (--refCount == 0)
            delete this;
    }
    int32_t refCount = 1;
};

class TV_EXPORT CsSpaceRep : public IeRefCounted {
public:
    int kind() const { return kind_; }
    int entryCount() const { return count_; }
    // Entry i as red, green, blue, alpha; false (out untouched) past the
    // entries.
    bool entry(int i, uint8_t out[4]) const;
    const uint8_t* entries() const { return entries_; }

    CsSpaceRep(int kind, int count, const uint8_t* entries);
    ~CsSpaceRep() override;

private:
    int kind_;
    int count_;
    uint8_t* entries_;
};

// Sets entry i of *space; a space that is shared is copied first, *space
// then holds the copy (one reference) and the shared space loses one.
// False for an index past the entries.
TV_EXPORT bool csSpaceSetEntry(CsSpaceRep** space, int i, const uint8_t pixel[4]);

// The colour-space system and its callback.
class TV_EXPORT CsRepository {
public:
    void setCallback(int (*callback)()) { callback_ = callback; }
    int (*callback() const)() { return callback_; }

private:
    int (*callback_)() = nullptr;
};

// The engine's repository of plug-ins: each plug-in's file name stands
// for one of the engine's readers or writers ("iepngrd70.dll" the PNG
// reader, ...). A file is read only by a reader whose plug-in is loaded,
// saved only by a loaded writer.
class TV_EXPORT IeRepository {
public:
    // 1 when the name (without regard to case or folder) is a plug-in of
    // the engine, now loaded; 0 otherwise, silently.
    int loadPlugIn(const char* fileName, int flag);
    bool loaded(const char* fileName) const;
    // Every plug-in unloaded (tests of the engine).
    void unloadAll();
};

class IeFilter;
class IeImgRep;

// A file to read (format null, flag 0) or to write in a format ("TGA",
// "TIFF", "BMP", flag 1).
class TV_EXPORT IeFileDesc : public IeRefCounted {
public:
    const char* path() const;
    const char* format() const;
    int flag() const { return flag_; }
    IeFileDesc(const char* path, const char* format, int flag);
    ~IeFileDesc() override;

private:
    char* path_;
    char* format_;
    int flag_;
};

// A buffer of bytes.
class TV_EXPORT IeBuffer : public IeRefCounted {
public:
    uint8_t* data() { return data_; }
    size_t size() const { return size_; }
    explicit IeBuffer(size_t bytes);
    ~IeBuffer() override;

private:
    uint8_t* data_;
    size_t size_;
};

// What an image's reader tells of where its rows come from.
class TV_EXPORT IeReadContext {
public:
    virtual ~IeReadContext();
    virtual IeImgRep* sourceImage() const = 0;
};

// A producer of rows. Derived classes are made with the protected
// constructor, give their own members, call init and answer rows from
// produceRow; getNextRow counts them.
class TV_EXPORT IeFilter {
public:
    virtual ~IeFilter();
    virtual IeSize size() const;
    virtual IePixTyp pixTyp() const;
    virtual CsSpaceRep* colorSpace() const;
    virtual void setColorSpace(CsSpaceRep* space);
    virtual int32_t bytesPerRow() const;
    // The next row (null after the last), from produceRow.
    virtual const uint8_t* getNextRow();
    // Back to the first row, when processRestore can; false otherwise.
    virtual bool restore();
    virtual int32_t rowsRemaining() const;
    virtual bool isValid() const;
    virtual IeReadContext* castToReadContext();
    virtual const uint8_t* produceRow() = 0;
    virtual bool processRestore();

    IeFilter(const IeFilter&) = delete;
    IeFilter& operator=(const IeFilter&) = delete;

protected:
    explicit IeFilter(int unused);
    // The rows' size, pixel type and colour space (a reference is taken).
    void init(IeSize size, IePixTyp pixTyp, CsSpaceRep* space);

private:
    IeSize size_ = {0, 0};
    IePixTyp pixTyp_ = iePixTypNone;
    CsSpaceRep* space_ = nullptr;
    int32_t produced_ = 0;
};

// Gives the address of any row of an image.
class TV_EXPORT IeRowAccess {
public:
    explicit IeRowAccess(IeImgRep* image);
    ~IeRowAccess();
    IeRowAccess(const IeRowAccess&) = delete;
    IeRowAccess& operator=(const IeRowAccess&) = delete;
    // Row y, or null outside the image.
    uint8_t* row(int32_t y);

private:
    IeImgRep* image_;
};

class TV_EXPORT IeImgRep : public IeRefCounted {
public:
    bool isValid() const { return pixels_ != nullptr; }
    IeSize size() const { return size_; }
    IePixTyp pixTyp() const { return pixTyp_; }
    CsSpaceRep* colorSpace() const { return space_; }
    int32_t bytesPerRow() const { return bytesPerRow_; }
    uint8_t* row(int32_t y);

    // A filter over the region (0 x 0 or ieSizeFull: the whole image;
    // clipped to the image) at offset, mirrored by the flags.
    IeFilter* reader(IeSize region, IeOffset offset, int mirror, int, int);
    // The filter's rows written with their first pixel at position,
    // clipped at every edge; the filter is destroyed. 1, or 0 when the
    // image is not valid.
    int write(IeFilter* filter, IeOffset position, int, int, int, IePixel, int);
    // The region set to the blank pixel (every byte 0).
    int clear(int, IeSize region, IeOffset offset, int);
    IeRowAccess* rowAccess(IeSize region, int);
    // Writes the image by the description's format: 1, or 0 when the
    // format's writer is not loaded or the file can't be written.
    int save(IeFileDesc* desc, int);

    // An image of that size and type; not valid when it could not be had.
    IeImgRep(IeSize size, IePixTyp type, CsSpaceRep* space);
    // Takes over pixels allocated with malloc.
    IeImgRep(IeSize size, IePixTyp type, CsSpaceRep* space, uint8_t* pixels);
    IeImgRep();
    ~IeImgRep() override;

private:
    IeSize size_ = {0, 0};
    IePixTyp pixTyp_ = iePixTypNone;
    CsSpaceRep* space_ = nullptr;
    int32_t bytesPerRow_ = 0;
    uint8_t* pixels_ = nullptr;
};

TV_EXPORT extern IeRepository ieRep;
TV_EXPORT extern CsRepository csRep;
// The null image (never valid, never destroyed), the blank pixel, and the
// sizes and offset the operations take.
TV_EXPORT extern IeImgRep* const ieImgNull;
TV_EXPORT extern const IePixel iePixelNull;
TV_EXPORT extern const IeSize ieSizeAny;
TV_EXPORT extern const IeSize ieSizeFull;
TV_EXPORT extern const IeOffset ieOffsetOrigin;
// The colour space of pixels that carry their colour.
TV_EXPORT extern CsSpaceRep* const csRgb;
TV_EXPORT extern const uint32_t ieBitPos[32];

// The largest image the engine makes or reads: pixels, and each side.
constexpr int64_t ieMostPixels = int64_t(1) << 26;
constexpr int32_t ieLongestSide = 32767;

TV_EXPORT IeFileDesc* ieFileDescConstructor2(const char* path, const char* format, int flag);
// The image of a file: not valid when no loaded reader opens it.
TV_EXPORT IeImgRep* ieImgRepConstructor7(IeFileDesc& desc, int, IeSize, int);
// An image holding every row the filter produces; the filter is destroyed.
TV_EXPORT IeImgRep* ieImgRepConstructor3(IeFilter* filter, IeSize, int);
// A blank image (every byte 0).
TV_EXPORT IeImgRep* ieImgRepConstructor2(IeSize size, IePixTyp type, CsSpaceRep* space, IeSize);
// A palette space over base (csRgb) of count entries (four bytes each,
// zero when entries is null).
TV_EXPORT CsSpaceRep* csSpaceRepConstructor1(CsSpaceRep* base, int count, int, const uint8_t* entries, int);
// The input scaled by the factors: quality 2 bilinear, 3 area average.
// Null (the input destroyed) for factors that are not positive and
// finite, or a size past the engine's largest.
TV_EXPORT IeFilter* newIefScale(IeFilter* input, double fx, double fy, int quality);
// The input reduced to the first count entries of the space by
// Floyd-Steinberg error diffusion: one entry index a pixel.
TV_EXPORT IeFilter* newIefAdaptiveDiffuse(IeFilter* input, int count, CsSpaceRep* space);
// A linear blend from start to end through the space's entries in order,
// constant across the line.
TV_EXPORT IeFilter* newIefGradient(IeSize size, IePixTyp type, int kind, int gradientType, IePoint start, IePoint end,
                                   CsSpaceRep* space, void*, void*);
TV_EXPORT IeBuffer* newIeBuffer(size_t bytes, void*);
