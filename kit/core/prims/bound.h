// The bound record (a box, a sphere or everything, and six floats) and its
// operations: conversion, union, transformation, size, a ray's entry into a
// box, the screen extent of a box and the classification of a box against
// the view volume, by which the renderers skip what cannot be seen.
#pragma once

#include <cstdint>

#include "kit/core/system/matrix.h"

struct VlRenderer;
struct VlViewBox;
struct VlXformPair;

enum : uint32_t {
    kBoundBox = 0,         // minimum x, y, z, then maximum x, y, z
    kBoundSphere = 1,      // centre x, y, z, radius, radius squared
    kBoundBestKind = 2,    // asked of a geometry slot: the kind that suits the class
    kBoundEverything = 3,  // unbounded; the floats are zeros
};

struct VlBound {
    uint32_t kind;
    float v[6];
};

// Answers of the bound operations besides 0 and 173 (unknown kind).
enum : int32_t {
    kBoundNeedsBounded = 1,  // the operation needs a bounded kind
    kBoundNotAvailable = 2,  // not available for this combination (sphere cases)
};

// Box corner c: bit 0 picks the minimum x (else the maximum), bit 1 the
// minimum y, bit 2 the minimum z.
inline void boxCorner(const float box[6], int32_t c, float out[3])
{
    out[0] = (c & 1) ? box[0] : box[3];
    out[1] = (c & 2) ? box[1] : box[4];
    out[2] = (c & 4) ? box[2] : box[5];
}
// The six faces of a box as closed rings of five corners.
extern const uint8_t kBoxFaces[6][5];

// A box's minimum and maximum; a sphere's centre -/+ radius. 1 for
// everything, 173 for an unknown kind.
int32_t boundToBox(const VlBound* bound, float box[6]);
// wanted 3 gives everything; a source of kind 3 answers 1; the same kind
// copies; a sphere becomes its box; a box asked to become a sphere gets kind
// 1 and answers 2; anything else 173.
int32_t boundConvert(const VlBound* source, VlBound* destination, uint32_t wanted);
// Everything when either is everything or kind 3 is wanted; the box of two
// boxes; 2 for spheres or a wanted sphere; 173 for other kinds.
int32_t boundUnion(const VlBound* a, const VlBound* b, VlBound* out, uint32_t kind);
// A box becomes the box of its eight corners through the matrix; everything
// stays; a sphere answers 2.
int32_t transformBound(const Matrix4f* matrix, VlBound* bound);
// The largest extent of a box; 1.0 for everything; 2 for a sphere.
int32_t boundSize(const VlBound* bound, float* size);
// The distance at which the ray enters the box: 0 when it misses, 1.0 when
// the origin is inside (limits inclusive) and for everything; 2 for a sphere.
int32_t boundRayEntry(const VlBound* box, const float* origin, const float* dir, float* distance);
// The largest (and smallest) sample-grid y of a box's corners through the
// matrix (or none) and the view box; 2 for a sphere or everything.
int32_t boxMaxY(const VlViewBox* view, const Matrix4f* matrix, const VlBound* box, float* y);
int32_t boxYRange(const VlViewBox* view, const Matrix4f* matrix, const VlBound* box, float* maxY, float* minY);
// The class of a box against the view volume: 1 inside, -1 outside, 0
// straddling, with the largest (and smallest) sample-grid y. A box partly
// nearer than the near plane is clipped face by face. Everything gives class
// 0 with the view's sample height (the view box spans the sample grid) and,
// for the range form, -1.0 as the smallest y.
int32_t boxViewTest(const VlViewBox* view, const Matrix4f* matrix, const VlBound* box, float* y, int32_t* viewClass);
int32_t boxViewTestRange(const VlViewBox* view, const Matrix4f* matrix, const VlBound* box, float* maxY, float* minY,
                         int32_t* viewClass);
int32_t boxViewClass(const VlViewBox* view, const Matrix4f* matrix, const VlBound* box, int32_t* viewClass);
// The view test of boxes under one view and matrix (or none), made ready
// once: the numbers every box shares are taken beforehand, for the many
// bounds of one instance. Its answers are boxViewTestRange's and
// boxYRange's to the bit; the view and the matrix must outlive it unchanged.
constexpr int32_t kBoxViewerLanes = 22;
struct VlBoxViewer {
    const VlViewBox* view;
    const Matrix4f* matrix;
    int32_t road;                                 // how its boxes are tested
    alignas(16) float lanes[kBoxViewerLanes][4];  // each number four times
};
void prepareBoxViewer(const VlViewBox* view, const Matrix4f* matrix, VlBoxViewer* viewer);
int32_t viewerTestRange(const VlBoxViewer* viewer, const VlBound* box, float* maxY, float* minY, int32_t* viewClass);
int32_t viewerYRange(const VlBoxViewer* viewer, const VlBound* box, float* maxY, float* minY);
// The sample-grid rectangle of a box through the transform's point matrix and
// the renderer's view box: minimum x, minimum y, maximum x, maximum y.
int32_t boxScreenRect(const VlRenderer* renderer, const VlXformPair* transform, const VlBound* box, float rect[4]);
// *inside 1 when a is everything or b lies inside box a (limits inclusive);
// a sphere a answers 2; failures converting b to a's kind are answered.
int32_t boundContains(const VlBound* a, const VlBound* b, int32_t* inside);
