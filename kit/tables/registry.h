// The registry of table formats of a kit context: which formats exist, how
// many dimensions each has, how a file of the format is recognised and how
// the format's operations are installed into a table. Thirteen formats are
// built in; the application may append more for the length of a render pass.
#pragma once

#include <cstdint>

#include "kit/tables/context.h"

constexpr int32_t kBuiltinFormatCount = 13;
constexpr int32_t kTableTypeCount = 12;

// Built-in format indexes.
enum : int32_t {
    kFmtKitRuns = 0,   // kit table file, run-length image (file type 11)
    kFmtKitImage = 1,  // file type 2 (21 reads as this too)
    kFmtKitMip22 = 2,
    kFmtKitMip28 = 3,
    kFmtKitMipBump = 4,  // file type 29
    kFmtKit1DByte = 5,   // file type 24
    kFmtKit1D = 6,       // file type 23
    kFmtKitDepth = 7,    // file type 30
    kFmtBmp = 8,
    kFmtTga = 9,
    kFmtGif = 10,   // carried as a stub
    kFmtTiff = 11,  // carried as a stub
    kFmtPix = 12,   // read only when the "format" option names it
};

// Installs the 12 table types and the 13 built-in formats.
void registryInit(VlContext* ctx);
// Frees the owned copies of the format tables (after addFormat).
void registryFree(VlContext* ctx);

int32_t addFormat(VlContext* ctx, FormatRecogniser recogniser, FormatRegistrar registrar, int32_t dimensions,
                  int32_t* index);
int32_t resetFormats(VlContext* ctx);
int32_t findTableFormat(const char* searchPath, const char* fileName, VlContext* ctx, int32_t* index,
                        const char* options);

// The format index that a kit table file's type gives, or -1.
int32_t kitFileTypeFormat(int32_t fileType);
