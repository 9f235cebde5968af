// The kit's own table file: a 1024-byte header, a mip directory for the
// mip-mapped file types, then the texels. One format state serves the eight
// file formats of the registry and the memory layouts that keep a directory
// or a depth block (mip-mapped and depth tables in memory).
#pragma once

#include <cstddef>
#include <cstdint>

#include "kit/tables/format_io.h"
#include "kit/tables/runs.h"
#include "kit/tables/table.h"

constexpr int32_t kVxrHeaderBytes = 1024;
constexpr int32_t kVxrMipDirBytes = 132;
constexpr int32_t kVxrMipDataStart = kVxrHeaderBytes + kVxrMipDirBytes;  // 1156
constexpr uint16_t kVxrVersion = 2;
constexpr int32_t kVxrNameBytes = 128;

// Header offsets.
enum : int32_t {
    kVxrOffMagic = 0,
    kVxrOffVersion = 4,
    kVxrOffName = 6,
    kVxrOffHeight = 160,
    kVxrOffWidth = 162,
    kVxrOffType = 168,
    kVxrOffNoAlpha = 768,
    kVxrOffDepthLead = 772,
    kVxrOffDepthWords = 788,
    kVxrOffDepthTail = 820,
    kVxrOffAlphaFromIntensity = 836,
};

// File types.
enum : int32_t {
    kVxrRuns = 11,
    kVxrImage = 2,
    kVxrImageOld = 21,  // read as an image
    kVxrMip22 = 22,
    kVxr1D = 23,
    kVxr1DByte = 24,
    kVxrMip27 = 27,  // reached only through an explicit format
    kVxrMip28 = 28,
    kVxrMipBump = 29,
    kVxrDepth = 30,
};

// The state of one table of the format.
struct VxrState {
    uint8_t header[kVxrHeaderBytes];  // in the file's byte order
    bool big;                         // the file is big-endian
    int32_t fileType;
    char* fileName;
    char* searchPath;
    char* options;
    int32_t mode;
    FormatFile file;
    MipDirectory dir;       // the table's directory
    MipDirectory* fileDir;  // the file's offsets: &dir, or a directory of its own (RGB8 tables)
    DepthBlock depth;
    // Run-length files: one file offset per row, known for the first rowsKnown rows.
    uint32_t* rowOffsets;
    int32_t rowsKnown;
    int64_t cursorOffset;   // file offset of the next record
    int64_t cursorTexel;    // texel index at the cursor (leftover first); -1 unknown
    Run leftover;           // reading: the rest of a record passed in part
    Run pending;            // writing: the run being gathered
    int64_t texelsWritten;  // writing: texels passed to the file so far, pending included
    uint8_t* scratch;       // the file's own texels on their way
    size_t scratchBytes;
    uint8_t* convert;  // texels converted for the table
    size_t convertBytes;
};

int32_t vxrCreate(Table* table, const char* searchPath, const char* name, int32_t mode, const char* options);
int32_t vxrOpen(Table* table);
int32_t vxrFinish(Table* table);
int32_t vxrClose(Table* table);
int32_t vxrFlush(Table* table);

// The file type of a kit file (0 when the file cannot be read, is short or has
// no magic answers -1).
int32_t vxrFileType(const char* searchPath, const char* fileName);
int32_t vxrFileTypeOfFormat(int32_t kind);
int32_t vxrFormatOfFileType(int32_t fileType);
// Bytes of one texel in a file of that type; 0 for a type of no layout.
int32_t vxrFileTexelBytes(int32_t fileType);

// Clears a header and sets the magic and the version.
void vxrInitHeader(uint8_t header[kVxrHeaderBytes], bool big);
// Reverses the byte order of the header's numeric fields and of a directory image.
void vxrSwapHeader(uint8_t header[kVxrHeaderBytes]);
void vxrSwapMipDir(uint8_t dir[kVxrMipDirBytes]);

// Directory and depth block images, field by field in the given byte order.
void vxrPackMipDir(const MipDirectory& dir, uint8_t out[kVxrMipDirBytes], bool big);
void vxrUnpackMipDir(const uint8_t in[kVxrMipDirBytes], MipDirectory* dir, bool big);
// Level offsets and the total recomputed at that many bytes per texel.
void vxrRecomputeOffsets(MipDirectory* dir, int32_t bytesPerTexel);
// Whether a directory read from a file describes levels that fit one block:
// 1 to 15 levels, level 0 of the given sides, each side at least 1 and never
// above the level before, offsets the running sum, the total that sum.
bool vxrMipDirSound(const MipDirectory& dir, int32_t width, int32_t height, int32_t bytesPerTexel);

// The depth-to-grey rule of depth files read as images: the written depth
// range maps to 0..255.
uint8_t vxrDepthGrey(float depth, const DepthBlock& block);
