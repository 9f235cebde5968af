// A geometry provider's exchange buffer from any bytes: every facet that
// comes out of a batch has 3 or 4 vertices read from within the buffer,
// and a batch never reads past the buffer's end (the sanitizers watch the
// buffer's exact size).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "drawingdata/renderdata.h"
#include "fuzz/scratch.h"
#include "pipeline/capture.h"
#include "pipeline/providers.h"
#include "shell/msgcatalog.h"
#include "shell/recovery.h"
#include "shell/report.h"
#include "tv/tvhost.h"

namespace {

int checkFacet(const FacetRecord* f, const NormalsRecord* n)
{
    if (f->vertexCount < 3 || f->vertexCount > 4)
        std::abort();
    if (n != nullptr && n->count != f->vertexCount)
        std::abort();
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = [] {
        tvhost::setTranscriptSink([](std::string_view) {});
        tvhost::Options options;
        options.programFolder = TAVREL_BIN_DIR;
        options.profileFolder = fuzzScratchFolder() + "/profile";
        if (!tvhost::start(options, nullptr) || tvhost::newDocument("", nullptr) == 0)
            return false;
        return xmfOpenCatalog(TAVREL_BIN_DIR "/render.xmx", catalogErrorAbort) == 0;
    }();
    if (!started)
        std::abort();
    internalErrorReset();
    // The buffer is exactly the exchange buffer's size, the input at its
    // start and zeros after it.
    std::vector<unsigned char> buffer(static_cast<std::size_t>(exchangeBufferBytes), 0);
    std::memcpy(buffer.data(), data, size < buffer.size() ? size : buffer.size());
    drawingData.prefs.toggles[toggleSmooth] = size > 0 && (data[0] & 1) != 0 ? 1 : 0;
    capture() = CaptureState{};
    capture().mode = captureScanLine;
    capture().facetCallback = checkFacet;
    runAtRecoveryPoint([&] { providerBatchToFacets(buffer.data(), size > 1 ? data[1] % 9 : 7, nullptr, "c:fuzz"); });
    facetScratchFree();
    capture() = CaptureState{};
    return 0;
}
