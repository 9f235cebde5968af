// SAVEIMG: the picture the current viewport shows saved as a TGA, TIFF or
// BMP file, whole or a part of it. The picture is a screen shot of the
// viewport: 8-bit shots go through the module's own writers
// (saveimagewriters.cpp), 32-bit ones through the image engine's.
#pragma once

#include <cstdint>

#include "tv/tvcore.h"

struct FileWriteStream;

// The request kept between calls: the type, compression and rectangle
// stay; the name lives for one call.
struct SaveImageRequest {
    char fileName[260];  // without extension; at most 255 characters
    bool haveName;
    std::int16_t type;  // 1 TGA, 2 TIFF, 3 BMP; 0 before the first request
    char compression[5];
    std::int16_t x, y, width, height;  // y from the viewport's bottom
    FileWriteStream* openFile;
    std::int32_t failure;
    char fullFileName[261];
};

enum SaveImageType : std::int16_t {
    saveImageTga = 1,
    saveImageTiff = 2,
    saveImageBmp = 3,
};

// The longest name a request keeps: the extension and the terminating
// zero must fit in its field.
inline constexpr int saveImageNameLength = 255;

SaveImageRequest& saveImageRequest();
// The command's entry: the dialog without arguments, the argument form
// with 2, 3, 7 or 8 items.
int saveImageEntry(tvResbuf* args);
// 1 when the list was taken into the request, 0 after a message.
int parseSaveImageArgs(const tvResbuf* args);
// The dialog's choices; 1.
int setSaveImageArgs(const char* name, const char* type, short x, short y, short width, short height,
                     const char* compression);
// 1 when written, 2 when it failed (after a message).
int saveImageWrite();
// 1 when the name with the type's extension can be written.
int saveImageTestFile(const char* name, int type);
// The 32-bit writer: 1 when the engine saved the file.
int saveImageViaEngine(const char* name, int x, int y, int width, int height, int type, int viewportWidth,
                       int viewportHeight);

// The 8-bit writers; a failure sets the request's failure flag.
void saveTga8(char* name, int x, int y, int width, int height);
void saveTiff8(char* name, int x, int y, int width, int height);
void saveBmp8(char* name, int x, int y, int width, int height);
// One row of one-byte pixels as TGA run-length packets; the packet buffer
// holds at least 2 x count bytes.
void tgaRleEncodeRow(int count, int bytesPerPixel, const unsigned char* row, unsigned char* packets, int* length);
