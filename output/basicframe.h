// The frame state of the basic renderer, shared by its files: the buffers,
// the matrices and clip bounds, the light records with the per-triangle
// interpolants of per-pixel lighting, and the shading inputs of the current
// point. One frame at a time; nothing here outlives basicFreeBuffers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "output/basiclights.h"
#include "output/basicrender.h"

// A value stepped with forward differences in 2.30 fixed point. Linear
// interpolants use d (per pixel), e (per row) and f (at the reference
// point); quadratic ones all six coefficients of
// a x^2 + b xy + c y^2 + d x + e y + f. The running terms wrap modulo 2^32:
// the polynomial of the rounded coefficients is then evaluated exactly.
enum InterpolantKind : std::uint32_t { interpConstant = 0, interpLinear = 1, interpQuadratic = 2 };
struct Interpolant {
    std::uint32_t kind;
    std::uint32_t a, b, c, d, e, f;
    std::uint32_t rowX;      // quadratic: b y + d
    std::uint32_t rowY;      // quadratic: the row's y difference term
    std::uint32_t rowValue;  // value at the start of the current row
    std::uint32_t pixelX;    // quadratic: the pixel's x difference term
    std::uint32_t value;     // value at the current pixel
};

struct LightShadeRecord {
    std::uint32_t kind;
    float colour[3];  // colour times intensity
    float direction[3];
    float position[3];
    std::uint32_t attenuation;
    float cosHotspot;
    float cosFalloff;
    float ramp;
    // Per-triangle data of per-pixel lighting.
    float cutoff;
    float scale;  // 1 / the largest distance from the light to the vertices
    Interpolant nl, vl, ll, dl;
    bool cached;
    float cachedColour[3];
};

struct BasicFrame {
    BasicImageDesc* image;
    int renderWidth, renderHeight;
    std::size_t pixelCount;
    int shadingMode, cullMode, thirdMode;
    std::uint32_t* depth;
    std::uint32_t* colour;  // bytes red, green, blue, coverage
    float worldToEye[4][4];
    float total[4][4];
    float clip[6];  // x min, x max, y min, y max, z min, z max
    float eye[3];
    std::uint32_t projection;
    float viewVector[3];
    bool weights;    // clipped vertices carry barycentric weights
    bool negNormal;  // the renderer's option neg_normal
    std::uint32_t polygons, triangles;
    int spinner;
    BasicFrameCallback begin, end;
    BasicRowCallback row;
    int (*finish)();
    // Lights and surfaces.
    std::uint32_t lightFlags;
    LightShadeRecord* lights;
    int lightRecords;
    bool lightsBuilt;
    // The shading inputs of the current point.
    const BasicSurface* surface;
    float point[3];
    float normal[3];
    float view[3];
};

extern BasicFrame basicFrame;

// Clears the lights, surfaces and their table at a frame's start.
void basicLightsReset();
// Per-pixel lighting: the inverse square root table, built once.
void buildInvSqrtTable();
