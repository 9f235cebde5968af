// The output stage: the one door from every renderer to its destination.
// A frame is outputStart, (outputStartDisplay), outputWriteLine per row and
// outputFinish. For the viewport the rows fill the viewport image buffer,
// which the host's graphics system then shows; for a device each row is a
// write request to the current driver. Rows are numbered from the bottom
// line of the picture (line 0) for every destination.
#pragma once

#include <cstddef>
#include <cstdint>

// Where viewport output goes, refreshed from the host's viewport.
struct ViewportOutputState {
    std::int16_t aspectWidth;
    std::int16_t width;
    std::int16_t topRow;  // height - 1
    std::int16_t height;
    std::int16_t left;  // always 0
    std::int16_t aspectHeight;
    std::int16_t viewportNumber;
};
const ViewportOutputState& viewportOutputState();
// For tests: the state as a render would find it.
void setViewportOutputState(const ViewportOutputState& state);

// The nine words of the viewport information block: drawing width and
// height, pixel aspect width and height, then the viewport's left, bottom,
// right and top, then the viewport number (given).
inline constexpr int viewportInfoWords = 9;
void queryViewportInfo(std::int32_t info[viewportInfoWords]);
void outputViewportInfo();

// The viewport image buffer: 4 bytes a pixel (blue, green, red, fourth),
// row 0 the top row. 0 when allocated (zero-filled), 1 when memory is short.
int allocViewportImage(std::size_t pixelCount);
void freeViewportImage();
unsigned char* viewportImage();
std::size_t viewportImagePixels();

// Shows an image in the viewport: unless keep, the viewport's temporary
// graphics go first.
void displayImage(int viewport, int left, int top, int width, int height, const unsigned char* pixels, int keep);
// displayImage of the whole viewport image buffer, keeping the picture
// below when the background merges with it.
void displayViewportImage();
// The part of the viewport image buffer from column left and row top
// (counted from the bottom), shown over the picture the viewport has.
void displayViewportImageRect(int left, int top, int width, int height);

void outputStart();
void outputStartDisplay();
// One row in the current device's pixel format; line y counted from the
// bottom. The conversion flag is taken and has no effect. While the
// module's requested colours are realised in the display's palette, the
// indexes of a palette device's rows are remapped to the display's.
void outputWriteLine(int x, int y, int repeat, std::size_t byteCount, const unsigned char* pixels, int convert);
void outputFinish(int waitForUser);

// Converts a row in place from one pixel size to another (4, 2 or 1 to 3
// bytes); answers count x toBytes. The buffer holds count x max(from, to).
std::size_t convertPixelDepth(unsigned char* row, std::size_t count, int fromBytes, int toBytes);

// Each of the three tables gets, for index 0..255, the answered component
// times the scale, truncated: from the current driver, or from the
// palette driver.
void readDevicePalette(unsigned char* red, unsigned char* green, unsigned char* blue, float scale);
void readDisplayPalette(unsigned char* red, unsigned char* green, unsigned char* blue, float scale);

// RENDSCR's redisplay: the open request carries the merge word.
void setOutputRedisplay(bool redisplay);
bool outputRedisplay();
