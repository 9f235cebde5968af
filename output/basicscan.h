// Inside the basic renderer: the clip polygon, the screen triangle record
// and the integer rasteriser that flat, per-vertex and per-pixel triangles
// share. Every edge is an exact integer walker: the x it gives at a row is
// the floor of the edge's exact crossing with that row.
#pragma once

#include <cstdint>

#include "output/basicframe.h"

// Homogeneous x, y, z, w and three barycentric weights.
inline constexpr int clipVertexMax = 10;
struct BasicClipPolygon {
    int count;
    int weights;
    float v[clipVertexMax][7];
};

enum ClipResult { clipNothingLeft = 0, clipClipped = 1, clipInside = 2 };
int basicClipPolygon(BasicClipPolygon* polygon, const float bounds[6]);
// One plane: coordinate 0..2 (x, y, z), side -1 for a min bound, +1 for a
// max bound.
void basicClipToPlane(const BasicClipPolygon* in, BasicClipPolygon* out, int coordinate, float side, float bound);

struct EdgeStepper {
    std::int32_t upper;  // the row above the first row
    std::int32_t last;   // the last row
    std::int64_t x;      // whole pixels
    std::int64_t step;
    std::int64_t error;
    std::int64_t incNegative;
    std::int64_t incPositive;
};
void edgeSetup(EdgeStepper* e, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1);
std::int64_t edgeStep(EdgeStepper* e);

struct LitTriangle;

enum TriangleKind { triangleFlat = 0, triangleVertex = 1, triangleLit = 2 };
struct TriangleRecord {
    int kind;
    std::int32_t x[3], y[3];  // 16.16: the top vertex first
    std::int64_t dzdx, dzdy, zRef, zRow;
    std::uint32_t colourWord;
    std::int64_t cdx[3], cdy[3], cRef[3], cRow[3];
    LitTriangle* lit;
};

// Sorts the vertices (16.16 screen x, y and depth) into the record and sets
// its depth plane; false when the triangle has no area on screen.
bool triangleSetup(TriangleRecord* t, const float a[3], const float b[3], const float c[3], int order[3]);
// The plane through three values at the record's sorted vertices: the
// slopes per pixel and per row and the value at the reference point.
void planeSlopes(const TriangleRecord* t, const double value[3], double* ddx, double* ddy);
void scanInstallRoutines(TriangleRecord* t);

// Fan the clipped polygon into flat triangles of one colour, or into
// per-vertex colour triangles from the colours of the unclipped triangle's
// vertices (their weights give the colours at clipped vertices).
int polySetupFlat(const BasicClipPolygon* polygon, const float colour[3]);
int polySetupGouraud(const BasicClipPolygon* polygon, const float colour0[3], const float colour1[3],
                     const float colour2[3], int clipResult);

// Per-pixel lighting, for the rasteriser.
void lightInterpSetup(TriangleRecord* t, int firstRow);
void litSpan(std::int64_t xl, std::int64_t xr, int row, TriangleRecord* t);
void litRowStep(TriangleRecord* t);
// Fans the clipped polygon into per-pixel lighting triangles; each vertex
// is a position and a unit normal of the unclipped triangle.
int polySetupSmooth(const BasicClipPolygon* polygon, const float vertex0[6], const float vertex1[6],
                    const float vertex2[6], int clipResult, int variant);
