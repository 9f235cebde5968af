// A face file from any bytes, read both ways: decoded into facets from its
// first record (smoothing on when bit 1 of its first byte is set), and
// walked into the index of meshes, each mesh then read on its own. Every
// facet must lie within what the file holds: its vertex count within the
// file's bytes, its coordinates among the file's doubles' slots.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "drawingdata/renderdata.h"
#include "fuzz/scratch.h"
#include "pipeline/capture.h"
#include "pipeline/entitydecode.h"
#include "pipeline/facedecode.h"
#include "pipeline/facefile.h"
#include "pipeline/viewrecords.h"
#include "shell/memory.h"
#include "shell/msgcatalog.h"
#include "shell/recovery.h"
#include "shell/report.h"
#include "tv/tvhost.h"

namespace {

std::size_t fileSize = 0;

int checkFacet(const FacetRecord* f, const NormalsRecord* n)
{
    // A facet's vertices are copies of the file's: never more than it holds.
    if (f->vertexCount < 0 || static_cast<std::size_t>(f->vertexCount) * 24 > fileSize)
        std::abort();
    volatile double sum = 0;
    for (int i = 0; i < 3 * f->vertexCount; ++i)
        sum = sum + facetVertices(f)[i];
    if (n != nullptr && (n->count < 0 || n->count > f->vertexCount))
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
    fileSize = size;
    std::string path = fuzzScratchFolder() + "/faces.tvf";
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr)
        std::abort();
    if (size > 0)
        std::fwrite(data, 1, size, out);
    std::fclose(out);

    drawingData.prefs.toggles[toggleSmooth] = size > 0 && (data[0] & 2) != 0 ? 1 : 0;
    drawingData.prefs.smoothingAngle = 45.0;
    capture() = CaptureState{};
    capture().mode = captureScanLine;
    capture().facetCallback = checkFacet;
    runAtRecoveryPoint([&] {
        char* name = rendStrDup(path.c_str());
        FaceFile* f = nullptr;
        std::uint64_t offset = 0;
        if (openFaceFile(faceCacheMode, &f, &name, &offset) == TV_NORMAL)
            readFaceRecords(f, offset);
        faceFileClose(&f);
        rendFreeNull(&name);
        viewRecordsFree();
        namedRecordsFree();

        name = rendStrDup(path.c_str());
        if (openFaceFile(faceIndexMode, &f, &name, nullptr) == TV_NORMAL) {
            faceFileClose(&f);
            for (const FaceFileMesh* n = faceIndexHead(); n != nullptr; n = n->next) {
                FaceFileMesh* m = readFaceFileMesh(n->key0, n->key1, nullptr, 0, true, true, 0);
                if (m != nullptr && m->faces != nullptr)
                    for (std::uint32_t i = 0; i < m->faceCount; ++i)
                        for (int k = 0; k < m->faces[i].vertexCount; ++k)
                            if (m->faces[i].indices == nullptr)
                                std::abort();
                freeMesh(m);
            }
        }
        rendFreeNull(&name);
    });
    viewRecordsFree();
    namedRecordsFree();
    freeFaceIndex();
    facetScratchFree();
    capture() = CaptureState{};
    std::remove(path.c_str());
    return 0;
}
