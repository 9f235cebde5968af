// Every background row of a 1920 x 1080 render, as the renderers' output
// callbacks ask for them (row 0 first, one row at a time), against the
// solid fill that needs no image: the extra time a render spends on its
// background. The image is a 4096 x 3072 TGA written by the engine; the
// merge reads a 1920 x 1080 viewport picture through the screen shot.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "drawingdata/renderdata.h"
#include "drawingdata/renderhelpers.h"
#include "output/backgrounds.h"
#include "output/imagebridge.h"
#include "output/output.h"
#include "output/screenshot.h"
#include "tv/tvhost.h"

namespace {

// Builds one large test image and a viewport picture through the host, then times five ways of
// filling a picture's background rows. main runs setUp before any benchmark, because all but solid
// rely on the image path or viewport picture it leaves behind. Each timed iteration stands for a
// whole picture yet reuses a single row buffer, so only the last row survives. Whatever an
// iteration caches or captures is released inside it, so the next one pays for it again.
constexpr int width = 1920, height = 1080;
std::string folder;
std::string imagePath;

void setUp()
{
    folder = (std::filesystem::temp_directory_path() / "tavrel-backgrounds-bench").string();
    std::filesystem::create_directories(folder);
    tvhost::Options options;
    options.profileFolder = folder + "/profile";
    std::string error;
    tvhost::start(options, &error);
    tvhost::newDocument("", &error);
    ieLoadPlugins();
    imagePath = folder + "/big.tga";
    IeImgRep* image = ieImgRepConstructor2(IeSize{4096, 3072}, iePixTypRgba, csRgb, ieSizeAny);
    for (int y = 0; y < 3072; ++y) {
        uint8_t* row = image->row(y);
        for (int x = 0; x < 4096; ++x) {
            // The casts keep the low eight bits, so the pattern repeats every 256 pixels each way:
            // x = 300, y = 5 gives 44, 5, 41.
            row[4 * x] = static_cast<uint8_t>(x);
            row[4 * x + 1] = static_cast<uint8_t>(y);
            row[4 * x + 2] = static_cast<uint8_t>(x ^ y);
            row[4 * x + 3] = 255;
        }
    }
    IeFileDesc* desc = ieFileDescConstructor2(imagePath.c_str(), "TGA", 1);
    image->save(desc, 0);
    desc->release();
    image->release();
    tvhost::setViewportSize(width, height);
    tvhost::loadViewportPicture(imagePath, 2, &error);
}

BackgroundRecord record()
{
    // Fields not set below keep their defaults. gradient, fittedImage and mergeScaled share this
    // record, so a change here moves all three timings.
    BackgroundRecord r = backgroundDefaults();
    r.horizon = 0.5;
    r.height = 0.5;
    r.rotation = 20;
    const double c1[3] = {0.1, 0.2, 0.9}, c2[3] = {0.8, 0.8, 0.8}, c3[3] = {0.2, 0.5, 0.1};
    std::memcpy(r.gradientColour1, c1, sizeof c1);
    std::memcpy(r.gradientColour2, c2, sizeof c2);
    std::memcpy(r.gradientColour3, c3, sizeof c3);
    std::snprintf(r.imageName, sizeof r.imageName, "%s", imagePath.c_str());
    r.fitToScreen = 1;
    r.useImageAspect = 1;
    return r;
}

void solid(benchmark::State& state)
{
    std::vector<unsigned char> row(4 * width);
    for (auto _ : state)
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // The record's first gradient colour in bytes: 0.1, 0.2 and 0.9 times 255, cut to
                // 25, 51 and 229.
                row[4 * x] = 25;
                row[4 * x + 1] = 51;
                row[4 * x + 2] = 229;
                row[4 * x + 3] = 0;
            }
            // Every row overwrites the same buffer, so without this the compiler could drop the
            // fills and leave nothing to time.
            benchmark::DoNotOptimize(row.data());
        }
}

void gradient(benchmark::State& state)
{
    BackgroundRecord r = record();
    std::vector<unsigned char> row(4 * width);
    for (auto _ : state) {
        for (int y = 0; y < height; ++y)
            makeGradientImage(row.data(), 1, y, width, height, &r);
        // Inside the timed loop on purpose: the cost of preparing and dropping cached images
        // counts once per picture, not once per run.
        ieReleaseCachedImages();
        benchmark::DoNotOptimize(row.data());
    }
}

void fittedImage(benchmark::State& state)
{
    BackgroundRecord r = record();
    std::vector<unsigned char> row(4 * width);
    for (auto _ : state) {
        for (int y = 0; y < height; ++y)
            loadBackgroundImage(row.data(), 1, y, width, height, &r, 1.0);
        ieReleaseCachedImages();
        benchmark::DoNotOptimize(row.data());
    }
}

// Sub-sampling 1: each row copied from the shot through the row record.
void mergeRows(benchmark::State& state)
{
    std::vector<unsigned char> row(4 * width);
    unsigned char tables[3][256] = {};
    outputData.outputToDevice = 0;
    for (auto _ : state) {
        screenShotTake(2);
        OutputRegion* region = newOutputRegion(width, row.data(), tables[0], tables[1], tables[2]);
        // The rows are asked for from 1079 down to 0, the reverse of the y the other benchmarks
        // pass.
        for (int y = 0; y < height; ++y)
            imageRowToRgba(height - 1 - y, region, nullptr, 1);
        freeBlock(region);
        screenShotRelease();
        benchmark::DoNotOptimize(row.data());
    }
}

// Sub-sampling 2: the shot scaled down to the render's half size.
void mergeScaled(benchmark::State& state)
{
    BackgroundRecord r = record();
    std::vector<unsigned char> row(4 * width);
    unsigned char tables[3][256] = {};
    // This preference is global, so it is put back to 1 after the loop; otherwise later benchmarks
    // would run with half-size settings.
    drawingData.prefs.subSampling = 2;
    for (auto _ : state) {
        screenShotTake(2);
        // The region lives on the stack, so unlike in mergeRows there is no block to free. It
        // covers 960 pixels, half of what the row buffer holds.
        OutputRegion region = {width / 2, row.data(), tables[0], tables[1], tables[2]};
        for (int y = 0; y < height / 2; ++y)
            scaleScreenShot(row.data(), 1, y, width / 2, height / 2, &r, 1.0, &region);
        ieReleaseCachedImages();
        screenShotRelease();
        benchmark::DoNotOptimize(row.data());
    }
    drawingData.prefs.subSampling = 1;
}

}  // namespace

BENCHMARK(solid)->Unit(benchmark::kMillisecond);
BENCHMARK(gradient)->Unit(benchmark::kMillisecond);
BENCHMARK(fittedImage)->Unit(benchmark::kMillisecond);
BENCHMARK(mergeRows)->Unit(benchmark::kMillisecond);
BENCHMARK(mergeScaled)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    setUp();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // The host's profile lies inside the folder, so the host stops before the folder is deleted.
    tvhost::stop();
    std::filesystem::remove_all(folder);
    return 0;
}
