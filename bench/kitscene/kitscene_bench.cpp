// Times the scan-line renderer on seeded synthetic scenes: 10k, 100k and 1M
// triangles at 1024x768 and 1920x1080 in modes 1, 2 and 5, flat shaded, and
// 10k and 100k Gouraud-shaded at 1920x1080.
// Reports milliseconds per render, triangles per second and samples per
// second; scene building and renderer start are outside the timing.
//
// The scaling series (BM_Scaling) renders a closed tessellated surface, the
// displaced icosphere of 20 x 4^k triangles for k = 5 to 9 (20k to 5.2M), at
// 1920x1080 in modes 1 and 2, flat and Gouraud, and reports the render's ns
// per triangle (the render call), the set-up's (renderer start and adding
// the primitives) and the tear-down's, the tear-down as a share of the
// render, and the kit's peak bytes per triangle from start to tear-down
// (the application's own copy of the mesh is not the kit's).
//   kitscene_bench --benchmark_filter=Scaling
//
// The lit series (BM_Lit) renders the synthetic scenes of 10k and 100k
// triangles at 1920x1080 in modes 1 and 5 with a mip-mapped ADS texture
// (a 256 by 256 checker, about four repetitions across a triangle), a spot
// from behind the eye and an infinite light.
//
// The adaptive series (BM_Adaptive) renders at 1920x1080 in modes 6 and 8
// the synthetic scenes of 10k and 100k triangles, flat and Gouraud, and
// the lit scene of 10k, and reports the samples shaded a pixel and those
// taken from a pixel's cache (the grid has (k w + 1) (k h + 1) samples, k
// = 2 and 4), at the default contrast tolerance.
//   kitscene_bench --benchmark_filter=Adaptive
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <unistd.h>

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

const std::vector<kitscene::Triangle>& icosphere(int32_t k)
{
    static std::map<int32_t, std::vector<kitscene::Triangle>> scenes;
    auto it = scenes.find(k);
    if (it == scenes.end()) {
        scenes.clear();  // one surface at a time: the largest is 190 MB
        it = scenes.emplace(k, kitscene::icosphereScene(k, 1)).first;
    }
    return it->second;
}

void BM_Scaling(benchmark::State& state)
{
    const auto& tris = icosphere(static_cast<int32_t>(state.range(0)));
    kitscene::Options o;
    o.width = 1920;
    o.height = 1080;
    o.aaMode = static_cast<int16_t>(state.range(1));
    o.shade = state.range(2) ? kitscene::Shade::Gouraud : kitscene::Shade::Flat;
    o.fitCamera = true;
    kitscene::Image image;
    double render = 0, setup = 0, teardown = 0;
    int64_t peak = 0, runs = 0;
    for (auto _ : state) {
        const kitscene::Result r = kitscene::render(tris, o, &image);
        if (r.status != 0) {
            state.SkipWithError("render failed");
            break;
        }
        state.SetIterationTime(r.renderSeconds);
        render += r.renderSeconds;
        setup += r.setupSeconds;
        teardown += r.teardownSeconds;
        peak = std::max(peak, r.peakBytes);
        ++runs;
    }
    if (runs == 0)
        return;
    const double n = static_cast<double>(tris.size()) * static_cast<double>(runs);
    state.counters["tris"] = static_cast<double>(tris.size());
    state.counters["ns/tri"] = 1e9 * render / n;
    state.counters["setup ns/tri"] = 1e9 * setup / n;
    state.counters["teardown ns/tri"] = 1e9 * teardown / n;
    state.counters["teardown %"] = 100.0 * teardown / render;
    state.counters["peak B/tri"] = static_cast<double>(peak) / static_cast<double>(tris.size());
}

BENCHMARK(BM_Scaling)
    ->ArgsProduct({{5, 6, 7, 8, 9}, {1, 2}, {0, 1}})
    ->ArgNames({"k", "aa", "gouraud"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5);

// A 256 by 256 checker of 8-texel squares as a 24-bit TGA file.
const std::string& checkerTexture()
{
    static std::string path;
    if (path.empty()) {
        path = (std::filesystem::temp_directory_path() / ("kitscene-bench-" + std::to_string(::getpid()) + ".tga"))
                   .string();
        FILE* f = std::fopen(path.c_str(), "wb");
        const uint8_t header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 24, 0};
        std::fwrite(header, 1, 18, f);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                const bool on = ((x / 8) + (y / 8)) & 1;
                const uint8_t px[3] = {uint8_t(on ? 40 : 220), uint8_t(on ? 200 : 80), uint8_t(on ? 255 : 40)};
                std::fwrite(px, 1, 3, f);
            }
        std::fclose(f);
        std::atexit([] { std::remove(path.c_str()); });
    }
    return path;
}

// The lit scene: the triangles under a mip-mapped ADS texture, a spot from
// behind the eye and an infinite light.
void light(kitscene::Options* out)
{
    kitscene::Options& o = *out;
    kitscene::Material m;
    m.texture = checkerTexture();
    o.scene.materials.push_back(m);
    o.scene.triangleMaterial = 0;
    o.scene.triangleUV = 1.0f / 2000.0f;
    kitscene::Light ambient;
    ambient.rgb[0] = ambient.rgb[1] = ambient.rgb[2] = 0.1f;
    kitscene::Light spot;
    spot.kind = kitscene::LightKind::Spot;
    spot.position[0] = 2000, spot.position[1] = 3000, spot.position[2] = -16000;
    spot.direction[0] = 0, spot.direction[1] = 0, spot.direction[2] = 1;
    spot.inner = 40, spot.outer = 70;
    kitscene::Light sun;
    sun.kind = kitscene::LightKind::Distant;
    sun.direction[0] = 0.3f, sun.direction[1] = 0.5f, sun.direction[2] = -1;
    sun.rgb[0] = sun.rgb[1] = sun.rgb[2] = 0.6f;
    o.scene.lights = {ambient, spot, sun};
}

void BM_Lit(benchmark::State& state)
{
    const int64_t n = state.range(0);
    kitscene::Options o;
    o.width = 1920;
    o.height = 1080;
    o.aaMode = static_cast<int16_t>(state.range(1));
    light(&o);
    const auto& tris = scene(n, o.width, o.height);
    kitscene::Image image;
    int64_t samples = 0;
    for (auto _ : state) {
        const kitscene::Result r = kitscene::render(tris, o, &image);
        if (r.status != 0) {
            state.SkipWithError("render failed");
            break;
        }
        state.SetIterationTime(r.renderSeconds);
        samples = r.samples;
    }
    state.counters["tri/s"] = benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["samples/s"] =
        benchmark::Counter(static_cast<double>(samples), benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_Lit)
    ->ArgsProduct({{10000, 100000}, {1, 5}})
    ->ArgNames({"tris", "aa"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5);

// Scenes of the adaptive series: 0 flat, 1 Gouraud, 2 lit.
void BM_Adaptive(benchmark::State& state)
{
    const int64_t n = state.range(0);
    kitscene::Options o;
    o.width = 1920;
    o.height = 1080;
    o.aaMode = static_cast<int16_t>(state.range(1));
    o.shade = state.range(2) == 1 ? kitscene::Shade::Gouraud : kitscene::Shade::Flat;
    if (state.range(2) == 2)
        light(&o);
    const auto& tris = scene(n, o.width, o.height);
    kitscene::Image image;
    kitscene::Result last;
    for (auto _ : state) {
        last = kitscene::render(tris, o, &image);
        if (last.status != 0) {
            state.SkipWithError("render failed");
            break;
        }
        state.SetIterationTime(last.renderSeconds);
    }
    const double pixels = static_cast<double>(o.width) * o.height;
    state.counters["samples/px"] = static_cast<double>(last.samples) / pixels;
    state.counters["shaded/px"] = static_cast<double>(last.shadedSamples) / pixels;
    state.counters["reused/px"] = static_cast<double>(last.reusedSamples) / pixels;
    state.counters["shaded/s"] =
        benchmark::Counter(static_cast<double>(last.shadedSamples), benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_Adaptive)
    ->ArgsProduct({{10000, 100000}, {6, 8}, {0, 1}})
    ->Args({10000, 6, 2})
    ->Args({10000, 8, 2})
    ->ArgNames({"tris", "aa", "scene"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5);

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
