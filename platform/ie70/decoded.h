/* What a reader of the image engine hands back: the picture's size, its
 * pixel type, its colour space and its rows. Shared by the readers written
 * in C (those that call libraries whose errors jump: PNG, JPEG) and the
 * engine in C++. Not part of the interface. */
#ifndef IE70_DECODED_H
#define IE70_DECODED_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { ieDecodedWhy = 120 };

typedef struct IeDecoded {
    int32_t width;
    int32_t height;
    /* 1: one byte a pixel, 0 or 1 (the engine packs them into bits);
     * 2: one byte through the space; 3: red, green, blue, 255; 4: RGBA. */
    int pixTyp;
    int spaceKind; /* the kinds of ie70.h; palettes have 256 entries */
    unsigned char palette[256 * 4];
    unsigned char* pixels; /* malloc'ed, height rows of bytesPerRow */
    int32_t bytesPerRow;
    char why[ieDecodedWhy];
} IeDecoded;

/* The engine's bounds: pixels of one image, and each side. */
enum { ieDecodedLongestSide = 32767 };
#define IE_DECODED_MOST_PIXELS ((int64_t)1 << 26)

/* Sets the size and type and allocates zeroed rows; 0 (with why) for a
 * size past the bounds or memory that can't be had. */
int ieDecodedAllocate(IeDecoded* d, int64_t width, int64_t height, int pixTyp);
void ieDecodedFree(IeDecoded* d);
/* A reason, printf-style, kept in why. */
int ieDecodedFail(IeDecoded* d, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

int ieDecodePng(const unsigned char* data, size_t size, IeDecoded* d);
int ieDecodeJpeg(const unsigned char* data, size_t size, IeDecoded* d);

#ifdef __cplusplus
}
#endif

#endif
