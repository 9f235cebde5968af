// kitscene: renders a scene with the kit's scan-line renderer and writes the
// image as a binary PPM. The scene is either a seeded synthetic scene of N
// triangles in front of the default camera or a mesh file of triangles (one
// a line, nine numbers), so that the same scene can be given to other
// renderers.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/kitscene/kitscene_lib.h"

namespace {

void usage()
{
    std::fprintf(stderr,
                 "usage: kitscene [--out FILE] [--width W] [--height H] [--aa MODE]\n"
                 "                [--triangles N | --mesh FILE | --icosphere K]\n"
                 "                [--shade flat|gouraud] [--seed S]\n"
                 "  --aa MODE       anti-aliasing mode 1 to 5 (1: none, 2: horizontal coverage, 3 to 5: 2 to 4 rows)\n"
                 "  --triangles N   a seeded synthetic scene of N triangles (default 10000)\n"
                 "  --mesh FILE     triangles from a text file, x y z x y z x y z a line\n"
                 "  --icosphere K   a closed displaced icosphere of 20 x 4^K triangles (K 0 to 10)\n");
}

bool number(const char* text, long long lo, long long hi, long long* out)
{
    char* end = nullptr;
    long long v = std::strtoll(text, &end, 10);
    if (end == text || *end != 0 || v < lo || v > hi)
        return false;
    *out = v;
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    kitscene::Options o;
    std::string out = "kitscene.ppm", mesh;
    long long triangles = 10000, seed = 1, icosphere = -1;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        long long n = 0;
        bool ok = v != nullptr;
        if (a == "--out" && ok)
            out = v;
        else if (a == "--width" && ok && (ok = number(v, 1, 32767, &n)))
            o.width = static_cast<int32_t>(n);
        else if (a == "--height" && ok && (ok = number(v, 1, 32767, &n)))
            o.height = static_cast<int32_t>(n);
        else if (a == "--aa" && ok && (ok = number(v, 1, 5, &n)))
            o.aaMode = static_cast<int16_t>(n);
        else if (a == "--triangles" && ok && (ok = number(v, 0, 100000000, &n)))
            triangles = n;
        else if (a == "--seed" && ok && (ok = number(v, 0, 0xFFFFFFFFll, &n)))
            seed = n;
        else if (a == "--icosphere" && ok && (ok = number(v, 0, 10, &n)))
            icosphere = n;
        else if (a == "--mesh" && ok)
            mesh = v;
        else if (a == "--shade" && ok && (ok = std::strcmp(v, "flat") == 0 || std::strcmp(v, "gouraud") == 0))
            o.shade = std::strcmp(v, "flat") == 0 ? kitscene::Shade::Flat : kitscene::Shade::Gouraud;
        else if (a == "--help" || a == "-h") {
            usage();
            return 0;
        } else {
            ok = false;
        }
        if (!ok) {
            std::fprintf(stderr, "kitscene: bad argument %s%s%s\n", a.c_str(), v ? " " : "", v ? v : "");
            usage();
            return 2;
        }
        ++i;
    }

    std::vector<kitscene::Triangle> tris;
    std::string error;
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
        o.fitCamera = true;
    } else if (icosphere >= 0) {
        tris = kitscene::icosphereScene(static_cast<int32_t>(icosphere), static_cast<uint32_t>(seed));
        o.fitCamera = true;
    } else {
        tris = kitscene::syntheticScene(triangles, static_cast<uint32_t>(seed), o.width, o.height);
    }

    kitscene::Image image;
    const kitscene::Result r = kitscene::render(tris, o, &image);
    if (r.status != 0) {
        std::fprintf(stderr, "kitscene: the render failed with status 0x%x\n", static_cast<unsigned>(r.status));
        return 1;
    }
    if (!kitscene::writePPM(out, image, &error)) {
        std::fprintf(stderr, "kitscene: %s\n", error.c_str());
        return 1;
    }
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
    return 0;
}
