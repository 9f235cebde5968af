// kitscene_hash: renders a fixed matrix of scenes (several seeds, flat,
// see-through flat and Gouraud, modes 1 to 5 (6 to 8 on the two smaller
// sizes up to 10000 triangles), a few sizes, plus scenes that cross the
// near plane and scenes of long slivers) and prints one line per
// render with a hash of every delivered RGBA row. A change to the scan path
// that is meant to keep the output must keep every line:
//
//   kitscene_hash > before.txt        (on the old code)
//   kitscene_hash --check before.txt  (on the new code; exit 1 on a difference)
//
// --quick renders the smaller half of the matrix; --part K/N renders only the
// renders whose index is K modulo N, so that N processes share the matrix.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/kitscene/kitscene_lib.h"

namespace {

uint64_t fnv1a(const std::vector<uint8_t>& bytes)
{
    uint64_t h = 0xcbf29ce484222325ull;
    for (uint8_t b : bytes)
        h = (h ^ b) * 0x100000001b3ull;
    return h;
}

struct Rng {
    uint64_t s;
    explicit Rng(uint32_t seed) : s(0x2545F4914F6CDD1Dull ^ seed) {}
    double uniform(double lo, double hi)
    {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return lo + (hi - lo) * static_cast<double>(s >> 11) * 0x1.0p-53;
    }
};

// Large triangles, some reaching behind the eye, so that the near plane
// clips them (the default eye is at z = -16384 looking along +z).
std::vector<kitscene::Triangle> nearScene(int n, uint32_t seed)
{
    Rng rng(seed);
    std::vector<kitscene::Triangle> out(static_cast<size_t>(n));
    for (auto& t : out)
        for (int v = 0; v < 3; ++v) {
            t.v[3 * v] = static_cast<float>(rng.uniform(-9000, 9000));
            t.v[3 * v + 1] = static_cast<float>(rng.uniform(-7000, 7000));
            t.v[3 * v + 2] = static_cast<float>(rng.uniform(-16384 - 3000, -16384 + 12000));
        }
    return out;
}

// Long thin triangles across the view: many edges and crossings per row.
std::vector<kitscene::Triangle> sliverScene(int n, uint32_t seed)
{
    Rng rng(seed);
    std::vector<kitscene::Triangle> out(static_cast<size_t>(n));
    for (auto& t : out) {
        const double x0 = rng.uniform(-9000, 9000), y0 = rng.uniform(-6000, 6000);
        const double x1 = rng.uniform(-9000, 9000), y1 = rng.uniform(-6000, 6000);
        const double z0 = rng.uniform(0, 9000), z1 = rng.uniform(0, 9000);
        const double w = rng.uniform(5, 120);
        const float f[9] = {float(x0),
                            float(y0),
                            float(z0),
                            float(x1),
                            float(y1),
                            float(z1),
                            float(x1 + w),
                            float(y1 + w),
                            float(z1 + rng.uniform(-50, 50))};
        std::memcpy(t.v, f, sizeof f);
    }
    return out;
}

struct Case {
    std::string name;
    const std::vector<kitscene::Triangle>* tris;
    kitscene::Options o;
};

}  // namespace

int main(int argc, char** argv)
{
    bool quick = false;
    std::string check;
    int part = 0, parts = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0)
            quick = true;
        else if (std::strcmp(argv[i], "--check") == 0 && i + 1 < argc)
            check = argv[++i];
        else if (std::strcmp(argv[i], "--part") == 0 && i + 1 < argc &&
                 std::sscanf(argv[i + 1], "%d/%d", &part, &parts) == 2 && parts > 0 && part >= 0 && part < parts)
            ++i;
        else {
            std::fprintf(stderr, "usage: kitscene_hash [--quick] [--check FILE] [--part K/N]\n");
            return 2;
        }
    }
    struct Size {
        int32_t w, h;
    };
    const Size sizes[] = {{320, 240}, {641, 479}, {1024, 768}};
    const int64_t counts[] = {300, 10000, 100000};
    std::map<std::string, std::vector<kitscene::Triangle>> scenes;
    std::vector<Case> cases;
    for (uint32_t seed : {1u, 2u}) {
        for (const Size& s : sizes) {
            for (int64_t n : counts) {
                if (quick && (n > 10000 || s.w > 641))
                    continue;
                const std::string key = std::to_string(n) + "/" + std::to_string(seed) + "/" + std::to_string(s.w);
                scenes[key] = kitscene::syntheticScene(n, seed, s.w, s.h);
            }
            const std::string nearKey = "near/" + std::to_string(seed), sliverKey = "sliver/" + std::to_string(seed);
            scenes[nearKey] = nearScene(40, seed);
            scenes[sliverKey] = sliverScene(2000, seed);
        }
    }
    for (uint32_t seed : {1u, 2u}) {
        for (const Size& s : sizes) {
            std::vector<std::pair<std::string, const std::vector<kitscene::Triangle>*>> sets;
            for (int64_t n : counts) {
                const std::string key = std::to_string(n) + "/" + std::to_string(seed) + "/" + std::to_string(s.w);
                if (scenes.count(key))
                    sets.push_back({"tri" + std::to_string(n), &scenes[key]});
            }
            sets.push_back({"near", &scenes["near/" + std::to_string(seed)]});
            sets.push_back({"sliver", &scenes["sliver/" + std::to_string(seed)]});
            for (auto& [label, tris] : sets)
                for (int shade = 0; shade < 3; ++shade)
                    for (int16_t mode = 1; mode <= 8; ++mode) {
                        // The adaptive modes on the quick half of the matrix.
                        if (mode >= 6 && (s.w > 641 || label == "tri100000"))
                            continue;
                        Case c;
                        c.tris = tris;
                        c.o.width = s.w;
                        c.o.height = s.h;
                        c.o.aaMode = mode;
                        c.o.shade = shade == 2 ? kitscene::Shade::Gouraud : kitscene::Shade::Flat;
                        c.o.transparent = shade == 1;
                        c.name = label + " seed " + std::to_string(seed) + " " + std::to_string(s.w) + "x" +
                                 std::to_string(s.h) + " mode " + std::to_string(mode) + " " +
                                 (shade == 0   ? "flat"
                                  : shade == 1 ? "clear"
                                               : "gouraud");
                        cases.push_back(c);
                    }
        }
    }

    std::map<std::string, std::string> expected;
    if (!check.empty()) {
        std::ifstream in(check);
        std::string line;
        while (std::getline(in, line)) {
            const size_t colon = line.rfind(": ");
            if (colon != std::string::npos)
                expected[line.substr(0, colon)] = line.substr(colon + 2);
        }
        if (expected.empty()) {
            std::fprintf(stderr, "kitscene_hash: no lines in %s\n", check.c_str());
            return 2;
        }
    }
    int differ = 0, compared = 0, index = -1;
    for (const Case& c : cases) {
        if (++index % parts != part)
            continue;
        kitscene::Image image;
        const kitscene::Result r = kitscene::render(*c.tris, c.o, &image);
        char value[64];
        std::snprintf(value,
                      sizeof value,
                      "status %d rows %d hash %016llx",
                      r.status,
                      r.rowsDelivered,
                      static_cast<unsigned long long>(fnv1a(image.rgba)));
        if (check.empty()) {
            std::printf("%s: %s\n", c.name.c_str(), value);
            continue;
        }
        auto it = expected.find(c.name);
        if (it == expected.end())
            continue;
        ++compared;
        if (it->second != value) {
            ++differ;
            std::printf("DIFFERS %s: %s (was %s)\n", c.name.c_str(), value, it->second.c_str());
        }
    }
    if (!check.empty()) {
        std::printf("%d renders compared, %d differ\n", compared, differ);
        return differ == 0 && compared > 0 ? 0 : 1;
    }
    return 0;
}
