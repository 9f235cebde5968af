// REPLAY's BMP and TGA readers on any bytes: the first byte chooses the
// reader and the place of the picture; the rest is the file. A reader
// shows the file or refuses it with a message, and never reads past it.
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/scratch.h"
#include "output/outputstage.h"
#include "output/replay.h"
#include "shell/msgcatalog.h"
#include "shell/recovery.h"
#include "shell/report.h"
#include "tv/tvhost.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = [] {
        tvhost::setTranscriptSink([](std::string_view) {});
        tvhost::Options options;
        options.profileFolder = fuzzScratchFolder() + "/profile";
        options.programFolder = TAVREL_BIN_DIR;
        if (!tvhost::start(options, nullptr) || tvhost::newDocument("", nullptr) == 0)
            return false;
        tvhost::setViewportSize(64, 48);
        return xmfOpenCatalog(TAVREL_BIN_DIR "/render.xmx", catalogErrorAbort) == 0;
    }();
    if (!started || size == 0)
        return 0;
    const bool tga = data[0] & 1;
    const int x = data[0] >> 1 & 7, y = data[0] >> 4 & 7;
    const std::string name = fuzzScratchFolder() + "/input";
    const std::string path = name + (tga ? ".tga" : ".bmp");
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data + 1, 1, size - 1, f);
        std::fclose(f);
    }
    runAtRecoveryPoint([&] {
        outputViewportInfo();
        const ViewportOutputState& v = viewportOutputState();
        if (tga)
            replayTga(name, x, y, v.width - x, v.height - y);
        else
            replayBmp(name, x, y, v.width - x, v.height - y);
    });
    std::remove(path.c_str());
    return 0;
}
