// The raster writers on a 4096 x 3072 picture of little order, each
// format and depth the file output offers, written to a temporary folder;
// and the LZW encoder alone (bytes in per second), as the raster writer
// and the TIFF library use it.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "output/exportoutput.h"
#include "output/lzwencode.h"
#include "output/rasterwriters.h"
#include "output/tiff.h"
#include "shell/msgcatalog.h"
#include "shell/recovery.h"
#include "tv/tvhost.h"

namespace {

// Times each raster writer on a computed picture, then LZW coding in memory and through the TIFF
// library. The picture is never stored: picture derives a colour from the coordinates, and
// writeOne hands the writers a reader built on it, so computing pixels is part of the file
// timings. lzwStream prepares its input before the loop and so times the encoder alone. main has
// to start the host, open a document and open the message catalogue before the benchmarks run, and
// it deletes the shared folder at the end.
constexpr int width = 4096, height = 3072;

std::string folder()
{
    // The static initialiser runs once, so every caller gets the same folder, and main can remove
    // it by calling folder() again.
    static std::string made = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "tavrel-bench-XXXXXX").string();
        // mkdtemp replaces the X's in place, so it needs a writable, null-terminated copy.
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        return std::string(::mkdtemp(name.data()));
    }();
    return made;
}

// A rendered picture's texture: smooth runs with detail here and there.
std::uint32_t picture(const void*, int x, int y)
{
    // Only the top three bits of this hash are used, adding 0 to 7 to red. At x = 1, y = 0 they
    // are 4, so the pixel is 0xFF040000. Green steps every 12 rows and blue every 32 pixels along
    // x + y.
    std::uint32_t v = std::uint32_t(x) * 2654435761u ^ std::uint32_t(y) * 40503u;
    unsigned r = (x / 16 + (v >> 29)) & 255, g = (y / 12) & 255, b = ((x + y) / 32) & 255;
    return 0xFF000000u | r << 16 | g << 8 | b;
}
// The index is the green byte, so it changes only with the row: y = 120 gives 10.
std::uint32_t index8(const void* s, int x, int y) { return picture(s, x, y) >> 8 & 255; }
std::uint32_t bit1(const void* s, int x, int y) { return (picture(s, x, y) >> 16 & 255) > 128; }
std::uint32_t pixel16(const void* s, int x, int y)
{
    // Keeps the top five bits of each channel, red highest, with bit 15 clear. Red 200, green 100,
    // blue 50 become 25, 12, 6, packed as 25990.
    std::uint32_t v = picture(s, x, y);
    return (v >> 19 & 31) << 10 | (v >> 11 & 31) << 5 | (v >> 3 & 31);
}

// Serves as all three palette channels, so index i stands for grey i. It has static storage
// because ExportImage is given pointers to it.
unsigned char ramp[256];

void writeOne(benchmark::State& state, void (*writer)(ExportOutput*, const ExportImage&), int depth, int compression,
              const char* extension)
{
    for (int i = 0; i < 256; ++i)
        ramp[i] = static_cast<unsigned char>(i);
    // Depths 24 and 32 both fall through to picture, which returns the packed colour unchanged.
    ExportPixelReader reader = depth == 1 ? bit1 : depth == 8 ? index8 : depth == 16 ? pixel16 : picture;
    ExportImage image{width, height, depth, 0, compression, 0, 0, 0, ramp, ramp, ramp, reader, nullptr, "bench"};
    std::string path = folder() + "/bench." + extension;
    std::uintmax_t bytes = 0;
    for (auto _ : state) {
        ExportOutput out{};
        std::string error;
        runAtRecoveryPoint([&] {
            if (!exportOutputOpen(&out, path, &error))
                return;
            writer(&out, image);
            exportOutputClose(&out, 0, &error);
        });
        // Taken in every iteration, within the timing; the counter below reports the last one.
        bytes = std::filesystem::file_size(path);
    }
    state.counters["file MB"] = static_cast<double>(bytes) / 1e6;
    // Items are pixels, 12,582,912 per iteration. The 64-bit iteration count comes first, so the
    // whole product is computed in 64 bits.
    state.SetItemsProcessed(state.iterations() * width * height);
}

void lzwStream(benchmark::State& state)
{
    // 64 rows of three-byte pixels, 786,432 bytes.
    std::vector<unsigned char> input(static_cast<std::size_t>(width) * 3 * 64);
    // Byte i belongs to pixel i / 3, with blue first. For i = 12289 that is column 0 of row 1, and
    // i % 3 = 1 picks green.
    for (std::size_t i = 0; i < input.size(); ++i)
        input[i] = static_cast<unsigned char>(
            picture(nullptr, static_cast<int>(i / 3 % width), static_cast<int>(i / (3 * width))) >> (8 * (i % 3)));
    auto* encoder = new LzwEncoder;
    std::vector<unsigned char> out;
    for (auto _ : state) {
        // clear keeps the capacity, so later iterations seldom pay for growing the vector.
        out.clear();
        lzwEncodeStart(encoder, &out);
        lzwEncodeBytes(encoder, input.data(), input.size());
        lzwEncodeFinish(encoder);
        benchmark::DoNotOptimize(out.data());
    }
    delete encoder;
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(input.size()));
    // Input over output, so above 1 means the data shrank; out still holds the last iteration's
    // stream.
    state.counters["ratio"] = static_cast<double>(input.size()) / static_cast<double>(out.size());
}

// The TIFF library writing the RGB picture with LZW, strips of 8 rows.
void tiffLibraryLzw(benchmark::State& state)
{
    using namespace tiff;
    std::string path = folder() + "/library.tif";
    std::vector<unsigned char> row(static_cast<std::size_t>(width) * 3);
    for (auto _ : state) {
        TIFF* t = TIFFOpen(path.c_str(), "w");
        // The tags describe the layout and must be set before the first scanline is written.
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, std::uint32_t(width));
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, std::uint32_t(height));
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(t, TIFFTAG_COMPRESSION, static_cast<int>(COMPRESSION_LZW));
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, static_cast<int>(PHOTOMETRIC_RGB));
        // The 3072 rows make 384 strips. LZW starts afresh in each strip, so this number affects
        // both file size and speed.
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, std::uint32_t(8));
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                std::uint32_t v = picture(nullptr, x, y);
                // Red goes first here, as RGB needs, whereas lzwStream starts with blue. This
                // repacking is part of the timing.
                row[3 * x] = static_cast<unsigned char>(v >> 16);
                row[3 * x + 1] = static_cast<unsigned char>(v >> 8);
                row[3 * x + 2] = static_cast<unsigned char>(v);
            }
            TIFFWriteScanline(t, row.data(), static_cast<std::uint32_t>(y), 0);
        }
        TIFFClose(t);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(row.size()) * height);
}

}  // namespace

// The arguments after each name are the writer, depth, compression and file extension. Runs with
// the same extension share one path.
BENCHMARK_CAPTURE(writeOne, bmp1, exportWriteBmp, 1, 0, "bmp")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(writeOne, bmp8, exportWriteBmp, 8, 0, "bmp")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(writeOne, pcx1, exportWritePcx, 1, 0, "pcx")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(writeOne, pcx8, exportWritePcx, 8, 0, "pcx")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(writeOne, eps1, exportWriteEps, 1, 0, "eps")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(writeOne, eps8, exportWriteEps, 8, 0, "eps")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(writeOne, eps24, exportWriteEps, 24, 0, "eps")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(writeOne, tga8, exportWriteTga, 8, 0, "tga")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(writeOne, tga16, exportWriteTga, 16, 0, "tga")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(writeOne, tga24, exportWriteTga, 24, 0, "tga")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(writeOne, tga24rle, exportWriteTga, 24, 1, "tga")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(writeOne, tga32, exportWriteTga, 32, 0, "tga")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(writeOne, tif1, exportWriteTiff, 1, 0, "tif")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(writeOne, tif8, exportWriteTiff, 8, 0, "tif")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(writeOne, tif24, exportWriteTiff, 24, 0, "tif")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(writeOne, tif24lzw, exportWriteTiff, 24, 1, "tif")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(writeOne, tif32lzw, exportWriteTiff, 32, 1, "tif")->Unit(benchmark::kMillisecond);
BENCHMARK(lzwStream)->Unit(benchmark::kMillisecond);
BENCHMARK(tiffLibraryLzw)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Swallows the host's transcript so that it does not mix with the benchmark report.
    tvhost::setTranscriptSink([](std::string_view) {});
    tvhost::Options options;
    options.profileFolder = folder() + "/profile";
    options.programFolder = TAVREL_BIN_DIR;
    if (!tvhost::start(options, nullptr) || tvhost::newDocument("", nullptr) == 0)
        return 1;
    if (xmfOpenCatalog(TAVREL_BIN_DIR "/render.xmx", catalogErrorAbort) != 0)
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    // The error_code form does not throw on a file system error, so a failed clean-up leaves the
    // exit code at 0.
    std::filesystem::remove_all(folder(), ec);
    return 0;
}
