// A stored copy of the render configuration from any bytes: it is taken
// only when it is whole (1732 bytes) with its header, letter, version and
// checksum, and then gives four texts of at most 59 characters; any other
// copy is refused with the internal error 65/54 and nothing is read from
// it. The acceptance is checked here against a reading of the record's
// layout of this file's own.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/scratch.h"
#include "pipeline/renderconfig.h"
#include "shell/msgcatalog.h"
#include "shell/recovery.h"
#include "shell/report.h"
#include "tv/tvhost.h"

namespace {

std::string transcript;

bool wholeAndValid(const uint8_t* data, size_t size)
{
    if (size < 1732 || std::memcmp(data, "RX4_RENDER", 11) != 0 || data[32] != 'I' || data[34] != 6 || data[35] != 0)
        return false;
    uint16_t x = 0xBEAD;
    for (size_t i = 0; i < 1730; ++i) {
        x = static_cast<uint16_t>(x << 5 | x >> 11);
        x ^= static_cast<uint16_t>(static_cast<int16_t>(static_cast<int8_t>(data[i])) << 3);
    }
    return x == (data[1730] | data[1731] << 8);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = [] {
        tvhost::setTranscriptSink([](std::string_view text) { transcript.append(text); });
        tvhost::Options options;
        options.programFolder = TAVREL_BIN_DIR;
        options.profileFolder = fuzzScratchFolder() + "/profile";
        if (!tvhost::start(options, nullptr) || tvhost::newDocument("", nullptr) == 0)
            return false;
        return xmfOpenCatalog(TAVREL_BIN_DIR "/render.xmx", catalogErrorAbort) == 0;
    }();
    if (!started)
        std::abort();
    transcript.clear();
    internalErrorReset();
    char texts[4][configTextSize];
    std::memset(texts, 'x', sizeof texts);
    bool read = runAtRecoveryPoint([&] { readRenderConfigFrom(data, size, texts[0], texts[1], texts[2], texts[3]); });
    bool valid = wholeAndValid(data, size);
    if (read != valid || renderConfigAccepted(data, size) != valid)
        std::abort();
    if (read) {
        for (auto& t : texts)
            if (std::memchr(t, '\0', configTextSize) == nullptr)
                std::abort();
    } else if (transcript.find(msgGet(65, 54)) == std::string::npos) {
        std::abort();
    }
    return 0;
}
