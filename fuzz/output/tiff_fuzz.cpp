// The module's TIFF library on any bytes: the file is opened and every
// row of every sample read; the library refuses or reads, and never reads
// past the file or writes past a row.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/scratch.h"
#include "output/tiff.h"
#include "shell/msgcatalog.h"
#include "shell/recovery.h"
#include "shell/report.h"
#include "tv/tvhost.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Runs once per process: the host, its one document and the catalog then serve every later
    // input, and a failed start is remembered too.
    static bool started = [] {
        tvhost::setTranscriptSink([](std::string_view) {});
        tvhost::Options options;
        options.profileFolder = fuzzScratchFolder() + "/profile";
        options.programFolder = TAVREL_BIN_DIR;
        if (!tvhost::start(options, nullptr) || tvhost::newDocument("", nullptr) == 0)
            return false;
        return xmfOpenCatalog(TAVREL_BIN_DIR "/render.xmx", catalogErrorAbort) == 0;
    }();
    if (!started)
        return 0;
    const std::string path = fuzzScratchFolder() + "/input.tif";
    // Mode "wb" empties the file first, so nothing of a longer earlier input is left behind the
    // new bytes.
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    runAtRecoveryPoint([&] {
        tiff::TIFF* t = tiff::TIFFOpen(path.c_str(), "r");
        if (t == nullptr)
            return;
        // A field that a call below leaves unset keeps its starting value; with 0 rows nothing is
        // read.
        std::uint32_t rows = 0;
        std::uint16_t samples = 1, planar = 1;
        tiff::TIFFGetField(t, tiff::TIFFTAG_IMAGELENGTH, &rows);
        tiff::TIFFGetField(t, tiff::TIFFTAG_SAMPLESPERPIXEL, &samples);
        tiff::TIFFGetField(t, tiff::TIFFTAG_PLANARCONFIG, &planar);
        std::vector<unsigned char> row(static_cast<std::size_t>(tiff::TIFFScanlineSize(t)));
        // Separate planes hold each sample's rows apart: 3 samples of 10 rows take 30 reads,
        // against 10 when samples share a row.
        const int planes = planar == tiff::PLANARCONFIG_SEPARATE ? samples : 1;
        // A failed row ends only its own plane, which also keeps a huge declared row count from
        // looping on.
        for (int s = 0; s < planes; ++s)
            for (std::uint32_t y = 0; y < rows; ++y)
                if (tiff::TIFFReadScanline(t, row.data(), y, s) != 1)
                    break;
        tiff::TIFFClose(t);
    });
    std::remove(path.c_str());
    // The result is ignored, so it does not matter whether this file was made.
    std::remove((fuzzScratchFolder() + "/input.err").c_str());
    return 0;
}
