// Feeds arbitrary bytes to one of the table file readers (chosen when the
// target is built: the kit table file, TGA, BMP or PIX). The first byte
// chooses the table type and the loading options; the rest is the file.
// The file is loaded into memory, sampled, described, and read row by row
// from the last row up as a file table.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "kit/core/system/memory.h"
#include "kit/tables/context.h"
#include "kit/tables/registry.h"
#include "kit/tables/sampler.h"
#include "kit/tables/table.h"
#include "kit/tables/table_io.h"
#include "kit/tables/table_load.h"

#ifndef TABLE_FUZZ_EXTENSION
#define TABLE_FUZZ_EXTENSION ".kit"
#endif

namespace {

constexpr int64_t kFuzzMaxTexels = int64_t(1) << 22;

const int32_t kTypes[] = {kTblTypeRGBA8, kTblTypeRGB8, kTblTypeRun, kTblTypeByte, kTblTypeBump, kTblTypeDepth};

std::string scratchName()
{
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir ? dir : "/tmp") + "/tvkit-fuzz-" + std::to_string(::getpid()) + TABLE_FUZZ_EXTENSION;
}

void readBack(VlContext* ctx, int32_t type, const char* path, const char* options)
{
    Table* t = nullptr;
    if (newTable(&t, ctx, kTblFile))
        return;
    if (openTable(t, type, nullptr, path, kKitOpenRead, options) == 0 && t->dims == 1 && t->sizes[0] > 0 &&
        t->sizes[1] > 0 && t->sizes[0] <= 4096) {
        void* row = getBytesArray(static_cast<size_t>(t->sizes[0]), 8);
        for (int32_t y = t->sizes[1] - 1; row && y >= 0 && y >= t->sizes[1] - 64; --y) {
            int32_t xy[2] = {0, y}, done = 0;
            if (t->readRow(t, xy, t->sizes[0], &done, row))
                break;
        }
        freeBytes(row);
    }
    releaseTable(t);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const std::string path = scratchName();
    std::string options;
    size_t skip = 1;
#ifdef TABLE_FUZZ_PIX
    if (size < 3)
        return 0;
    options = "format=12 resolution=" + std::to_string(data[1] % 64 + 1) + "," + std::to_string(data[2] % 64 + 1);
    skip = 3;
#endif
    if (data[0] & 0x80)
        options += " singlelevel=" + std::to_string((data[0] >> 3) & 3);
    if (data[0] & 0x40)
        options += " curlevel=1";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data + skip, 1, size - skip, f);
    std::fclose(f);

    VlContext* ctx = nullptr;
    if (createKitContext(&ctx))
        return 0;
    const int32_t type = kTypes[(data[0] & 7) % 6];
    // A few header bytes can declare an image of the readers' full size
    // (2^28 texels), which a run-length file fills with a handful of
    // end-of-line codes: such an input is sound but takes seconds and a
    // gigabyte, so the load here stops at a size that keeps one input
    // quick. The cap itself is tested with the readers.
    TableStats declared{};
    char declaredName[16];
    const bool large =
        statsTable(nullptr, path.c_str(), ctx, &declared, declaredName, sizeof declaredName, options.c_str()) == 0 &&
        static_cast<int64_t>(declared.sizes[0]) * std::max(declared.sizes[1], 1) > kFuzzMaxTexels;
    Table* t = nullptr;
    if (!large && newTable(&t, ctx, kTblMemory) == 0) {
        if (createTableFromFile(t, type, "fuzz", nullptr, path.c_str(), options.c_str()) == 0) {
            float out[8];
            const float uv[4][2] = {{0.5f, 0.5f}, {0.0f, 1.0f}, {0.999f, 0.001f}, {-3.5f, 7.25f}};
            const float footprint = 0.05f;
            for (int mode : {kSampleAuto, kSamplePoint, kSampleBilinear, kSampleMipMap})
                if (setSample(t, mode, 0, nullptr) == 0)
                    for (const auto& p : uv)
                        t->sampler(t, p, &footprint, out);
        }
        releaseTable(t);
    }
    TableStats stats{};
    char name[16];
    statsTable(nullptr, path.c_str(), ctx, &stats, name, sizeof name, options.c_str());
    readBack(ctx, type, path.c_str(), options.c_str());
    destroyKitContext(ctx);
    std::remove(path.c_str());
    return 0;
}
