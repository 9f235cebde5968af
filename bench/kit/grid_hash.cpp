// The hit lists of the benchmark scenes, hashed: every ray of a fixed seeded
// set is traced in a fixed order through a fresh scene of each size, and the
// hit primitive, triangle, distance, weights and point of each ray go into a
// hash per set. A change to the ray path that keeps its results keeps every
// hash.
//
//   kit_grid_hash             prints the hashes
//   kit_grid_hash FILE        compares them with FILE (the printed lines); 1 on a difference
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "bench/kit/grid_scene.h"
#include "kit/kit.h"

namespace {

struct Hash {
    uint64_t h = 1469598103934665603ull;
    int64_t hits = 0;
    void add(const void* p, size_t n)
    {
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i)
            h = (h ^ b[i]) * 1099511628211ull;
    }
    void hit(bool found, const VlHit& x)
    {
        uint8_t f = found ? 1 : 0;
        add(&f, 1);
        if (!found)
            return;
        ++hits;
        int64_t v[3] = {x.prim->id, static_cast<int64_t>(x.value), x.index};
        add(v, sizeof v);
        float w[6] = {x.t, x.alpha, x.beta, x.point[0], x.point[1], x.point[2]};
        add(w, sizeof w);
    }
};

// Secondary rays from the hits of the incoherent set: mirror rays about the
// sphere's radius as reflection rays, and straight continuations through the
// sphere as refraction rays, both leaving the mesh.
void secondaries(gridbench::Scene* s, const VlHit& h, const VlRay& in, int32_t i, Hash* out)
{
    VlRay r = in;
    r.launcher = h.prim;
    r.depth = 1;
    for (int k = 0; k < 3; ++k)
        r.origin[k] = h.point[k];
    int32_t kind = kRayRefract;
    if (i % 2 == 0) {
        float n[3] = {h.point[0], h.point[1], h.point[2]};
        float l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        for (float& c : n)
            c /= l;
        float d = n[0] * in.dir[0] + n[1] * in.dir[1] + n[2] * in.dir[2];
        for (int k = 0; k < 3; ++k)
            r.dir[k] = in.dir[k] - 2 * d * n[k];
        kind = kRayReflect;
    }
    VlHit x{};
    bool found = gridbench::traceOne(s, r, &x, kind);
    out->hit(found, x);
}

}  // namespace

int main(int argc, char** argv)
{
    std::ostringstream report;
    const struct {
        int32_t rings;
        const char* name;
    } sizes[] = {{50, "10k"}, {158, "100k"}, {500, "1M"}};
    for (const auto& size : sizes) {
        gridbench::Scene* s = gridbench::makeScene(size.rings);
        Hash inc, coh, sec;
        for (size_t i = 0; i < s->incoherent.size(); ++i) {
            VlHit h{};
            bool found = gridbench::traceOne(s, s->incoherent[i], &h);
            inc.hit(found, h);
            if (found)
                secondaries(s, h, s->incoherent[i], static_cast<int32_t>(i), &sec);
        }
        for (const VlRay& ray : s->coherent) {
            VlHit h{};
            bool found = gridbench::traceOne(s, ray, &h);
            coh.hit(found, h);
        }
        const Hash* sets[] = {&inc, &coh, &sec};
        const char* names[] = {"incoherent", "coherent", "secondary"};
        for (int k = 0; k < 3; ++k) {
            char line[128];
            std::snprintf(line,
                          sizeof line,
                          "%s %s %016llx hits %lld\n",
                          size.name,
                          names[k],
                          static_cast<unsigned long long>(sets[k]->h),
                          static_cast<long long>(sets[k]->hits));
            report << line;
        }
        gridbench::destroyScene(s);
    }
    std::fputs(report.str().c_str(), stdout);
    if (argc < 2)
        return 0;
    std::ifstream in(argv[1]);
    std::stringstream want;
    want << in.rdbuf();
    if (!in || want.str() != report.str()) {
        std::fprintf(stderr, "kit_grid_hash: the hit lists differ from %s\n", argv[1]);
        return 1;
    }
    std::puts("same hit lists");
    return 0;
}
