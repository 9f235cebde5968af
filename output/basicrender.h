// The basic renderer: the module's own z-buffer renderer (type 30). A frame
// is begun with a camera, an image description and the modes; polygons are
// scan-converted into the frame's z and colour buffers as they arrive; the
// image then goes row by row, laid over the background, to the three output
// callbacks. Everything of a frame lives from basicBeginFrame to
// basicFreeBuffers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pipeline/view.h"

struct BasicImageDesc {
    std::uint16_t width;
    std::uint16_t height;
    float pixelAspect;
    std::uint32_t cropFlag;
    // x1, y1, x2, y2 in pixels of the full image, y from the top.
    std::uint16_t crop[4];
    // The row buffer: width pixels of red, green, blue and a fourth byte.
    std::uint8_t** rowBuffer;
};

enum BasicShadingMode { shadingFlat = 1, shadingVertex = 2, shadingPixel = 3 };
enum BasicCullMode { cullNone = 1, cullBack = 2, cullFront = 3 };

// The largest side a frame may have: screen positions are 16.16 fixed
// point.
inline constexpr int basicMaxSide = 32767;
inline constexpr int basicOutOfMemory = -2;

// 0, -2 when a buffer cannot be allocated, or -1 for a side above 32767 or
// an empty render size.
int basicBeginFrame(const BasicCamera* camera, BasicImageDesc* image, const int modes[3]);
void basicViewSetup(const BasicCamera* camera, const BasicImageDesc* image);
int basicDeliverImage();
int basicFreeBuffers();

using BasicFrameCallback = int (*)(BasicImageDesc* image);
using BasicRowCallback = int (*)(BasicImageDesc* image, int row, int height);
void setBasicOutputCallbacks(BasicFrameCallback begin, BasicRowCallback row, BasicFrameCallback end);
void setBasicEndCallback(int (*end)());

// Renders one planar polygon of count vertices (three doubles each, world
// coordinates) with optional unit normals per vertex; 0, or -1 when a
// record cannot be allocated. Degenerate polygons are dropped.
int basicTakePolygon(int count, const double* vertices, const double* normals);
// The option neg_normal: set, a polygon's vertices are taken in reverse
// order; clear, its normals are reversed.
void setBasicNegNormal(bool on);
// Frees the scratch buffers of long polygons.
void basicFreeScratch();

// The render's counters for the statistics.
std::uint32_t basicPolygonCount();
std::uint32_t basicTriangleCount();

// Normalises v in place and answers its former length; a zero vector
// stays zero.
double vecNormalizeLength(float v[3]);

// The renderer's block allocator for its small records: null when memory is
// short.
void* blockAlloc(std::size_t size);
void blockFreeAll();
// Takes size bytes from the current block, opening a new one when it is
// spent.
void* blockTake(std::size_t size);
