// Rays through an SS object holding one triangle mesh of 10k, 100k and 1M
// triangles (a bumpy sphere), incoherent rays from all around and coherent
// rays from an eye; and the time to build the grid.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>

#include "bench/kit/grid_scene.h"
#include "kit/kit_test_support.h"

namespace {

using gridbench::Scene;

Scene* sceneOf(int32_t rings)
{
    static std::map<int32_t, Scene*> scenes;
    Scene*& slot = scenes[rings];
    if (slot == nullptr)
        slot = gridbench::makeScene(rings);
    return slot;
}

void trace(benchmark::State& state, bool coherent)
{
    Scene* s = sceneOf(static_cast<int32_t>(state.range(0)));
    const std::vector<VlRay>& rays = coherent ? s->coherent : s->incoherent;
    size_t i = 0;
    int64_t found = 0;
    for (auto _ : state) {
        found += gridbench::traceOne(s, rays[i], nullptr);
        i = (i + 1) & (gridbench::kRays - 1);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["triangles"] = s->triangles;
    state.counters["hit share"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}

void BM_IncoherentRays(benchmark::State& state) { trace(state, false); }
void BM_CoherentRays(benchmark::State& state) { trace(state, true); }

void BM_GridBuild(benchmark::State& state)
{
    Scene* s = sceneOf(static_cast<int32_t>(state.range(0)));
    VlSpatialSub* g = ssGrid(s->ss);
    for (auto _ : state) {
        g->dirty = 1;
        ussBuild(g);
    }
    state.counters["triangles"] = s->triangles;
    state.counters["cells"] = static_cast<double>(g->cellsXY) * g->cells[2];
}

// Rings of the sphere for about 10k, 100k and 1M triangles.
#define SIZES Arg(50)->Arg(158)->Arg(500)
BENCHMARK(BM_IncoherentRays)->SIZES;
BENCHMARK(BM_CoherentRays)->SIZES;
BENCHMARK(BM_GridBuild)->SIZES->Unit(benchmark::kMillisecond);

}  // namespace
