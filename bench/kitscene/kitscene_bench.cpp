// Times the scan-line renderer on seeded synthetic scenes: 10k, 100k and 1M
// triangles at 1024x768 and 1920x1080 in modes 1, 2 and 5, flat shaded, and
// 10k and 100k Gouraud-shaded at 1920x1080.
// Reports milliseconds per render, triangles per second and samples per
// second; scene building and renderer start are outside the timing.
#include <benchmark/benchmark.h>

#include <map>
#include <tuple>

#include "bench/kitscene/kitscene_lib.h"

namespace {

const std::vector<kitscene::Triangle>& scene(int64_t n, int32_t w, int32_t h)
{
    static std::map<std::tuple<int64_t, int32_t, int32_t>, std::vector<kitscene::Triangle>> scenes;
    auto key = std::make_tuple(n, w, h);
    auto it = scenes.find(key);
    if (it == scenes.end())
        it = scenes.emplace(key, kitscene::syntheticScene(n, 1, w, h)).first;
    return it->second;
}

void BM_ScanLine(benchmark::State& state)
{
    const int64_t n = state.range(0);
    kitscene::Options o;
    o.width = static_cast<int32_t>(state.range(1));
    o.height = static_cast<int32_t>(state.range(2));
    o.aaMode = static_cast<int16_t>(state.range(3));
    o.shade = state.range(4) ? kitscene::Shade::Gouraud : kitscene::Shade::Flat;
    const auto& tris = scene(n, o.width, o.height);
    kitscene::Image image;
    int64_t samples = 0;
    double seconds = 0;
    for (auto _ : state) {
        const kitscene::Result r = kitscene::render(tris, o, &image);
        if (r.status != 0) {
            state.SkipWithError("render failed");
            break;
        }
        state.SetIterationTime(r.renderSeconds);
        samples = r.samples;
        seconds += r.renderSeconds;
    }
    state.counters["tri/s"] = benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["samples/s"] =
        benchmark::Counter(static_cast<double>(samples), benchmark::Counter::kIsIterationInvariantRate);
    (void)seconds;
}

void arguments(benchmark::internal::Benchmark* b)
{
    for (int64_t n : {10000, 100000, 1000000})
        for (auto [w, h] : {std::pair{1024, 768}, std::pair{1920, 1080}})
            for (int64_t mode : {1, 2, 5})
                b->Args({n, w, h, mode, 0});
    // Gouraud (one procedure, interpolated colours) on the small and the
    // middle scene.
    for (int64_t n : {10000, 100000})
        for (int64_t mode : {1, 2, 5})
            b->Args({n, 1920, 1080, mode, 1});
}

BENCHMARK(BM_ScanLine)
    ->Apply(arguments)
    ->ArgNames({"tris", "w", "h", "aa", "gouraud"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5);

}  // namespace

BENCHMARK_MAIN();
