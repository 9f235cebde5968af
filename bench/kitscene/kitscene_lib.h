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

// A lit scene: lights, materials and the objects they shade.
enum class LightKind { Ambient, Distant, Point, Spot };
struct Light {
    LightKind kind = LightKind::Ambient;
    float position[3] = {0, 0, 0};
    float direction[3] = {0, 0, 1};  // distant: toward the light; spot: into the scene
    float rgb[3] = {1, 1, 1};
    float falloff[3] = {1, 0, 0};
    float inner = 45, outer = 45;  // full cone angles in degrees
};

enum class Shader { ADS, Phong, Metal, Diffuse };
struct Material {
    Shader shader = Shader::ADS;
    float rgb[3] = {0.8f, 0.8f, 0.8f};
    float shininess = 0.32f;
    float transparency = 0;
    std::string texture;  // a TGA or BMP file
    float reflect = 0, refract = 0, ior = 1;
};

struct Sphere {
    float centre[3];
    float radius;
    int32_t material;  // -1: the unlit default
};
struct Plane {
    float y, half;  // a ground square at height y, from -half to half in x and z
    int32_t material;
};
struct Box {
    float lo[3], hi[3];     // opposite corners, world units
    int32_t material = -1;  // -1: the unlit default
};

// How every non-ambient light casts shadows: through depth maps drawn by the
// kit's depth renderer before the render, through shadow volumes, or
// through shadow rays.
enum class Shadows { None, Map, Volume, Ray };

struct Camera {
    float eye[3];
    float target[3];
    float up[3] = {0, 1, 0};
};

struct Scene {
    bool hasCamera = false;
    Camera camera;
    std::vector<Light> lights;
    std::vector<Material> materials;
    std::vector<Sphere> spheres;
    std::vector<Plane> planes;
    std::vector<Box> boxes;
    int32_t triangleMaterial = -1;  // the material of the triangles, -1: unlit
    float triangleUV = 0;           // > 0: the triangles get texture coordinates x and y times it
    bool lit() const
    {
        return !lights.empty() || !materials.empty() || hasCamera || !spheres.empty() || !planes.empty() ||
               !boxes.empty();
    }
};

struct Options {
    int32_t width = 1024;
    int32_t height = 768;
    int16_t aaMode = 1;
    Shade shade = Shade::Flat;
    bool fitCamera = false;    // look at the mesh's bounds instead of using the default camera
    bool transparent = false;  // every other flat colour level is see-through (alpha 0.6)
    Shadows shadows = Shadows::None;
    Scene scene;  // lit scenes; the unlit renders leave it empty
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
    int64_t shadedSamples = 0;   // adaptive modes: samples shaded, and taken from a pixel's cache
    int64_t reusedSamples = 0;
    int32_t rowsDelivered = 0;
    int64_t refused = 0;    // triangles the kit refused (positions that are not numbers)
    int64_t peakBytes = 0;  // the kit's peak bytes in use from start to tear-down, beyond what it held before
};

// The kit's status number for a view too large for its anti-aliasing mode.
extern const int32_t kViewTooLarge;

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

// The kit's descriptors of a lit scene: its attribute list (each material's
// shader, then its texture when it has one) and its light list.
std::vector<std::string> materialDescriptors(const Scene& scene, std::vector<int16_t>* shaderIndex);
// With shadows every light but the ambient ones carries the light flags of the
// method (maps: 2 | 8 and the map names; volumes: 1; rays: 0x20).
std::vector<std::string> lightDescriptors(const Scene& scene, Shadows shadows = Shadows::None);
// The renderer's option string of a render: flags 1 (maps), 2 (volumes),
// 16 | 8 (rays), and 16 when a material reflects or refracts.
std::string rendererOptions(const Scene& scene, Shadows shadows);
// The shadow method of its command-line name (map, volume, ray); false for
// another.
bool parseShadows(const std::string& text, Shadows* out);
// Parses "X0,Y0,Z0:X1,Y1,Z1".
bool parseBox(const std::string& text, Box* out, std::string* error);

// Parses the command-line forms: "x,y,z"; a light "ambient:RGB",
// "distant:DIR[:RGB]", "point:POS[:RGB[:C0,C1,C2]]", "spot:POS:DIR[:RGB[:INNER,OUTER]]";
// a material "ads|phong|metal|diffuse[:RGB][:shininess=S][:transparency=T]
// [:texture=FILE][:reflect=R][:refract=T][:ior=N]"; a camera "EYE:TARGET[:UP]".
bool parseTriple(const std::string& text, float out[3]);
bool parseLight(const std::string& text, Light* out, std::string* error);
bool parseMaterial(const std::string& text, Material* out, std::string* error);
bool parseCamera(const std::string& text, Camera* out, std::string* error);

// Renders the triangles into the image.
Result render(const std::vector<Triangle>& tris, const Options& options, Image* image);

// The image as a binary PPM (P6).
bool writePPM(const std::string& path, const Image& image, std::string* error);

}  // namespace kitscene
