/* The engine's PNG reader over libpng. libpng reports an error by a long
 * jump; this file is C so that the jump crosses no C++ frame: it lands in
 * ieDecodePng, which frees what it holds and answers 0.
 *
 * Every colour type becomes 8 bits a channel: a palette stays indexes
 * (with alpha entries from tRNS), grey one byte through a grey space (a
 * 1-bit grey picture 0 or 1), grey with alpha and anything with tRNS
 * RGBA, RGB red, green, blue and 255, RGBA itself. 16-bit samples keep
 * their high byte. */
#include <png.h>
#include <setjmp.h>
#include <stdlib.h>
#include <string.h>

#include "ie70/decoded.h"

struct Source {
    const unsigned char* data;
    size_t size;
    size_t at;
    IeDecoded* out;
};

static void onError(png_structp png, png_const_charp message)
{
    struct Source* s = (struct Source*)png_get_error_ptr(png);
    ieDecodedFail(s->out, "PNG: %s", message);
    png_longjmp(png, 1);
}

static void onWarning(png_structp png, png_const_charp message)
{
    (void)png;
    (void)message;
}

static void readBytes(png_structp png, png_bytep out, png_size_t n)
{
    struct Source* s = (struct Source*)png_get_io_ptr(png);
    if (n > s->size - s->at)
        png_error(png, "the file ends early");
    memcpy(out, s->data + s->at, n);
    s->at += n;
}

int ieDecodePng(const unsigned char* data, size_t size, IeDecoded* d)
{
    struct Source source = {data, size, 0, d};
    png_structp png;
    png_infop info;
    png_bytep* volatile rows = NULL;
    png_uint_32 width, height, y;
    int depth, colour, interlace;
    int type = 0, tRNS;
    volatile int bits = 0;

    png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, onError, onWarning);
    if (!png)
        return ieDecodedFail(d, "PNG: no memory");
    info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, NULL, NULL);
        return ieDecodedFail(d, "PNG: no memory");
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, NULL);
        free(rows);
        ieDecodedFree(d);
        return 0;
    }
    png_set_read_fn(png, &source, readBytes);
    png_set_user_limits(png, ieDecodedLongestSide, ieDecodedLongestSide);
    /* Text and other side chunks are held to a megabyte. */
    png_set_chunk_malloc_max(png, 1 << 20);
    png_read_info(png, info);
    png_get_IHDR(png, info, &width, &height, &depth, &colour, &interlace, NULL, NULL);
    tRNS = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (depth == 16)
        png_set_strip_16(png);
    if (colour == PNG_COLOR_TYPE_PALETTE) {
        png_colorp entries = NULL;
        int count = 0, i;
        png_set_packing(png);
        if (png_get_PLTE(png, info, &entries, &count) && count > 0) {
            for (i = 0; i < count && i < 256; ++i) {
                d->palette[4 * i] = entries[i].red;
                d->palette[4 * i + 1] = entries[i].green;
                d->palette[4 * i + 2] = entries[i].blue;
                d->palette[4 * i + 3] = 255;
            }
        }
        for (i = count; i < 256; ++i)
            d->palette[4 * i + 3] = 255;
        d->spaceKind = 2;
        if (tRNS) {
            png_bytep alpha = NULL;
            int n = 0;
            png_get_tRNS(png, info, &alpha, &n, NULL);
            for (i = 0; i < n && i < 256; ++i)
                d->palette[4 * i + 3] = alpha[i];
            d->spaceKind = 4;
        }
        type = 2;
    } else if (colour == PNG_COLOR_TYPE_GRAY && !tRNS) {
        if (depth == 1)
            bits = 1;
        if (depth < 8)
            png_set_expand_gray_1_2_4_to_8(png);
        type = bits ? 1 : 2;
        d->spaceKind = 3;
    } else if (colour == PNG_COLOR_TYPE_RGB && !tRNS) {
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
        type = 3;
        d->spaceKind = 1;
    } else {
        /* Grey with alpha, RGBA, and grey or RGB with a transparent colour. */
        if (tRNS)
            png_set_tRNS_to_alpha(png);
        if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) {
            if (depth < 8)
                png_set_expand_gray_1_2_4_to_8(png);
            png_set_gray_to_rgb(png);
        }
        if (colour == PNG_COLOR_TYPE_RGB || colour == PNG_COLOR_TYPE_GRAY)
            png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
        type = 4;
        d->spaceKind = 1;
    }
    if (interlace != PNG_INTERLACE_NONE)
        png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (!ieDecodedAllocate(d, width, height, type)) {
        char why[ieDecodedWhy];
        memcpy(why, d->why, sizeof why);
        png_error(png, why);
    }
    if (png_get_rowbytes(png, info) != (size_t)d->bytesPerRow)
        png_error(png, "an unexpected row size");
    rows = (png_bytep*)malloc(sizeof(png_bytep) * height);
    if (!rows)
        png_error(png, "no memory");
    for (y = 0; y < height; ++y)
        rows[y] = d->pixels + (size_t)y * (size_t)d->bytesPerRow;
    png_read_image(png, rows);
    free(rows);
    rows = NULL;
    png_destroy_read_struct(&png, &info, NULL);
    if (bits) {
        size_t n = (size_t)d->width * (size_t)d->height, i;
        for (i = 0; i < n; ++i)
            d->pixels[i] = d->pixels[i] ? 1 : 0;
    }
    return 1;
}
