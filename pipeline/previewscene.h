// What the preview renderer puts in front of its camera: the material
// sample (a cube or a sphere, made here as kit polygons rather than
// through the feeder) with the texture or solid coordinates its material
// asks for, and the camera and light of the objects preview, which frames
// the selected objects' extents along the mapping's viewing vectors.
#pragma once

#include <cstdint>
#include <vector>

struct MaterialRecord;
struct VlContext;
struct VlRenderer;

// The coordinates a sample's vertices carry after the position (and the
// sphere's normal): (u, v) for a bitmap map, three solid coordinates for
// a solid material, and the map placement (u, v) follows.
struct PreviewSurface {
    bool mapped;
    bool solid;
    bool axisFlagged;  // the cube's last two faces take their second form
    float uSize, vSize, uOffset, vOffset;
};
// The surface of a material: mapped when it has an enabled bitmap on
// diffuse, opacity or bump; the placement from its active map when
// activeMap is set (channel is the active map's channel), else sizes 1
// and offsets 0.
PreviewSurface previewSurface(const MaterialRecord* material, int activeMap, int channel);

// One quad: the kit vertex format (normal, texture, solid bits), the
// floats a vertex and the four vertices.
struct PreviewPolygon {
    std::uint16_t format;
    std::int16_t floatsPerVertex;
    std::vector<float> vertices;
};

// The six faces of the cube [-7.5, 7.5]^3, each wound counter-clockwise
// seen from outside.
std::vector<PreviewPolygon> previewCube(const PreviewSurface& surface);
// The sphere of radius 10 in 30 segments of 12 degrees around y and 15
// bands from the pole at +y: one quad a cell, segment by segment, with
// per-vertex normals.
std::vector<PreviewPolygon> previewSphere(const PreviewSurface& surface);
// Adds each quad to the renderer with the material index; 0 or the first
// kit status.
int addPreviewPolygons(VlContext* context, VlRenderer* renderer, const std::vector<PreviewPolygon>& polygons,
                       int materialIndex);

// The objects preview's view in the kit's frame (z negated): a parallel
// camera whose own matrix scales by `scale` on its diagonal, with eye,
// target and far distance already multiplied by it, and the infinite
// light's direction.
struct ObjectsPreviewView {
    float eye[3], target[3], up[3];
    float farDist;
    float scale;
    float lightDirection[3];
};
// From the extents corners, the axis mode (0, 1, 2) and projection kind
// (6 takes the largest side), and the mapping's points P, Q, R (viewing
// along P to R, up along P to Q). eyeAhead puts the eye ahead of the
// target instead of behind it.
ObjectsPreviewView objectsPreviewView(const double corner1[3], const double corner2[3], int axisMode,
                                      int projectionKind, const double p[3], const double q[3], const double r[3],
                                      bool eyeAhead);
// The numerator of the objects preview's scale over 1.3 times the size.
inline constexpr double objectsPreviewScaleBase = 16348.0;
// The parallel camera's width: the scaled objects take 16348 / 1.3 of it.
inline constexpr float objectsPreviewViewWidth = 16384.0f;
