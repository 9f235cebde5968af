// The module's TIFF library: reads TIFF 5.0 files of either byte order,
// uncompressed, LZW (with horizontal differencing) or PackBits, and
// writes little-endian ones. REPLAY reads through it, SAVEIMG and the
// texture converter too. The names are those every TIFF reader knows;
// they live in namespace tiff so that they never meet those of another
// TIFF library in one program.
//
// Field values through TIFFGetField / TIFFSetField, by tag:
//   SubfileType, ImageWidth, ImageLength, RowsPerStrip, Group3Options,
//   Group4Options: std::uint32_t (get: std::uint32_t*)
//   the texts: const char* (get: const char**)
//   XResolution, YResolution, XPosition, YPosition: double (get: float*)
//   ColorMap, ColorResponseCurve: three std::uint16_t* (get: three
//   std::uint16_t**, valid until the handle is closed)
//   GrayResponseCurve: std::uint16_t* (get: std::uint16_t**)
//   PageNumber: two values (get: two std::uint16_t*)
//   StripOffsets, StripByteCounts: get only, std::uint32_t**
//   every other field: one 16-bit value passed as int (get: std::uint16_t*)
// Every failure is reported to the error file (see tifferrors.cpp) and on
// the command line, and answered with 0, -1 or null.
#pragma once

#include <cstdint>

namespace tiff {

struct TIFF;

enum Tag : unsigned {
    TIFFTAG_SUBFILETYPE = 254,
    TIFFTAG_OSUBFILETYPE = 255,
    TIFFTAG_IMAGEWIDTH = 256,
    TIFFTAG_IMAGELENGTH = 257,
    TIFFTAG_BITSPERSAMPLE = 258,
    TIFFTAG_COMPRESSION = 259,
    TIFFTAG_PHOTOMETRIC = 262,
    TIFFTAG_THRESHHOLDING = 263,
    TIFFTAG_CELLWIDTH = 264,
    TIFFTAG_CELLLENGTH = 265,
    TIFFTAG_FILLORDER = 266,
    TIFFTAG_DOCUMENTNAME = 269,
    TIFFTAG_IMAGEDESCRIPTION = 270,
    TIFFTAG_MAKE = 271,
    TIFFTAG_MODEL = 272,
    TIFFTAG_STRIPOFFSETS = 273,
    TIFFTAG_ORIENTATION = 274,
    TIFFTAG_SAMPLESPERPIXEL = 277,
    TIFFTAG_ROWSPERSTRIP = 278,
    TIFFTAG_STRIPBYTECOUNTS = 279,
    TIFFTAG_MINSAMPLEVALUE = 280,
    TIFFTAG_MAXSAMPLEVALUE = 281,
    TIFFTAG_XRESOLUTION = 282,
    TIFFTAG_YRESOLUTION = 283,
    TIFFTAG_PLANARCONFIG = 284,
    TIFFTAG_PAGENAME = 285,
    TIFFTAG_XPOSITION = 286,
    TIFFTAG_YPOSITION = 287,
    TIFFTAG_FREEOFFSETS = 288,
    TIFFTAG_FREEBYTECOUNTS = 289,
    TIFFTAG_GRAYRESPONSEUNIT = 290,
    TIFFTAG_GRAYRESPONSECURVE = 291,
    TIFFTAG_GROUP3OPTIONS = 292,
    TIFFTAG_GROUP4OPTIONS = 293,
    TIFFTAG_RESOLUTIONUNIT = 296,
    TIFFTAG_PAGENUMBER = 297,
    TIFFTAG_COLORRESPONSEUNIT = 300,
    TIFFTAG_COLORRESPONSECURVE = 301,
    TIFFTAG_SOFTWARE = 305,
    TIFFTAG_DATETIME = 306,
    TIFFTAG_ARTIST = 315,
    TIFFTAG_HOSTCOMPUTER = 316,
    TIFFTAG_PREDICTOR = 317,
    TIFFTAG_COLORMAP = 320,
    TIFFTAG_MATTEING = 32995,
};

enum Compression : unsigned {
    COMPRESSION_NONE = 1,
    COMPRESSION_CCITTRLE = 2,
    COMPRESSION_LZW = 5,
    COMPRESSION_CCITTRLEW = 32771,
    COMPRESSION_PACKBITS = 32773,
};

enum Photometric : unsigned {
    PHOTOMETRIC_MINISWHITE = 0,
    PHOTOMETRIC_MINISBLACK = 1,
    PHOTOMETRIC_RGB = 2,
    PHOTOMETRIC_PALETTE = 3,
};

enum PlanarConfig : unsigned { PLANARCONFIG_CONTIG = 1, PLANARCONFIG_SEPARATE = 2 };

TIFF* TIFFOpen(const char* name, const char* mode);
// Writes a file opened for writing, whole or not at all; 0 when it could
// not be written (the reason is reported), else 1.
int TIFFClose(TIFF* tif);
// Frees a handle without writing its file, for a writer that gave up part
// way: an earlier file of the name stays as it was.
void discardTiff(TIFF* tif);
int TIFFGetField(TIFF* tif, unsigned tag, ...);
int TIFFSetField(TIFF* tif, unsigned tag, ...);
int TIFFReadScanline(TIFF* tif, void* buffer, std::uint32_t row, int sample);
int TIFFWriteScanline(TIFF* tif, const void* buffer, std::uint32_t row, int sample);
long TIFFScanlineSize(TIFF* tif);

}  // namespace tiff
