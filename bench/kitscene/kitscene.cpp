// kitscene: renders a scene with the kit's scan-line renderer and writes the
// image as a binary PPM. The scene is a seeded synthetic scene of N
// triangles in front of the default camera, a mesh file of triangles (one a
// line, nine numbers), so that the same scene can be given to other
// renderers, a displaced icosphere, and spheres, boxes and a ground square, lit by ambient, distant,
// point and spot lights (with shadows through maps, volumes or rays) and shaded by the kit's lit
// materials.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/kitscene/kitscene_lib.h"

namespace {

// Goes to stderr for --help as well as for a rejected argument, so stdout carries only
// descriptors, timings and statistics. The defaults and ranges quoted in the text are set in main,
// so a change there has to be repeated here.
void usage()
{
    std::fprintf(
        stderr,
        "usage: kitscene [--out FILE] [--width W] [--height H] [--aa MODE]\n"
        "                [--triangles N | --mesh FILE | --icosphere K]\n"
        "                [--shade flat|gouraud] [--seed S] [--camera EYE:TARGET[:UP]] [--light LIGHT]...\n"
        "                [--material MATERIAL] [--sphere X,Y,Z,R] [--plane Y,HALF] [--box X0,Y0,Z0:X1,Y1,Z1]\n"
        "                [--shadows map|volume|ray] [--print-descriptors]\n"
        "  --aa MODE       anti-aliasing mode 1 to 8 (1: none, 2: horizontal coverage, 3 to 5: 2 to 4 rows,\n"
        "                  6 to 8: adaptive on 2 x 2 to 4 x 4 samples a pixel)\n"
        "  --triangles N   a seeded synthetic scene of N triangles (default 10000 unless spheres or planes are given)\n"
        "  --mesh FILE     triangles from a text file, x y z x y z x y z a line\n"
        "  --icosphere K   a closed displaced icosphere of 20 x 4^K triangles (K 0 to 10)\n"
        "  EYE, TARGET, UP, RGB, POS and DIR are comma triples; UP is 0,1,0 by default.\n"
        "  --camera        a perspective camera of 53.13 degrees on the shorter side, looking from EYE at TARGET\n"
        "  --light         ambient:RGB | distant:DIR[:RGB] (DIR from the scene toward the light)\n"
        "                  | point:POS[:RGB[:C0,C1,C2]] (distance falloff 1 / (C1 d + C0), else 1 / (C2 d^2 + C0))\n"
        "                  | spot:POS:DIR[:RGB[:INNER,OUTER]] (DIR from the light into the scene; full cone\n"
        "                  angles in degrees, 45,45 by default); repeatable\n"
        "  --material      ads|phong|metal|diffuse[:RGB][:shininess=S][:transparency=T][:texture=FILE]\n"
        "                  [:reflect=R][:refract=T][:ior=N] for the objects after it; TGA or BMP textures\n"
        "  --sphere        a sphere of centre X,Y,Z and radius R\n"
        "  --plane         a ground square at height Y from -HALF to HALF in x and z, with texture coordinates\n"
        "  --box           a box between the two corners\n"
        "  --shadows       every light but the ambient ones casts shadows: through depth maps drawn before\n"
        "                  the render (map), shadow volumes (volume) or shadow rays (ray)\n"
        "  --print-descriptors  print the kit's material and light descriptors\n");
}

// X,Y,Z,R
bool sscanf4(const char* text, float c[4])
{
    // The trailing %c catches text after the fourth number: "0,0,0,5" converts 4 fields and
    // passes, while "0,0,0,5x" converts 5 and is refused, as is "0,0,0" with 3.
    char tail = 0;
    if (std::sscanf(text, "%f,%f,%f,%f%c", &c[0], &c[1], &c[2], &c[3], &tail) != 4)
        return false;
    // %f also reads "nan" and "inf", which would otherwise reach the scene geometry.
    for (int i = 0; i < 4; ++i)
        if (!std::isfinite(c[i]))
            return false;
    return true;
}

// Parses a whole decimal argument and accepts it only within lo to hi, both inclusive. On failure
// *out keeps its old value.
bool number(const char* text, long long lo, long long hi, long long* out)
{
    char* end = nullptr;
    // An out-of-range text saturates at the long long limits, so the comparison with lo and hi
    // rejects it without a look at errno. The end pointer rejects text with no digits (end ==
    // text) and trailing characters, as in "12px".
    long long v = std::strtoll(text, &end, 10);
    if (end == text || *end != 0 || v < lo || v > hi)
        return false;
    *out = v;
    return true;
}

}  // namespace

// Parses the options, builds one triangle set, renders it and writes the image. Returns 0 on
// success or after --help, 1 when reading the mesh, rendering or writing fails, and 2 for a bad
// argument.
int main(int argc, char** argv)
{
    kitscene::Options o;
    std::string out = "kitscene.ppm", mesh;
    // icosphere starts at -1 because 0 is a valid subdivision level; a negative value means the
    // option was not given.
    long long triangles = 10000, seed = 1, icosphere = -1;
    bool trianglesGiven = false, printDescriptors = false;
    // Index into o.scene.materials that the next objects take; -1 until a --material has been
    // parsed.
    int32_t material = -1;
    std::string error;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Null when the option is the last argument.
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        long long n = 0;
        // Starts as "a value follows". The branches that need a value test it first, and number()
        // overwrites it inside the condition, so a missing or rejected value matches no later
        // branch and ends in the final else.
        bool ok = v != nullptr;
        if (a == "--out" && ok)
            out = v;
        else if (a == "--width" && ok && (ok = number(v, 1, 32767, &n)))
            o.width = static_cast<int32_t>(n);
        else if (a == "--height" && ok && (ok = number(v, 1, 32767, &n)))
            o.height = static_cast<int32_t>(n);
        else if (a == "--aa" && ok && (ok = number(v, 1, 8, &n)))
            o.aaMode = static_cast<int16_t>(n);
        else if (a == "--triangles" && ok && (ok = number(v, 0, 100000000, &n))) {
            triangles = n;
            trianglesGiven = true;
            // The material is captured at this point of the command line, so a --material that
            // comes later does not change it.
            o.scene.triangleMaterial = material;
        } else if (a == "--camera" && ok) {
            ok = kitscene::parseCamera(v, &o.scene.camera, &error);
            // Decides below whether the camera may be fitted to a mesh or an icosphere.
            o.scene.hasCamera = ok;
        } else if (a == "--light" && ok) {
            kitscene::Light l;
            if ((ok = kitscene::parseLight(v, &l, &error)))
                o.scene.lights.push_back(l);
        } else if (a == "--material" && ok) {
            kitscene::Material m;
            if ((ok = kitscene::parseMaterial(v, &m, &error))) {
                o.scene.materials.push_back(m);
                // The index of the entry just pushed: the first --material gives 0, the second 1.
                // Objects parsed from here on use it until the next --material.
                material = static_cast<int32_t>(o.scene.materials.size()) - 1;
            }
        } else if (a == "--sphere" && ok) {
            float c[4];
            // sscanf4 has to run first, since c is uninitialised until it succeeds.
            ok = sscanf4(v, c) && c[3] > 0;
            if (ok)
                o.scene.spheres.push_back({{c[0], c[1], c[2]}, c[3], material});
        } else if (a == "--plane" && ok) {
            float y = 0, half = 0;
            char tail = 0;
            // Same trailing-character test as in sscanf4: exactly 2 conversions are accepted, so
            // "0,500" passes and "0,500,1" does not.
            ok =
                std::sscanf(v, "%f,%f%c", &y, &half, &tail) == 2 && half > 0 && std::isfinite(y) && std::isfinite(half);
            if (ok)
                o.scene.planes.push_back({y, half, material});
        } else if (a == "--box" && ok) {
            kitscene::Box b{};
            b.material = material;
            if ((ok = kitscene::parseBox(v, &b, &error)))
                o.scene.boxes.push_back(b);
        } else if (a == "--shadows" && ok) {
            ok = kitscene::parseShadows(v, &o.shadows);
        } else if (a == "--print-descriptors") {
            // This option takes no value, so ok is forced true to let it stand last on the line.
            printDescriptors = ok = true;
            // Cancels the ++i at the loop's end that skips a value: at i = 3 it goes to 2 and back
            // to 3, and the loop header then moves on to 4.
            --i;
        } else if (a == "--seed" && ok && (ok = number(v, 0, 0xFFFFFFFFll, &n)))
            seed = n;
        else if (a == "--icosphere" && ok && (ok = number(v, 0, 10, &n)))
            icosphere = n;
        else if (a == "--mesh" && ok) {
            mesh = v;
            o.scene.triangleMaterial = material;
        } else if (a == "--shade" && ok && (ok = std::strcmp(v, "flat") == 0 || std::strcmp(v, "gouraud") == 0))
            o.shade = std::strcmp(v, "flat") == 0 ? kitscene::Shade::Flat : kitscene::Shade::Gouraud;
        else if (a == "--help" || a == "-h") {
            usage();
            return 0;
        } else {
            // Unknown options, missing values and numbers out of range all arrive here.
            ok = false;
        }
        if (!ok) {
            // Filled by the parse functions that take &error; the other failures print just the
            // generic line below.
            if (!error.empty())
                std::fprintf(stderr, "kitscene: %s\n", error.c_str());
            std::fprintf(stderr, "kitscene: bad argument %s%s%s\n", a.c_str(), v ? " " : "", v ? v : "");
            usage();
            return 2;
        }
        // Steps over the value that was consumed.
        ++i;
    }

    // Printing does not end the program; the render follows.
    if (printDescriptors) {
        // Required by the call as an output; its contents are not used here.
        std::vector<int16_t> index;
        for (const std::string& d : kitscene::materialDescriptors(o.scene, &index))
            std::printf("material: %s\n", d.c_str());
        for (const std::string& d : kitscene::lightDescriptors(o.scene, o.shadows))
            std::printf("light: %s\n", d.c_str());
        const std::string options = kitscene::rendererOptions(o.scene, o.shadows);
        if (!options.empty())
            std::printf("options: %s\n", options.c_str());
    }
    // Spheres and planes make a scene of their own unless triangles are asked for.
    if (!trianglesGiven && (!o.scene.spheres.empty() || !o.scene.planes.empty() || !o.scene.boxes.empty()))
        triangles = 0;
    // Holds triangles only; spheres, planes and boxes reach the renderer through o.scene. A mesh
    // file takes precedence over an icosphere, and that over the synthetic scene.
    std::vector<kitscene::Triangle> tris;
    if (!mesh.empty()) {
        const auto t0 = std::chrono::steady_clock::now();
        if (!kitscene::readMesh(mesh, &tris, &error)) {
            std::fprintf(stderr, "kitscene: %s\n", error.c_str());
            return 1;
        }
        std::printf("%s: %zu triangles read in %.3f s\n",
                    mesh.c_str(),
                    tris.size(),
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        // An explicit --camera wins over fitting the view to the geometry.
        o.fitCamera = !o.scene.hasCamera;
    } else if (icosphere >= 0) {
        tris = kitscene::icosphereScene(static_cast<int32_t>(icosphere), static_cast<uint32_t>(seed));
        o.fitCamera = !o.scene.hasCamera;
    } else {
        // Runs after all options are parsed, so --width and --height count wherever they stand on
        // the command line.
        tris = kitscene::syntheticScene(triangles, static_cast<uint32_t>(seed), o.width, o.height);
    }

    kitscene::Image image;
    const kitscene::Result r = kitscene::render(tris, o, &image);
    if (r.status != 0) {
        // Only the low 16 bits are compared with the code; the messages print the whole status.
        if ((r.status & 0xFFFF) == kitscene::kViewTooLarge)
            std::fprintf(stderr,
                         "kitscene: the view %dx%d is too large for anti-aliasing mode %d (status 0x%x)\n",
                         o.width,
                         o.height,
                         o.aaMode,
                         static_cast<unsigned>(r.status));
        else
            std::fprintf(stderr, "kitscene: the render failed with status 0x%x\n", static_cast<unsigned>(r.status));
        return 1;
    }
    if (!kitscene::writePPM(out, image, &error)) {
        std::fprintf(stderr, "kitscene: %s\n", error.c_str());
        return 1;
    }
    // The triangle count leaves out spheres, planes and boxes, and the peak is in decimal
    // megabytes: 5000000 bytes print as 5.0 MB.
    std::printf("%zu triangles, %dx%d, mode %d, %s: render %.3f s (set-up %.3f s, tear-down %.3f s), %lld samples, "
                "kit peak %.1f MB, %s\n",
                tris.size(),
                o.width,
                o.height,
                o.aaMode,
                o.shade == kitscene::Shade::Flat ? "flat" : "gouraud",
                r.renderSeconds,
                r.setupSeconds,
                r.teardownSeconds,
                static_cast<long long>(r.samples),
                static_cast<double>(r.peakBytes) / 1e6,
                out.c_str());
    // Modes 6 to 8 are the adaptive ones. At 1920x1080, or 2073600 pixels, 4147200 shaded samples
    // print as 2.00 a pixel.
    if (o.aaMode >= 6)
        std::printf("adaptive: %lld samples shaded (%.2f a pixel), %lld taken from a pixel's cache\n",
                    static_cast<long long>(r.shadedSamples),
                    static_cast<double>(r.shadedSamples) / (static_cast<double>(o.width) * o.height),
                    static_cast<long long>(r.reusedSamples));
    return 0;
}
