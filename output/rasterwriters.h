// The raster file writers: each turns the picture a pixel reader gives
// (buffer row 0 the top line) into one file format through the buffered
// output. The file-output driver calls the writer of the chosen format
// once per render; write errors are kept by the output and reported when
// the file is closed.
#pragma once

#include <cstdint>

#include "output/exportoutput.h"

// The value of pixel (x, row): depth 1 gives 0 or 1, depth 8 an index (or
// a grey level), depth 16 the 5-5-5 pixel, depths 24 and 32 0xAARRGGBB.
using ExportPixelReader = std::uint32_t (*)(const void* source, int x, int row);

struct ExportImage {
    int width;
    int height;
    int depth;  // bits per pixel of the file
    int grey;
    int compression;
    int orientation;  // TGA top-down, EPS landscape
    int interlace;    // TGA: 0 none, 1 two-way, 2 four-way
    int postScriptSize;
    const unsigned char* red;  // 256 entries each
    const unsigned char* green;
    const unsigned char* blue;
    ExportPixelReader pixel;
    const void* source;
    const char* baseName;  // the EPS title
};

void exportWriteBmp(ExportOutput* out, const ExportImage& image);
void exportWritePcx(ExportOutput* out, const ExportImage& image);
void exportWriteEps(ExportOutput* out, const ExportImage& image);
void exportWriteTga(ExportOutput* out, const ExportImage& image);
void exportWriteTiff(ExportOutput* out, const ExportImage& image);

// The depths each format has a writer for.
bool exportDepthWritable(int format, int depth);

// Shared by the writers and their tests.
struct EpsPlacement {
    double offsetX, offsetY, sizeX, sizeY;
    int box[4];  // %%BoundingBox: left, bottom, right, top on the page
};
EpsPlacement epsPlacement(int width, int height, int postScriptSize, bool landscape);
// File row k of an interlaced TGA shows image row tgaInterlacedRow(k).
int tgaInterlacedRow(int k, int height, int interlace);
