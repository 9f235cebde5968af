/*
 * Encodes a picture with libpng, row by row, into a string in memory and passes it to
 * writeFileWhole only once it is complete, so a failed encoding leaves the file at path untouched.
 */
#include "core/pngwrite.h"

#include <png.h>

#include <vector>

#include "core/filewrite.h"

namespace tvplat {
namespace {

void appendPngBytes(png_structp png, png_bytep data, png_size_t size)
{
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), size);
}

}  // namespace

bool writeRgbPng(const std::string& path, int width, int height,
                 const std::function<void(int y, unsigned char* row)>& fillRow, std::string* error)
{
    std::string bytes;
    std::vector<png_byte> row(static_cast<size_t>(width > 0 ? width : 0) * 3);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports an error by jumping back to this setjmp, which then returns nonzero and
    // enters the failure branch. The test of png has to come first, since png_jmpbuf reads through
    // it.
    if (!png || !info || width <= 0 || height <= 0 || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        *error = "can't write " + path + ": the image can't be made";
        return false;
    }
    png_set_write_fn(png, &bytes, appendPngBytes, nullptr);
    png_set_IHDR(png,
                 info,
                 static_cast<png_uint_32>(width),
                 static_cast<png_uint_32>(height),
                 8,
                 PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        // One buffer serves every row, so the callback must set all width * 3 bytes or pixels of
        // the previous row remain.
        fillRow(y, row.data());
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return writeFileWhole(path, bytes, error);
}

}  // namespace tvplat
