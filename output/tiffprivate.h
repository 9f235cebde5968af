// What the parts of the TIFF library share: the handle, the directory,
// the field table, the codecs' table and the error reporting.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "output/tiff.h"
#include "shell/msgprint.h"

namespace tiff {

// Field numbers of the directory's presence set; one per field kept.
enum FieldBit : int {
    fSubfileType,
    fImageWidth,
    fImageLength,
    fBitsPerSample,
    fCompression,
    fPhotometric,
    fThreshholding,
    fDocumentName,
    fImageDescription,
    fMake,
    fModel,
    fStripOffsets,
    fOrientation,
    fSamplesPerPixel,
    fRowsPerStrip,
    fStripByteCounts,
    fMinSampleValue,
    fMaxSampleValue,
    fXResolution,
    fYResolution,
    fPlanarConfig,
    fPageName,
    fXPosition,
    fYPosition,
    fGrayResponseUnit,
    fGrayResponseCurve,
    fGroup3Options,
    fGroup4Options,
    fResolutionUnit,
    fPageNumber,
    fColorResponseUnit,
    fColorResponseCurve,
    fSoftware,
    fDateTime,
    fArtist,
    fHostComputer,
    fPredictor,
    fColorMap,
    fMatteing,
    fIgnored,
    fieldBitCount
};

enum TextField {
    tDocumentName,
    tImageDescription,
    tMake,
    tModel,
    tPageName,
    tSoftware,
    tDateTime,
    tArtist,
    tHostComputer,
    textFieldCount
};

struct Directory {
    std::uint64_t present;
    std::uint32_t subfileType;
    std::uint32_t width;
    std::uint32_t length;
    std::uint16_t bitsPerSample;
    std::uint16_t compression;
    std::uint16_t photometric;
    std::uint16_t threshholding;
    std::string text[textFieldCount];
    std::uint16_t orientation;
    std::uint16_t samplesPerPixel;
    std::uint32_t rowsPerStrip;
    std::uint16_t minSampleValue;
    std::uint16_t maxSampleValue;
    float xResolution, yResolution, xPosition, yPosition;
    std::uint16_t resolutionUnit;
    std::uint16_t planarConfig;
    std::uint16_t grayResponseUnit;
    std::uint16_t colorResponseUnit;
    std::vector<std::uint16_t> grayResponseCurve;
    std::vector<std::uint16_t> colorResponseCurve[3];
    std::uint32_t group3Options, group4Options;
    std::uint16_t pageNumber[2];
    std::uint16_t predictor;
    std::vector<std::uint16_t> colorMap[3];
    std::uint16_t matteing;
    std::uint32_t stripsPerImage;
    std::vector<std::uint32_t> stripOffset;
    std::vector<std::uint32_t> stripByteCount;
};

// Data types of directory entries.
enum DataType : unsigned {
    typeByte = 1,
    typeAscii = 2,
    typeShort = 3,
    typeLong = 4,
    typeRational = 5,
    typeSByte = 6,
    typeUndefined = 7,
    typeSShort = 8,
    typeSLong = 9,
    typeSRational = 10,
    typeFloat = 11,
    typeDouble = 12,
};
unsigned dataTypeSize(unsigned type);
// The text slot of a text field's bit, -1 for another field.
int textFieldOf(int bit);

struct FieldInfo {
    unsigned tag;
    const char* name;
    int bit;             // FieldBit; fIgnored: read over
    unsigned readTypes;  // bit (1 << type) for each type accepted
    unsigned writeType;
};
// The known tags, ascending; null for a tag the library does not know.
const FieldInfo* findField(unsigned tag);
const FieldInfo* fieldTable(int* count);

struct Codec {
    unsigned scheme;
    bool (*preDecode)(TIFF*);
    bool (*decodeRow)(TIFF*, unsigned char* row, std::size_t size);
    bool (*preEncode)(TIFF*);
    bool (*encodeRow)(TIFF*, const unsigned char* row, std::size_t size);
    bool (*postEncode)(TIFF*);
    void (*cleanup)(TIFF*);
};
// The codec of a scheme: null for none the library knows, after its
// message (the CCITT schemes have their own).
const Codec* selectCodec(TIFF* tif, unsigned scheme);

enum HandleFlags : unsigned {
    flagSwab = 1,
    flagDirRead = 2,
    flagWriting = 4,
    flagStripsSetUp = 8,
    flagDirty = 16,
};

struct TIFF {
    std::string name;
    std::vector<unsigned char> file;  // the whole file, as read or as it grows
    bool readable;
    bool writable;
    unsigned flags;
    bool bigEndian;  // "MM"
    std::uint32_t firstDirectory;
    std::uint32_t directoryOffset;  // 0: not written yet
    std::uint32_t nextDirectory;
    std::uint32_t linkAt;  // where the offset of this directory is kept (0 none)
    Directory dir;
    std::int64_t currentStrip;
    std::uint32_t row;  // the row the codec stands at
    long scanlineSize;
    // The strip being decoded (a part of file) or encoded.
    const unsigned char* rawPointer;
    std::size_t rawLeft;
    std::vector<unsigned char> rawOut;
    const Codec* codec;
    void* codecState;
};

// Values of the file in its byte order; the caller has checked the range.
std::uint16_t fileU16(const TIFF* tif, std::size_t at);
std::uint32_t fileU32(const TIFF* tif, std::size_t at);
// Written little-endian: the library writes "II" files only.
void putU16(std::vector<unsigned char>& bytes, std::size_t at, unsigned value);
void putU32(std::vector<unsigned char>& bytes, std::size_t at, std::uint32_t value);

void directoryDefaults(Directory* dir);
bool readDirectory(TIFF* tif, std::uint32_t offset);
bool writeDirectory(TIFF* tif);
long scanlineSize(const Directory& dir);

// Error and warning lines: the module name is the file's name.
void tiffReport(const char* module, bool warning, const std::string& text);
template <class... A> void TIFFError(const char* module, int set, int number, const A&... args)
{
    tiffReport(module, false, msgFormat(set, number, args...));
}
template <class... A> void TIFFWarning(const char* module, int set, int number, const A&... args)
{
    tiffReport(module, true, msgFormat(set, number, args...));
}
void packBitsEncodeRow(const unsigned char* row, std::size_t size, std::vector<unsigned char>* out);

// The error file's name for a module name: "x.err" beside "x.tif", else
// "tiff.err"; sets named when the line carries the module name.
std::string tiffErrorFileName(const char* module, bool* named);

}  // namespace tiff
