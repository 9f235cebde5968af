// The drawing file reader on any bytes: it refuses or reads, never more;
// a drawing it reads saves to a text that reads back to the same text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/scratch.h"
#include "tv/tvhost.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = [] {
        tvhost::setTranscriptSink([](std::string_view) {});
        tvhost::Options options;
        options.profileFolder = fuzzScratchFolder() + "/profile";
        return tvhost::start(options, nullptr);
    }();
    if (!started)
        std::abort();
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string canonical, error;
    if (!tvhost::readDrawingText(text, &canonical, &error)) {
        if (error.empty())
            std::abort();  // a refusal always says why
        return 0;
    }
    std::string again;
    if (!tvhost::readDrawingText(canonical, &again, &error) || again != canonical) {
        std::fprintf(stderr, "a saved drawing does not read back: %s\n", error.c_str());
        std::abort();
    }
    return 0;
}
