/* The engine's JPEG reader over libjpeg-turbo, baseline and progressive.
 * The library's errors leave by a long jump; this file is C so that the
 * jump crosses no C++ frame: it lands in ieDecodeJpeg, which frees what
 * it holds and answers 0. Grey pictures stay one byte through a grey
 * space, the others become red, green, blue and 255 (CMYK by the
 * inverted inks Adobe's files carry). A file with more scans than any
 * encoder writes, or wanting more memory than the engine's largest image,
 * is refused. */
#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <jpeglib.h>

#include "ie70/decoded.h"

/* Progressive encoders write tens of scans; thousands are an attack. */
enum { mostScans = 500 };

struct Failure {
    struct jpeg_error_mgr pub;
    jmp_buf jump;
    IeDecoded* out;
};

struct Progress {
    struct jpeg_progress_mgr pub;
    j_decompress_ptr cinfo;
};

static void onExit(j_common_ptr c)
{
    struct Failure* f = (struct Failure*)c->err;
    char message[JMSG_LENGTH_MAX];
    (*c->err->format_message)(c, message);
    ieDecodedFail(f->out, "JPEG: %s", message);
    longjmp(f->jump, 1);
}

static void onMessage(j_common_ptr c, int level)
{
    (void)c;
    (void)level;
}

static void onProgress(j_common_ptr c)
{
    j_decompress_ptr d = (j_decompress_ptr)c;
    if (d->input_scan_number > mostScans) {
        struct Failure* f = (struct Failure*)c->err;
        ieDecodedFail(f->out, "JPEG: more than %d scans", mostScans);
        longjmp(f->jump, 1);
    }
}

int ieDecodeJpeg(const unsigned char* data, size_t size, IeDecoded* d)
{
    struct jpeg_decompress_struct cinfo;
    struct Failure failure;
    struct Progress progress;
    unsigned char* volatile line = NULL;
    volatile int cmyk = 0, inverted = 0;

    memset(&cinfo, 0, sizeof cinfo);
    cinfo.err = jpeg_std_error(&failure.pub);
    failure.pub.error_exit = onExit;
    failure.pub.emit_message = onMessage;
    failure.out = d;
    if (setjmp(failure.jump)) {
        jpeg_destroy_decompress(&cinfo);
        free(line);
        ieDecodedFree(d);
        return 0;
    }
    jpeg_create_decompress(&cinfo);
    progress.pub.progress_monitor = onProgress;
    progress.cinfo = &cinfo;
    cinfo.progress = &progress.pub;
    cinfo.mem->max_memory_to_use = (long)(IE_DECODED_MOST_PIXELS * 8);
    jpeg_mem_src(&cinfo, data, (unsigned long)size);
    jpeg_read_header(&cinfo, TRUE);
    if (cinfo.image_width > ieDecodedLongestSide || cinfo.image_height > ieDecodedLongestSide ||
        (int64_t)cinfo.image_width * cinfo.image_height > IE_DECODED_MOST_PIXELS) {
        ieDecodedFail(
            d, "JPEG: %u x %u pixels is past the engine's largest image", cinfo.image_width, cinfo.image_height);
        jpeg_destroy_decompress(&cinfo);
        return 0;
    }
    if (cinfo.jpeg_color_space == JCS_GRAYSCALE) {
        cinfo.out_color_space = JCS_GRAYSCALE;
    } else if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK) {
        cinfo.out_color_space = JCS_CMYK;
        cmyk = 1;
        inverted = cinfo.saw_Adobe_marker;
    } else {
        cinfo.out_color_space = JCS_EXT_RGBX;
    }
    jpeg_start_decompress(&cinfo);
    if (!ieDecodedAllocate(
            d, cinfo.output_width, cinfo.output_height, cinfo.out_color_space == JCS_GRAYSCALE ? 2 : 3)) {
        jpeg_destroy_decompress(&cinfo);
        return 0;
    }
    d->spaceKind = cinfo.out_color_space == JCS_GRAYSCALE ? 3 : 1;
    if (cmyk) {
        line = (unsigned char*)malloc((size_t)cinfo.output_width * 4);
        if (!line) {
            ieDecodedFail(d, "JPEG: no memory");
            longjmp(failure.jump, 1);
        }
    }
    while (cinfo.output_scanline < cinfo.output_height) {
        unsigned char* row = d->pixels + (size_t)cinfo.output_scanline * (size_t)d->bytesPerRow;
        JSAMPROW rows[1];
        rows[0] = cmyk ? line : row;
        if (jpeg_read_scanlines(&cinfo, rows, 1) != 1)
            break;
        if (cmyk) {
            JDIMENSION x;
            for (x = 0; x < cinfo.output_width; ++x) {
                unsigned c = line[4 * x], m = line[4 * x + 1], yy = line[4 * x + 2], k = line[4 * x + 3];
                if (!inverted) {
                    c = 255 - c;
                    m = 255 - m;
                    yy = 255 - yy;
                    k = 255 - k;
                }
                row[4 * x] = (unsigned char)((c * k + 127) / 255);
                row[4 * x + 1] = (unsigned char)((m * k + 127) / 255);
                row[4 * x + 2] = (unsigned char)((yy * k + 127) / 255);
            }
        }
        if (d->pixTyp == 3) {
            JDIMENSION x;
            for (x = 0; x < cinfo.output_width; ++x)
                row[4 * x + 3] = 255;
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    free(line);
    return 1;
}
