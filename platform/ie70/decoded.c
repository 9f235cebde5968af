/* The readers' common allocation and failure report. */
#include "ie70/decoded.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

int ieDecodedFail(IeDecoded* d, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vsnprintf(d->why, sizeof d->why, format, args);
    va_end(args);
    return 0;
}

int ieDecodedAllocate(IeDecoded* d, int64_t width, int64_t height, int pixTyp)
{
    int64_t bytes;
    if (width < 1 || height < 1 || width > ieDecodedLongestSide || height > ieDecodedLongestSide)
        return ieDecodedFail(d, "a size of %lld x %lld", (long long)width, (long long)height);
    if (width * height > IE_DECODED_MOST_PIXELS)
        return ieDecodedFail(
            d, "%lld x %lld pixels is past the engine's largest image", (long long)width, (long long)height);
    bytes = pixTyp >= 3 ? 4 * width : width;
    d->width = (int32_t)width;
    d->height = (int32_t)height;
    d->pixTyp = pixTyp;
    d->bytesPerRow = (int32_t)bytes;
    /* Zeroed pages come from the system untouched: a large image that a
     * damaged file leaves half drawn costs only what was drawn. */
    d->pixels = (unsigned char*)calloc((size_t)height, (size_t)bytes);
    if (!d->pixels)
        return ieDecodedFail(d, "no memory for %lld x %lld pixels", (long long)width, (long long)height);
    return 1;
}

void ieDecodedFree(IeDecoded* d)
{
    free(d->pixels);
    d->pixels = NULL;
}
