// Scenes for the kit's scan-line renderer, rendered through the kit's
// application interface as an application would: a seeded synthetic scene
// of triangles in front of the default camera, or triangles read from a
// plain text mesh file (one triangle a line, nine numbers), flat or Gouraud
// shaded, delivered row by row into an RGB image.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kitscene {

struct Triangle {
    float v[9];  // x y z of three vertices, world units
};

enum class Shade { Flat, Gouraud };

struct Options {
    int32_t width = 1024;
    int32_t height = 768;
    int16_t aaMode = 1;
    Shade shade = Shade::Flat;
    bool fitCamera = false;    // look at the mesh's bounds instead of using the default camera
    bool transparent = false;  // every other flat colour level is see-through (alpha 0.6)
};

struct Image {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;  // width x height x 4, top row first
};

struct Result {
    int32_t status = 0;          // the kit's status of the render
    double renderSeconds = 0;    // the render call alone
    double setupSeconds = 0;     // renderer start and primitives
    double teardownSeconds = 0;  // renderer release and kit context
    int64_t samples = 0;         // sample grid of the render
    int32_t rowsDelivered = 0;
    int64_t peakBytes = 0;  // the kit's peak bytes in use from start to tear-down, beyond what it held before
};

// n triangles of the seeded scene, inside the default camera's view.
std::vector<Triangle> syntheticScene(int64_t n, uint32_t seed, int32_t width, int32_t height);
// A closed surface: the icosahedron with every face split into four at its
// edge midpoints, levels times (20 x 4^levels triangles), the points on the
// sphere then moved along their direction by a seeded smooth displacement
// of up to 8% of the radius. Look at it with fitCamera.
std::vector<Triangle> icosphereScene(int32_t levels, uint32_t seed);
// Reads a mesh file; on failure answers false with a message that names the
// line.
bool readMesh(const std::string& path, std::vector<Triangle>* out, std::string* error);

// Renders the triangles into the image.
Result render(const std::vector<Triangle>& tris, const Options& options, Image* image);

// The image as a binary PPM (P6).
bool writePPM(const std::string& path, const Image& image, std::string* error);

}  // namespace kitscene
