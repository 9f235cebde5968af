// The image engine's parts among themselves: the codecs (one file each,
// rows of one table in codecs.cpp), the pixel conversion the filters and
// writers share, and the images made from a reader's result. Not part of
// the interface.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ie70/decoded.h"
#include "ie70/ie70.h"

namespace tvie {

// A file's bytes as the codecs see them.
using Bytes = std::string_view;

// Readers: true with the picture in d, false with the reason in d->why.
bool recogniseBmp(Bytes b);
bool decodeBmp(Bytes b, IeDecoded* d);
bool recogniseTga(Bytes b);
bool decodeTga(Bytes b, IeDecoded* d);
bool recognisePcx(Bytes b);
bool decodePcx(Bytes b, IeDecoded* d);
bool recogniseGif(Bytes b);
bool decodeGif(Bytes b, IeDecoded* d);
bool recogniseTiff(Bytes b);
bool decodeTiff(Bytes b, IeDecoded* d);
bool recognisePng(Bytes b);
bool recogniseJpeg(Bytes b);

// Writers: the whole file's bytes of an image (any pixel type).
bool encodeBmp(IeImgRep* image, std::string* out);
bool encodeTga(IeImgRep* image, std::string* out);
bool encodeTiff(IeImgRep* image, std::string* out);

// The first loaded reader that recognises the bytes decodes them; false
// when none does (d->why says why). With anyReader every reader is asked,
// loaded or not (the host's own reading of pictures).
bool decodeByLoadedReader(Bytes b, IeDecoded* d, bool anyReader = false);
// The image of a file read by every reader of the engine, loaded or not:
// null with the reason when none reads it.
IeImgRep* readImageFile(const std::string& path, bool anyReader, std::string* why);
// The loaded writer of a format name ("TGA", "TIFF", "BMP"), or null.
using Encoder = bool (*)(IeImgRep*, std::string*);
Encoder loadedWriter(const char* format);

// Pixel x of a row of that type and space as red, green, blue, alpha.
void pixelToRgba(IePixTyp type, const CsSpaceRep* space, const uint8_t* row, int32_t x, uint8_t out[4]);
inline bool bitAt(const uint8_t* row, int32_t x)
{
    uint32_t word;
    __builtin_memcpy(&word, row + 4 * (x / 32), sizeof word);
    return (word >> ieBitPos[x % 32]) & 1u;
}
inline void setBit(uint8_t* row, int32_t x, bool on)
{
    uint32_t word;
    __builtin_memcpy(&word, row + 4 * (x / 32), sizeof word);
    uint32_t mask = 1u << ieBitPos[x % 32];
    word = on ? word | mask : word & ~mask;
    __builtin_memcpy(row + 4 * (x / 32), &word, sizeof word);
}
int32_t rowBytes(IePixTyp type, int32_t width);
// Every row of a filter as red, green, blue, alpha; false when it gives
// fewer rows than its height. The filter is destroyed.
bool pullRgba(IeFilter* filter, IeSize* size, std::vector<uint8_t>* rgba);
bool sizeAllowed(int64_t width, int64_t height);

// An image made of a reader's result; the pixels are taken over.
IeImgRep* imageOf(IeDecoded* d);

// Little-endian fields of a file.
inline uint32_t le16(Bytes b, size_t at)
{
    return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) | static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1]))
                                                                    << 8;
}
inline uint32_t le32(Bytes b, size_t at) { return le16(b, at) | le16(b, at + 2) << 16; }
inline void put16(std::string* out, uint32_t v)
{
    out->push_back(static_cast<char>(v & 0xFF));
    out->push_back(static_cast<char>((v >> 8) & 0xFF));
}
inline void put32(std::string* out, uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

}  // namespace tvie
