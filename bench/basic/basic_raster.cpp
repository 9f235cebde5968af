// Times the basic renderer's rasteriser alone: the triangles of kitscene's
// seeded scene (or of a --mesh file) go straight to the polygon intake, as
// the capture's facet callback hands them on, in shading modes 1 to 3 with
// an ambient, a distant and a point light; the kit's scan-line renderer
// (anti-aliasing mode 2) renders the same triangles for comparison. Prints
// one line per render: triangles, size, renderer, seconds, covered pixels.
//
//   basic_raster [--mesh FILE] [--counts 10000,100000,1000000] [--sizes 1024x768,1920x1080] [--no-kit]
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/kitscene/kitscene_lib.h"
#include "output/basicframe.h"
#include "output/basiclights.h"
#include "output/basicrender.h"

namespace {

constexpr double eyeZ = -16384.0;  // kitscene's default camera
constexpr double lens = 53.13;

struct Size {
    int w, h;
};

double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// One basic render of the triangles: the seconds from the first polygon to
// the last (frame set-up and delivery apart), and the covered pixels.
double basicRender(const std::vector<kitscene::Triangle>& tris, Size size, int mode, double* setup, long long* covered)
{
    BasicCamera camera{};
    camera.kind = 2;
    camera.eye[2] = static_cast<float>(eyeZ);
    camera.up[1] = 1;
    // The renderer's lens spans the smaller side, as kitscene's does.
    camera.lensAngle = static_cast<float>(lens);
    camera.nearDistance = 1000;
    camera.farDistance = 40000;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(size.w) * 4);
    std::uint8_t* rowPointer = row.data();
    BasicImageDesc image{};
    image.width = static_cast<std::uint16_t>(size.w);
    image.height = static_cast<std::uint16_t>(size.h);
    image.pixelAspect = 1;
    image.rowBuffer = &rowPointer;
    int modes[3] = {mode, 1, 1};
    double t0 = now();
    if (basicBeginFrame(&camera, &image, modes) != 0)
        return -1;
    const BasicLightInput lights[] = {
        {basicLightAmbient, {0.25f, 0.25f, 0.25f}, 1, {}, {}, 0, 0, 0},
        {basicLightDistant, {0.8f, 0.8f, 0.8f}, 1, {}, {0.3f, 0.5f, -0.81f}, 0, 0, 0},
        {basicLightPoint, {0.6f, 0.6f, 0.5f}, 1, {4000, 3000, 2000}, {}, 0, 0, 0},
    };
    for (const BasicLightInput& l : lights)
        basicAddLight(&l);
    const float surface[10] = {0.7f, 0.7f, 0.7f, 0.7f, 0.6f, 0.5f, 0.5f, 0.5f, 0.5f, 0.4f};
    setBasicCurrentSurface(basicInternSurface(surface));
    double t1 = now();
    double v[9];
    for (const kitscene::Triangle& t : tris) {
        for (int i = 0; i < 9; ++i)
            v[i] = t.v[i];
        // The kit's frame is left-handed: the world has z the other way.
        v[2] = -v[2], v[5] = -v[5], v[8] = -v[8];
        basicTakePolygon(3, v, nullptr);
    }
    double t2 = now();
    *setup = t1 - t0;
    *covered = 0;
    for (std::size_t i = 0; i < basicFrame.pixelCount; ++i)
        *covered += (basicFrame.colour[i] >> 24) != 0;
    basicFreeBuffers();
    return t2 - t1;
}

std::vector<std::string> split(const std::string& s)
{
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at <= s.size()) {
        std::size_t comma = s.find(',', at);
        if (comma == std::string::npos)
            comma = s.size();
        out.push_back(s.substr(at, comma - at));
        at = comma + 1;
    }
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string mesh;
    std::vector<long long> counts = {10000, 100000, 1000000};
    std::vector<Size> sizes = {{1024, 768}, {1920, 1080}};
    bool kit = true;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--mesh" && i + 1 < argc) {
            mesh = argv[++i];
        } else if (a == "--counts" && i + 1 < argc) {
            counts.clear();
            for (const std::string& c : split(argv[++i]))
                counts.push_back(std::stoll(c));
        } else if (a == "--sizes" && i + 1 < argc) {
            sizes.clear();
            for (const std::string& s : split(argv[++i])) {
                Size z{};
                if (std::sscanf(s.c_str(), "%dx%d", &z.w, &z.h) == 2)
                    sizes.push_back(z);
            }
        } else if (a == "--no-kit") {
            kit = false;
        } else {
            std::fprintf(stderr, "usage: basic_raster [--mesh FILE] [--counts N,...] [--sizes WxH,...] [--no-kit]\n");
            return 2;
        }
    }
    std::printf("%10s %11s %-14s %10s %10s %10s\n", "triangles", "size", "renderer", "seconds", "setup", "covered");
    for (long long n : counts)
        for (Size size : sizes) {
            std::vector<kitscene::Triangle> tris;
            if (!mesh.empty()) {
                std::string error;
                if (!kitscene::readMesh(mesh, &tris, &error)) {
                    std::fprintf(stderr, "%s\n", error.c_str());
                    return 1;
                }
            } else {
                tris = kitscene::syntheticScene(n, 1234, size.w, size.h);
            }
            char dims[32];
            std::snprintf(dims, sizeof dims, "%dx%d", size.w, size.h);
            for (int mode = 1; mode <= 3; ++mode) {
                double setup = 0;
                long long covered = 0;
                double s = basicRender(tris, size, mode, &setup, &covered);
                std::printf(
                    "%10zu %11s basic mode %d  %10.3f %10.3f %10lld\n", tris.size(), dims, mode, s, setup, covered);
                std::fflush(stdout);
            }
            if (kit) {
                kitscene::Options o;
                o.width = size.w;
                o.height = size.h;
                o.aaMode = 2;
                kitscene::Image image;
                double t0 = now();
                kitscene::Result r = kitscene::render(tris, o, &image);
                double wall = now() - t0;
                std::printf("%10zu %11s kit aa 2       %10.3f %10.3f %10s\n",
                            tris.size(),
                            dims,
                            r.renderSeconds,
                            wall - r.renderSeconds,
                            "");
                std::fflush(stdout);
            }
            if (!mesh.empty())
                break;
        }
    return 0;
}
