// Texture samples per second: bilinear and mip-mapped look-ups of a 512 by
// 512 RGBA8 table, by the scalar sampler one sample at a time and by the
// vector sampler in blocks of 32, at coordinates and footprints drawn from a
// seeded generator (the same for every run).
#include <benchmark/benchmark.h>

#include <vector>

#include "kit/core/system/numeric.h"
#include "kit/tables/context.h"
#include "kit/tables/sampler.h"
#include "kit/tables/table.h"
#include "kit/tables/table_load.h"

namespace {

struct Fixture {
    VlContext* ctx = nullptr;
    Table* image = nullptr;
    Table* mip = nullptr;
    std::vector<float> uv, footprint;
    Fixture()
    {
        createKitContext(&ctx);
        newTable(&image, ctx, kTblMemory);
        const int32_t sizes[2] = {512, 512};
        createTable(image, kTblTypeRGBA8, sizes, kTblLayout2D, "image", 0, nullptr);
        for (int i = 0; i < 512 * 512 * 4; ++i)
            image->texels[i] = static_cast<uint8_t>((i * 2654435761u) >> 24);
        newTable(&mip, ctx, kTblMemory);
        img2txr(image, mip, "mip", 0, nullptr);
        image->flags |= kTblRepeat;
        mip->flags |= kTblRepeat;
        uint16_t seed = 7;
        for (int i = 0; i < 4096; ++i) {
            uv.push_back(static_cast<int16_t>(ourRand(&seed)) / 8192.0f);
            uv.push_back(static_cast<int16_t>(ourRand(&seed)) / 8192.0f);
            footprint.push_back((ourRand(&seed) % 1000) / 40000.0f);
        }
    }
    ~Fixture()
    {
        releaseTable(mip);
        releaseTable(image);
        destroyKitContext(ctx);
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_Sample(benchmark::State& state)
{
    Fixture& f = fixture();
    const bool mip = state.range(0) != 0, vector = state.range(1) != 0;
    Table* t = mip ? f.mip : f.image;
    setSample(t, mip ? kSampleMipMap : kSampleBilinear, 0, nullptr);
    if (vector && !t->vectorSampler) {
        state.SkipWithError("no vector sampler for this table");
        return;
    }
    float out[4 * 32];
    const int64_t n = static_cast<int64_t>(f.footprint.size());
    for (auto _ : state) {
        for (int64_t i = 0; i < n; i += 32) {
            if (vector) {
                t->vectorSampler(t, f.uv.data() + 2 * i, f.footprint.data() + i, out, 32);
            } else {
                for (int k = 0; k < 32; ++k)
                    t->sampler(t, f.uv.data() + 2 * (i + k), f.footprint.data() + i + k, out + 4 * k);
            }
            benchmark::DoNotOptimize(out);
        }
    }
    state.counters["samples/s"] =
        benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate);
}

// Bilinear tables have no vector sampler: the vector series is the mip-mapped one.
BENCHMARK(BM_Sample)->Args({0, 0})->Args({1, 0})->Args({1, 1})->ArgNames({"mip", "vector"});

}  // namespace

BENCHMARK_MAIN();
