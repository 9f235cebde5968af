// The perspective divide that maps camera-space vertices to the sample grid,
// and the clipping of polygons and line segments against the view volume,
// one axis at a time.
#pragma once

#include <cstdint>

#include "kit/core/render/camera.h"
#include "kit/core/render/vertex.h"

// The sample-grid x and y window of a view box: its sub-region when it has
// one.
struct VlWindow {
    float lowX, highX, lowY, highY;
};
inline VlWindow viewWindow(const VlViewBox* box)
{
    if (box->subRegion)
        return {box->subFirstCol, box->subEndCol, box->subFirstRow, box->subEndRow};
    return {box->lowX, box->lowX + box->width, box->lowY, box->lowY + box->height};
}

// Maps one camera-space vertex to the sample grid. Parallel: each axis times
// its scale plus its offset, texture values times 256. Perspective: x and y
// divided by depth, scaled and offset, the depth mapped to 1 / z x scale +
// offset, texture values times near x 32768 / z; a vertex at depth 0 is left
// as it is (callers clip to the near plane first). runStart and runLength
// locate the texture values (textureRun).
inline void divideByWRun(float* v, int32_t runStart, int32_t runLength, const VlViewBox* box)
{
    if (box->cameraKind == kCameraPerspective) {
        if (v[2] == 0.0f)
            return;
        float q = 1.0f / v[2];
        v[0] = v[0] * q * box->scaleX + box->centreX;
        v[1] = v[1] * box->scaleY * q + box->centreY;
        v[2] = q * box->depthScale + box->depthOffset;
        float tq = q * box->nearDist * 32768.0f;
        for (int32_t k = 0; k < runLength; ++k)
            v[runStart + k] *= tq;
    } else {
        v[0] = v[0] * box->scaleX + box->centreX;
        v[1] = v[1] * box->scaleY + box->centreY;
        v[2] = v[2] * box->depthScale + box->depthOffset;
        for (int32_t k = 0; k < runLength; ++k)
            v[runStart + k] *= 256.0f;
    }
}

// The same with the texture values found from the vertex mask.
inline void divideByW(float* vertex, uint32_t mask, const VlViewBox* box)
{
    VlTexRun run = textureRun(mask);
    divideByWRun(vertex, run.start, run.length, box);
}

// Clips a closed polygon (the last vertex repeats the first, the count
// includes it) to [low, high] on one axis. A polygon wholly within is left
// alone; one wholly outside, or left with fewer than 3 vertices, is freed and
// comes back empty (null, count 0); otherwise the input is freed and the
// clipped polygon, closed again, handed out. The vertex arrays are kit
// allocations. 4 when memory runs out, with the input unchanged.
int32_t clipSmpPlys(const VlViewBox* box, float** vertices, int32_t* count, int32_t stride, uint32_t mask, int32_t axis,
                    float low, float high);

// Clips a closed camera-space polygon to the depth range, maps what is left
// to the sample grid and clips it to the window's y and x ranges.
int32_t clipProjectPolygon(const VlViewBox* box, float** vertices, int32_t* count, int32_t stride, uint32_t mask);

// Clips a segment whose points carry floatsPerPoint values to the depth
// range, maps both points to the sample grid and clips it to the window's y
// and x ranges; *visible becomes 2 (possibly shortened) or 0. Answers 0, or 4
// when memory for long points runs out.
int32_t clipLines(const VlViewBox* box, float* p0, float* p1, int32_t floatsPerPoint, uint32_t mask, int32_t* visible);
